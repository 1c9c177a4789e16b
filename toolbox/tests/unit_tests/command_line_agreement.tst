// CALIBRATE and CRITERIA agree with the command line to the bit on the same
// series: 'orvalis calibrate gr4j --warmup none' (ORVALIS_REFERENCE_DIR/
// cli_calibrate.jsonl) gives CALIBRATE's parameters and value with no
// warm-up, and 'orvalis evaluate gr4j --params 350,-0.5,90,1.7 --warmup none
// --transform sqrt' (cli_evaluate.jsonl) gives CRITERIA's values and
// components of that GR4J run. The series is cli_series.csv, read here as
// cli_series.txt; its missing observations are -1 and NA (NaN here).
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("command_line_agreement.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

// One JSON line of the command line, and numbers out of it (the command
// line writes them so that they read back as the same doubles).
function line = orvalis_json_line(file)
    line = mgetl(orvalis_reference_path(file));
    assert_checkequal(size(line, "*"), 1);
endfunction
function v = orvalis_json_number(text, key)
    [s, e, m, token] = regexp(text, "/""" + key + """: *([^,}\]]+)/");
    assert_checkequal(size(token, "*"), 1);
    if token == "null" then
        v = %nan;
    else
        v = strtod(token);
    end
endfunction

series = orvalis_reference("cli_series.txt");
[P, E, Qobs] = (series(:, 1), series(:, 2), series(:, 3));
assert_checktrue(or(isnan(Qobs)) & or(Qobs < 0));

// Calibration, no warm-up, the defaults otherwise.
line = orvalis_json_line("cli_calibrate.jsonl");
[s, e, m, token] = regexp(line, "/""params"": *\[([^\]]*)\]/");
params = strtod(strsplit(token, ","));
[X, value, runs] = CALIBRATE("GR4J", 24, P, E, Qobs, 0);
assert_checkequal(X, params);
assert_checkequal(value, orvalis_json_number(line, "value"));
assert_checkequal(runs, orvalis_json_number(line, "runs"));
assert_checkequal(orvalis_json_number(line, "steps"), size(find(Qobs >= 0), "*"));

// Calibration with options by name, the warm-up and period by dates:
// 'orvalis calibrate gr4j --criterion kge --transform sqrt --warmup
// 2001-03-01:2001-12-31 --period 2002-01-01:2002-04-30 --seed 3 --max-runs
// 300 --bounds 50:2000,-5:5,10:500,1:2000 --fill 0.5,0.8'
// (cli_calibrate_options.jsonl); as pairs, a struct and a list.
line = orvalis_json_line("cli_calibrate_options.jsonl");
[s, e, m, token] = regexp(line, "/""params"": *\[([^\]]*)\]/");
params = strtod(strsplit(token, ","));
bounds = [50 -5 10 1; 2000 5 500 2000];
[X, value, runs, Qc] = CALIBRATE("GR4J", 24, P, E, Qobs, "criterion", "KGE", "transform", "sqrt", ..
    "dates", 200101010000, "warmup", "2001-03-01:2001-12-31", "period", [200201010000 200204300000], ..
    "seed", 3, "max_runs", 300, "bounds", bounds, "fill", [0.5 0.8]);
assert_checkequal(X, params);
assert_checkequal(value, orvalis_json_number(line, "value"));
assert_checkequal(runs, orvalis_json_number(line, "runs"));
// The flows of the rows run, NaN before and after them.
assert_checkequal(find(~isnan(Qc)), 60:485);
o = struct("criterion", "kge", "transform", "sqrt", "dates", ISO2CODE("2001-01-01") + zeros(1, 1), ..
    "warmup", "2001-03-01:2001-12-31", "period", "2002-01-01:2002-04-30", "seed", 3, "max_runs", 300, ..
    "bounds", bounds, "fill", [0.5 0.8]);
[X2, value2] = CALIBRATE("GR4J", 24, P, E, Qobs, o);
assert_checkequal(list(X2, value2), list(X, value));
[X2, value2] = CALIBRATE("GR4J", 24, P, E, Qobs, [], "KGE", "sqrt", [0.5 0.8], list("seed", 3, "max_runs", 300, ..
    "bounds", bounds, "dates", 200101010000, "warmup", [200103010000 200112310000], "period", "2002-01-01:2002-04-30"));
assert_checkequal(list(X2, value2), list(X, value));

// Criteria of one run, square-root flows.
line = orvalis_json_line("cli_evaluate.jsonl");
Q = GR4J(24, [350; -0.5; 90; 1.7], P, E, [0.6; 0.7]);
names = ["NSE", "KGE", "KGE2", "RMSE", "BIAS"];
[v, comp] = CRITERIA(Q, Qobs, names, "sqrt");
components = ["r", "alpha", "beta", "gamma", "steps"];
for i = 1:5
    [s, e, m, block] = regexp(line, "/""" + names(i) + """: *\{([^}]*)\}/");
    assert_checkequal(v(i), orvalis_json_number(block, "value"));
    for j = 1:5
        if strindex(block, """" + components(j) + """") <> [] then
            assert_checkequal(comp(i, j), orvalis_json_number(block, components(j)));
        else
            assert_checkequal(comp(i, j), %nan);      // a component the criterion has not
        end
    end
end
