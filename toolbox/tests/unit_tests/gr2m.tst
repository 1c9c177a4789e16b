// GR2M from Scilab gives, to the bit, what c_GR2M gives (reference runs in
// ORVALIS_REFERENCE_DIR/gr2m.txt); fewer results are the first ones of
// Q, S, R, F, Pr; no input is written, the fill fractions the routine clamps
// included; wrong calls are refused (the fill fractions may be left out,
// vectors may be rows or columns).
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("gr2m.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

ref = orvalis_reference("gr2m.txt");
// Columns: case, step, X1, X2, fill1, fill2, P, E, then Q, S, R, F, Pr.
assert_checkequal(unique(ref(:, 1))', [1 2 3]);
names = ["Q", "S", "R", "F", "Pr"];
for c = 1:3
    run = ref(ref(:, 1) == c, :);
    step = run(1, 2);
    params = run(1, 3:4)';
    fill = run(1, 5:6)';
    P = run(:, 7);
    E = run(:, 8);
    expected = run(:, 9:13);

    [Q, S, R, F, Pr] = GR2M(step, params, P, E, fill);
    assert_checkequal([Q, S, R, F, Pr], expected);
    for k = 1:4
        execstr("[" + strcat(names(1:k), ",") + "] = GR2M(step, params, P, E, fill);");
        for j = 1:k
            execstr("got = " + names(j) + ";");
            assert_checkequal(got, expected(:, j));
        end
    end
    GR2M(step, params, P, E, fill);
    assert_checkequal(ans, expected(:, 1));
    // Inputs compared with fresh copies; a second name for the fill
    // fractions is unchanged too.
    shared = fill;
    GR2M(step, params, P, E, shared);
    assert_checkequal(list(step, params, P, E, fill, shared), ..
        list(run(1, 2), run(1, 3:4)', run(:, 7), run(:, 8), run(1, 5:6)', run(1, 5:6)'));
end
// Case 2 gives fractions out of range (clamped to 1 and 0 by the routine).
assert_checkequal(ref(find(ref(:, 1) == 2, 1), 5:6), [1.5 -0.2]);

// One monthly step: X1 = 100, X2 = 1, both stores half full, P = 50, E = 0.
[Q, S, R, F, Pr] = GR2M(720, [100; 1], 50, 0, [0.5; 0.5]);
assert_checkalmostequal([Q, S, R, F, Pr], [31.0386, 68.6205, 30.3410, 0, 31.3795], [], 1e-4);
// A time step that is not a number runs as monthly.
assert_checkequal(GR2M(%nan, [100; 1], [50; 20], [0; 30], [0.5; 0.5]), ..
                  GR2M(720, [100; 1], [50; 20], [0; 30], [0.5; 0.5]));
// Empty series give empty results.
[Q, S, R, F, Pr] = GR2M(720, [100; 1], [], [], [0.5; 0.5]);
assert_checkequal(list(Q, S, R, F, Pr), list([], [], [], [], []));

n = 24;
P = 80 * ones(n, 1);
E = 40 * ones(n, 1);
X = [300; 0.9];
fill = [0.5; 0.5];
args = ["720", "X", "P", "E", "fill"];
orvalis_check_counts("GR2M", args, 5, 4);
orvalis_check_types("GR2M", args, [%f, %f, %f, %f, %f]);
size_msg = "GR2M: Wrong size for input argument #";
orvalis_check_messages([
    "GR2M([720 720], X, P, E, fill)",   size_msg + "1: A 1-by-1 matrix expected."
    "GR2M([], X, P, E, fill)",          size_msg + "1: A 1-by-1 matrix expected."
    "GR2M(720, [X; 1], P, E, fill)",    size_msg + "2: A vector of 2 elements expected."
    "GR2M(720, [X X], P, E, fill)",     size_msg + "2: A vector of 2 elements expected."
    "GR2M(720, X, [P P], E, fill)",     size_msg + "3: A vector expected."
    "GR2M(720, X, P, E(1:n-1), fill)",  size_msg + "4: A vector of 24 elements expected, as long as input argument #3; it has 23."
    "GR2M(720, X, P, E(1:n-1)'', fill)", size_msg + "4: A vector of 24 elements expected, as long as input argument #3; it has 23."
    "GR2M(720, X, P, E, 0.5)",          size_msg + "5: A vector of 2 elements expected."
    "GR2M(720, X, P, E, [fill; 1])",    size_msg + "5: A vector of 2 elements expected."
]);
value_msg = "GR2M: Wrong value for input argument #";
orvalis_check_messages([
    "GR2M(0, X, P, E, fill)",           value_msg + "1: A time step of more than 0 hours expected."
    "GR2M(-720, X, P, E, fill)",        value_msg + "1: A time step of more than 0 hours expected."
    "GR2M(720, [%nan; 1], P, E, fill)", value_msg + "2: Parameters that are numbers expected (no NaN)."
]);
