function k = orvalis_option_position(args, name)
    // Position, within the name, value pairs args, of the value given for the
    // option name (case-insensitive), 0 when it is not given.
    k = 0;
    for j = 1:2:size(args) - 1
        if typeof(args(j)) == "string" & size(args(j), "*") == 1 then
            if convstr(stripblanks(args(j)), "l") == name then
                k = j + 1;
                return
            end
        end
    end
endfunction
