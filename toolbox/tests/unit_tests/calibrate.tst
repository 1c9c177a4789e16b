// CALIBRATE: the results of the plain routine orvalis_calibrate to the bit
// (ORVALIS_REFERENCE_DIR/calibration_*.txt: default bounds, seed 0, the
// default run count, every step after the warm-up); known parameters
// recovered from flows made by GR4J and GR2M; the flows returned are those
// of the model function at the parameters found; defaults, shapes and
// refused calls.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("calibrate.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

models = ["GR4J", "GR2M"];
criteria = ["NSE", "KGE", "KGE2", "RMSE"];
transforms = ["none", "sqrt", "log", "inv", "none+sqrt", "none+log", "none+inv", "sqrt+log", "sqrt+inv", "log+inv"];

// ---- Against the plain routine, to the bit -----------------------------------
series = orvalis_reference("calibration_series.txt");
results = orvalis_reference("calibration_results.txt");
// Columns: case, model, step, warmup, warmup given, criterion, transform,
// fill1, fill2, X1 .. X4, value, runs.
assert_checkequal(results(:, 1)', 1:6);
for i = 1:size(results, 1)
    c = results(i, :);
    run = series(series(:, 1) == c(1), :);
    [P, E, Qobs] = (run(:, 2), run(:, 3), run(:, 4));
    model = models(c(2) + 1);
    step = c(3);
    fill = c(8:9);
    if c(5) == 1 then
        warmup = c(4);
    else
        warmup = [];         // the default, one year
    end
    if c(6) == 0 & c(7) == 0 & and(fill == [0.6 0.7]) & warmup == [] then
        [X, value, runs, Q] = CALIBRATE(model, step, P, E, Qobs);
    else
        [X, value, runs, Q] = CALIBRATE(model, step, P, E, Qobs, warmup, criteria(c(6) + 1), ..
                                        transforms(c(7) + 1), fill);
    end
    k = 4;
    if model == "GR2M" then k = 2; end
    assert_checkequal(X, c(10:9 + k)');
    assert_checkequal([value, runs], c(14:15));
    // The flows of the calibrated run over the whole series.
    execstr("expected = " + model + "(step, X, P, E, fill'');");
    assert_checkequal(Q, expected);
end
// The reference covers both models, every criterion and transform, given
// and default warm-ups.
assert_checkequal(unique(results(:, 2))', [0 1]);
assert_checkequal(unique(results(:, 6))', 0:3);
assert_checkequal(unique(results(:, 7))', [0:3 5]);
assert_checkequal(unique(results(:, 5))', [0 1]);

// ---- Known parameters recovered ------------------------------------------------
grand("setsd", 11);
n = 1461;
P = (grand(n, 1, "def") < 0.35) .* grand(n, 1, "exp", 9);
E = 3 + 2.5 * sin(2 * %pi * ((1:n)' - 80) / 365.25);
for truth = list([350; -0.5; 90; 1.7], [1200; 2; 250; 4.2], [150; -3; 30; 0.8])
    Q = GR4J(24, truth, P, E, [0.6; 0.7]);
    [X, value] = CALIBRATE("GR4J", 24, P, E, Q);
    assert_checkalmostequal(X, truth, 1e-3);
    assert_checktrue(value > 0.99999);
end
m = 240;
Pm = 20 + (grand(m, 1, "def") < 0.7) .* grand(m, 1, "exp", 80);
Em = 60 * (1 + 0.8 * sin(2 * %pi * ((1:m)' - 3) / 12));
// GR2M's search stops at its 100 runs: within a few percent, where the
// efficiency is already flat.
for truth = list([420; 0.8], [250; 1.3], [900; 0.5])
    Q = GR2M(720, truth, Pm, Em, [0.6; 0.7]);
    [X, value] = CALIBRATE("GR2M", 720, Pm, Em, Q);
    assert_checkalmostequal(X, truth, 5e-2);
    assert_checktrue(value > 0.9999);
    // RMSE is minimised: near 0 at the truth.
    [X, value] = CALIBRATE("GR2M", 720, Pm, Em, Q, 12, "RMSE");
    assert_checkalmostequal(X, truth, 5e-2);
    assert_checktrue(value < 0.01);
end

// ---- Defaults and shapes -----------------------------------------------------
Q = GR4J(24, [350; -0.5; 90; 1.7], P, E, [0.6; 0.7]);
Qobs = Q;
Qobs(1:40:$) = -1;                                  // missing observations
[X, value, runs, Qc] = CALIBRATE("GR4J", 24, P, E, Qobs);
[X2, value2, runs2, Qc2] = CALIBRATE("gr4j", 24, P, E, Qobs, 365, "nse", "NONE", [0.6; 0.7]);
assert_checkequal(list(X, value, runs, Qc), list(X2, value2, runs2, Qc2));
[X2, value2, runs2] = CALIBRATE("GR4J", 24, P, E, Qobs, [], [], [], []);
assert_checkequal(list(X, value, runs), list(X2, value2, runs2));
assert_checkequal(size(X), [4 1]);
assert_checkequal(size(Qc), [n 1]);
// Rows in, rows out; E and the observations may be either.
[Xr, value_r, runs_r, Qr] = CALIBRATE("GR4J", 24, P', E, Qobs');
assert_checkequal(list(Xr, value_r, runs_r, Qr), list(X', value, runs, Qc'));
CALIBRATE("GR4J", 24, P, E, Qobs);
assert_checkequal(ans, X);
// The default warm-up is one year of steps: 1460 six-hourly steps, 12
// monthly ones (a GR2M step that is not a number is monthly).
P6 = kron(P(1:500), 0.25 * ones(4, 1));
E6 = kron(E(1:500), 0.25 * ones(4, 1));
Q6 = GR4J(6, [300; 0; 60; 6], P6, E6, [0.6; 0.7]) .* (0.9 + 0.2 * grand(2000, 1, "def"));
[X, value] = CALIBRATE("GR4J", 6, P6, E6, Q6);
[X2, value2] = CALIBRATE("GR4J", 6, P6, E6, Q6, 1460);
assert_checkequal(list(X, value), list(X2, value2));
[X2, value2] = CALIBRATE("GR4J", 6, P6, E6, Q6, 365);
assert_checkfalse(value == value2);
Qm = GR2M(720, [420; 0.8], Pm, Em, [0.6; 0.7]);
assert_checkequal(CALIBRATE("GR2M", %nan, Pm, Em, Qm), CALIBRATE("GR2M", 720, Pm, Em, Qm, 12));
assert_checkequal(CALIBRATE("GR2M", 720, Pm, Em, Qm), CALIBRATE("GR2M", 720, Pm, Em, Qm, 12));
// Inputs are left as they were.
P0 = P; E0 = E; Qobs0 = Qobs; fill = [0.6 0.7];
CALIBRATE("GR4J", 24, P, E, Qobs, 100, "KGE", "log", fill);
assert_checkequal(list(P, E, Qobs, fill), list(P0, E0, Qobs0, [0.6 0.7]));

// ---- Refused calls --------------------------------------------------------------
P = P(1:400); E = E(1:400); Qobs = Qobs(1:400);
count_in = "CALIBRATE: Wrong number of input arguments: 5 to 9 expected.";
size_msg = "CALIBRATE: Wrong size for input argument #";
value_msg = "CALIBRATE: Wrong value for input argument #";
args = ["""GR4J""", "24", "P", "E", "Qobs", "0", """NSE""", """none""", "[0.6 0.7]"];
cases = [
    orvalis_call("CALIBRATE", args(1:4)),                count_in
    "CALIBRATE()",                                       count_in
    orvalis_call("CALIBRATE", [args, "1"]),              count_in
    "[a, b, c, d, e] = " + orvalis_call("CALIBRATE", args), "CALIBRATE: Wrong number of output arguments: 1 to 4 expected."
    orvalis_call("CALIBRATE", ["[""GR4J"" ""GR2M""]", args(2:$)]), size_msg + "1: A single string expected."
    orvalis_call("CALIBRATE", [args(1), "[24 24]", args(3:$)]),    size_msg + "2: A 1-by-1 matrix expected."
    orvalis_call("CALIBRATE", [args(1:2), "[P P]", args(4:$)]),    size_msg + "3: A vector expected."
    orvalis_call("CALIBRATE", [args(1:2), "[]", "[]", "[]"]),      size_msg + "3: A non-empty vector expected."
    orvalis_call("CALIBRATE", [args(1:3), "E(2:$)", args(5:$)]),   size_msg + "4: A vector of 400 elements expected, as long as input argument #3; it has 399."
    orvalis_call("CALIBRATE", [args(1:4), "[Qobs; 1]", args(6:$)]), size_msg + "3: A vector of 401 elements expected, as long as input argument #5; it has 400."
    orvalis_call("CALIBRATE", [args(1:2), "P(2:$)", args(4:$)]),   size_msg + "3: A vector of 400 elements expected, as long as input argument #4; it has 399."
    orvalis_call("CALIBRATE", [args(1:5), "[0 1]", args(7:$)]),    size_msg + "6: A 1-by-1 matrix expected."
    orvalis_call("CALIBRATE", [args(1:8), "[0.6 0.7 0.8]"]),       size_msg + "9: A vector of 2 elements expected."
    orvalis_call("CALIBRATE", ["""GR7J""", args(2:$)]),            value_msg + "1: Must be in the set {""GR4J"", ""GR2M"", ""GR5J"", ""GR6J"", ""GR1A"", ""GR4J+SNOW"", ""GR5J+SNOW"", ""GR6J+SNOW""}."
    orvalis_call("CALIBRATE", [args(1:6), """BIAS""", args(8:$)]), value_msg + "7: Must be in the set {""NSE"", ""KGE"", ""KGE2"", ""RMSE""}."
    orvalis_call("CALIBRATE", [args(1:7), """exp""", args(9)]),    value_msg + "8: Must be in the set {""none"", ""sqrt"", ""log"", ""inv"", ""none+sqrt"", ""none+log"", ""none+inv"", ""sqrt+log"", ""sqrt+inv"", ""log+inv""}."
    orvalis_call("CALIBRATE", [args(1:5), "400", args(7:$)]),      value_msg + "6: An integer from 0 to 399 expected."
    orvalis_call("CALIBRATE", [args(1:5), "-1", args(7:$)]),       value_msg + "6: An integer from 0 to 399 expected."
    orvalis_call("CALIBRATE", [args(1:5), "2.5", args(7:$)]),      value_msg + "6: An integer from 0 to 399 expected."
    orvalis_call("CALIBRATE", [args(1:8), "[%nan 0.7]"]),          value_msg + "9: Fill fractions that are numbers expected."
    "CALIBRATE(""GR4J"", 24, P(1:365), E(1:365), Qobs(1:365))",    "CALIBRATE: Wrong size for input arguments #3 to #5: More than 365 steps expected (the default warm-up of one year), or give the warm-up as input argument #6."
    "CALIBRATE(""GR2M"", 0, P, E, Qobs)",                          value_msg + "2: A positive number of hours expected."
    "CALIBRATE(""GR2M"", -720, P, E, Qobs, 12)",                   value_msg + "2: A positive number of hours expected."
];
step_msg = value_msg + "2: A positive number of hours expected, dividing the day when below 24.";
for step = ["5", "0", "-24", "%nan", "%inf"]
    cases($ + 1, :) = [orvalis_call("CALIBRATE", [args(1), step, args(3:$)]), step_msg];
    cases($ + 1, :) = [orvalis_call("CALIBRATE", [args(1), step, args(3:5)]), step_msg];
end
// Types: strings for the model, criterion and transform, real matrices
// for the others.
wanted = "A real matrix expected." + emptystr(1, 9);
wanted([1 7 8]) = "A string expected.";
for k = 1:9
    kinds = ["1 + %i", "%t", "int32(1)", "list(1)", "sparse(1)", "%s", "sin"];
    if and(k <> [1 7 8]) then kinds = ["""x""", kinds]; end
    for value = kinds
        a = args;
        a(k) = value;
        cases($ + 1, :) = [orvalis_call("CALIBRATE", a), ..
            msprintf("CALIBRATE: Wrong type for input argument #%d: %s", k, wanted(k))];
    end
end
orvalis_check_messages(cases);
// Data that leave nothing to fit, refused as on every surface.
period = "the period of steps 366 to 400";
nothing = [
    "CALIBRATE(""GR4J"", 24, P, E, Qobs * %nan)", value_msg + "5: " + period + " holds 0 observed flows; calibration needs 2 or more."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, 399)",   value_msg + "5: the period of steps 400 to 400 holds 1 observed flow; calibration needs 2 or more."
    "CALIBRATE(""GR4J"", 24, P, E, 0 * Qobs + 2)", value_msg + "5: every observed flow of " + period + " is 2: flows without variance leave no criterion to calibrate on."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs * 1e300)", value_msg + "5: the observed flows of " + period + " or their squares are beyond the range of doubles: give the flows in other units."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs * 1e-310, [], ""NSE"", ""inv"")", value_msg + "5: the observed flows of " + period + ", transformed (inv), or their squares are beyond the range of doubles: give the flows in other units."
    "CALIBRATE(""GR4J"", 24, P * %nan, E, Qobs)", value_msg + "3: the run of steps 1 to 400 holds no rainfall (every value is missing or 0): nothing for the model to fit."
    "CALIBRATE(""GR2M"", 720, 0 * P, E, Qobs, 12)", value_msg + "3: the run of steps 1 to 400 holds no rainfall (every value is missing or 0): nothing for the model to fit."
    "CALIBRATE(""GR4J"", 720, P, E, Qobs, 12)", value_msg + "2: at a step of 720 h the default bounds of X4 are 0.5 to 0.666667 steps, under one step (X4 is at most 20 days): the unit hydrographs'' time base cannot be fitted; give bounds of your own, or calibrate GR2M at monthly steps."
];
orvalis_check_messages(nothing);
// Options by name: the same checks, the option named.
opt_msg = "CALIBRATE: Wrong value for option ";
d = 200101010000;
options = [
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""seed"", -1)",             opt_msg + """seed"": A whole number from 0 below 2^64 expected."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""max_runs"", 0.5)",        opt_msg + """max_runs"": An integer from 0 to 2147483647 expected."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""criterion"", ""BIAS"")",  opt_msg + """criterion"": Must be in the set {""NSE"", ""KGE"", ""KGE2"", ""RMSE""}."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""fill"", [%nan 1])",        opt_msg + """fill"": Fill fractions that are numbers expected."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""bounds"", [1 2 3 4; 0 2 3 4])", opt_msg + """bounds"": Finite bounds expected, each lower bound at most its upper bound."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""bounds"", [1 2; 3 4])",   "CALIBRATE: Wrong size for option ""bounds"": A vector of 4 elements expected."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""bounds"", [1 2 3 4])",    "CALIBRATE: Wrong size for option ""bounds"": A 2-by-n matrix expected, one column per parameter."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""period"", ""2001-02-01:2001-12-31"")", opt_msg + """dates"": a warm-up or period by dates needs the series'' dates: give the option ""dates""."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""period"", [200102010000 200112310000])", opt_msg + """period"": dates need the series'' dates: give the option ""dates"" too."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""dates"", d, ""period"", ""2001-02-01:2003-12-31"")", "CALIBRATE: option ""period"" 2001-02-01:2003-12-31: no row dated 2003-12-31."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""dates"", [d d])",         "CALIBRATE: Wrong size for option ""dates"": A date code per step (400) or the first step''s expected."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""dates"", 20010230)",      "CALIBRATE: option ""dates"": element 1, 20010230, is not a date code YYYYMMDDhhmm."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""period"", 36)",            opt_msg + """period"": An integer from 1 to 35 expected (the steps after the warm-up)."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, 100, ""warmup"", 3)",       "CALIBRATE: Wrong value for input argument #6: given again as option ""warmup""."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""seed"", 1, ""seeds"", 2)", "CALIBRATE: Wrong value for input argument #8: An option name expected: warmup, criterion, transform, fill, seed, max_runs, bounds, period, dates, report, source, temperature, layers, reference_elevation, precipitation_gradient, lapse_rate."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""seed"", 1, ""seed"", 2)",  "CALIBRATE: Wrong value for input argument #8: option ""seed"" given twice."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""seed"")",                 "CALIBRATE: Wrong number of input arguments: option ""seed"" without its value."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""seed"", 1, 2)",           "CALIBRATE: Wrong type for input argument #8: An option name or a struct of options expected."
];
orvalis_check_messages(options);
// Equal bounds fix a parameter; a period of a count of steps runs the
// rows up to its end only.
[X, value, runs] = CALIBRATE("GR4J", 24, P, E, Qobs, 0, "bounds", [300 -20 90 0.5; 300 20 90 20]);
assert_checkequal(X([1 3]), [300; 90]);
[X, value, runs] = CALIBRATE("GR4J", 24, P, E, Qobs, 0, "period", 200, "max_runs", 50);
[X2, value2, runs2] = CALIBRATE("GR4J", 24, P(1:200), E(1:200), Qobs(1:200), 0, "max_runs", 50);
assert_checkequal(list(X, value, runs), list(X2, value2, runs2));
// Types are checked for every input before any size.
assert_checkerror("CALIBRATE(""GR4J"", [24 24], P, E, Qobs, 0, 1)", ..
    "CALIBRATE: Wrong type for input argument #7: A string expected.", 999);
