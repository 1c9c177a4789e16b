// Every demo the demo gateway lists runs to its end in scilab-cli, each
// in a function of its own that it clears, reading the example series from
// the tree; those that plot say that they leave their plots out.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("demos.tst") + "../../";
exec(root + "loader.sce", -1);
exec(root + "demos/orvalis.dem.gateway.sce", -1);
demos = subdemolist;
clear subdemolist;
assert_checktrue(isfile(root + "demos/data/synthetic-daily.csv"));
assert_checkequal(orvalis_example_file(), fullpath(root + "demos/data/synthetic-daily.csv"));
for k = 1:size(demos, 1)
    before = who("local");
    // The demo's output, kept to look for the note of the plots.
    diary_file = TMPDIR + "/demo.txt";
    deletefile(diary_file);
    id = diary(diary_file);
    status = execstr("exec(demos(k, 2), -1);", "errcatch");
    diary(id, "close");
    if status <> 0 then
        error(demos(k, 2) + " fails: " + lasterror());
    end
    text = mgetl(diary_file);
    assert_checktrue(size(text, "*") > 3);
    // The demo leaves no variable behind.
    left = setdiff(who("local"), [before; "status"; "text"; "id"; "before"; "diary_file"]);
    if left <> [] then
        error(demos(k, 2) + " leaves variables behind: " + strcat(left, " "));
    end
    if basename(demos(k, 2)) == "rainfall_runoff.dem" then
        assert_checktrue(grep(text, "No graphics in this Scilab (scilab-cli)") <> []);
    end
end
