// Vectors either way and defaults in the Scilab 6 toolbox. Series and
// parameter vectors may be rows or columns and give the same numbers to the
// bit; results shaped like the main series (the rainfall of GR4J and GR2M,
// PROPAG's inflow, CORRIGE's series) take its orientation, so a row gives
// the transposed results of the column; tables keep their shapes (GENEPAR
// 7-by-8, AREG one row a step) and GENEPLUIE's and ETP's series are
// columns. Trailing inputs left out, or given as [], take their defaults:
// the fill fractions [0.6; 0.7] of GR4J and GR2M, ETP's start 0 (1 January
// 1900). CONVDATE on matrices is in convdate.tst.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("vectors_and_defaults.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

grand("setsd", 7);
n = 400;
P = (grand(n, 1, "def") < 0.35) .* grand(n, 1, "exp", 8);
E = 3 + 2.5 * sin(2 * %pi * ((1:n)' - 80) / 365.25);
P([17 18]) = -1;
E(40) = %nan;

// GR4J and GR2M: every mix of rows and columns.
models = list( ..
    list("GR4J", 24, [350; -0.5; 90; 1.7], [0.3; 0.9]), ..
    list("GR4J", 6, [200; 1; 40; 3.5], [1.5; -0.2]), ..
    list("GR2M", 720, [380; 0.9], [0.3; 0.5]));
for m = models
    [model, step, X, fill] = (m(1), m(2), m(3), m(4));
    execstr("[Q, S, R, F, Pr] = " + model + "(step, X, P, E, fill);");
    whole = [Q, S, R, F, Pr];
    for x = list(X, X')
        for p = list(P, P')
            for e = list(E, E')
                for f = list(fill, fill')
                    execstr("[q, s, r, g, pr] = " + model + "(step, x, p, e, f);");
                    if size(p, 1) == 1 then
                        assert_checkequal([q; s; r; g; pr], whole');
                    else
                        assert_checkequal([q, s, r, g, pr], whole);
                    end
                end
            end
        end
    end
    // A call used as a statement: the flow, oriented like P.
    execstr(model + "(step, X'', P'', E, fill);");
    assert_checkequal(ans, Q');
    // Inputs unchanged.
    assert_checkequal(list(X, fill), list(m(3), m(4)));

    // The fill fractions left out, or [], are [0.6; 0.7].
    execstr("[Q, S, R, F, Pr] = " + model + "(step, X, P, E, [0.6; 0.7]);");
    execstr("[q, s, r, g, pr] = " + model + "(step, X, P, E);");
    assert_checkequal([q, s, r, g, pr], [Q, S, R, F, Pr]);
    execstr("[q, s, r, g, pr] = " + model + "(step, X, P, E, []);");
    assert_checkequal([q, s, r, g, pr], [Q, S, R, F, Pr]);
    execstr("[q, s, r, g, pr] = " + model + "(step, X'', P'', E'');");
    assert_checkequal([q; s; r; g; pr], [Q, S, R, F, Pr]');
    // The same as the state runs' default.
    execstr("q = " + model + "STATE(step, X, P, E);");
    assert_checkequal(q, Q);
    // One value: 1-by-1; no value: [].
    execstr("q = " + model + "(step, X, P(1), E(1));");
    assert_checkequal(q, Q(1));
    execstr("q = " + model + "(step, X'', [], []);");
    assert_checkequal(q, []);
end

// PROPAG: the lag and store constant, and the inflow, either way.
q = max(P, 0) + 0.5;
for mode = [11 12 21 22]
    [outflow, level] = PROPAG(mode, [2.5; 3], q);
    for LK = list([2.5; 3], [2.5 3])
        [o, l] = PROPAG(mode, LK, q');
        assert_checkequal([o; l], [outflow, level]');
        [o, l] = PROPAG(mode, LK, q);
        assert_checkequal([o, l], [outflow, level]);
    end
end

// CORRIGE: a row series gives the row of the same values.
x = P;
x(100:104) = -1;
x(200) = %nan;
for mode = [1 2]
    y = CORRIGE(x, mode);
    assert_checkequal(size(y), [n 1]);
    assert_checkequal(CORRIGE(x', mode), y');
end

// GENEPAR: a row series gives the same 7-by-8 table; GENEPLUIE's series is
// a column.
rain = max(P, 0);
table = GENEPAR(200101010000, rain);
assert_checkequal(GENEPAR(200101010000, rain'), table);
assert_checkequal(size(table), [7 8]);
U = grand(50, 2, "def");
generated = GENEPLUIE(200101010000, U, table, 0);
assert_checkequal(size(generated), [50 1]);
assert_checkequal(GENEPLUIE(200101010000, U(1, :), table, 0), generated(1));

// AREG: coefficients, lead times and series either way, the same table.
O = AREG([0.5; 0.2; 0.1], 3, E);
assert_checkequal(size(O), [n 4]);
assert_checkequal(AREG([0.5 0.2 0.1], 3, E'), O);
assert_checkequal(AREG([0.5 0.2 0.1], [3 40], E), O);

// ETP: the temperatures either way, the start left out or [] is 0; the
// series is a column.
temps = [2; 3; 6; 9; 13; 16; 19; 19; 16; 12; 6; 3];
pe = ETP(30, 24, 0.8, temps, 0);
assert_checkequal(ETP(30, 24, 0.8, temps', 0), pe);
assert_checkequal(ETP(30, 24, 0.8, temps), pe);
assert_checkequal(ETP(30, 24, 0.8, temps', []), pe);
assert_checkequal(pe, ETP(30, 24, 0.8, temps, 190001010000));
assert_checkequal(size(pe), [30 1]);
