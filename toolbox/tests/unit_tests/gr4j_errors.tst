// Every wrong call of GR4J is refused with Scilab's own wording and error
// number 999: argument counts (the fill fractions may be left out), types,
// shapes (vectors may be rows or columns).
// <-- CLI SHELL MODE -->
exec(get_absolute_file_path("gr4j_errors.tst") + "../../loader.sce", -1);

n = 120;
P = ones(n, 1);
E = 0.5 * ones(n, 1);
X = [350; 0; 90; 1.7];
fill = [0.5; 0.5];

count_in = "GR4J: Wrong number of input arguments: 4 to 5 expected.";
count_out = "GR4J: Wrong number of output arguments: 1 to 5 expected.";
cases = [
    "GR4J(24, X, P)",                            count_in
    "GR4J(24, X, P, E, fill, 1)",                count_in
    "GR4J()",                                    count_in
    "[a, b, c, d, e, f] = GR4J(24, X, P, E, fill)", count_out
];
// Types: each refused kind of value, at every argument position.
refused = ["""24""", "24 + %i", "%t", "int32(24)", "list(24)", "sparse(24)", "%s", "sin"];
for k = 1:5
    for value = refused
        args = ["24", "X", "P", "E", "fill"];
        args(k) = value;
        cases($ + 1, :) = ["GR4J(" + strcat(args, ", ") + ")", ..
            msprintf("GR4J: Wrong type for input argument #%d: A real matrix expected.", k)];
    end
end
// Shapes: fixed sizes, vectors (rows or columns), lengths tied to the
// rainfall series.
size_msg = "GR4J: Wrong size for input argument #";
cases = [cases
    "GR4J([24 24], X, P, E, fill)",              size_msg + "1: A 1-by-1 matrix expected."
    "GR4J([], X, P, E, fill)",                   size_msg + "1: A 1-by-1 matrix expected."
    "GR4J(24, X(1:3), P, E, fill)",              size_msg + "2: A vector of 4 elements expected."
    "GR4J(24, X(1:3)'', P, E, fill)",            size_msg + "2: A vector of 4 elements expected."
    "GR4J(24, [X; 1], P, E, fill)",              size_msg + "2: A vector of 4 elements expected."
    "GR4J(24, [X X], P, E, fill)",               size_msg + "2: A vector of 4 elements expected."
    "GR4J(24, X, [P P], E, fill)",               size_msg + "3: A vector expected."
    "GR4J(24, X, [P P]'', E, fill)",             size_msg + "3: A vector expected."
    "GR4J(24, X, zeros(2, 1, 2), E, fill)",      size_msg + "3: A vector expected."
    "GR4J(24, X, P, E(1:n-1), fill)",            size_msg + "4: A vector of 120 elements expected, as long as input argument #3; it has 119."
    "GR4J(24, X, P(1:n-1), E, fill)",            size_msg + "3: A vector of 120 elements expected, as long as input argument #4; it has 119."
    "GR4J(24, X, P, [E; 1], fill)",              size_msg + "3: A vector of 121 elements expected, as long as input argument #4; it has 120."
    "GR4J(24, X, P, [E; 1]'', fill)",            size_msg + "3: A vector of 121 elements expected, as long as input argument #4; it has 120."
    "GR4J(24, X, P, [E E], fill)",               size_msg + "4: A vector of 120 elements expected."
    "GR4J(24, X, P, [], fill)",                  size_msg + "4: A vector of 120 elements expected, as long as input argument #3; it has 0."
    "GR4J(24, X, [], E, fill)",                  size_msg + "3: A vector of 120 elements expected, as long as input argument #4; it has 0."
    "GR4J(24, X, P, E, 0.5)",                    size_msg + "5: A vector of 2 elements expected."
    "GR4J(24, X, P, E, [fill; 1])",              size_msg + "5: A vector of 2 elements expected."
    "GR4J(24, X, P, E, [fill fill])",            size_msg + "5: A vector of 2 elements expected."
];

// Parameters that are not numbers would empty the unit hydrographs.
nan_msg = "GR4J: Wrong value for input argument #2: Parameters that are numbers expected (no NaN).";
cases = [cases
    "GR4J(24, [%nan; 0; 90; 1.7], P, E, fill)",  nan_msg
    "GR4J(24, [350; 0; 90; %nan], P, E, fill)",  nan_msg
];

for i = 1:size(cases, 1)
    assert_checkerror(cases(i, 1), cases(i, 2), 999);
end

// Gaps read as NaN (csvRead turns NA into NaN) are missing values, as -1 is.
Pg = P; Pg(50) = -1; Pn = P; Pn(50) = %nan;
Eg = E; Eg(60) = -1; En = E; En(60) = %inf;
assert_checkequal(GR4J(24, X, Pn, En, fill), GR4J(24, X, Pg, Eg, fill));

// Types are checked for every input before any shape: with a wrong shape
// in #2 and a wrong type in #3, the type is reported.
assert_checkerror("GR4J(24, X(1:3), ""P"", E, fill)", ..
    "GR4J: Wrong type for input argument #3: A real matrix expected.", 999);
