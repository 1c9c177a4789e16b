// The catalog's model, criterion and transform tables, which the command
// line and the Python package read too (ORVALIS_REFERENCE_DIR/model_table.txt
// and the name files beside it): the model functions (GR4J and GR2M, which
// have a toolbox function beside their state runs), their state runs,
// CALIBRATE and CRITERIA offer every entry by its name in any case, with
// the table's defaults (fill fractions, run allowance, state length).
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("model_table.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

models = orvalis_reference("model_table.txt");
// Columns: code, parameters, default step, default runs, state length,
// fill1, fill2, fill fractions taken, columns of a run.
model_names = mgetl(orvalis_reference_path("model_names.txt"));
state_functions = mgetl(orvalis_reference_path("model_state_functions.txt"));
criteria = orvalis_reference("criterion_table.txt");
criterion_names = mgetl(orvalis_reference_path("criterion_names.txt"));
transform_names = mgetl(orvalis_reference_path("transform_names.txt"));
assert_checkequal(size(model_names, "*"), size(models, 1));
assert_checkequal(size(criterion_names, "*"), size(criteria, 1));

grand("setsd", 5);
for i = 1:size(models, 1)
    m = models(i, :);
    name = model_names(i);
    step = m(3);
    fill = m(6:7);
    X = [320; -0.8; 75; 2.1; 0.4; 8];
    X = X(1:m(2));
    n = 1100;                  // days
    if m(2) == 2 then
        X = [380; 0.85];
        n = 48;                // months
    elseif m(2) == 1 then
        X = 0.7;
        n = 30;                // years
    end
    P = (grand(n, 1, "def") < 0.35) .* grand(n, 1, "exp", 9 * step / 24);
    E = (3 + 2.5 * sin(2 * %pi * ((1:n)' - 80) / (365.25 * 24 / step))) * step / 24;
    if m(2) == 1 then
        P = 900 + 200 * grand(n, 1, "def");
        E = 700 + 50 * grand(n, 1, "def");
    end

    // The state run starts from the table's fill fractions, and so does the
    // model's toolbox function when it has one; it returns the table's
    // columns and the state.
    outs = "[" + strcat("o" + string(1:m(9) + 1), ", ") + "]";
    execstr(outs + " = " + state_functions(i) + "(step, X, P, E);");
    Q = o1;
    execstr("state = o" + string(m(9) + 1) + ";");
    assert_checkequal(size(state, "*"), m(5));
    if m(8) > 0 then
        execstr("Qfill = " + state_functions(i) + "(step, X, P, E, fill'');");
        assert_checkequal(Q, Qfill);
    end
    if state_functions(i) <> name then
        execstr("Qrun = " + name + "(step, X, P, E);");
        execstr("Qfill = " + name + "(step, X, P, E, fill'');");
        assert_checkequal(Qrun, Q);
        assert_checkequal(Qfill, Q);
    end

    // CALIBRATE by the model's name in lower case: the table's fill, at
    // most the table's run allowance; each criterion a calibration uses
    // (the others refused), each transform.
    Qobs = Q * 1.05;
    [Xd, vd, runs] = CALIBRATE(convstr(name, "l"), step, P, E, Qobs);
    [Xg, vg, runs_given] = CALIBRATE(name, step, P, E, Qobs, [], [], [], fill);
    assert_checkequal([Xd; vd; runs], [Xg; vg; runs_given]);
    assert_checktrue(runs <= m(4));
    assert_checkequal(size(Xd, "*"), m(2));
    for c = 1:size(criteria, 1)
        call = "Xc = CALIBRATE(name, step, P, E, Qobs, [], """ + convstr(criterion_names(c), "l") + """)";
        if criteria(c, 2) == 1 then
            execstr(call + ";");
            assert_checkequal(size(Xc, "*"), m(2));
        else
            assert_checkfalse(execstr(call, "errcatch") == 0);
        end
    end
    for t = 1:size(transform_names, "*")
        Xt = CALIBRATE(name, step, P, E, Qobs, [], [], convstr(transform_names(t), "u"));
        assert_checkequal(size(Xt, "*"), m(2));
    end
end

// Each model's state function gives the flows of its routine (written by
// the build's reference program) to the bit.
run_params = orvalis_reference("model_run_params.txt");
runs = orvalis_reference("model_runs.txt");
for i = 1:size(models, 1)
    m = models(i, :);
    rows = runs(runs(:, 1) == m(1), :);
    X = run_params(run_params(:, 1) == m(1), 2:1 + m(2))';
    execstr("Q = " + state_functions(i) + "(m(3), X, rows(:, 2), rows(:, 3));");
    assert_checkequal(Q, rows(:, 4));
end

// CRITERIA: every criterion by its name in lower case, under every transform.
s = [1; 2; 3.5; 2.5; 1.5];
o = [1.2; 1.8; 3; 2.9; 1.4];
for t = 1:size(transform_names, "*")
    values = CRITERIA(s, o, convstr(criterion_names, "l"), convstr(transform_names(t), "u"));
    assert_checkequal(size(values, "*"), size(criteria, 1));
end
