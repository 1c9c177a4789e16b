// GENEPAR and GENEPLUIE from Scilab give, to the bit, what c_GENEPAR and
// c_GENEPLUIE give (reference runs in ORVALIS_REFERENCE_DIR: genepar.txt,
// tables.txt, genepluie.txt); no input is written; invalid start dates and
// wrong calls are refused. GENEPAR's series may be a row or a column.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("raingen.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

series = orvalis_reference("genepar.txt");   // case, start, rainfall
tables = orvalis_reference("tables.txt");    // case, 56 cells
generated = orvalis_reference("genepluie.txt"); // case, table case, start, first, U1, U2, rainfall

function table = reference_table(tables, c)
    table = matrix(tables(tables(:, 1) == c, 2:57), 7, 8);
endfunction

for c = unique(series(:, 1))'
    run = series(series(:, 1) == c, :);
    start = run(1, 2);
    x = run(:, 3);
    table = GENEPAR(start, x);
    assert_checkequal(size(table), [7 8]);
    assert_checkequal(table, reference_table(tables, c));
    assert_checkequal(list(start, x), list(run(1, 2), run(:, 3)));
end

cases = unique(generated(:, 1))';
assert_checkequal(cases, 1:5);
for c = cases
    run = generated(generated(:, 1) == c, :);
    table = reference_table(tables, run(1, 2));
    start = run(1, 3);
    first = run(1, 4);
    U = run(:, 5:6);
    rain = GENEPLUIE(start, U, table, first);
    assert_checkequal(rain, run(:, 7));
    assert_checkequal(list(start, U, table, first), ..
        list(run(1, 3), run(:, 5:6), reference_table(tables, run(1, 2)), run(1, 4)));
end
// A negative first amount is kept as given and counts as a dry day.
run = generated(generated(:, 1) == 3, :);
assert_checkequal(run(1, [4 7]), [-1 -1]);
// A marker in row 7 column 2 stops generation: -9.999 after the first day.
run = generated(generated(:, 1) == 5, :);
assert_checkequal(run(2:$, 7), -9.999 * ones(size(run, 1) - 1, 1));

// One day: the first amount alone; no day: [].
table = reference_table(tables, 1);
assert_checkequal(GENEPLUIE(200101010000, [0.5 0.5], table, 4.5), 4.5);
assert_checkequal(GENEPLUIE(200101010000, zeros(0, 2), table, 4.5), []);
// Large rain every day: an amount's number of 0 (rand may draw it) is read
// as the smallest positive double, an excess of 744.4 times the mean, not
// an infinite amount; 1 gives exactly the threshold.
large = [3 * ones(6, 1), zeros(6, 6), -ones(6, 1); 4, 1, zeros(1, 6)];
rain = GENEPLUIE(200101010000, [0 0; 0.9 0; 0.9 1; 0.9 0.5], large, 0);
assert_checktrue(and(abs(rain) < %inf));
assert_checkequal(rain, [0; 4 - log(2^-1074) * 3; 4; 4 - log(0.5) * 3]);
// A series with no valid pair leaves every class unestimated; row 7 holds
// no threshold (no positive value) and the mean of all values but the last.
assert_checkequal(GENEPAR(200101010000, -ones(30, 1)), [-9.999 * ones(6, 8); -9.999, -1, zeros(1, 6)]);

x = ones(100, 1);
args = ["200101010000", "x"];
orvalis_check_counts("GENEPAR", args, 1);
orvalis_check_types("GENEPAR", args, [%f, %f]);
U = 0.5 * ones(20, 2);
args = ["200101010000", "U", "table", "0"];
orvalis_check_counts("GENEPLUIE", args, 1);
orvalis_check_types("GENEPLUIE", args, [%f, %f, %f, %f]);

date_msg = "Wrong value for input argument #1: A date code YYYYMMDDhhmm of a valid date expected.";
size_msg = "Wrong size for input argument #";
cases = [
    "GENEPAR([200101010000 1], x)",     "GENEPAR: " + size_msg + "1: A 1-by-1 matrix expected."
    "GENEPAR(200101010000, [x x])",     "GENEPAR: " + size_msg + "2: A vector expected."
    "GENEPAR(200101010000, [x x]'')",   "GENEPAR: " + size_msg + "2: A vector expected."
    "GENEPLUIE([], U, table, 0)",       "GENEPLUIE: " + size_msg + "1: A 1-by-1 matrix expected."
    "GENEPLUIE(200101010000, U(:, 1), table, 0)", "GENEPLUIE: " + size_msg + "2: A matrix with 2 columns expected."
    "GENEPLUIE(200101010000, U'', table, 0)",     "GENEPLUIE: " + size_msg + "2: A matrix with 2 columns expected."
    "GENEPLUIE(200101010000, U, table(1:6, :), 0)", "GENEPLUIE: " + size_msg + "3: A 7-by-8 matrix expected."
    "GENEPLUIE(200101010000, U, table'', 0)",     "GENEPLUIE: " + size_msg + "3: A 7-by-8 matrix expected."
    "GENEPLUIE(200101010000, U, table, [0 0])",   "GENEPLUIE: " + size_msg + "4: A 1-by-1 matrix expected."
];
// Start dates: 0, negative, not a date, a date code without its time
// digits, not a number.
for start = ["0", "-200101010000", "200102290000", "200113010000", "200100010000", "20010101", "%nan", "%inf"]
    cases = [cases
        "GENEPAR(" + start + ", x)",           "GENEPAR: " + date_msg
        "GENEPLUIE(" + start + ", U, table, 0)", "GENEPLUIE: " + date_msg
    ];
end
orvalis_check_messages(cases);
