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
