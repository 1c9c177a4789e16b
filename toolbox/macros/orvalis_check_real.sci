function orvalis_check_real(fname, value, position)
    // Refuses, with Scilab's wording, an argument that is not a real matrix of
    // doubles ([] passes).
    if typeof(value) <> "constant" | ~isreal(value) then
        error(999, msprintf(_("%s: Wrong type for input argument #%d: A real matrix expected.\n"), fname, position));
    end
endfunction
