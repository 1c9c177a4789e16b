// REPORT and CALIBRATE's report option write the page the command line
// writes, byte for byte, from the same series: 'orvalis report gr4j
// --params 350,-0.5,90,1.7 --warmup 2001-01-01:2001-03-31 --fill 0.5,0.8'
// (ORVALIS_REFERENCE_DIR/cli_report.html) and 'orvalis calibrate gr4j
// --criterion kge --transform sqrt --seed 3 --max-runs 300 --warmup
// 2001-01-01:2001-06-30 --report' (cli_calibrate_report.html), both run on
// cli_series.csv, whose dates start on 2001-01-01; and for GR4J fed by
// the snow routine 'orvalis calibrate gr4j+snow --layers
// 800,1300,1800,2300,2800 --reference-elevation 1200
// --precipitation-gradient 0.00065 --lapse-rate -0.0049 --max-runs 150
// --report' (cli_snow_calibrate_report.html, its line
// cli_snow_calibrate_report.jsonl) on mountain_observed.csv, the mountain
// catchment with observed flows, whose dates start on 2001-10-01; on that
// file too, 'orvalis report gr4j+snow --params 350,-0.5,90,1.7,0.4,3.5
// --layers 800,1300,1800,2300,2800 --reference-elevation 1200
// --precipitation-gradient 0.00065 --lapse-rate -0.0049 --warmup
// 2001-10-01:2002-03-31' (cli_snow_report.html) and 'orvalis report
// gr6j+snow --params 300,-0.3,70,2.1,0.1,8,0.3,4 --layers 900,1700,2500
// --reference-elevation 1500 --fill 0.4,0.6' (cli_gr6j_snow_report.html).
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("report.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

function text = orvalis_file_text(path)
    [fd, err] = mopen(path, "rb");
    assert_checkequal(err, 0);
    info = fileinfo(path);
    text = ascii(mget(info(1), "uc", fd));
    mclose(fd);
endfunction

series = orvalis_reference("cli_series.txt");
[P, E, Qobs] = (series(:, 1), series(:, 2), series(:, 3));
X = [350 -0.5 90 1.7];
dates = ISO2CODE("2001-01-01");
work = TMPDIR + filesep() + "report";
mkdir(work);

// A run: the warm-up as dates, as date codes and as a count of steps give
// the same page as the command line.
expected = orvalis_file_text(orvalis_reference_path("cli_report.html"));
page = work + filesep() + "run.html";
warmups = list("2001-01-01:2001-03-31", [200101010000 200103310000], 90);
for i = 1:size(warmups)
    deletefile(page);
    written = REPORT(page, "GR4J", 24, X, P, E, Qobs, dates, "warmup", warmups(i), "fill", [0.5 0.8], ..
        "source", "cli_series.csv");
    assert_checkequal(written, page);
    assert_checkequal(orvalis_file_text(page), expected);
end
// Every step's date code gives the same page; options in a struct too.
codes = ISO2CODE("2001-01-01") + zeros(size(P, "*"), 1);
o = struct("warmup", 90, "fill", [0.5 0.8], "source", "cli_series.csv");
deletefile(page);
REPORT(page, "GR4J", 24, X, P', E', Qobs', dates, o);
assert_checkequal(orvalis_file_text(page), expected);

// A calibration: CALIBRATE's report option writes the calibration's page.
expected = orvalis_file_text(orvalis_reference_path("cli_calibrate_report.html"));
page = work + filesep() + "calibration.html";
[Xc, value] = CALIBRATE("GR4J", 24, P, E, Qobs, "criterion", "KGE", "transform", "sqrt", "seed", 3, ..
    "max_runs", 300, "dates", dates, "warmup", "2001-01-01:2001-06-30", "report", page, "source", "cli_series.csv");
assert_checkequal(orvalis_file_text(page), expected);

// A calibration of GR4J fed by the snow routine: the page with the packs in
// the water balance and the snow panel, the command line's byte for byte,
// its parameters those of the command line's line.
mountain = csvRead(orvalis_reference_path("mountain_observed.csv"), ",", ".", "double", [], [], [], 1);
[Pm, Tm, Em, Qm] = (mountain(:, 2), mountain(:, 3), mountain(:, 4), mountain(:, 5));
expected = orvalis_file_text(orvalis_reference_path("cli_snow_calibrate_report.html"));
page = work + filesep() + "snow_calibration.html";
Xs = CALIBRATE("GR4J+SNOW", 24, Pm, Em, Qm, "temperature", Tm, "layers", [800 1300 1800 2300 2800], ..
    "reference_elevation", 1200, "precipitation_gradient", 0.00065, "lapse_rate", -0.0049, "max_runs", 150, ..
    "dates", ISO2CODE("2001-10-01"), "report", page, "source", "mountain_observed.csv");
text = orvalis_file_text(page);
assert_checkequal(text, expected);
assert_checktrue(strindex(text, "precipitation gradient 0.00065 per m, lapse rate -0.0049 degC per m") <> []);
line = mgetl(orvalis_reference_path("cli_snow_calibrate_report.jsonl"));
[s, e, m, token] = regexp(line, "/""params"": *\[([^\]]*)\]/");
assert_checkequal(Xs, strtod(strsplit(token, ",")));

// A run of a model fed by the snow routine: the page with the packs in the
// water balance and the snow panel, the command line's byte for byte; for
// GR4J+SNOW with another precipitation gradient and lapse rate, the snow
// options in a struct, and for GR6J+SNOW with the routine's own, by name.
Z = [800 1300 1800 2300 2800];
start = ISO2CODE("2001-10-01");
snow = struct("temperature", Tm, "layers", Z, "reference_elevation", 1200, "precipitation_gradient", 0.00065, ..
    "lapse_rate", -0.0049);
page = work + filesep() + "snow_run.html";
written = REPORT(page, "GR4J+SNOW", 24, [350 -0.5 90 1.7 0.4 3.5], Pm, Em, Qm, start, snow, ..
    "warmup", "2001-10-01:2002-03-31", "source", "mountain_observed.csv");
assert_checkequal(written, page);
text = orvalis_file_text(page);
assert_checkequal(text, orvalis_file_text(orvalis_reference_path("cli_snow_report.html")));
assert_checktrue(strindex(text, "precipitation gradient 0.00065 per m, lapse rate -0.0049 degC per m") <> []);
page = work + filesep() + "gr6j_snow_run.html";
REPORT(page, "gr6j+snow", 24, [300 -0.3 70 2.1 0.1 8 0.3 4], Pm, Em, Qm, start, "layers", [900 1700 2500], ..
    "reference_elevation", 1500, "temperature", Tm, "fill", [0.4 0.6], "source", "mountain_observed.csv");
assert_checkequal(orvalis_file_text(page), orvalis_file_text(orvalis_reference_path("cli_gr6j_snow_report.html")));

// Refusals of the snow options, as CALIBRATE's: the temperature and the
// layers of a model fed by the snow routine, none of them for another.
Xs = [350 -0.5 90 1.7 0.4 3.5];
Xm = "Pm, Em, Qm, start";
value_msg = "REPORT: Wrong value for option ";
orvalis_check_messages([
    "REPORT(page, ""GR4J+SNOW"", 24, Xs, " + Xm + ", ""layers"", Z, ""reference_elevation"", 1200)", ..
        value_msg + """temperature"": A temperature series at the reference elevation expected: GR4J+SNOW runs the snow routine."
    "REPORT(page, ""GR5J+SNOW"", 24, [Xs(1:4) 0.3 Xs(5:6)], " + Xm + ", ""temperature"", Tm, ""reference_elevation"", 1200)", ..
        value_msg + """layers"": The mean elevations of the layers expected: GR5J+SNOW runs the snow routine."
    "REPORT(page, ""GR4J+SNOW"", 24, Xs, " + Xm + ", snow, ""layers"", [800 12000])", ..
        "REPORT: Wrong value for input argument #10: option ""layers"" given twice."
    "REPORT(page, ""GR4J+SNOW"", 24, Xs, " + Xm + ", ""temperature"", Tm(1:10), ""layers"", Z, ""reference_elevation"", 1200)", ..
        "REPORT: Wrong size for option ""temperature"": A vector of " + string(size(Pm, "*")) + " elements expected, as long as input argument #5; it has 10."
    "REPORT(page, ""GR4J+SNOW"", 24, Xs, " + Xm + ", ""temperature"", Tm, ""layers"", Z, ""reference_elevation"", 1200, ""lapse_rate"", %nan)", ..
        value_msg + """lapse_rate"": A finite lapse rate expected (degrees C per metre)."
    "REPORT(page, ""GR4J"", 24, X, " + Xm + ", ""temperature"", Tm)", ..
        value_msg + """temperature"": None expected: GR4J has no snow routine (GR4J+SNOW has)."
    "REPORT(page, ""GR4J"", 24, X, " + Xm + ", ""layers"", Z, ""reference_elevation"", 1200)", ..
        value_msg + """layers"": None expected: GR4J has no snow routine (GR4J+SNOW has)."
    "REPORT(page, ""GR4J"", 24, X, " + Xm + ", ""precipitation_gradient"", 0.00065)", ..
        value_msg + """precipitation_gradient"": None expected: GR4J has no snow routine (GR4J+SNOW has)."
    "REPORT(page, ""GR7J"", 24, X, " + Xm + ")", ..
        "REPORT: Wrong value for input argument #2: Must be in the set {""GR4J"", ""GR2M"", ""GR5J"", ""GR6J"", ""GR1A"", ""GR4J+SNOW"", ""GR5J+SNOW"", ""GR6J+SNOW""}."
]);

// A period by count: the steps after the warm-up; the title as given.
page = work + filesep() + "period.html";
REPORT(page, "GR4J", 24, X, P, E, Qobs, dates, "warmup", 90, "period", 30, "title", "Thirty days");
text = orvalis_file_text(page);
assert_checktrue(strindex(text, "Thirty days") <> []);
assert_checktrue(strindex(text, "2001-04-01 to 2001-04-30 (30 rows)") <> []);

// Refusals: the page's file, an output that is the series' own file, the
// dates, the window and the fill.
source = work + filesep() + "flows.csv";
mputl("date,rainfall,PE,observed", source);
refused = [
    "REPORT(""-"", ""GR4J"", 24, X, P, E, Qobs, dates)", ..
        "REPORT: Wrong value for input argument #1: A file name expected."
    "REPORT(page, ""GR4J"", 24, X, P, E, Qobs(1:10), dates)", ..
        "REPORT: Wrong size for input argument #7: A vector of " + string(size(P, "*")) + " elements expected, as long as input argument #5; it has 10."
    "REPORT(page, ""GR4J"", 24, X, P, E, Qobs, [dates dates])", ..
        "REPORT: Wrong size for input argument #8: A date code per step (" + string(size(P, "*")) + ") or the first step''s expected."
    "REPORT(page, ""GR4J"", 24, X, P, E, Qobs, dates, ""period"", 0)", ..
        "REPORT: Wrong value for option ""period"": An integer from 1 to " + string(size(P, "*") - 365) + " expected (the steps after the warm-up)."
    "REPORT(page, ""GR4J"", 24, X, P, E, Qobs, dates, ""warmup"", ""2001-01-01"")", ""
    "REPORT(page, ""GR4J"", 24, X, P, E, Qobs, dates, ""fill"", [1 2 3])", ..
        "REPORT: Wrong size for option ""fill"": A vector of 2 elements expected."
    "CALIBRATE(""GR4J"", 24, P, E, Qobs, ""report"", page)", ..
        "CALIBRATE: Wrong value for option ""report"": the page''s charts are dated: give the option ""dates""."
];
for i = 1:size(refused, 1)
    if refused(i, 2) == "" then
        assert_checkfalse(execstr(refused(i, 1), "errcatch") == 0);
    else
        assert_checkerror(refused(i, 1), refused(i, 2), 999);
    end
end
// A page that is the series' own file is refused and the file left as it was.
assert_checkfalse(execstr("REPORT(source, ""GR4J"", 24, X, P, E, Qobs, dates, ""source"", source)", "errcatch") == 0);
assert_checktrue(strindex(lasterror(), "is the same file as the input option ""source""") <> []);
assert_checkequal(mgetl(source), "date,rainfall,PE,observed");
