function flag = orvalis_option_flag(fname, value, at, name)
    // The boolean value of an option: %f when not given ([]), else %t or %f
    // (a boolean, or 1 or 0).
    if value == [] then
        flag = %f;
        return
    end
    if size(value, "*") == 1 & typeof(value) == "boolean" then
        flag = value;
        return
    end
    if size(value, "*") == 1 & typeof(value) == "constant" then
        if value == 0 | value == 1 then
            flag = value == 1;
            return
        end
    end
    error(999, msprintf(_("%s: Wrong value for input argument #%d: %%t or %%f expected for ""%s"".\n"), fname, at, name));
endfunction
