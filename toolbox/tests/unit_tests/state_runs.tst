// GR4JSTATE and GR2MSTATE: from fill fractions they give GR4J's and GR2M's
// results to the bit; a run split anywhere and continued from the returned
// state equals the unsplit run to the bit, missing values counted across
// the split included; the state's layout; inputs never written; refused
// calls.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("state_runs.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

// Two years of daily forcing with runs of missing values (negative): the
// sixth replaced value in a row makes a dry step.
grand("setsd", 3);
n = 730;
P = (grand(n, 1, "def") < 0.35) .* grand(n, 1, "exp", 8);
E = 3 + 2.5 * sin(2 * %pi * ((1:n)' - 80) / 365.25);
P([50 51 52 53]) = -1;
E([54 55 56 300]) = -9.99;
P(301:303) = -1;
P(400) = %nan;                        // not a number and infinite: missing too
E(401) = -%inf;

// Model, step, parameters, fill fractions.
runs = list( ..
    list("GR4J", 24, [350; -0.5; 90; 1.7], [0.6; 0.7]), ..
    list("GR4J", 24, [1200; 2.5; 300; 7.3], [1.5; -0.2]), ..
    list("GR4J", 6, [200; -3; 40; 12.5], [0.3; 0.9]), ..
    list("GR4J", 48, [0.2; 80; 0.5; 600], [0.001; 1]), ..
    list("GR2M", 720, [380; 0.9], [0.3; 0.5]), ..
    list("GR2M", 24, [250; 1.2], [1.5; -0.2]), ..
    list("GR2M", %nan, [0.3; 25], [0.6; 0.4]));
for c = runs
    [model, step, X, fill] = (c(1), c(2), c(3), c(4));
    if model == "GR4J" then
        length_ = 1488;
    else
        length_ = 3;
    end
    execstr("[Q, S, R, F, Pr] = " + model + "(step, X, P, E, fill);");
    whole = [Q, S, R, F, Pr];

    // From fill fractions: the results of the model function, to the bit.
    execstr("[q, s, r, f, pr, state] = " + model + "STATE(step, X, P, E, fill);");
    assert_checkequal([q, s, r, f, pr], whole);
    assert_checkequal(size(state), [length_ 1]);
    // The state at the end holds the store levels of the last step.
    assert_checkequal(state(1:2), [S($); R($)]);
    assert_checktrue(or(state(3) == 0:5));
    // Fewer results are the first ones.
    execstr("[q, s] = " + model + "STATE(step, X, P, E, fill);");
    assert_checkequal([q, s], whole(:, 1:2));

    // Split at the start, inside and after the missing runs, before the end.
    for k = [1, 52, 55, 302, 365, 400, n - 1]
        execstr("[q1, s1, r1, f1, p1, st] = " + model + "STATE(step, X, P(1:k), E(1:k), fill);");
        st0 = st;
        execstr("[q2, s2, r2, f2, p2, st2] = " + model + "STATE(step, X, P(k + 1:$), E(k + 1:$), st);");
        assert_checkequal([q1, s1, r1, f1, p1; q2, s2, r2, f2, p2], whole);
        assert_checkequal(st2, state);
        assert_checkequal(st, st0);          // the state given is not written
    end
    // In three pieces, as rows, the state given as a row.
    execstr("[a, b, c1, d, e, st] = " + model + "STATE(step, X'', P(1:100)'', E(1:100)'', fill'');");
    execstr("[a2, b2, c2, d2, e2, st] = " + model + "STATE(step, X, P(101:400)'', E(101:400)'', st'');");
    execstr("[a3, b3, c3, d3, e3, st] = " + model + "STATE(step, X, P(401:$)'', E(401:$)'', st);");
    assert_checkequal([a, a2, a3; b, b2, b3; c1, c2, c3; d, d2, d3; e, e2, e3], whole');
    assert_checkequal(st, state);
    // An empty series returns the state it was given.
    execstr("[q, s, r, f, pr, st] = " + model + "STATE(step, X, [], [], state);");
    assert_checkequal(list(q, s, r, f, pr, st), list([], [], [], [], [], state));
end

// The default fill fractions are [0.6 0.7].
X = [350; -0.5; 90; 1.7];
assert_checkequal(GR4JSTATE(24, X, P, E), GR4J(24, X, P, E, [0.6; 0.7]));
assert_checkequal(GR4JSTATE(24, X, P, E, []), GR4J(24, X, P, E, [0.6; 0.7]));
// Series results over the cap on result sizes, here set below the length
// of the series (input #3): refused, as GR4J's are.
setenv("ORVALIS_MAX_RESULT_ELEMENTS", string(size(P, "*") - 1));
cap_text = " is over the cap of " + string(size(P, "*") - 1) + " elements (0.0 GiB) per array; raise it with " + ..
    "setenv(""ORVALIS_MAX_RESULT_ELEMENTS"", string(n)) for a cap of n elements.";
sized = "Wrong value for input argument #3: a result of " + string(size(P, "*")) + "-by-1 (0.0 GiB)";
assert_checkerror("GR4JSTATE(24, X, P, E)", "GR4JSTATE: " + sized + cap_text, 999);
assert_checkerror("GR4J(24, X, P, E)", "GR4J: " + sized + cap_text, 999);
setenv("ORVALIS_MAX_RESULT_ELEMENTS", "");
assert_checkequal(GR2MSTATE(720, [380; 0.9], P, E), GR2M(720, [380; 0.9], P, E, [0.6; 0.7]));

// The state's layout: the stores at the fill fractions, no missing value
// counted, empty unit hydrographs. The unit hydrographs hold effective
// rainfall before its 0.9 / 0.1 split, their first entry being the share
// that left on the last step: after one step of effective rainfall pr, the
// first (time base X4 = 1.7 steps) holds pr SS1(1) then pr (1 - SS1(1)), the
// second (time base 3.4 steps) four shares summing to pr.
[q, s, r, f, pr, st] = GR4JSTATE(24, X, [], [], [0.5 0.25]);
assert_checkequal(st, [175; 22.5; zeros(1486, 1)]);
[q, s, r, f, pr, st] = GR4JSTATE(24, X, 30, 0, [0.5 0.25]);
uh1 = st(4:498);
uh2 = st(499:1488);
assert_checkequal(find(uh1 > 0), 1:2);
assert_checkequal(find(uh2 > 0), 1:4);
assert_checkalmostequal(uh1(1:2), pr * [(1 / 1.7)^2.5; 1 - (1 / 1.7)^2.5], 1e-14);
assert_checkalmostequal(uh2(1), pr * 0.5 * (1 / 3.4 * 2)^2.5, 1e-14);
assert_checkalmostequal(sum(uh2), pr, 1e-14);
[q, s, r, f, pr, st] = GR4JSTATE(24, X, [-1; -1], [0; 0], [0.5 0.25]);
assert_checkequal(st(3), 2);                    // two replaced values counted
[q, s, r, f, pr, st] = GR2MSTATE(720, [380; 0.9], [-1; 80], [-1; 40], [0.5 0.25]);
assert_checkequal(size(st), [3 1]);
assert_checkequal(st, [s($); r($); 2]);

// ---- Refused calls ------------------------------------------------------------
P = ones(20, 1);
E = 0.5 * ones(20, 1);
[q, s, r, f, pr, state4] = GR4JSTATE(24, X, P, E);
[q, s, r, f, pr, state2] = GR2MSTATE(720, [380; 0.9], P, E);
bad4 = list();
// Stores above their capacity or negative, a count outside 0..5 or not
// whole, unit hydrograph contents negative or not numbers.
changes = list(list(1, 351), list(2, -1), list(2, 91), list(3, 6), list(3, 1.5), list(10, -1e-3), ..
               list(600, %nan), list(1488, %inf));
for c = changes
    st = state4;
    st(c(1)) = c(2);
    bad4($ + 1) = st;
end
for model = ["GR4J", "GR2M"]
    name = model + "STATE";
    if model == "GR4J" then
        X = "[350; -0.5; 90; 1.7]";
        length_ = "1488";
        wrong_x = "[350; -0.5; 90]";
        x_count = "4";
        nan_x = "[350; %nan; 90; 1.7]";
        inf_x = "[350; -0.5; 90; -%inf]";
    else
        X = "[380; 0.9]";
        length_ = "3";
        wrong_x = "[380; 0.9; 1]";
        x_count = "2";
        nan_x = "[%nan; 0.9]";
        inf_x = "[380; %inf]";
    end
    args = ["24", X, "P", "E", "[0.6 0.7]"];
    count_in = name + ": Wrong number of input arguments: 4 to 5 expected.";
    size_msg = name + ": Wrong size for input argument #";
    value_msg = name + ": Wrong value for input argument #";
    cases = [
        name + "(24, " + X + ", P)",                      count_in
        name + "()",                                      count_in
        orvalis_call(name, [args, "1"]),                  count_in
        "[a, b, c, d, e, f, g] = " + orvalis_call(name, args), name + ": Wrong number of output arguments: 1 to 6 expected."
        orvalis_call(name, ["[24 24]", args(2:5)]),       size_msg + "1: A 1-by-1 matrix expected."
        orvalis_call(name, ["[]", args(2:5)]),            size_msg + "1: A 1-by-1 matrix expected."
        orvalis_call(name, ["24", wrong_x, args(3:5)]),   size_msg + "2: A vector of " + x_count + " elements expected."
        orvalis_call(name, ["24", X, "[P P]", "E"]),      size_msg + "3: A vector expected."
        orvalis_call(name, ["24", X, "P", "E(1:19)"]),    size_msg + "4: A vector of 20 elements expected, as long as input argument #3; it has 19."
        orvalis_call(name, ["24", X, "P(1:19)", "E"]),    size_msg + "3: A vector of 20 elements expected, as long as input argument #4; it has 19."
        orvalis_call(name, ["24", X, "P", "[]"]),         size_msg + "4: A vector of 20 elements expected, as long as input argument #3; it has 0."
        orvalis_call(name, ["24", X, "P", "E", "0.5"]),   size_msg + "5: A vector of 2 or " + length_ + " elements expected."
        orvalis_call(name, ["24", X, "P", "E", "ones(2, 2)"]), size_msg + "5: A vector of 2 or " + length_ + " elements expected."
        orvalis_call(name, ["24", nan_x, "P", "E"]), value_msg + "2: Finite values expected."
        orvalis_call(name, ["24", inf_x, "P", "E"]), value_msg + "2: Finite values expected."
        orvalis_call(name, ["24", X, "P", "E", "[%nan 0.5]"]), value_msg + "5: Fill fractions that are numbers expected."
    ];
    for value = ["""24""", "1 + %i", "%t", "int32(24)", "list(24)", "sparse(24)", "%s", "sin"]
        for k = 1:5
            a = args;
            a(k) = value;
            cases($ + 1, :) = [orvalis_call(name, a), ..
                msprintf("%s: Wrong type for input argument #%d: A real matrix expected.", name, k)];
        end
    end
    orvalis_check_messages(cases);
end
// A state of the other model, or one out of its domain.
assert_checkerror("GR4JSTATE(24, [350; -0.5; 90; 1.7], P, E, state2)", ..
    "GR4JSTATE: Wrong size for input argument #5: A vector of 2 or 1488 elements expected.", 999);
assert_checkerror("GR2MSTATE(720, [380; 0.9], P, E, state4)", ..
    "GR2MSTATE: Wrong size for input argument #5: A vector of 2 or 3 elements expected.", 999);
// The refusal says which entry is out of its domain and why.
state_msg = "Wrong value for input argument #5: A state within the domain of its layout expected: entry ";
why4 = [
    "1, the production store level S, 351, exceeds X1 = 350, the capacity of the store (a state saved with a larger X1?)"
    "2, the routing store level R, is -1: a level of 0 or more expected"
    "2, the routing store level R, 91, exceeds X3 = 90, the capacity of the store (a state saved with a larger X3?)"
    "3, the count of missing values replaced since the last dry step, is 6: a whole number from 0 to 5 expected"
    "3, the count of missing values replaced since the last dry step, is 1.5: a whole number from 0 to 5 expected"
    "10, water in the first unit hydrograph, is -0.001: a finite amount of 0 or more expected"
    "600, water in the second unit hydrograph, is NaN: a finite amount of 0 or more expected"
    "1488, water in the second unit hydrograph, is Inf: a finite amount of 0 or more expected"
];
for k = 1:size(bad4)
    st = bad4(k);
    assert_checkerror("GR4JSTATE(24, [350; -0.5; 90; 1.7], P, E, st)", "GR4JSTATE: " + state_msg + why4(k) + ".", 999);
end
// A state that fits a larger production store is refused with a smaller
// one, saying so.
st = state4;
st(1) = 150;
assert_checkerror("GR4JSTATE(24, [100; -0.5; 90; 1.7], P, E, st)", "GR4JSTATE: " + state_msg + ..
    "1, the production store level S, 150, exceeds X1 = 100, the capacity of the store (a state saved with a larger X1?).", 999);
why2 = [
    "1, the production store level S, 381, exceeds X1 = 380, the capacity of the store (a state saved with a larger X1?)"
    "1, the production store level S, is -1: a level of 0 or more expected"
    "2, the routing store level R, 60.5, exceeds the capacity of the store, 60"
    "3, the count of missing values replaced since the last dry step, is 7: a whole number from 0 to 5 expected"
    "3, the count of missing values replaced since the last dry step, is NaN: a whole number from 0 to 5 expected"
];
changes = list(list(1, 381), list(1, -1), list(2, 60.5), list(3, 7), list(3, %nan));
for k = 1:size(changes)
    st = state2;
    st(changes(k)(1)) = changes(k)(2);
    assert_checkerror("GR2MSTATE(720, [380; 0.9], P, E, st)", "GR2MSTATE: " + state_msg + why2(k) + ".", 999);
end
// GR4J's time step must divide the day below 24 hours.
step_msg = "GR4JSTATE: Wrong value for input argument #1: A positive number of hours expected, dividing the day when below 24.";
for step = [5, 7, 0, -24, %nan]
    assert_checkerror("GR4JSTATE(step, [350; -0.5; 90; 1.7], P, E)", step_msg, 999);
    assert_checkerror("GR4JSTATE(step, [350; -0.5; 90; 1.7], P, E, state4)", step_msg, 999);
end
// GR2M's must be positive, or not a number (monthly).
for step = [0, -720]
    assert_checkerror("GR2MSTATE(step, [380; 0.9], P, E)", ..
        "GR2MSTATE: Wrong value for input argument #1: A positive number of hours expected.", 999);
end
// The time step is reported before the parameters.
assert_checkerror("GR4JSTATE(5, [%nan; -0.5; 90; 1.7], P, E)", step_msg, 999);
assert_checkequal(size(GR2MSTATE(5, [380; 0.9], P, E)), [20 1]);
assert_checkequal(GR4JSTATE(%inf, [350; -0.5; 90; 1.7], P, E), GR4J(%inf, [350; -0.5; 90; 1.7], P, E, [0.6; 0.7]));
