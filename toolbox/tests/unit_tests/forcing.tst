// PEOUDIN and SNOW: results against the plain routines orvalis_pe_oudin
// and orvalis_snow_run to the bit (ORVALIS_REFERENCE_DIR/pe_oudin.txt,
// snow.txt, snow_state.txt); shapes and defaults; snow runs split and
// continued from the returned state equal the whole run; the warm limit;
// refused calls.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("forcing.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

// ---- PEOUDIN ------------------------------------------------------------------
// Columns: case, lat, start, T, pe (one row a day).
ref = orvalis_reference("pe_oudin.txt");
assert_checkequal(unique(ref(:, 1))', 1:3);
for c = 1:3
    run = ref(ref(:, 1) == c, :);
    pe = PEOUDIN(run(1, 2), run(:, 4), run(1, 3));
    assert_checkequal(isnan(pe), isnan(run(:, 5)));
    ok = ~isnan(run(:, 5));
    assert_checkequal(pe(ok), run(ok, 5));
    // A row gives a row; no start is 1 January 1900.
    assert_checkequal(size(PEOUDIN(run(1, 2), run(:, 4)', run(1, 3))), [1 size(run, 1)]);
end
T = [12 15 -5 -7];
assert_checkequal(PEOUDIN(0.8, T), PEOUDIN(0.8, T, 0));
assert_checkequal(PEOUDIN(0.8, T, []), PEOUDIN(0.8, T, 190001010000));
assert_checkequal(PEOUDIN(0.8, T)(3:4), [0 0]);
assert_checkequal(PEOUDIN(0.8, []), []);

// ---- SNOW ---------------------------------------------------------------------
// Columns: case, step, C1, C2, Zref, P, T, liquid, G1 .. G5 (one row a
// step); the state at the end: case, 15 values.
Z = [800 1300 1800 2300 2800];
ref = orvalis_reference("snow.txt");
states = orvalis_reference("snow_state.txt");
for c = 1:2
    run = ref(ref(:, 1) == c, :);
    [step, C1, C2, Zref] = (run(1, 2), run(1, 3), run(1, 4), run(1, 5));
    P = run(:, 6);
    T = run(:, 7);
    [liquid, packs, state] = SNOW(C1, C2, Z, Zref, P, T, step);
    assert_checkequal(isnan(liquid), isnan(run(:, 8)));
    ok = ~isnan(liquid);
    assert_checkequal(liquid(ok), run(ok, 8));
    assert_checkequal(packs, run(:, 9:13));
    assert_checkequal(state, states(c, 2:16)');
    // A row gives a row; fewer results are the first ones.
    assert_checkequal(SNOW(C1, C2, Z', Zref, P', T', step)(ok'), liquid(ok)');
    [l, g] = SNOW(C1, C2, Z, Zref, P, T, step, []);
    assert_checkequal(g, packs);

    // Split anywhere from the thresholds of the whole series, continued
    // from the returned state: the whole run, to the bit.
    n = size(P, 1);
    for k = [1 11 floor(n / 2) n - 1]
        [l1, g1, s1] = SNOW(C1, C2, Z, Zref, P(1:k), T(1:k), step, state(11:15));
        s1_given = s1;
        [l2, g2, s2] = SNOW(C1, C2, Z, Zref, P(k + 1:$), T(k + 1:$), step, s1);
        l12 = [l1; l2];
        assert_checkequal(l12(ok), liquid(ok));
        assert_checkequal([g1; g2], packs);
        assert_checkequal(s2, state);
        assert_checkequal(s1, s1_given);
    end
end

// Far above the melt threshold: the layers' precipitation, averaged, to the
// bit, and no pack.
P = [3; 0; 12.5; 7];
f = exp(0.0004 * (Z - 1500));
[liquid, packs] = SNOW(0.5, 4, Z, 1500, P, 40 * ones(4, 1), 24);
expected = zeros(4, 1);
for i = 1:4
    s = 0;
    for k = 1:5
        s = s + P(i) * f(k);
    end
    expected(i) = s / 5;
end
assert_checkequal(liquid, expected);
assert_checkequal(packs, zeros(4, 5));

// ---- Refusals -------------------------------------------------------------------
orvalis_check_counts("PEOUDIN", ["0.8", "[10 12]", "0"], 1, 2);
orvalis_check_types("PEOUDIN", ["0.8", "[10 12]", "0"], [%f %f %f]);
snow_args = ["0.5", "3", "Z", "1200", "[1 2]", "[0 -3]", "24", "[]"];
orvalis_check_counts("SNOW", snow_args, 3, 7);
orvalis_check_types("SNOW", snow_args, [%f %f %f %f %f %f %f %f]);
orvalis_check_messages([
    "PEOUDIN(46.2, [10 12])", ..
        "PEOUDIN: Wrong value for input argument #1: A latitude in radians from -%pi/2 to %pi/2 expected (degrees times %pi/180)."
    "PEOUDIN(0.8, ones(2, 2))", "PEOUDIN: Wrong size for input argument #2: A vector expected."
    "PEOUDIN(0.8, [10 12], 200102300000)", ..
        "PEOUDIN: Wrong value for input argument #3: A date code YYYYMMDDhhmm of a date from 1900 on, or 0, expected."
    "SNOW(-0.1, 3, Z, 1200, [1 2], [0 -3], 24)", "SNOW: Wrong value for input argument #1: A number from 0 to 1 expected."
    "SNOW(0.5, %inf, Z, 1200, [1 2], [0 -3], 24)", ..
        "SNOW: Wrong value for input argument #2: A finite number of at least 0 expected."
    "SNOW(0.5, 3, [], 1200, [1 2], [0 -3], 24)", "SNOW: Wrong size for input argument #3: A non-empty vector expected."
    "SNOW(0.5, 3, [800 9800], 1200, [1 2], [0 -3], 24)", ..
        "SNOW: Wrong value for input argument #3: Layer elevations from -1000 to 9000 m expected."
    "SNOW(0.5, 3, Z, 1200, [1 2], [0 -3 4], 24)", "SNOW: Wrong size for input argument #5: A vector of 3 elements expected, as long as input argument #6; it has 2."
    "SNOW(0.5, 3, Z, 1200, [1 2], [0 -3], 7)", ..
        "SNOW: Wrong value for input argument #7: A positive number of hours expected, dividing the day when below 24."
    "SNOW(0.5, 3, Z, 1200, [1 2], [0 -3], 24, [1 2])", "SNOW: Wrong size for input argument #8: A vector of 5 or 15 elements expected."
    "SNOW(0.5, 3, Z, 1200, [1 2], [0 -3], 24, [ones(1, 5), ones(1, 5), ones(1, 5)])", ..
        "SNOW: Wrong value for input argument #8: A state within the domain of its layout expected."
]);
