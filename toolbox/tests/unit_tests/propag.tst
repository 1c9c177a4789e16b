// PROPAG from Scilab gives, to the bit, what c_PROPAG gives (reference runs
// in ORVALIS_REFERENCE_DIR/propag.txt): the outflow first, then the store
// level; no input is written; wrong calls are refused (vectors may be rows
// or columns).
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("propag.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

ref = orvalis_reference("propag.txt");
// Columns: case, mode, L, K, inflow, outflow, level.
cases = unique(ref(:, 1))';
assert_checkequal(cases, 1:6);
for c = cases
    run = ref(ref(:, 1) == c, :);
    mode = run(1, 2);
    LK = run(1, 3:4)';
    inflow = run(:, 5);
    if and(mode <> [11 12 21 22]) then
        // The plain routine answers an undocumented mode without routing;
        // the toolbox refuses it.
        assert_checkerror("PROPAG(mode, LK, inflow)", ..
            "PROPAG: Wrong value for input argument #1: A mode code of 11, 12, 21 or 22 expected.");
        continue
    end
    [outflow, level] = PROPAG(mode, LK, inflow);
    assert_checkequal([outflow, level], run(:, 6:7));
    assert_checkequal(PROPAG(mode, LK, inflow), run(:, 6));
    assert_checkequal(list(mode, LK, inflow), list(run(1, 2), run(1, 3:4)', run(:, 5)));
end

// A lag of 2.25 steps into a store that releases all it holds: a unit
// pulse arrives as 0.75 then 0.25. Kind 2 with a lag of 0 passes the
// inflow through, as the lag does.
[outflow, level] = PROPAG(12, [2.25; -3], [1; 0; 0; 0; 0]);
assert_checkequal([outflow, level], [0 0; 0 0; 0.75 0; 0.25 0; 0 0]);
inflow = [3; 0; -1; 5; 2];
assert_checkequal(PROPAG(21, [0; 1], inflow), [3; 0; 0; 5; 2]);
assert_checkequal(PROPAG(11, [0; 1], inflow), [3; 0; 0; 5; 2]);
assert_checkequal(PROPAG(11, [1; 1], []), []);

n = 30;
q = ones(n, 1);
args = ["11", "[2; 3]", "q"];
orvalis_check_counts("PROPAG", args, 2);
orvalis_check_types("PROPAG", args, [%f, %f, %f]);
size_msg = "PROPAG: Wrong size for input argument #";
orvalis_check_messages([
    "PROPAG([11 12], [2; 3], q)",   size_msg + "1: A 1-by-1 matrix expected."
    "PROPAG([], [2; 3], q)",        size_msg + "1: A 1-by-1 matrix expected."
    "PROPAG(11, [2 3 4], q)",       size_msg + "2: A vector of 2 elements expected."
    "PROPAG(11, 2, q)",             size_msg + "2: A vector of 2 elements expected."
    "PROPAG(11, [2; 3], [q q])",    size_msg + "3: A vector expected."
    "PROPAG(11, [2; 3], [q q]'')",  size_msg + "3: A vector expected."
]);
// Modes the plain routine answers without routing, and a lag or store
// constant that is not a number (which would route nothing).
value_msg = "PROPAG: Wrong value for input argument #";
orvalis_check_messages([
    "PROPAG(30, [1; 1], q)",        value_msg + "1: A mode code of 11, 12, 21 or 22 expected."
    "PROPAG(%nan, [1; 1], q)",      value_msg + "1: A mode code of 11, 12, 21 or 22 expected."
    "PROPAG(11, [%nan; 1], q)",     value_msg + "2: A lag and a store constant that are numbers expected (no NaN)."
    "PROPAG(21, [2; %nan], q)",     value_msg + "2: A lag and a store constant that are numbers expected (no NaN)."
]);
