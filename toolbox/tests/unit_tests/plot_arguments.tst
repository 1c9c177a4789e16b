// The plots in scilab-cli: their arguments are checked first, with errors
// naming the argument, then they say that graphics are not available
// (their drawing is tested under a virtual X server, tests/graphics/).
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("plot_arguments.tst") + "../../";
exec(root + "loader.sce", -1);
Q = [1; 2; 3];
refusals = [
    "HYDROGRAPH(200101010000)",                    "HYDROGRAPH: Wrong number of input arguments: 2 to 5 expected, then name, value pairs."
    "HYDROGRAPH(200101010000, Q, Q, Q, [], ""log"")", "HYDROGRAPH: Wrong number of input arguments: name, value pairs expected after argument #5, the name #6 has no value."
    "HYDROGRAPH(200101010000, Q, Q, Q, [], ""logs"", %t)", "HYDROGRAPH: Wrong value for input argument #6: An option name expected, one of {""log"", ""warmup"", ""flow_max""}, not ""logs""."
    "HYDROGRAPH(200101010000, Q, Q, Q, [], 1, %t)", "HYDROGRAPH: Wrong type for input argument #6: An option name expected, one of {""log"", ""warmup"", ""flow_max""}."
    "HYDROGRAPH(200101010000, Q, Q, Q, [], ""log"", %t, ""LOG"", %f)", "HYDROGRAPH: Wrong value for input argument #8: The option ""log"" is given twice."
    "HYDROGRAPH(200101010000, Q, Q, Q, [], ""log"", 2)", "HYDROGRAPH: Wrong value for input argument #7: %t or %f expected for ""log""."
    "HYDROGRAPH(200101010000, Q, Q, Q, [], ""flow_max"", 0)", "HYDROGRAPH: Wrong value for input argument #7: A finite flow above 0 expected for ""flow_max""."
    "HYDROGRAPH(200101010000, Q, Q, Q, [], ""warmup"", 3)", "HYDROGRAPH: Wrong value for input argument #7: The warm-up as a count of steps from 0 to 2, or the date of its last step (a step of the series before the last), expected, not 3."
    "HYDROGRAPH(200101010000, Q, Q, Q, [], ""warmup"", ""2001-01-03"")", "HYDROGRAPH: Wrong value for input argument #7: The warm-up as a count of steps from 0 to 2, or the date of its last step (a step of the series before the last), expected, not 200101030000."
    "HYDROGRAPH(200101010000, Q * %nan, -Q)",     "HYDROGRAPH: Wrong value for input argument #2: A flow expected: every flow is missing (negative, NaN or infinite)."
    "HYDROGRAPH(200101010000, [], 0 * Q, [], [], ""log"", %t)", "HYDROGRAPH: Wrong value for input argument #3: A flow above 0 expected (a logarithmic axis cannot show 0)."
    "FLOWDURATION([%nan; %nan])",                  "FLOWDURATION: Wrong value for input argument #1: A flow expected on some step with every flow given, none has one (negative, NaN and infinite flows are missing)."
    "FLOWDURATION(Q, [%nan; -1; %inf])",           "FLOWDURATION: Wrong value for input argument #2: A flow expected on some step with every flow given, none has one (negative, NaN and infinite flows are missing)."
    "REGIMEPLOT(200101010000, [], [], [], [])",    "REGIMEPLOT: Wrong size for input arguments #2 to #5: A non-empty series expected among them."
    "REGIMEPLOT(200101010000, Q, [1; 2])",         "REGIMEPLOT: Wrong size for input argument #3: A vector of 3 elements expected, as long as input argument #2; it has 2."
    "REGIMEPLOT(200101010000, Q, Q, Q, Q, ""mm"", 1)", "REGIMEPLOT: Wrong number of input arguments: 2 to 6 expected."
    "HYDROGRAPH(200101010000, [1 2; 3 4])",        "HYDROGRAPH: Wrong size for input argument #2: A vector expected."
    "HYDROGRAPH(200101010000, Q, [1; 2])",         "HYDROGRAPH: Wrong size for input argument #3: A vector of 3 elements expected, as long as input argument #2; it has 2."
    "HYDROGRAPH(200101010000, [], [])",            "HYDROGRAPH: Wrong size for input argument #3: A non-empty vector expected."
    "HYDROGRAPH(200101010000, Q, Q, [1 2])",       "HYDROGRAPH: Wrong size for input argument #4: A vector of 3 elements expected, as long as input argument #2; it has 2."
    "HYDROGRAPH(200101010000, Q, Q, Q, 1)",        "HYDROGRAPH: Wrong type for input argument #5: A string expected."
    "HYDROGRAPH([200101010000 200101020000], Q)",  "HYDROGRAPH: Wrong size for input argument #1: 3 date codes or one start code expected."
    "HYDROGRAPH(20010101, Q)",                     "HYDROGRAPH: Wrong value for input argument #1: Date codes YYYYMMDDhhmm expected, not 20010101 (element 1)."
    "HYDROGRAPH(200101010000, ""Q"")",             "HYDROGRAPH: Wrong type for input argument #2: A real matrix expected."
    "FLOWDURATION()",                              "FLOWDURATION: Wrong number of input arguments: 1 to 3 expected."
    "FLOWDURATION([])",                            "FLOWDURATION: Wrong size for input argument #1: A non-empty vector expected."
    "FLOWDURATION(Q, [1; 2])",                     "FLOWDURATION: Wrong size for input argument #2: A vector of 3 elements expected, as long as input argument #1; it has 2."
    "FLOWSCATTER([1; 2], Q)",                      "FLOWSCATTER: Wrong size for input argument #1: A vector of 3 elements expected, as long as input argument #2; it has 2."
    "HYDROGRAPH(200101010000, [], [1; 2], Q)",     "HYDROGRAPH: Wrong size for input argument #3: A vector of 3 elements expected, as long as input argument #4; it has 2."
    "FLOWDURATION([0; -1; %nan])",                 "FLOWDURATION: Wrong value for input argument #1: A flow above 0 expected on the steps with every flow given (a logarithmic axis cannot show 0)."
    "FLOWDURATION([1; 0], [%nan; 2])",             "FLOWDURATION: Wrong value for input argument #1: A flow above 0 expected on the steps with every flow given (a logarithmic axis cannot show 0)."
    "FLOWDURATION([1; 3], [0; %nan])",             "FLOWDURATION: Wrong value for input argument #2: A flow above 0 expected on the steps with every flow given (a logarithmic axis cannot show 0)."
    "FLOWSCATTER(Q)",                              "FLOWSCATTER: Wrong number of input arguments: 2 to 3 expected."
    "FLOWSCATTER(Q, [])",                          "FLOWSCATTER: Wrong size for input argument #2: A non-empty vector expected."
    "FLOWSCATTER([1; 0], [0; 1])",                 "FLOWSCATTER: Wrong value for input argument #1: A step with both flows above 0 expected."
    "FLOWSCATTER(Q, Q, [""a"" ""b""])",            "FLOWSCATTER: Wrong type for input argument #3: A string expected."
];
// Every macro given too many arguments names itself.
too_many = [
    "ISO2CODE(""2001-01-01"", 1)",                 "ISO2CODE: Wrong number of input arguments: 1 expected."
    "CODE2ISO(200101010000, ""date"", 1)",         "CODE2ISO: Wrong number of input arguments: 1 to 2 expected."
    "CODE2DATENUM(200101010000, 1)",               "CODE2DATENUM: Wrong number of input arguments: 1 expected."
    "DATENUM2CODE(730000, 1)",                     "DATENUM2CODE: Wrong number of input arguments: 1 expected."
    "DAY2DATENUM(1, 1)",                           "DAY2DATENUM: Wrong number of input arguments: 1 expected."
    "DATENUM2DAY(730000, 1)",                      "DATENUM2DAY: Wrong number of input arguments: 1 expected."
    "DAILY2MONTHLY(Q, 200101010000, ""sum"", ""nan"", 1)", "DAILY2MONTHLY: Wrong number of input arguments: 2 to 4 expected."
    "MONTHLYREGIME(Q, 200101010000, ""nan"", 1)",  "MONTHLYREGIME: Wrong number of input arguments: 2 to 3 expected."
    "FLOWDURATION(Q, Q, ""mm"", 1)",               "FLOWDURATION: Wrong number of input arguments: 1 to 3 expected."
    "FLOWSCATTER(Q, Q, ""mm"", 1)",                "FLOWSCATTER: Wrong number of input arguments: 2 to 3 expected."
    "orvalis_example_file(1)",                     "orvalis_example_file: Wrong number of input arguments: 0 expected."
];
refusals = [refusals; too_many];
for k = 1:size(refusals, 1)
    assert_checkerror(refusals(k, 1), refusals(k, 2), 999);
end
if getscilabmode() == "NWNI" then
    for name = ["HYDROGRAPH", "FLOWDURATION", "FLOWSCATTER", "REGIMEPLOT"]
        call = name + "(Q, Q)";
        if name == "HYDROGRAPH" | name == "REGIMEPLOT" then
            call = name + "(200101010000, Q, Q, Q)";
        end
        assert_checkerror(call, name + ": Graphics are not available in this Scilab session " + ..
                          "(scilab-cli or -nwni): run it in Scilab with graphics.", 999);
    end
end
