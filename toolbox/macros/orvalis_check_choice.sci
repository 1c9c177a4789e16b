function value = orvalis_check_choice(fname, value, position, choices, default)
    // Returns the string argument at position, or default when it is absent
    // or []; refuses anything but one of the choices (case-insensitive).
    if value == [] then
        value = default;
        return
    end
    list_text = strcat("""" + choices + """", ", ");
    if typeof(value) <> "string" | size(value, "*") <> 1 then
        error(999, msprintf(_("%s: Wrong type for input argument #%d: A string expected.\n"), fname, position));
    end
    value = convstr(stripblanks(value), "l");
    if ~or(value == choices) then
        error(999, msprintf(_("%s: Wrong value for input argument #%d: Must be in the set {%s}.\n"), fname, position, list_text));
    end
endfunction
