// Monthly totals and means of daily series (DAILY2MONTHLY) and the mean of
// each calendar month over the years (MONTHLYREGIME): sums to the bit of
// the values that are not missing, the missing-value rules, the counts,
// partial months and months without values, dates as codes or as a start
// code, and ETP's temperatures from a daily temperature series.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("monthly.tst") + "../../";
exec(root + "loader.sce", -1);

// A small fixture: 30 January to 2 March 2000 (a leap February), one day
// of each kind of missing value.
n = 33;
start = 200001300000;
values = (1:n)' / 10;
values(3) = -1;        // 1 February: missing under "negative" only
values(5) = %nan;
values(31) = %inf;     // 29 February
values(32) = -0.5;     // 1 March
[sums, codes, missing, steps] = DAILY2MONTHLY(values, start);
assert_checkequal(codes, [200001010000; 200002010000; 200003010000]);
assert_checkequal(steps, [2; 29; 2]);
assert_checkequal(missing, [0; 3; 1]);
feb = [4, 6:30];
assert_checkequal(sums, [sum(values(1:2)); sum(values(feb)); values(33)]);
[means, codes2, missing2] = DAILY2MONTHLY(values', start, "mean", "nan");
assert_checkequal(codes2, codes);
assert_checkequal(missing2, [0; 2; 0]);
assert_checkequal(means, [mean(values(1:2)); mean(values([3 4 6:30])); mean(values(32:33))]);

// The same days given by their date codes, and as six-hour steps.
dates = DATENUM2CODE(datenum(2000, 1, 30) + (0:n - 1)');
[s2, c2, m2, k2] = DAILY2MONTHLY(values, dates);
assert_checkequal([s2, c2, m2, k2], [sums, codes, missing, steps]);
// Dates that do not increase would count a day twice or out of its place:
// reversed, shuffled, or a day repeated with another value, in either
// function.
order = [n:-1:1]';
msg = "DAILY2MONTHLY: Wrong value for input argument #2: Increasing date codes expected, element 2 (200003010000) is not after element 1 (200003020000).";
assert_checkerror("DAILY2MONTHLY(values(order), dates(order))", msg, 999);
shuffled = dates([1 2 4 3 5:n]);
msg = "DAILY2MONTHLY: Wrong value for input argument #2: Increasing date codes expected, element 4 (200002010000) is not after element 3 (200002020000).";
assert_checkerror("DAILY2MONTHLY(values, shuffled)", msg, 999);
twice = [dates(1:3); dates(3); dates(4:n - 1)];
msg = "DAILY2MONTHLY: Wrong value for input argument #2: Increasing date codes expected, element 4 (200002010000) is not after element 3 (200002010000).";
assert_checkerror("DAILY2MONTHLY([values(1:3); 99; values(4:n - 1)], twice)", msg, 999);
msg = "MONTHLYREGIME: Wrong value for input argument #2: Increasing date codes expected, element 4 (200002010000) is not after element 3 (200002010000).";
assert_checkerror("MONTHLYREGIME([values(1:3); 99; values(4:n - 1)], twice)", msg, 999);
hours = DATENUM2CODE(datenum(2000, 1, 31) + (0:7)' / 4);
[s3, c3, m3, k3] = DAILY2MONTHLY(ones(8, 1), hours, "sum");
assert_checkequal([s3, c3, k3], [4, 200001010000, 4; 4, 200002010000, 4]);

// A gap of whole months in the dates: those months are there, NaN, with no
// steps; a month whose every value is missing is NaN too.
[s4, c4, m4, k4] = DAILY2MONTHLY([1; 2; -1; 5], [200011150000; 200011160000; 200012010000; 200103310000]);
assert_checkequal(c4, [200011010000; 200012010000; 200101010000; 200102010000; 200103010000]);
assert_checkequal(s4, [3; %nan; %nan; %nan; 5]);
assert_checkequal(m4, [0; 1; 0; 0; 0]);
assert_checkequal(k4, [2; 1; 0; 0; 1]);
[e1, e2, e3, e4] = DAILY2MONTHLY([], 200001010000);
assert_checkequal([e1, e2, e3, e4], []);

// Five years of the example series: monthly totals equal the plain sums of
// each month, and feed GR2M.
data = csvRead(orvalis_example_file(), ",", ".", "string", [], [], [], 1);
P = strtod(data(:, 2));
E = strtod(data(:, 3));
days = ISO2CODE(data(:, 1));
[Pm, mcodes, Pmiss, Psteps] = DAILY2MONTHLY(P, days);
assert_checkequal(size(Pm), [60 1]);
assert_checkequal(Pm, DAILY2MONTHLY(P, days(1)));
assert_checkequal(sum(Psteps), 1826);
month_of_day = floor(days / 1e6);
for k = [1 2 14 60]
    assert_checkequal(Pm(k), sum(P(month_of_day == floor(mcodes(k) / 1e6))));
end
Qm = GR2M(720, [380; 0.9], Pm, DAILY2MONTHLY(E, days), [0.3; 0.5]);
assert_checktrue(and(Qm >= 0));

// MONTHLYREGIME: the mean over years of each calendar month's mean. Two
// years of temperatures constant within each month, the second year 2
// degrees warmer, with negative values kept and a month missing in one
// year, ETP's twelve temperatures, January first.
dn = datenum(2001, 1, 1) + (0:729)';
parts = datevec(dn);
T = -3 + 2 * parts(:, 2) + 2 * (parts(:, 1) == 2002);
T(parts(:, 1) == 2002 & parts(:, 2) == 7) = %nan;
T(5) = %inf;
[temps, years, gaps] = MONTHLYREGIME(T, 200101010000);
expected = -3 + 2 * (1:12)' + 1;
expected(7) = -3 + 14;
assert_checkequal(temps, expected);
assert_checkequal(years, [2 2 2 2 2 2 1 2 2 2 2 2]');
assert_checkequal(gaps, [1 0 0 0 0 0 31 0 0 0 0 0]');
E = ETP(365, 24, 46 * %pi / 180, temps, 200101010000);
assert_checkequal(size(E), [365 1]);
assert_checktrue(and(E >= 0));
// Under "negative" the January temperatures of 2001, below 0, are missing.
[t2, y2, g2] = MONTHLYREGIME(T, 200101010000, "negative");
assert_checkequal([t2(1), y2(1), g2(1)], [1, 1, 31]);
assert_checkequal(t2(2), 2);
// A calendar month absent from the series is NaN with no years.
[t3, y3] = MONTHLYREGIME(ones(31, 1), 200103010000);
assert_checkequal(t3(3), 1);
assert_checkequal(y3, [0 0 1 0 0 0 0 0 0 0 0 0]');
assert_checkequal(isnan(t3), y3 == 0);

// Refusals name the function and the argument.
assert_checkerror("DAILY2MONTHLY(1)", "DAILY2MONTHLY: Wrong number of input arguments: 2 to 4 expected.", 999);
assert_checkerror("DAILY2MONTHLY([1 2; 3 4], 200001010000)", "DAILY2MONTHLY: Wrong size for input argument #1: A vector expected.", 999);
assert_checkerror("DAILY2MONTHLY(""1"", 200001010000)", "DAILY2MONTHLY: Wrong type for input argument #1: A real matrix expected.", 999);
assert_checkerror("DAILY2MONTHLY([1; 2; 3], [200001010000; 200001020000])", ..
                  "DAILY2MONTHLY: Wrong size for input argument #2: 3 date codes or one start code expected.", 999);
assert_checkerror("DAILY2MONTHLY([1; 2], 200002300000)", ..
                  "DAILY2MONTHLY: Wrong value for input argument #2: Date codes YYYYMMDDhhmm expected, not 200002300000 (element 1).", 999);
assert_checkerror("DAILY2MONTHLY([1; 2], 200001010000, ""total"")", ..
                  "DAILY2MONTHLY: Wrong value for input argument #3: Must be in the set {""sum"", ""mean""}.", 999);
assert_checkerror("DAILY2MONTHLY([1; 2], 200001010000, ""sum"", ""zero"")", ..
                  "DAILY2MONTHLY: Wrong value for input argument #4: Must be in the set {""negative"", ""nan""}.", 999);
assert_checkerror("MONTHLYREGIME([1; 2], 200001010000, 1)", "MONTHLYREGIME: Wrong type for input argument #3: A string expected.", 999);
assert_checkerror("MONTHLYREGIME([1; 2], ""2000-01-01"")", "MONTHLYREGIME: Wrong type for input argument #2: A real matrix expected.", 999);
assert_checkerror("MONTHLYREGIME([1; 2])", "MONTHLYREGIME: Wrong number of input arguments: 2 to 3 expected.", 999);
