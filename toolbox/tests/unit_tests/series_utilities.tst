// CORRIGE, AVRG and AREG from Scilab give, to the bit, what c_CORRIGE,
// c_AVRG and c_AREG give (reference runs in ORVALIS_REFERENCE_DIR:
// corrige.txt, avrg.txt, areg.txt); no input is written; wrong calls are
// refused, AREG's number of lead times by its value too. Vectors may be
// rows or columns.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("series_utilities.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

// Gap filling: columns case, mode, x, y.
ref = orvalis_reference("corrige.txt");
assert_checkequal(unique(ref(:, 1))', 1:4);
for c = 1:4
    run = ref(ref(:, 1) == c, :);
    mode = run(1, 2);
    x = run(:, 3);
    if and(mode <> [1 2]) then
        // The plain routine copies the series for an unknown mode; the
        // toolbox refuses it.
        assert_checkerror("CORRIGE(x, mode)", ..
            "CORRIGE: Wrong value for input argument #2: A mode of 1 (carry forward) or 2 (linear interpolation) expected.");
        continue
    end
    assert_checkequal(CORRIGE(x, mode), run(:, 4));
    assert_checkequal(list(x, mode), list(run(:, 3), run(1, 2)));
end
// A leading gap ramps from 0 at the first value (interpolation) or becomes
// 0 (carry forward);
// a trailing gap stays missing; NaN and infinities are gaps too; other
// modes are refused.
x = [-1; -1; 3; 0; -2; -2; 6; -5];
assert_checkequal(CORRIGE(x, 2), [0; 1.5; 3; 0; 2; 4; 6; -5]);
assert_checkequal(CORRIGE(x, 1), [0; 0; 3; 0; 0; 0; 6; 6]);
assert_checkequal(CORRIGE([%nan; -1; 3; %inf; %nan; 6], 2), [0; 1.5; 3; 4; 5; 6]);
assert_checkequal(CORRIGE([2; %nan; -%inf; 5], 1), [2; 2; 2; 5]);
assert_checkerror("CORRIGE(x, 1.5)", ..
    "CORRIGE: Wrong value for input argument #2: A mode of 1 (carry forward) or 2 (linear interpolation) expected.", 999);
assert_checkequal(CORRIGE([], 1), []);

// Row statistics: columns code, six entries, mean, rms.
ref = orvalis_reference("avrg.txt");
for code = [-999, 0]
    run = ref(ref(:, 1) == code, :);
    [m, r] = AVRG(code, run(:, 2:7));
    assert_checkequal([m, r], run(:, 8:9));
    assert_checkequal(AVRG(code, run(:, 2:7)), run(:, 8));
end
[m, r] = AVRG(-999, [1 -999 3; -999 -999 -999]);
assert_checkequal([m, r], [2 sqrt(5); -999 -999]);
[m, r] = AVRG(0, [-0 0 0; 0 4 -0]);
assert_checkequal([m, r], [0 0; 4 4]);
[m, r] = AVRG(0, []);
assert_checkequal(list(m, r), list([], []));

// Forecast tables: columns case, phi, theta1, theta2, leads, x, then table
// columns 0 .. 5 (padded with 0 past L).
ref = orvalis_reference("areg.txt");
assert_checkequal(unique(ref(:, 1))', 1:6);
for c = 1:6
    run = ref(ref(:, 1) == c, :);
    coefs = run(1, 2:4)';
    leads = run(1, 5);
    x = run(:, 6);
    L = max(1, int(leads));
    O = AREG(coefs, leads, x);
    assert_checkequal(O, run(:, 7:7 + L));
    // Only the first element of the lead times is read.
    assert_checkequal(AREG(coefs, [leads; 40; %nan], x), O);
    assert_checkequal(list(coefs, leads, x), list(run(1, 2:4)', run(1, 5), run(:, 6)));
end
// phi = 0.5: rows 2 to 4 of the worked table, rows 0, 1 and the last row 0.
O = AREG([0.5; 0; 0], 3, [5; 7; 10; 12; 13; 9]);
assert_checkequal(O, [0 0 0 0; 0 0 0 0; 10 15 17.5 18.75; 12 13 13.5 13.75; 13 13.5 13.75 13.875; 0 0 0 0]);
assert_checkequal(AREG([0.5; 0.2; 0.1], 3, 4), [-9.99 0 0 0]);
assert_checkequal(AREG([0.5; 0.2; 0.1], 0, []), zeros(0, 2));
// Tables over the cap on result sizes (2^28 elements by default), a
// one-value series too: refused before anything is created, naming the
// argument, the size, the cap and how to raise it.
raise_cap = "per array; raise it with setenv(""ORVALIS_MAX_RESULT_ELEMENTS"", string(n)) for a cap of n elements.";
over_cap = [
    "AREG([0.5 0.1 0.1], 1e308, 5)", "1-by-2147483647 (16.0 GiB)"
    "AREG([0.5 0.1 0.1], 1e9, 5)", "1-by-1000000001 (7.5 GiB)"
    "AREG([0.5; 0; 0], 2e4, ones(1e5, 1))", "100000-by-20001 (14.9 GiB)"
];
for k = 1:size(over_cap, 1)
    assert_checkerror(over_cap(k, 1), "AREG: Wrong value for input argument #2: a result of " + over_cap(k, 2) + ..
        " is over the cap of 268435456 elements (2.0 GiB) " + raise_cap, 999);
end
// A cap set lower refuses what the default lets by; raised, the call goes
// through.
setenv("ORVALIS_MAX_RESULT_ELEMENTS", "1000");
assert_checkerror("AREG([0.5 0.1 0.1], 2000, 5)", "AREG: Wrong value for input argument #2: a result of " + ..
    "1-by-2001 (0.0 GiB) is over the cap of 1000 elements (0.0 GiB) " + raise_cap, 999);
setenv("ORVALIS_MAX_RESULT_ELEMENTS", "10000");
assert_checkequal(AREG([0.5 0.1 0.1], 2000, 5), [-9.99 zeros(1, 2000)]);
// A copy the gateway would make of an input (integers read from reals) is
// held to the cap too, before it is made.
assert_checkerror("CONVDATE(zeros(101, 100), 1)", "CONVDATE: Wrong value for input argument #1: a copy of the " + ..
    "input of 101-by-100 (0.0 GiB) is over the cap of 10000 elements (0.0 GiB) " + raise_cap, 999);
// The cap raised, a table larger than memory: a clear refusal naming the
// argument.
setenv("ORVALIS_MAX_RESULT_ELEMENTS", "4294967296");
assert_checkerror("AREG([0.5; 0; 0], 2e4, ones(1e5, 1))", ..
    "AREG: Wrong value for input argument #2: a result of 100000-by-20001 (14.9 GB) cannot be created, not enough memory.", 999);
setenv("ORVALIS_MAX_RESULT_ELEMENTS", "");
// Row statistics leave NaN out.
[m, r] = AVRG(-999, [1 %nan 3; %nan -999 %nan]);
assert_checkequal([m, r], [2 sqrt(5); -999 -999]);

x = (1:20)';
orvalis_check_counts("CORRIGE", ["x", "1"], 1);
orvalis_check_types("CORRIGE", ["x", "1"], [%f, %f]);
orvalis_check_counts("AVRG", ["-999", "[x x]"], 2);
orvalis_check_types("AVRG", ["-999", "[x x]"], [%f, %f]);
orvalis_check_counts("AREG", ["[0.5; 0.1; 0.1]", "3", "x"], 1);
orvalis_check_types("AREG", ["[0.5; 0.1; 0.1]", "3", "x"], [%f, %f, %f]);

leads_msg = "AREG: Wrong value for input argument #2: A finite number of lead times expected.";
size_msg = "Wrong size for input argument #";
orvalis_check_messages([
    "CORRIGE([x x], 1)",               "CORRIGE: " + size_msg + "1: A vector expected."
    "CORRIGE([x x]'', 1)",             "CORRIGE: " + size_msg + "1: A vector expected."
    "CORRIGE(x, [1 2])",               "CORRIGE: " + size_msg + "2: A 1-by-1 matrix expected."
    "CORRIGE(x, [])",                  "CORRIGE: " + size_msg + "2: A 1-by-1 matrix expected."
    "AVRG([-999 0], [x x])",           "AVRG: " + size_msg + "1: A 1-by-1 matrix expected."
    "AVRG([], [x x])",                 "AVRG: " + size_msg + "1: A 1-by-1 matrix expected."
    "AREG([0.5; 0.1], 3, x)",          "AREG: " + size_msg + "1: A vector of 3 elements expected."
    "AREG([0.5 0.1], 3, x)",           "AREG: " + size_msg + "1: A vector of 3 elements expected."
    "AREG([0.5; 0.1; 0.1], [3 4; 5 6], x)", "AREG: " + size_msg + "2: A vector expected."
    "AREG([0.5; 0.1; 0.1], 3, [x x])", "AREG: " + size_msg + "3: A vector expected."
    "AREG([0.5; 0.1; 0.1], [], x)",    leads_msg
    "AREG([0.5; 0.1; 0.1], %nan, x)",  leads_msg
    "AREG([0.5; 0.1; 0.1], %inf, x)",  leads_msg
    "AREG([0.5; 0.1; 0.1], -%inf, x)", leads_msg
    "AREG([0.5; 0.1; 0.1], 2^31, x)",  "AREG: Wrong value for input argument #2: A number of lead times whose table holds fewer than 2^31 values expected."
]);
