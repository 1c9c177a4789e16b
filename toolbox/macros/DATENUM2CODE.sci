function codes = DATENUM2CODE(dn, varargin)
    // Date codes YYYYMMDDhhmm of Scilab datenum values, to the nearest minute.
    fname = "DATENUM2CODE";
    if argn(2) <> 1 then
        error(999, msprintf(_("%s: Wrong number of input arguments: %d expected.\n"), fname, 1));
    end
    orvalis_check_real(fname, dn, 1);
    if dn == [] then
        codes = [];
        return
    end
    v = matrix(dn, -1, 1);
    gap = isnan(v);
    // datenum(1, 1, 1) is 367; datenum(10000, 1, 1) is 3652427.
    bad = find(~gap & ~(v >= 367 & v < 3652427), 1);
    if bad <> [] then
        error(999, msprintf(_("%s: Wrong value for input argument #%d: datenum values of the years 1 to 9999 expected, not %.17g (element %d).\n"), ..
                            fname, 1, v(bad), bad));
    end
    ok = ~gap;
    codes = %nan * ones(v);
    if or(ok) then
        w = v(ok);
        day = floor(w);
        minutes = round((w - day) * 1440);
        // A time within half a minute of midnight belongs to the next day.
        day = day + bool2s(minutes == 1440);
        minutes(minutes == 1440) = 0;
        parts = datevec(day);
        codes(ok) = parts(:, 1) * 1e8 + parts(:, 2) * 1e6 + parts(:, 3) * 1e4 + floor(minutes / 60) * 100 + modulo(minutes, 60);
    end
    codes = matrix(codes, size(dn));
endfunction
