// CONVDATE from Scilab gives, to the bit, what c_CONVDATE gives (reference
// runs in ORVALIS_REFERENCE_DIR/convdate.txt), with the mode as a whole real
// or an int32; every element of a row or a matrix is converted, the result
// taking the input's shape; inputs are left as they were; wrong calls are
// refused. Trace lines are off (see trace.tst).
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("convdate.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

ref = orvalis_reference("convdate.txt");
for mode = [0 1]
    run = ref(ref(:, 1) == mode, :);
    values = run(:, 2);
    assert_checkequal(CONVDATE(mode, values), run(:, 3));
    assert_checkequal(CONVDATE(int32(mode), values), run(:, 3));
    // A row gives the row of the same conversions; a matrix converts every
    // element in place, as element-wise conversion does.
    assert_checkequal(CONVDATE(mode, values'), run(:, 3)');
    both = [values, values($:-1:1)];
    expected = [run(:, 3), run($:-1:1, 3)];
    assert_checkequal(CONVDATE(mode, both), expected);
    assert_checkequal(CONVDATE(mode, matrix(both, 2, -1)), matrix(expected, 2, -1));
    one_by_one = zeros(both);
    for i = 1:size(both, "*")
        one_by_one(i) = CONVDATE(mode, both(i));
    end
    assert_checkequal(CONVDATE(mode, both), one_by_one);
    assert_checkequal(values, run(:, 2));
end
// Known values: mode 0 with the time of day, mode 1 back with the minute
// truncated, the 29 February of 1900 on the day-number scale, hour 24.
assert_checkequal(CONVDATE(0, [200601011230; 190001010000; 190002290000]), [38718.520833333336; 1; -999]);
assert_checkequal(CONVDATE(1, [1.0013888888888889; 60; 38718.9999]), [190001010001; -999; 200601012400]);

// A row vector converts every element.
assert_checkequal(CONVDATE(0, [200601010000, 190001010000, 1]), [38718, 1, -999]);
assert_checkequal(CONVDATE(int32(1), [36526 1 2 3]), [200001010000, 190001010000, 190001020000, 190001030000]);
assert_checkequal(CONVDATE(0, [200601010000 1; 190001010000 200601011230]), [38718 -999; 1 38718.520833333336]);
assert_checkequal(CONVDATE(2, [38718 1 2]), [-999 -999 -999]);
// A mode other than 0 or 1 converts nothing; an empty input gives [].
assert_checkequal(CONVDATE(2, [38718; 1]), [-999; -999]);
assert_checkequal(CONVDATE(int32(-1), 38718), -999);
assert_checkequal(CONVDATE(0, []), []);

orvalis_check_counts("CONVDATE", ["0", "38718"], 1);
orvalis_check_types("CONVDATE", ["0", "38718"], [%t, %f]);
value_msg = "CONVDATE: Wrong value for input argument #1: Integer values expected.";
size_msg = "CONVDATE: Wrong size for input argument #1: A 1-by-1 matrix expected.";
orvalis_check_messages([
    "CONVDATE(1.5, 38718)",          value_msg
    "CONVDATE(%nan, 38718)",         value_msg
    "CONVDATE(%inf, 38718)",         value_msg
    "CONVDATE(2^31, 38718)",         value_msg
    "CONVDATE([0 1], 38718)",        size_msg
    "CONVDATE(int32([0; 1]), 38718)", size_msg
    "CONVDATE([], 38718)",           size_msg
]);
