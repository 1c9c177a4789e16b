// CONVDATE from Scilab gives, to the bit, what c_CONVDATE gives (reference
// runs in ORVALIS_REFERENCE_DIR/convdate.txt), with the mode as a whole real
// or an int32; a row vector converts its first element; inputs are left as
// they were; wrong calls are refused. The conversions print their trace
// lines on standard output, which scilab-cli shows.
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
    // Further columns are not read.
    assert_checkequal(CONVDATE(mode, [values, -values]), run(:, 3));
    assert_checkequal(values, run(:, 2));
end
// Known values: mode 0 with the time of day, mode 1 back with the minute
// truncated, the 29 February of 1900 on the day-number scale, hour 24.
assert_checkequal(CONVDATE(0, [200601011230; 190001010000; 190002290000]), [38718.520833333336; 1; -999]);
assert_checkequal(CONVDATE(1, [1.0013888888888889; 60; 38718.9999]), [190001010001; -999; 200601012400]);

// A row vector converts its first element only.
assert_checkequal(CONVDATE(0, [200601010000, 190001010000, 1]), 38718);
assert_checkequal(CONVDATE(int32(1), [36526 1 2 3]), 200001010000);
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
