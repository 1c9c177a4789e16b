// Trace lines in the Scilab 6 toolbox: off after loading, so CONVDATE and ETP
// print nothing, neither on the standard output of the Scilab process (a
// second scilab-cli, run here, shows none) nor in Scilab's console (the
// diary records none); orvalis_trace(%t) turns them on and they come through
// Scilab's console: the diary records them, and the second scilab-cli shows
// the same lines among its console output. orvalis_trace returns the
// previous setting, orvalis_trace() the current one; loading the toolbox
// again turns them off; results do not depend on the setting; wrong calls
// are refused.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("trace.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "tests/check_refusals.sce", -1);

temps = [2; 3; 6; 9; 13; 16; 19; 19; 16; 12; 6; 3];
calls = "d = CONVDATE(0, [200601011230; 190001010000]); pe = ETP(3, 24, 0.8, temps, 200401010000);";

// What Scilab's console shows while the calls run, as the diary records it.
function lines = console_of(calls)
    file = TMPDIR + "/trace_diary.txt";
    if isfile(file) then
        mdelete(file);
    end
    diary(file);
    execstr(calls);
    diary(file, "close");
    lines = mgetl(file);
endfunction

// Off after loading.
assert_checkequal(orvalis_trace(), %f);
assert_checkequal(console_of(calls), []);
execstr(calls);
[d_off, pe_off] = (d, pe);

// On: one line per converted element, the ETP lines, in Scilab's console.
assert_checkequal(orvalis_trace(%t), %f);
assert_checkequal(orvalis_trace(), %t);
on = console_of(calls);
conversions = grep(on, "/^i= *[0-9]+ DATES\[i\]=/", "r");
assert_checkequal(size(conversions, "*"), 2 + 1 + 3);     // two codes, ETP's start and its three 00:00 stamps
assert_checktrue(strindex(on(conversions(1)), "DATES[i]=200601011230.000000 CONV[i]=        38718.521") > 0);
assert_checktrue(strindex(on(conversions(2)), "year=1900 mon= 1 mday= 1 hour= 0 min= 0") > 0);
assert_checkequal(size(grep(on, "/^nval=    3 npas=24.00 lat= 0.80 dateDep=37987.00$/", "r"), "*"), 1);
assert_checkequal(size(grep(on, "/^TEMPinteg\[ ?[0-9]+\]=/", "r"), "*"), 12);
// The results are those of the quiet calls.
execstr(calls);
assert_checkequal(list(d, pe), list(d_off, pe_off));
// Another call: the previous setting comes back; off again, quiet again.
assert_checkequal(orvalis_trace(%t), %t);
assert_checkequal(orvalis_trace(0), %t);
assert_checkequal(console_of(calls), []);
assert_checkequal(orvalis_trace(1), %f);
// Loading the toolbox again turns them off.
exec(root + "loader.sce", -1);
assert_checkequal(orvalis_trace(), %f);

// A second scilab-cli: its standard output holds no trace line before
// orvalis_trace(%t), and the lines the diary recorded above after it.
script = TMPDIR + "/trace_child.sce";
mputl([
    "exec(""" + root + "loader.sce"", -1);"
    "temps = [2; 3; 6; 9; 13; 16; 19; 19; 16; 12; 6; 3];"
    "mprintf(""<quiet>\n"");"
    calls
    "mprintf(""</quiet>\n"");"
    "orvalis_trace(%t);"
    calls
    "mprintf(""</on>\n"");"
], script);
scilab = getenv("ORVALIS_SCILAB_CLI", "scilab-cli");
[out, status, err] = unix_g("""" + scilab + """ -nb -quit -nouserstartup -noatomsautoload -f """ + script + """ </dev/null");
if status <> 0 then
    error("the second scilab-cli failed: " + strcat([out; err], ascii(10)));
end
quiet = find(out == "<quiet>");
quiet_end = find(out == "</quiet>");
on_end = find(out == "</on>");
assert_checkequal(size([quiet, quiet_end, on_end], "*"), 3);
assert_checkequal(quiet_end, quiet + 1);                    // nothing between the markers
// Every trace line of the output (standard output flushed at exit would
// come last) is one of those printed while on, in their place.
trace_lines = grep(out, ["DATES[i]", "nval=", "TEMPinteg"]);
assert_checkequal(size(trace_lines, "*"), size(grep(on, ["DATES[i]", "nval=", "TEMPinteg"]), "*"));
assert_checktrue(and(trace_lines > quiet_end & trace_lines < on_end));
printed = out(quiet_end + 1:on_end - 1);
assert_checkequal(printed(printed <> ""), on(on <> ""));

// Refused calls.
orvalis_check_messages([
    "orvalis_trace(%t, %t)",           "orvalis_trace: Wrong number of input arguments: 0 to 1 expected."
    "[a, b] = orvalis_trace()",        "orvalis_trace: Wrong number of output arguments: 1 expected."
    "orvalis_trace(""on"")",           "orvalis_trace: Wrong type for input argument #1: A boolean expected."
    "orvalis_trace(int32(1))",         "orvalis_trace: Wrong type for input argument #1: A boolean expected."
    "orvalis_trace([%t %f])",          "orvalis_trace: Wrong size for input argument #1: A boolean expected."
    "orvalis_trace([])",               "orvalis_trace: Wrong size for input argument #1: A boolean expected."
    "orvalis_trace(2)",                "orvalis_trace: Wrong value for input argument #1: %t, %f, 1 or 0 expected."
]);
assert_checkequal(orvalis_trace(), %f);
