// Checks shared by the error tests of the toolbox functions: argument
// counts and refused types, with Scilab's own wording and error 999.
//     exec(<toolbox> + "tests/check_refusals.sce", -1);
// Arguments are given as the text of each argument, evaluated where the
// check runs (variables of the test script are visible).
//
// Reference files: ORVALIS_REFERENCE_DIR names their directory and
// ORVALIS_GR4J_REFERENCE the GR4J file; when they are not set, they default
// to test_reference/ beside the toolbox tree, where the build writes them
// (<build>/toolbox/test_reference), and its gr4j_reference.txt.
if getenv("ORVALIS_REFERENCE_DIR", "") == "" then
    setenv("ORVALIS_REFERENCE_DIR", pathconvert(get_absolute_file_path("check_refusals.sce") + "../../test_reference", %f));
end
if getenv("ORVALIS_GR4J_REFERENCE", "") == "" then
    setenv("ORVALIS_GR4J_REFERENCE", getenv("ORVALIS_REFERENCE_DIR") + filesep() + "gr4j_reference.txt");
end

// The text of a call: "NAME(a1, a2, ...)".
function text = orvalis_call(name, args)
    text = name + "(" + strcat(args, ", ") + ")";
endfunction

// One input too few, one too many, none at all, and one result too many.
// args are all the inputs; min_in, when given, is the fewest a call may
// give (the trailing ones have defaults).
function orvalis_check_counts(name, args, max_out, min_in)
    nin = size(args, "*");
    if argn(2) < 4 then
        min_in = nin;
    end
    if min_in == nin then
        count_in = msprintf("%s: Wrong number of input arguments: %d expected.", name, nin);
    else
        count_in = msprintf("%s: Wrong number of input arguments: %d to %d expected.", name, min_in, nin);
    end
    assert_checkerror(orvalis_call(name, args(1:min_in - 1)), count_in, 999);
    assert_checkerror(orvalis_call(name, [args(:); "1"]), count_in, 999);
    assert_checkerror(name + "()", count_in, 999);
    if max_out == 1 then
        count_out = msprintf("%s: Wrong number of output arguments: 1 expected.", name);
    else
        count_out = msprintf("%s: Wrong number of output arguments: 1 to %d expected.", name, max_out);
    end
    outs = "o" + string(1:max_out + 1);
    assert_checkerror("[" + strcat(outs, ", ") + "] = " + orvalis_call(name, args), count_out, 999);
endfunction

// Every refused kind of value at every argument position: strings, complex,
// booleans, lists, sparse, polynomials, functions; integers where a real
// matrix is asked, integers other than int32 where int32 or real is asked
// (integer_ok(k) true).
function orvalis_check_types(name, args, integer_ok)
    refused = ["""x""", "1 + %i", "%t", "list(1)", "sparse(1)", "%s", "sin"];
    for k = 1:size(args, "*")
        if integer_ok(k) then
            kinds = [refused, "int8(1)", "uint32(1)"];
            expected = "An int32 or real matrix expected.";
        else
            kinds = [refused, "int32(1)"];
            expected = "A real matrix expected.";
        end
        for value = kinds
            a = args;
            a(k) = value;
            assert_checkerror(orvalis_call(name, a), ..
                msprintf("%s: Wrong type for input argument #%d: %s", name, k, expected), 999);
        end
    end
endfunction

// A table of calls and the messages they must give, all with error 999.
function orvalis_check_messages(cases)
    for i = 1:size(cases, 1)
        assert_checkerror(cases(i, 1), cases(i, 2), 999);
    end
endfunction

// The path of a reference file, in the directory named by
// ORVALIS_REFERENCE_DIR (see above).
function path = orvalis_reference_path(file)
    path = getenv("ORVALIS_REFERENCE_DIR") + filesep() + file;
    if ~isfile(path) then
        error(msprintf("reference file not found: %s (set ORVALIS_REFERENCE_DIR, or build with ORVALIS_TESTS=ON)", path));
    end
endfunction

// The reference file of one function, read as a matrix.
function values = orvalis_reference(file)
    values = fscanfMat(orvalis_reference_path(file));
endfunction
