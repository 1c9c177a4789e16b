// Compiles the toolbox's Scilab functions (the .sci files of the folder
// named by ORVALIS_MACROS_DIR) into the library orvalislib, which the
// loader loads with lib(). Run at build time by scilab-cli; exits 1 when a
// file does not compile.
dir = getenv("ORVALIS_MACROS_DIR", "");
if dir == "" | ~isdir(dir) then
    mprintf("build_macros.sce: ORVALIS_MACROS_DIR does not name a folder\n");
    exit(1);
end
try
    [built, functions, compiled, failed] = genlib("orvalislib", dir, %t, %f);
catch
    mprintf("build_macros.sce: %s\n", lasterror());
    exit(1);
end
if ~built | failed <> [] then
    mprintf("build_macros.sce: not compiled: %s\n", strcat(string(failed), ", "));
    exit(1);
end
mprintf("orvalislib: %d functions\n", size(functions, "*"));
