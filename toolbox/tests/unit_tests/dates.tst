// Dates as Scilab users hold them: ISO strings and datenum values to date
// codes YYYYMMDDhhmm and back, and the toolbox's day numbers to datenum,
// whose offset changes at 1 March 1900 (the day count gives 1900 a
// 29 February). Known values, agreement with CONVDATE, round trips, the
// missing-value rule and the refusals naming the argument.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("dates.tst") + "../../";
exec(root + "loader.sce", -1);

// ISO strings, their codes, their datenum values.
cases = [
    "1990-01-01",          "199001010000", "726834"
    "1990-01-01 06:00",    "199001010600", "726834.25"
    "2000-02-29T23:59",    "200002292359", "730545 + 1439 / 1440"
    " 2006-01-01 12:30:00", "200601011230", "732678 + 750 / 1440"
    "1900-01-01",          "190001010000", "693962"
    "2006-01-01 24:00",    "200601012400", "732679"
];
codes = ISO2CODE(cases(:, 1));
assert_checkequal(codes, evstr(cases(:, 2)));
assert_checkequal(CODE2DATENUM(codes), evstr(cases(:, 3)));
assert_checkequal(CODE2DATENUM(codes), datenum(floor(codes / 1e8), modulo(floor(codes / 1e6), 100), ..
                  modulo(floor(codes / 1e4), 100)) + (modulo(floor(codes / 100), 100) * 60 + modulo(codes, 100)) / 1440);
assert_checkequal(CODE2ISO(codes), ["1990-01-01 00:00"; "1990-01-01 06:00"; "2000-02-29 23:59"; ..
                                    "2006-01-01 12:30"; "1900-01-01 00:00"; "2006-01-01 24:00"]);
// 24:00 is the midnight that starts the next day.
assert_checkequal(DATENUM2CODE(CODE2DATENUM(codes)), [codes(1:5); 200601020000]);

// Shapes are kept; forms of CODE2ISO.
m = ISO2CODE(["2001-03-01", "2001-03-02"; "2001-03-03", "2001-03-04"]);
assert_checkequal(m, [200103010000, 200103020000; 200103030000, 200103040000]);
assert_checkequal(CODE2ISO(m), ["2001-03-01", "2001-03-02"; "2001-03-03", "2001-03-04"]);
assert_checkequal(CODE2ISO(m, "datetime"), ["2001-03-01 00:00", "2001-03-02 00:00"; "2001-03-03 00:00", "2001-03-04 00:00"]);
assert_checkequal(CODE2ISO(200103011230, "date"), "2001-03-01");
assert_checkequal(CODE2ISO(200103011230, []), "2001-03-01 12:30");

// datenum values to the nearest minute: rounding errors of datenum's
// fractions give their minute back; half a minute before midnight is the
// next day.
assert_checkequal(DATENUM2CODE(datenum(2006, 1, 1, 12, 30, 0)), 200601011230);
assert_checkequal(DATENUM2CODE(datenum(2006, 1, 1, 23, 59, 40)), 200601020000);
assert_checkequal(DATENUM2CODE(datenum(2000, 2, 28) + (0:2)'), [200002280000; 200002290000; 200003010000]);
every_minute = datenum(2003, 7, 14) + (0:1439)' / 1440;
assert_checkequal(CODE2DATENUM(DATENUM2CODE(every_minute)), floor(every_minute * 1440 + 0.5) / 1440);
assert_checkequal(CODE2ISO(DATENUM2CODE(every_minute([1 2 1440]))), ["2003-07-14 00:00"; "2003-07-14 00:01"; "2003-07-14 23:59"]);

// The toolbox's day numbers (CONVDATE mode 0) against datenum: 693961
// before 1 March 1900, 693960 from it on.
days_codes = [190001010000; 190002281800; 190003010000; 190012310000; 200601011230];
day = CONVDATE(0, days_codes);
assert_checkequal(day, [1; 59.75; 61; 366; 38718 + 750 / 1440]);
assert_checkequal(DAY2DATENUM(day) - day, [693961; 693961; 693960; 693960; 693960]);
assert_checkequal(DAY2DATENUM(day), CODE2DATENUM(days_codes));
// Times of day come back within the resolution of datenum values (about 1e-10 day).
assert_checkalmostequal(DATENUM2DAY(CODE2DATENUM(days_codes)), day, 1e-14);
assert_checkequal(DATENUM2DAY(datenum(1900, [1; 2; 3; 12], [1; 28; 1; 31])), [1; 59; 61; 366]);
assert_checkequal(CONVDATE(1, DATENUM2DAY(datenum(2006, 1, 1))), 200601010000);

// Missing values: "" and NaN.
assert_checkequal(ISO2CODE(["2001-01-01"; ""; "  "]), [200101010000; %nan; %nan]);
assert_checkequal(CODE2ISO([200101010000; %nan]), ["2001-01-01"; ""]);
assert_checkequal(CODE2DATENUM([%nan, 200101010000]), [%nan, 730852]);
assert_checkequal(DATENUM2CODE([%nan; 730852]), [%nan; 200101010000]);
assert_checkequal(DAY2DATENUM(%nan), %nan);
assert_checkequal(DATENUM2DAY([%nan 693962]), [%nan 1]);
assert_checkequal(ISO2CODE([]), []);
assert_checkequal(CODE2ISO([]), []);

// Refusals name the function, the argument and the first wrong element.
iso_msg = "ISO2CODE: Wrong value for input argument #1: Dates ""YYYY-MM-DD"" or ""YYYY-MM-DD hh:mm"" expected, not ""%s"" (element %d).";
for bad = ["1990-02-30", "1900-02-29", "2001-13-01", "2001-1-01", "2001-01-01 25:00", "2001-01-01 24:30", ..
           "2001-01-01 06:00:30", "01/02/2003", "NA", "2001-01-01x"]
    assert_checkerror("ISO2CODE([""2001-01-01""; bad])", msprintf(iso_msg, bad, 2), 999);
end
assert_checkerror("ISO2CODE(20010101)", "ISO2CODE: Wrong type for input argument #1: A string matrix expected.", 999);
assert_checkerror("ISO2CODE()", "ISO2CODE: Wrong number of input arguments: 1 expected.", 999);
code_msg = "%s: Wrong value for input argument #1: Date codes YYYYMMDDhhmm expected, not %s (element %d).";
for bad = ["199002300000", "200101010060", "200101012401", "2001010100001", "200101010000.5", "-1", "%inf", "0"]
    for name = ["CODE2ISO", "CODE2DATENUM"]
        assert_checkerror(name + "([200101010000, " + bad + "])", msprintf(code_msg, name, msprintf("%.17g", evstr(bad)), 2), 999);
    end
end
assert_checkerror("CODE2ISO(""2001-01-01"")", "CODE2ISO: Wrong type for input argument #1: A real matrix expected.", 999);
assert_checkerror("CODE2ISO(200101010000, ""iso"")", ..
                  "CODE2ISO: Wrong value for input argument #2: Must be in the set {""auto"", ""date"", ""datetime""}.", 999);
assert_checkerror("DATENUM2CODE([730852, %inf])", ..
                  "DATENUM2CODE: Wrong value for input argument #1: datenum values of the years 1 to 9999 expected, not Inf (element 2).", 999);
assert_checkerror("DATENUM2CODE(1 + %i)", "DATENUM2CODE: Wrong type for input argument #1: A real matrix expected.", 999);
assert_checkerror("DAY2DATENUM([1, 60.5])", "DAY2DATENUM: Wrong value for input argument #1: Day numbers of dates from " + ..
                  "1 January 1900 (day 1) expected, not 60.5 (element 2); day 60 is the 29 February 1900 of the day count, no date.", 999);
assert_checkerror("DAY2DATENUM(-999)", "DAY2DATENUM: Wrong value for input argument #1: Day numbers of dates from " + ..
                  "1 January 1900 (day 1) expected, not -999 (element 1); day 60 is the 29 February 1900 of the day count, no date.", 999);
// The years end with 9999, as in DATENUM2CODE.
for dn = [693961, 1e9, %inf, 3652427]
    assert_checkerror("DATENUM2DAY(dn)", msprintf("DATENUM2DAY: Wrong value for input argument #1: datenum values from " + ..
                      "1 January 1900 (693962) to the end of the year 9999 expected, not %.17g (element 1).", dn), 999);
end
assert_checkequal(DATENUM2DAY(3652426.5), 3652426.5 - 693960);
