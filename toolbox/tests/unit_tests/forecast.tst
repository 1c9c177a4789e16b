// FORECAST and HINDCAST agree with the command line to the bit on the same
// series: 'orvalis forecast gr4j --params 350,-0.5,90,1.7 --members 12
// --leads 5 --seed 4 --correct --from 2002-02-10' (ORVALIS_REFERENCE_DIR/
// cli_forecast.csv, its members in cli_forecast_members.csv) and 'orvalis
// hindcast' with the same options over --period 2002-01-05:2002-04-20
// --every 7 (cli_hindcast.jsonl). The series is cli_series.csv; and the
// refusals of both.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("forecast.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

function t = orvalis_csv(file)
    t = csvRead(orvalis_reference_path(file), ",", ".", "string");
    t = t(2:$, :);
endfunction
function v = orvalis_numbers(texts)
    v = strtod(texts);
    v(texts == "" | texts == "null") = %nan;
endfunction

s = orvalis_csv("cli_series.csv");
[P, E, Qobs] = (strtod(s(:, 2)), strtod(s(:, 3)), orvalis_numbers(s(:, 4)));
X = [350 -0.5 90 1.7];
first = ISO2CODE(s(1, 1));

// The forecast: quantiles (corrected), climatology, persistence, every
// member and the raw quantiles.
t = orvalis_csv("cli_forecast.csv");
[q, c, p, m, r] = FORECAST("GR4J", X, first, P, E, Qobs, ISO2CODE("2002-02-10"), 12, 5, 4, 1);
assert_checkequal(q, orvalis_numbers(t(:, 3:7)));
assert_checkequal(r, orvalis_numbers(t(:, 8:12)));
assert_checkequal(c, orvalis_numbers(t(:, 13:17)));
assert_checkequal(p + zeros(5, 1), orvalis_numbers(t(:, 18)));
members = orvalis_csv("cli_forecast_members.csv");
assert_checkequal(m, orvalis_numbers(members(:, 3:$))');
// A date code per day gives the same forecast as the first day's alone.
codes = DATENUM2CODE(CODE2DATENUM(first) + (0:size(P, "*") - 1)');
assert_checkequal(FORECAST("GR4J", X, codes, P, E, Qobs, ISO2CODE("2002-02-10"), 12, 5, 4, 1), q);
// Without the correction, the raw quantiles are the quantiles.
[q0, c0, p0, m0, r0] = FORECAST("GR4J", X, first, P, E, Qobs, ISO2CODE("2002-02-10"), 12, 5, 4);
assert_checkequal(q0, r);
assert_checkequal(r0, r);

// The hindcast: one row per issue date and lead, the scores per lead and
// the summary line.
lines = mgetl(orvalis_reference_path("cli_hindcast.jsonl"));
[scores, rows, summary] = HINDCAST("GR4J", X, first, P, E, Qobs, ISO2CODE(["2002-01-05" "2002-04-20"]), 7, ..
    12, 5, 4, 1);
assert_checkequal(size(rows), [size(lines, "*") - 1, 16]);
for i = 1:size(rows, 1)
    [a, b, mm, tok] = regexp(lines(i), "/""quantiles"":\[([^\]]*)\]/");
    assert_checkequal(rows(i, 5:9), orvalis_numbers(strsplit(tok, ","))');
    [a, b, mm, tok] = regexp(lines(i), "/""crps"":\{""raw"":([^,]*),""corrected"":([^,]*),""climatology"":([^,]*),""persistence"":([^}]*)\}/");
    assert_checkequal(rows(i, 12:15), orvalis_numbers(tok));
    [a, b, mm, tok] = regexp(lines(i), "/""rank"":([^}]*)\}/");
    assert_checkequal(rows(i, 16), orvalis_numbers(tok));
    [a, b, mm, tok] = regexp(lines(i), "/""issue"":""([^""]*)"",""lead"":([0-9]*),""date"":""([^""]*)""/");
    assert_checkequal(rows(i, 1:3), [ISO2CODE(tok(1)), strtod(tok(2)), ISO2CODE(tok(3))]);
end
// The summary names the function where the command line names its file.
expected = strsubst(lines($), "/""file"":""[^""]*""/", """file"":""HINDCAST""", "r");
assert_checkequal(summary, expected);
assert_checkequal(scores(:, 1)', 1:5);
[a, b, mm, tok] = regexp(lines($), "/""lead"":1,""count"":([0-9]*),""crps"":\{""raw"":([^,]*),""corrected"":([^,]*)/");
assert_checkequal(scores(1, 2:4), orvalis_numbers(tok));

// Refusals.
call = "FORECAST(""GR4J"", X, first, P, E, Qobs, ";
orvalis_check_messages([
    "FORECAST(""GR2M"", [350 1], first, P, E, Qobs, ISO2CODE(""2002-02-10""))", ..
        "FORECAST: gr2m is not a daily model; forecasts are daily."
    call + "ISO2CODE(""2009-02-10""))", ..
        "FORECAST: issue date 2009-02-10 is not one of the dates nor the day after the last."
    call + "ISO2CODE(""2001-06-10""))", ..
        "FORECAST: issue date 2001-06-10 leaves 160 rows before it; a forecast needs a year of record (365 rows) before its issue date."
    call + "200202100001)", "FORECAST: Wrong value for input argument #7: A date code YYYYMMDD0000 of a day expected."
    call + "ISO2CODE(""2002-02-10""), 0)", "FORECAST: Wrong value for input argument #8: An integer from 1 to 100000 expected."
    call + "ISO2CODE(""2002-02-10""), 5, 3661)", "FORECAST: Wrong value for input argument #9: An integer from 1 to 3660 expected."
    "FORECAST(""GR4J"", [350 0 90], first, P, E, Qobs, ISO2CODE(""2002-02-10""))", ..
        "FORECAST: Wrong size for input argument #2: A vector of 4 elements expected."
    "FORECAST(""GR4J"", X, first, P, E(2:$), Qobs, ISO2CODE(""2002-02-10""))", ..
        msprintf("FORECAST: Wrong size for input argument #5: A vector of %d elements expected, as long as input argument #4; it has %d.", size(P, "*"), size(P, "*") - 1)
    "HINDCAST(""GR4J"", X, first, P, E, Qobs, ISO2CODE([""2002-04-20"" ""2002-01-05""]))", ..
        "HINDCAST: period 2002-04-20:2002-01-05: FIRST is after LAST."
    "HINDCAST(""GR4J"", X, first, P, E, Qobs, ISO2CODE([""2002-01-05"" ""2002-04-20""]), 0)", ..
        "HINDCAST: Wrong value for input argument #8: An integer from 1 to 2147483647 expected."
]);
