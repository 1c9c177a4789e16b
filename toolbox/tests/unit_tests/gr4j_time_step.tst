// GR4J's time-step rule as Scilab users see it: a sub-daily step that does
// not divide the day gives -9.999 as the first flow value and NaN for every
// value the routine leaves unwritten; accepted steps give a full run. An
// empty series [] gives empty results.
// <-- CLI SHELL MODE -->
exec(get_absolute_file_path("gr4j_time_step.tst") + "../../loader.sce", -1);

n = 48;
P = 2 * ones(n, 1);
P(1:3:n) = 0;
E = 0.2 * ones(n, 1);
X = [300; 0.5; 60; 2.5];
fill = [0.4; 0.6];

for step = [5, 7, 10, 23.5]
    [Q, S, R, F, Pr] = GR4J(step, X, P, E, fill);
    assert_checkequal(Q(1), -9.999);
    assert_checkequal(Q(2:$), %nan * ones(n - 1, 1));
    assert_checkequal([S, R, F, Pr], %nan * ones(n, 4));
end

for step = [0.5, 1, 2, 3, 4, 6, 8, 12, 24, 36, 48]
    [Q, S, R, F, Pr] = GR4J(step, X, P, E, fill);
    assert_checktrue(and(~isnan([Q, S, R, F, Pr])));
    assert_checktrue(and(Q >= 0));
end

// Empty series: empty results, with or without a rejected step.
for step = [24, 5]
    [Q, S, R, F, Pr] = GR4J(step, X, [], [], fill);
    assert_checkequal(list(Q, S, R, F, Pr), list([], [], [], [], []));
    assert_checkequal(GR4J(step, X, zeros(0, 1), [], fill), []);
end
assert_checkequal(fill, [0.4; 0.6]);
