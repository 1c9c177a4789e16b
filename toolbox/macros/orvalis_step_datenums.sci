function dn = orvalis_step_datenums(fname, dates, n, position)
    // datenum of each of the n steps of a series whose dates are given as
    // n date codes, or as the one date code of the first step of a daily
    // series. dates is argument number position of function fname.
    orvalis_check_real(fname, dates, position);
    count = size(dates, "*");
    if count <> n & count <> 1 then
        error(999, msprintf(_("%s: Wrong size for input argument #%d: %d date codes or one start code expected.\n"), ..
                            fname, position, n));
    end
    [y, mo, d, h, mi, ok] = orvalis_code_parts(dates);
    bad = find(~ok, 1);
    if bad <> [] then
        error(999, msprintf(_("%s: Wrong value for input argument #%d: Date codes YYYYMMDDhhmm expected, not %.17g (element %d).\n"), ..
                            fname, position, dates(bad), bad));
    end
    dn = datenum(y, mo, d) + (h * 60 + mi) / 1440;
    if count == 1 then
        dn = dn + (0:n - 1)';
    end
endfunction
