function dn = DAY2DATENUM(day, varargin)
    // Scilab datenum values of the toolbox's day numbers (CONVDATE mode 0),
    // which give 1900 a 29 February: the offset is 693961 before it and
    // 693960 from 1 March 1900 (day 61) on.
    fname = "DAY2DATENUM";
    if argn(2) <> 1 then
        error(999, msprintf(_("%s: Wrong number of input arguments: %d expected.\n"), fname, 1));
    end
    orvalis_check_real(fname, day, 1);
    v = matrix(day, -1, 1);
    gap = isnan(v);
    bad = find(~gap & ~((v >= 1 & v < 60) | (v >= 61 & v < %inf)), 1);
    if bad <> [] then
        error(999, msprintf(_("%s: Wrong value for input argument #%d: Day numbers of dates from 1 January 1900 (day 1) expected, not %.17g (element %d); day 60 is the 29 February 1900 of the day count, no date.\n"), ..
                            fname, 1, v(bad), bad));
    end
    dn = v + 693960 + bool2s(v < 60);
    dn = matrix(dn, size(day));
endfunction
