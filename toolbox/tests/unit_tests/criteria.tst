// CRITERIA: values worked by hand on small series for every transform;
// observations that are missing (negative, NaN, infinite) and the warm-up
// are skipped exactly as if the steps were not there; undefined criteria
// are NaN with their reason; results against the plain routine
// orvalis_criterion to the bit (ORVALIS_REFERENCE_DIR/criteria_*.txt);
// shapes, defaults and refused calls.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("criteria.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

all_names = ["NSE", "KGE", "KGE2", "RMSE", "BIAS"];

// ---- Worked by hand ---------------------------------------------------------
// sim 1..5 against obs [1.5 2 2.5 4.5 4]: means 3 and 2.9, squared errors
// 1.75, centred sums of squares 10 (sim) and 6.7 (obs), cross sum 7.5.
sim = [1 2 3 4 5];
obs = [1.5 2 2.5 4.5 4];
r = 7.5 / sqrt(67);
alpha = sqrt(10 / 6.7);
beta = 3 / 2.9;
gamma = alpha * 2.9 / 3;
expected = [1 - 1.75 / 6.7, ..
            1 - sqrt((r - 1)^2 + (alpha - 1)^2 + (beta - 1)^2), ..
            1 - sqrt((r - 1)^2 + (beta - 1)^2 + (gamma - 1)^2), ..
            sqrt(1.75 / 5), ..
            15 / 14.5 - 1];
[v, comp, why] = CRITERIA(sim, obs);
assert_checkalmostequal(v, expected, 1e-14);
assert_checkequal(size(comp), [5 5]);
assert_checkalmostequal(comp(2, 1:3), [r alpha beta], 1e-14);
assert_checkalmostequal(comp(3, [1 3 4]), [r beta gamma], 1e-14);
assert_checkequal(isnan(comp(:, 1:4)), [%t %t %t %t; %f %f %f %t; %f %t %f %f; %t %t %t %t; %t %t %t %t]);
assert_checkequal(comp(:, 5), 5 * ones(5, 1));
assert_checkequal(why, ["", "", "", "", ""]);

// Transforms, on flows whose square roots are whole: sqrt(sim) = 1..4,
// sqrt(obs) = [2 2 4 3]. The log and inverse transforms add a hundredth of
// the observed mean (8.25) to both series.
sim = [1; 4; 9; 16];
obs = [4; 4; 16; 9];
function v = nse(s, o)
    v = 1 - sum((s - o).^2) / sum((o - mean(o)).^2);
endfunction
eps_ = 0.0825;
cases = list( ..
    list("none", sim, obs), ..
    list("sqrt", [1; 2; 3; 4], [2; 2; 4; 3]), ..
    list("log", log(sim + eps_), log(obs + eps_)), ..
    list("inv", 1 ./ (sim + eps_), 1 ./ (obs + eps_)));
for c = cases
    [transform, ts, to] = (c(1), c(2), c(3));
    [v, comp] = CRITERIA(sim, obs, ["NSE", "RMSE", "BIAS", "KGE"], transform);
    rr = sum((ts - mean(ts)) .* (to - mean(to))) / sqrt(sum((ts - mean(ts)).^2) * sum((to - mean(to)).^2));
    aa = sqrt(mean((ts - mean(ts)).^2)) / sqrt(mean((to - mean(to)).^2));
    bb = mean(ts) / mean(to);
    assert_checkalmostequal(v, [nse(ts, to); sqrt(mean((ts - to).^2)); sum(ts) / sum(to) - 1; ..
                                1 - sqrt((rr - 1)^2 + (aa - 1)^2 + (bb - 1)^2)], 1e-13);
    assert_checkalmostequal(comp(4, 1:3), [rr aa bb], 1e-13);
end
// The square-root case in whole numbers: squared errors 3, centred sum of
// squares 2.75 (mean 2.75), sums 10 and 11: NSE 1 - 3/2.75, RMSE sqrt(3/4),
// BIAS 10/11 - 1.
assert_checkalmostequal(CRITERIA(sim, obs, ["NSE"; "RMSE"; "BIAS"], "sqrt"), ..
                        [1 - 3 / 2.75; sqrt(0.75); 10 / 11 - 1], 1e-15);

// ---- Missing observations and the warm-up -----------------------------------
grand("setsd", 7);
n = 200;
sim = 1 + 10 * grand(n, 1, "def");
obs = sim .* (0.8 + 0.4 * grand(n, 1, "def"));
obs([5 40 41 120]) = -1;
obs(60) = %nan;
obs(77) = %inf;
obs(90) = -%inf;
sim(150) = %nan;                     // a simulated value that is not a number
kept = setdiff(1:n, [5 40 41 120 60 77 90 150]);
for transform = ["none", "sqrt", "log", "inv"]
    [v, comp, why] = CRITERIA(sim, obs, all_names, transform);
    [v_kept, comp_kept] = CRITERIA(sim(kept), obs(kept), all_names, transform);
    assert_checkequal(list(v, comp), list(v_kept, comp_kept));
    assert_checkequal(comp(:, 5), size(kept, "*") * ones(5, 1));
    // The warm-up excludes the leading steps.
    for warmup = [0, 1, 41, 150]
        assert_checkequal(CRITERIA(sim, obs, all_names, transform, warmup), ..
                          CRITERIA(sim(warmup + 1:$), obs(warmup + 1:$), all_names, transform));
    end
end

// ---- Undefined criteria: NaN, and why -----------------------------------------
few = "fewer than 2 usable steps";
obs_constant = "observed flows without variance";
sim_constant = "simulated flows without variance";
obs_zero = "observed flows of mean zero";
sim_zero = "simulated flows of mean zero";
domain = "a simulated flow outside the domain of the transform";
// sim, obs, transform, then the reason for NSE, KGE, KGE2, RMSE, BIAS.
undefined = list( ..
    list([1 2], [1 -1], "none", [few few few few few]), ..
    list([], [], "none", [few few few few few]), ..
    list([1 2 3], [2 2 2], "none", [obs_constant obs_constant obs_constant "" ""]), ..
    list([2 2 2], [1 2 3], "none", ["" sim_constant sim_constant "" ""]), ..
    list([1 2 3], [0 0 0], "none", [obs_constant obs_constant obs_constant "" obs_zero]), ..
    list([1 2 3], [0 0 0], "log", [obs_zero obs_zero obs_zero obs_zero obs_zero]), ..
    list([-1 1], [1 2], "none", ["" "" sim_zero "" ""]), ..
    list([-1 1 2], [1 2 3], "sqrt", [domain domain domain domain domain]), ..
    list([-1 1 2], [1 2 3], "none", ["" "" "" "" ""]));
for c = undefined
    [s, o, transform, reasons] = (c(1), c(2), c(3), c(4));
    [v, comp, why] = CRITERIA(s, o, all_names, transform);
    // An empty Qsim gives columns.
    assert_checkequal(why(:)', reasons);
    assert_checkequal(isnan(v(:)'), reasons <> "");
    assert_checkequal(isnan(comp(reasons <> "", 1:4)), %t(ones(size(find(reasons <> ""), "*"), 4)));
end
// A warm-up of the whole series leaves no step.
[v, comp, why] = CRITERIA([1 2 3], [1 2 4], "NSE", "none", 3);
assert_checkequal(list(v, comp, why), list(%nan, [%nan %nan %nan %nan 0], few));

// ---- Against the plain routine, to the bit -----------------------------------
series = orvalis_reference("criteria_series.txt");
values = orvalis_reference("criteria_values.txt");
// The simple transforms, then the composites (the mean of a criterion on
// both parts).
transforms = ["none", "sqrt", "log", "inv", "none+sqrt", "none+log", "none+inv", "sqrt+log", "sqrt+inv", "log+inv"];
// Columns: case, transform, warmup, criterion, value, r, alpha, beta,
// gamma, steps, reason.
assert_checkequal(unique(values(:, 1))', [1 2 3]);
keys = unique(values(:, 1:3), "r");
for i = 1:size(keys, 1)
    rows = values(values(:, 1) == keys(i, 1) & values(:, 2) == keys(i, 2) & values(:, 3) == keys(i, 3), :);
    assert_checkequal(rows(:, 4)', 0:4);
    s = series(series(:, 1) == keys(i, 1), 2);
    o = series(series(:, 1) == keys(i, 1), 3);
    transform = transforms(keys(i, 2) + 1);
    if keys(i, 3) == 0 then
        [v, comp] = CRITERIA(s, o, all_names, transform);
    else
        [v, comp] = CRITERIA(s, o, all_names, transform, keys(i, 3));
    end
    assert_checkequal(v, rows(:, 5));
    assert_checkequal(comp, rows(:, 6:10));
    // The same for rows, and names in any case and order.
    [v, comp] = CRITERIA(s', o', convstr(all_names([5 1 3]), "l"), transform, keys(i, 3));
    assert_checkequal(v, rows([5 1 3], 5)');
    assert_checkequal(comp, rows([5 1 3], 6:10));
end
// The reference holds undefined criteria too (a negative simulated flow
// under the square root).
assert_checktrue(or(values(:, 11) == 6));

// ---- Shapes and defaults -----------------------------------------------------
s = [1 2 3 4 5];
o = [1.5 2 2.5 4.5 4];
assert_checkequal(size(CRITERIA(s, o)), [1 5]);
assert_checkequal(size(CRITERIA(s', o')), [5 1]);
assert_checkequal(CRITERIA(s', o), CRITERIA(s, o)');      // Qsim gives the orientation
assert_checkequal(CRITERIA(s, o, [], [], []), CRITERIA(s, o, all_names, "none", 0));
assert_checkequal(CRITERIA(s, o, [], "LOG"), CRITERIA(s, o, all_names, "log"));
assert_checkequal(CRITERIA(s, o, ["kge"; "nse"]), CRITERIA(s, o, ["KGE", "NSE"]));  // names of any shape
assert_checkequal(size(CRITERIA(5, 4, ["NSE", "KGE"])), [2 1]);
[v, comp, why] = CRITERIA(s, o, ["NSE", "KGE"; "RMSE", "BIAS"]);   // column-major order
assert_checkequal(v, CRITERIA(s, o, ["NSE", "RMSE", "KGE", "BIAS"]));
CRITERIA(s, o, "NSE");
assert_checkequal(ans, 1 - 1.75 / 6.7);
// Inputs are left as they were.
s0 = s; o0 = o;
CRITERIA(s, o, all_names, "inv", 2);
assert_checkequal(list(s, o), list(s0, o0));

// ---- Refused calls --------------------------------------------------------------
count_in = "CRITERIA: Wrong number of input arguments: 2 to 5 expected.";
count_out = "CRITERIA: Wrong number of output arguments: 1 to 3 expected.";
size_msg = "CRITERIA: Wrong size for input argument #";
value_msg = "CRITERIA: Wrong value for input argument #";
set_names = "Must be in the set {""NSE"", ""KGE"", ""KGE2"", ""RMSE"", ""BIAS""}.";
cases = [
    "CRITERIA(s)",                                      count_in
    "CRITERIA()",                                       count_in
    "CRITERIA(s, o, ""NSE"", ""none"", 0, 1)",          count_in
    "[a, b, c, d] = CRITERIA(s, o)",                    count_out
    "CRITERIA(ones(2, 2), ones(2, 2))",                 size_msg + "1: A vector expected."
    "CRITERIA(zeros(1, 2, 2), o)",                      size_msg + "1: A vector expected."
    "CRITERIA(s, o(1:4))",                              size_msg + "2: A vector of 5 elements expected, as long as input argument #1; it has 4."
    "CRITERIA(s(1:4), o)",                              size_msg + "1: A vector of 5 elements expected, as long as input argument #2; it has 4."
    "CRITERIA(s, [o 1])",                               size_msg + "1: A vector of 6 elements expected, as long as input argument #2; it has 5."
    "CRITERIA(s, [])",                                  size_msg + "2: A vector of 5 elements expected, as long as input argument #1; it has 0."
    "CRITERIA(s, o, ""NSE"", [""log"", ""inv""])",      size_msg + "4: A single string expected."
    "CRITERIA(s, o, ""NSE"", ""log"", [0 1])",          size_msg + "5: A 1-by-1 matrix expected."
    "CRITERIA(s, o, ""NSE2"")",                         value_msg + "3: " + set_names
    "CRITERIA(s, o, [""NSE"", """"])",                  value_msg + "3: " + set_names
    "CRITERIA(s, o, ""NSE"", ""exp"")",                 value_msg + "4: Must be in the set {""none"", ""sqrt"", ""log"", ""inv"", ""none+sqrt"", ""none+log"", ""none+inv"", ""sqrt+log"", ""sqrt+inv"", ""log+inv""}."
    "CRITERIA(s, o, ""NSE"", ""none"", -1)",            value_msg + "5: An integer from 0 to 5 expected."
    "CRITERIA(s, o, ""NSE"", ""none"", 6)",             value_msg + "5: An integer from 0 to 5 expected."
    "CRITERIA(s, o, ""NSE"", ""none"", 1.5)",           value_msg + "5: An integer from 0 to 5 expected."
    "CRITERIA(s, o, ""NSE"", ""none"", %nan)",          value_msg + "5: An integer from 0 to 5 expected."
];
// Types: each refused kind at each position (a string is the right type for
// the names and the transform).
refused = ["1 + %i", "%t", "int32(1)", "list(1)", "sparse(1)", "%s", "sin"];
args = ["s", "o", """NSE""", """none""", "0"];
wanted = ["A real matrix expected.", "A real matrix expected.", "A matrix of strings expected.", ..
          "A string expected.", "A real matrix expected."];
for k = 1:5
    kinds = refused;
    if k <> 3 & k <> 4 then kinds = ["""x""", kinds]; end
    for value = kinds
        a = args;
        a(k) = value;
        cases($ + 1, :) = [orvalis_call("CRITERIA", a), ..
            msprintf("CRITERIA: Wrong type for input argument #%d: %s", k, wanted(k))];
    end
end
orvalis_check_messages(cases);
// Types are checked for every input before any size.
assert_checkerror("CRITERIA(ones(2, 2), o, 1)", ..
    "CRITERIA: Wrong type for input argument #3: A matrix of strings expected.", 999);

// ---- Warm-up and period by counts and dates ---------------------------------
// The steps scored are those a slice by hand keeps: a period by dates over
// the dates of the steps, as texts or date codes, a warm-up by count, text
// or codes, a period by count after the warm-up; the refusals of CALIBRATE.
n = 400;
t = (1:n)';
obs = 2 + sin(t / 9) + 0.1 * cos(t);
sim = obs .* (1 + 0.2 * sin(t / 5));
obs(17) = %nan;
day1 = ISO2CODE("2001-01-01");
cases = list( ..
    list(list("dates", day1, "warmup", "2001-01-01:2001-03-31", "period", [200104010000 200106300000]), 91:181), ..
    list(list("dates", DATENUM2CODE(datenum(2001, 1, 1) + (0:n - 1)'), "period", "2001-04-01:2001-06-30"), 91:181), ..
    list(list("warmup", 90, "period", 30), 91:120), ..
    list(list("dates", day1, "warmup", [200101010000 200101100000]), 11:n), ..
    list(list("dates", day1), 1:n), ..
    list(list("dates", 200101010000, "step", 12, "period", "2001-01-02:200101031200"), 3:6));
for i = 1:size(cases)
    c = cases(i);
    [v, comp] = CRITERIA(sim, obs, all_names, "sqrt", c(1));
    [v0, comp0] = CRITERIA(sim(c(2)), obs(c(2)), all_names, "sqrt");
    assert_checkequal(list(v, comp), list(v0, comp0));
end
// A positional warm-up count with a period by dates.
v = CRITERIA(sim, obs, "NSE", "none", 90, "dates", day1, "period", "2001-04-01:2001-04-30");
assert_checkequal(v, CRITERIA(sim(91:120), obs(91:120), "NSE"));
cases = [
    "CRITERIA(sim, obs, ""NSE"", ""none"", 5, ""warmup"", 6)", ..
        "CRITERIA: Wrong value for input argument #5: given again as option ""warmup""."
    "CRITERIA(sim, obs, ""period"", ""2001-01-01:2001-02-01"")", ..
        "CRITERIA: Wrong value for option ""period"": dates need the series'' dates: give the option ""dates"" too."
    "CRITERIA(sim, obs, ""warmup"", ""none"")", ..
        "CRITERIA: Wrong value for option ""warmup"": dates need the series'' dates: give the option ""dates"" too."
    "CRITERIA(sim, obs, ""warmup"", 401)", ..
        "CRITERIA: Wrong value for option ""warmup"": An integer from 0 to 400 expected."
    "CRITERIA(sim, obs, ""warmup"", 10, ""period"", 391)", ..
        "CRITERIA: Wrong value for option ""period"": An integer from 1 to 390 expected (the steps after the warm-up)."
    "CRITERIA(sim, obs, ""dates"", [day1 day1])", ..
        "CRITERIA: Wrong size for option ""dates"": A date code per step (400) or the first step''s expected."
    "CRITERIA(sim, obs, ""step"", 12)", ..
        "CRITERIA: Wrong value for option ""step"": the step dates the steps: give the option ""dates"" too."
    "CRITERIA(sim, obs, ""seed"", 1)", ""
];
for i = 1:size(cases, 1)
    if cases(i, 2) == "" then
        assert_checkfalse(execstr(cases(i, 1), "errcatch") == 0);
    else
        assert_checkerror(cases(i, 1), cases(i, 2), 999);
    end
end
