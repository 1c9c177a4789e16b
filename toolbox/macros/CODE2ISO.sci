function iso = CODE2ISO(codes, form, varargin)
    // ISO 8601 date strings of date codes YYYYMMDDhhmm.
    fname = "CODE2ISO";
    rhs = argn(2);
    if rhs < 1 | rhs > 2 then
        error(999, msprintf(_("%s: Wrong number of input arguments: %d to %d expected.\n"), fname, 1, 2));
    end
    if rhs < 2 then
        form = [];
    end
    form = orvalis_check_choice(fname, form, 2, ["auto", "date", "datetime"], "auto");
    orvalis_check_real(fname, codes, 1);
    if codes == [] then
        iso = [];
        return
    end
    [y, mo, d, h, mi, ok] = orvalis_code_parts(codes);
    gap = isnan(matrix(codes, -1, 1));
    bad = find(~ok & ~gap, 1);
    if bad <> [] then
        error(999, msprintf(_("%s: Wrong value for input argument #%d: Date codes YYYYMMDDhhmm expected, not %.17g (element %d).\n"), ..
                            fname, 1, codes(bad), bad));
    end
    if form == "auto" then
        if and(h(ok) == 0 & mi(ok) == 0) then
            form = "date";
        else
            form = "datetime";
        end
    end
    iso = emptystr(size(gap, 1), 1);
    if or(ok) then
        if form == "date" then
            iso(ok) = msprintf("%04d-%02d-%02d\n", [y(ok), mo(ok), d(ok)]);
        else
            iso(ok) = msprintf("%04d-%02d-%02d %02d:%02d\n", [y(ok), mo(ok), d(ok), h(ok), mi(ok)]);
        end
    end
    iso = matrix(iso, size(codes));
endfunction
