// GR4J, GR5J and GR6J fed by the snow routine: GR4JSNOW on the mountain
// catchment equals 'orvalis gr4j+snow --params 350,-0.5,90,1.7,0.4,3.5
// --layers 800,1300,1800,2300,2800 --reference-elevation 1200'
// (ORVALIS_REFERENCE_DIR/cli_snow_run.csv) column by column to the bit; runs
// split and continued from their state equal the whole run; CALIBRATE takes
// the snow models with the options temperature, layers and
// reference_elevation, and its flows are those of a run of its parameters.
// The options precipitation_gradient and lapse_rate of GR4JSNOW and SNOW
// give the command line's run with --precipitation-gradient 0.00065
// --lapse-rate -0.0049 (cli_snow_run_gradient.csv) to the bit.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("snow_models.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

series = csvRead(orvalis_reference_path("mountain-daily.csv"), ",", ".", "double", [], [], [], 1);
[P, T, E] = (series(:, 2), series(:, 3), series(:, 4));
Z = [800 1300 1800 2300 2800];
X = [350 -0.5 90 1.7 0.4 3.5];

cli = csvRead(orvalis_reference_path("cli_snow_run.csv"), ",", ".", "double", [], [], [], 1);
[Q, S, R, F, Pr, Psnow, liquid, snowpack, packs, state] = GR4JSNOW(24, X, Z, 1200, P, E, T);
got = [Q, S, R, F, Pr, Psnow, liquid, snowpack];
assert_checkequal(size(cli, 2), 9);
assert_checkequal(got, cli(:, 2:9));
assert_checkequal(size(packs), [size(P, 1), 5]);
assert_checkequal(sum(packs, "c") / 5, snowpack);
assert_checktrue(max(packs(:, 5)) > max(packs(:, 1)));
assert_checkequal(size(state, "*"), 1488 + 15);
// A row of P gives rows.
assert_checkequal(GR4JSNOW(24, X, Z, 1200, P', E', T'), Q');

// Split runs from a whole state, continued: the whole run to the bit.
models = list(list(GR4JSNOW, X), list(GR5JSNOW, [350 -0.5 90 1.7 0.3 0.4 3.5]), ..
              list(GR6JSNOW, [350 0.5 90 1.7 0.3 10 0.4 3.5]));
for m = models
    run = m(1);
    Xm = m(2);
    if size(Xm, "*") == 8 then
        [Qa, S1, S2, S3, S4, S5, S6, S7, S8, pk, start] = run(24, Xm, Z, 1200, P, E, T);
    else
        [Qa, S1, S2, S3, S4, S5, S6, S7, pk, start] = run(24, Xm, Z, 1200, P, E, T);
    end
    whole = run(24, Xm, Z, 1200, P, E, T, start);
    for k = [1 150 1000]
        if size(Xm, "*") == 8 then
            [Q1, a, b, c, d, e, f, g, h, p1, s1] = run(24, Xm, Z, 1200, P(1:k), E(1:k), T(1:k), start);
        else
            [Q1, a, b, c, d, e, f, g, p1, s1] = run(24, Xm, Z, 1200, P(1:k), E(1:k), T(1:k), start);
        end
        Q2 = run(24, Xm, Z, 1200, P(k+1:$), E(k+1:$), T(k+1:$), s1);
        assert_checkequal([Q1; Q2], whole);
    end
end

// CALIBRATE: the six parameters within their bounds, its flows those of a
// run of them over the whole series.
Qobs = 1.05 * Q;
[Xc, nse, runs, Qc] = CALIBRATE("gr4j+snow", 24, P, E, Qobs, "temperature", T, "layers", Z, ..
                                "reference_elevation", 1200, "max_runs", 80);
assert_checkequal(size(Xc, "*"), 6);
assert_checktrue(runs <= 80 & nse > 0.5);
assert_checktrue(Xc(5) >= 0 & Xc(5) <= 1 & Xc(6) >= 0 & Xc(6) <= 10);
assert_checkequal(Qc, GR4JSNOW(24, Xc, Z, 1200, P, E, T));
// A struct of options gives the same.
o = struct("temperature", T, "layers", Z, "reference_elevation", 1200, "max_runs", 80);
assert_checkequal(CALIBRATE("GR4J+SNOW", 24, P, E, Qobs, o), Xc);

// Another precipitation gradient and lapse rate, as options: the command
// line's run with them, by pairs or a struct, the start given or not.
cli = csvRead(orvalis_reference_path("cli_snow_run_gradient.csv"), ",", ".", "double", [], [], [], 1);
[Qg, Sg, Rg, Fg, Prg, Psg, liquid_g, snowpack_g, packs_g] = GR4JSNOW(24, X, Z, 1200, P, E, T, ..
    "precipitation_gradient", 0.00065, "lapse_rate", -0.0049);
assert_checkequal([Qg, Sg, Rg, Fg, Prg, Psg, liquid_g, snowpack_g], cli(:, 2:9));
assert_checktrue(sum(Psg) > sum(Psnow));
o = struct("lapse_rate", -0.0049, "precipitation_gradient", 0.00065);
assert_checkequal(GR4JSNOW(24, X, Z, 1200, P, E, T, [], o), Qg);
assert_checkequal(GR4JSNOW(24, X, Z, 1200, P, E, T, [0.6 0.7], o), Qg);
// SNOW with C1 and C2 of that run: its liquid water and packs.
[liquid_s, packs_s] = SNOW(0.4, 3.5, Z, 1200, P, T, 24, "precipitation_gradient", 0.00065, "lapse_rate", -0.0049);
assert_checkequal(liquid_s, liquid_g);
assert_checkequal(packs_s, packs_g);
// One option alone leaves the other at the routine's default.
assert_checkequal(GR5JSNOW(24, [350 -0.5 90 1.7 0.3 0.4 3.5], Z, 1200, P, E, T, "lapse_rate", -0.0065), ..
                  GR5JSNOW(24, [350 -0.5 90 1.7 0.3 0.4 3.5], Z, 1200, P, E, T));

// Refusals; the gradient and the lapse rate are finite numbers, given by
// name, for the models fed by the snow routine alone.
value_msg = "CALIBRATE: Wrong value for ";
orvalis_check_messages([
    "CALIBRATE(""GR4J+SNOW"", 24, P, E, Qobs, ""layers"", Z, ""reference_elevation"", 1200)", ..
        value_msg + "option ""temperature"": A temperature series at the reference elevation expected: GR4J+SNOW runs the snow routine."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""temperature"", T)", ..
        value_msg + "option ""temperature"": None expected: GR4J has no snow routine (GR4J+SNOW has)."
    "CALIBRATE(""GR4J+SNOW"", 24, P, E, Qobs, ""temperature"", T, ""layers"", [800 12000], ""reference_elevation"", 1200)", ..
        value_msg + "option ""layers"": Layer elevations from -1000 to 9000 m expected."
    "GR4JSNOW(24, X, Z, 1200, P, E, T, zeros(7, 1))", ..
        "GR4JSNOW: Wrong size for input argument #8: A vector of 2 or 1503 elements expected."
    "GR4JSNOW(24, [350 -0.5 90 1.7 1.5 3.5], Z, 1200, P, E, T)", ..
        "GR4JSNOW: Wrong value for input argument #2: Finite values expected, C1 from 0 to 1 and C2 of at least 0 (the last two)."
    "GR4JSNOW(24, X, Z, 1200, P, E, T, ""precipitation_gradient"", %nan)", ..
        "GR4JSNOW: Wrong value for option ""precipitation_gradient"": A finite precipitation gradient expected (per metre)."
    "GR6JSNOW(24, [350 0.5 90 1.7 0.3 10 0.4 3.5], Z, 1200, P, E, T, struct(""lapse_rate"", -%inf))", ..
        "GR6JSNOW: Wrong value for option ""lapse_rate"": A finite lapse rate expected (degrees C per metre)."
    "SNOW(0.4, 3.5, Z, 1200, P, T, 24, ""lapse_rate"", %inf)", ..
        "SNOW: Wrong value for option ""lapse_rate"": A finite lapse rate expected (degrees C per metre)."
    "SNOW(0.4, 3.5, Z, 1200, P, T, 24, ""lapse_rate"", [-0.006 -0.007])", ..
        "SNOW: Wrong size for option ""lapse_rate"": A 1-by-1 matrix expected."
    "GR4JSNOW(24, X, Z, 1200, P, E, T, ""lapse_rate"", ""steep"")", ..
        "GR4JSNOW: Wrong type for option ""lapse_rate"": A real matrix expected."
    "GR4JSNOW(24, X, Z, 1200, P, E, T, [], ""precipitation_gradient"", 0.0005, ""gradient"", 0)", ..
        "GR4JSNOW: Wrong value for input argument #11: An option name expected: precipitation_gradient, lapse_rate."
    "GR4JSNOW(24, X, Z, 1200, P, E, T, [], 0.0005)", ..
        "GR4JSNOW: Wrong number of input arguments: 7 to 8 expected."
    "CALIBRATE(""GR4J+SNOW"", 24, P, E, Qobs, ""temperature"", T, ""layers"", Z, ""reference_elevation"", 1200, ""precipitation_gradient"", %inf)", ..
        value_msg + "option ""precipitation_gradient"": A finite precipitation gradient expected (per metre)."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""lapse_rate"", -0.006)", ..
        value_msg + "option ""lapse_rate"": None expected: GR4J has no snow routine (GR4J+SNOW has)."
]);
