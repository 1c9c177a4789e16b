// ETP from Scilab gives, to the bit, what c_ETP gives (reference runs in
// ORVALIS_REFERENCE_DIR/etp.txt); the number of values is the whole part of
// nval, 0 giving []; a rejected step gives -9.999 then NaN; wrong calls are
// refused. The temperatures may be a row or a column, the start may be left
// out (0: 1 January 1900); the series is a column. Trace lines are off (see
// trace.tst).
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("etp.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

ref = orvalis_reference("etp.txt");
// Columns: case, step, lat, start, T1 .. T12, pe (one row a value).
cases = unique(ref(:, 1))';
assert_checkequal(cases, 1:4);
for c = cases
    run = ref(ref(:, 1) == c, :);
    nval = size(run, 1);
    step = run(1, 2);
    lat = run(1, 3);
    start = run(1, 4);
    temps = run(1, 5:16)';
    pe = ETP(nval, step, lat, temps, start);
    assert_checkequal(pe, run(:, 17));
    // The whole part of nval is the count.
    assert_checkequal(ETP(nval + 0.75, step, lat, temps, start), run(:, 17));
    assert_checkequal(ETP(10, step, lat, temps, start), run(1:10, 17));
    assert_checkequal(list(step, lat, start, temps), list(run(1, 2), run(1, 3), run(1, 4), run(1, 5:16)'));
end

// The worked example's daily values, 1 January and 1 July 2004.
temps = [2; 3; 6; 9; 13; 16; 19; 19; 16; 12; 6; 3];
pe = ETP(366, 24, 0.8, temps, 200401010000);
assert_checkalmostequal(pe([1; 59; 60; 61; 183; 366]), [0.2894; 0.7342; 0.7427; 0.7513; 3.8660; 0.2887], 1e-3);
// No values asked: an empty result, whatever the step.
assert_checkequal(ETP(0, 24, 0.8, temps, 200401010000), []);
assert_checkequal(ETP(0, 5, 0.8, temps, 200401010000), []);
assert_checkequal(ETP(-0.5, 24, 0.8, temps, 200401010000), []);
// A sub-daily step that does not divide the day, or no step: -9.999 first,
// nothing else written.
for step = [5, 7, 0, -3, %nan, 0.01]
    assert_checkequal(ETP(4, step, 0.8, temps, 200401010000), [-9.999; %nan; %nan; %nan]);
end
// A southern latitude is used as given: its seasons are those of the north
// half a year later, not the values of a northern site.
south = ETP(365, 24, -0.8, temps($:-1:1), 200401010000);
assert_checktrue(south(1) > south(183));
assert_checktrue(south(1) <> pe(1));

// Temperatures as a row, and the start left out or [] (0, 1 January 1900).
assert_checkequal(ETP(366, 24, 0.8, temps', 200401010000), pe);
assert_checkequal(ETP(10, 24, 0.8, temps), ETP(10, 24, 0.8, temps, 0));
assert_checkequal(ETP(10, 24, 0.8, temps', []), ETP(10, 24, 0.8, temps, 0));
assert_checkequal(size(ETP(10, 24, 0.8, temps')), [10 1]);

args = ["24", "24", "0.8", "temps", "200401010000"];
orvalis_check_counts("ETP", args, 1, 4);
orvalis_check_types("ETP", args, [%f, %f, %f, %f, %f]);
size_msg = "ETP: Wrong size for input argument #";
value_msg = "ETP: Wrong value for input argument #1: A non-negative number of values below 2^31 expected.";
orvalis_check_messages([
    "ETP([24 24], 24, 0.8, temps, 200401010000)",     size_msg + "1: A 1-by-1 matrix expected."
    "ETP([], 24, 0.8, temps, 200401010000)",          size_msg + "1: A 1-by-1 matrix expected."
    "ETP(24, [24; 1], 0.8, temps, 200401010000)",     size_msg + "2: A 1-by-1 matrix expected."
    "ETP(24, 24, [0.8 0.8], temps, 200401010000)",    size_msg + "3: A 1-by-1 matrix expected."
    "ETP(24, 24, 0.8, temps(1:11), 200401010000)",    size_msg + "4: A vector of 12 elements expected."
    "ETP(24, 24, 0.8, temps(1:11)'', 200401010000)",  size_msg + "4: A vector of 12 elements expected."
    "ETP(24, 24, 0.8, [temps temps], 200401010000)",  size_msg + "4: A vector of 12 elements expected."
    "ETP(24, 24, 0.8, temps, [200401010000; 1])",     size_msg + "5: A 1-by-1 matrix expected."
    "ETP(%nan, 24, 0.8, temps, 200401010000)",        value_msg
    "ETP(%inf, 24, 0.8, temps, 200401010000)",        value_msg
    "ETP(-%inf, 24, 0.8, temps, 200401010000)",       value_msg
    "ETP(-1, 24, 0.8, temps, 200401010000)",          value_msg
    "ETP(2^31, 24, 0.8, temps, 200401010000)",        value_msg
]);
// A latitude in degrees lies beyond a pole; a positive start code must be a
// date from 1900 on.
lat_msg = "ETP: Wrong value for input argument #3: A latitude in radians from -%pi/2 to %pi/2 expected (degrees times %pi/180).";
start_msg = "ETP: Wrong value for input argument #5: A date code YYYYMMDDhhmm of a date from 1900 on, or 0, expected.";
orvalis_check_messages([
    "ETP(24, 24, 47.5, temps, 200401010000)",         lat_msg
    "ETP(24, 24, %nan, temps, 200401010000)",         lat_msg
    "ETP(24, 24, 0.8, temps, 200413010000)",          start_msg
    "ETP(24, 24, 0.8, temps, 200102290000)",          start_msg
    "ETP(24, 24, 0.8, temps, 185001010000)",          start_msg
]);
assert_checkequal(ETP(3, 24, 0.8, temps, 0), ETP(3, 24, 0.8, temps, 190001010000));
// A temperature that is not a number would make every PE value NaN: the
// month is named.
months = ["January", "February", "March", "April", "May", "June", "July", "August", "September", ..
          "October", "November", "December"];
for m = [1, 7, 12]
    t = temps;
    t(m) = %nan;
    assert_checkerror("ETP(3, 24, 0.8, t, 0)", "ETP: Wrong value for input argument #4: A number expected for every month: " + ..
                      months(m) + "''s temperature is not a number.", 999);
end
// A result over the cap on result sizes (2^28 elements by default): a
// refusal naming the argument, the size, the cap and how to raise it.
assert_checkerror("ETP(2^31-1, 24, 0.8, temps, 200401010000)", ..
    "ETP: Wrong value for input argument #1: a result of 2147483647-by-1 (16.0 GiB) is over the cap of 268435456 elements (2.0 GiB) per array; raise it with setenv(""ORVALIS_MAX_RESULT_ELEMENTS"", string(n)) for a cap of n elements.", 999);
// The cap raised, a result larger than memory: a clear refusal naming the
// argument.
setenv("ORVALIS_MAX_RESULT_ELEMENTS", "4294967296");
assert_checkerror("ETP(2^31-1, 24, 0.8, temps, 200401010000)", ..
    "ETP: Wrong value for input argument #1: a result of 2147483647-by-1 (16.0 GB) cannot be created, not enough memory.", 999);
setenv("ORVALIS_MAX_RESULT_ELEMENTS", "");
