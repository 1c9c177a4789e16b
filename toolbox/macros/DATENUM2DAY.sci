function day = DATENUM2DAY(dn, varargin)
    // The toolbox's day numbers (as CONVDATE mode 0 gives them) of Scilab
    // datenum values: the offset is 693961 before 1 March 1900 and 693960 from
    // that date on, where the day count has passed its 29 February 1900.
    fname = "DATENUM2DAY";
    if argn(2) <> 1 then
        error(999, msprintf(_("%s: Wrong number of input arguments: %d expected.\n"), fname, 1));
    end
    orvalis_check_real(fname, dn, 1);
    v = matrix(dn, -1, 1);
    gap = isnan(v);
    // datenum(1900, 1, 1) is 693962, datenum(1900, 3, 1) 694021; the
    // years end with 9999, as in DATENUM2CODE (datenum(10000, 1, 1) is
    // 3652427).
    bad = find(~gap & ~(v >= 693962 & v < 3652427), 1);
    if bad <> [] then
        error(999, msprintf(_("%s: Wrong value for input argument #%d: datenum values from 1 January 1900 (693962) to the end of the year 9999 expected, not %.17g (element %d).\n"), ..
                            fname, 1, v(bad), bad));
    end
    day = v - 693960 - bool2s(v < 694021);
    day = matrix(day, size(dn));
endfunction
