function path = orvalis_example_file(varargin)
    // Path of the example series shipped with the toolbox: demos/data/
    // synthetic-daily.csv of the loaded tree.
    if argn(2) <> 0 then
        error(999, msprintf(_("%s: Wrong number of input arguments: %d expected.\n"), "orvalis_example_file", 0));
    end
    if ~isdef("orvalislib") then
        error(999, msprintf(_("%s: The toolbox library orvalislib is not loaded: run the loader.sce of the toolbox.\n"), "orvalis_example_file"));
    end
    [names, macros] = libraryinfo("orvalislib");
    path = fullpath(macros + filesep() + ".." + filesep() + "demos" + filesep() + "data" + filesep() + "synthetic-daily.csv");
endfunction
