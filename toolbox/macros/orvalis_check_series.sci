function values = orvalis_check_series(fname, values, position, n, empty_ok, like)
    // Refuses an argument that is not a real vector of n values (n < 0: any
    // length); [] passes when empty_ok. Returns the values as a column. When
    // n is the length of the series argument number like, the shorter of the
    // two is blamed, with both lengths.
    orvalis_check_real(fname, values, position);
    if values == [] then
        if ~empty_ok then
            error(999, msprintf(_("%s: Wrong size for input argument #%d: A non-empty vector expected.\n"), fname, position));
        end
        return
    end
    if and(size(values) > 1) then
        error(999, msprintf(_("%s: Wrong size for input argument #%d: A vector expected.\n"), fname, position));
    end
    values = matrix(values, -1, 1);
    m = size(values, 1);
    if argn(2) >= 6 & n >= 0 & m < n then
        error(999, msprintf(_("%s: Wrong size for input argument #%d: A vector of %d elements expected, as long as input argument #%d; it has %d.\n"), ..
                            fname, position, n, like, m));
    end
    if argn(2) >= 6 & n >= 0 & m > n then
        error(999, msprintf(_("%s: Wrong size for input argument #%d: A vector of %d elements expected, as long as input argument #%d; it has %d.\n"), ..
                            fname, like, m, position, n));
    end
    if n >= 0 & m <> n then
        error(999, msprintf(_("%s: Wrong size for input argument #%d: A vector of %d values expected.\n"), fname, position, n));
    end
endfunction
