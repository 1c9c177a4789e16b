function count = orvalis_warmup_count(fname, value, at, dn)
    // Number of leading warm-up steps of a series of n steps whose datenum
    // values are dn, from the option value: a count of steps (0 to n - 1), or
    // the date code YYYYMMDDhhmm or ISO string of the warm-up's last step,
    // which must be a step of the series. at names the option in errors.
    n = size(dn, "*");
    if typeof(value) == "string" & size(value, "*") == 1 then
        value = ISO2CODE(value);
    end
    if typeof(value) <> "constant" | size(value, "*") <> 1 | ~isreal(value) then
        error(999, msprintf(_("%s: Wrong type for input argument #%d: A count of steps, a date code or an ISO date expected for the warm-up.\n"), fname, at));
    end
    if value == floor(value) & value >= 0 & value < n then
        count = value;
        return
    end
    [y, mo, d, h, mi, ok] = orvalis_code_parts(value);
    if ok then
        k = find(abs(dn - (datenum(y, mo, d) + (h * 60 + mi) / 1440)) < 0.5 / 1440, 1);
        if k <> [] & k < n then
            count = k;
            return
        end
    end
    error(999, msprintf(_("%s: Wrong value for input argument #%d: The warm-up as a count of steps from 0 to %d, or the date of its last step (a step of the series before the last), expected, not %.17g.\n"), ..
                        fname, at, n - 1, value));
endfunction
