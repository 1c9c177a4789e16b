// Refuses an argument that is not a real vector of n values (n < 0: any
// length); [] passes when empty_ok. Returns the values as a column.
function values = orvalis_check_series(fname, values, position, n, empty_ok)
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
    if n >= 0 & size(values, 1) <> n then
        error(999, msprintf(_("%s: Wrong size for input argument #%d: A vector of %d values expected.\n"), fname, position, n));
    end
endfunction
