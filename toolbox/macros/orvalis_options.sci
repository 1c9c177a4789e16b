function options = orvalis_options(fname, args, position, names)
    // Reads name, value pairs given after the fixed arguments of fname (args,
    // a list, the first of them argument number position) into a struct of
    // the names allowed (lower case), each [] when not given. Names are
    // matched whatever their case; a name given twice is refused.
    options = struct();
    for name = names
        options(name) = [];
    end
    count = size(args);
    if modulo(count, 2) <> 0 then
        error(999, msprintf(_("%s: Wrong number of input arguments: name, value pairs expected after argument #%d, the name #%d has no value.\n"), ..
                            fname, position - 1, position + count - 1));
    end
    list_text = strcat("""" + names + """", ", ");
    seen = [];
    for k = 1:2:count
        name = args(k);
        at = position + k - 1;
        if typeof(name) <> "string" | size(name, "*") <> 1 then
            error(999, msprintf(_("%s: Wrong type for input argument #%d: An option name expected, one of {%s}.\n"), fname, at, list_text));
        end
        name = convstr(stripblanks(name), "l");
        if ~or(name == names) then
            error(999, msprintf(_("%s: Wrong value for input argument #%d: An option name expected, one of {%s}, not ""%s"".\n"), ..
                                fname, at, list_text, name));
        end
        if or(name == seen) then
            error(999, msprintf(_("%s: Wrong value for input argument #%d: The option ""%s"" is given twice.\n"), fname, at, name));
        end
        seen = [seen, name];
        options(name) = args(k + 1);
    end
endfunction
