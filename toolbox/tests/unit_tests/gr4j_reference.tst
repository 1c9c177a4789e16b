// GR4J called from Scilab gives, to the bit, what the plain routine c_GR4J
// gives on the same data (reference runs written by gr4j_reference, path in
// ORVALIS_GR4J_REFERENCE, by default test_reference/gr4j_reference.txt
// beside the toolbox tree); fewer results are the first ones of the same
// list; no input is changed by the call, the clamped fill fractions included.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("gr4j_reference.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

path = getenv("ORVALIS_GR4J_REFERENCE");
if ~isfile(path) then
    error("reference file not found: " + path + " (set ORVALIS_GR4J_REFERENCE, or build with ORVALIS_TESTS=ON)");
end
ref = fscanfMat(path);
// Columns: case, step, X1..X4, fill1, fill2, P, E, then Q, S, R, F, Pr.
cases = unique(ref(:, 1));
assert_checkequal(cases', [1 2 3]);

names = ["Q", "S", "R", "F", "Pr"];
for c = cases'
    run = ref(ref(:, 1) == c, :);
    step = run(1, 2);
    params = run(1, 3:6)';
    fill = run(1, 7:8)';
    P = run(:, 9);
    E = run(:, 10);
    expected = run(:, 11:15);

    [Q, S, R, F, Pr] = GR4J(step, params, P, E, fill);
    assert_checkequal([Q, S, R, F, Pr], expected);

    // 1 to 4 results: the first ones, in designation order.
    for k = 1:4
        execstr("[" + strcat(names(1:k), ",") + "] = GR4J(step, params, P, E, fill);");
        for j = 1:k
            execstr("got = " + names(j) + ";");
            assert_checkequal(got, expected(:, j));
        end
    end
    // A call used as a statement gives the flow as ans.
    GR4J(step, params, P, E, fill);
    assert_checkequal(ans, expected(:, 1));

    // Inputs are left as they were, compared with fresh copies (a copy by
    // assignment would share the data). A second name for the fill
    // fractions is left unchanged too.
    shared = fill;
    Q2 = GR4J(step, params, P, E, shared);
    assert_checkequal(Q2, expected(:, 1));
    assert_checkequal(list(step, params, P, E, fill, shared), ..
        list(run(1, 2), run(1, 3:6)', run(:, 9), run(:, 10), run(1, 7:8)', run(1, 7:8)'));
end

// Case 2 starts from fill fractions 0 and 1.5, which the routine clamps.
assert_checkequal(ref(find(ref(:, 1) == 2, 1), 7:8), [0 1.5]);
