function n = orvalis_month_length(y, mo)
    // Number of days of month mo (1 to 12) of year y in the Gregorian
    // calendar; y and mo are columns of the same length.
    lengths = [31; 28; 31; 30; 31; 30; 31; 31; 30; 31; 30; 31];
    if y == [] then
        n = [];
        return
    end
    y = matrix(y, -1, 1);
    mo = matrix(mo, -1, 1);
    n = matrix(lengths(mo), -1, 1);
    leap = (modulo(y, 4) == 0 & modulo(y, 100) <> 0) | modulo(y, 400) == 0;
    n = n + bool2s(mo == 2 & leap);
endfunction
