// Files the subcommands write never take the place of a file the run needs:
// an output that is an input, or that another output names too, is refused
// before anything is read or written; two outputs of one run are put in
// place together or not at all; a run ended by a signal leaves no
// temporary behind, and one killed outright leaves one that a later run
// writing the same output removes, and only that.
#include "tests/support/cli_fixture.h"
#include "tests/support/observed_data.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace cli_fixture;

namespace {

// Four values in the form --params takes them. The scripts further down that go through the shell
// spell the same values out.
const std::string kParams4 = "350,0,90,1.7";

// Names in dir that begin with a dot: every temporary an output makes.
std::vector<std::string> hidden_files(const fs::path& dir)
{
    // The directory iterator leaves out "." and "..", so what begins with a dot here is a real
    // entry. The order of the names is not defined, and callers must not rely on it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string()[0] == '.')
            names.push_back(entry.path().filename().string());
    return names;
}

// Every file of dir with its contents (links as "-> TARGET").
std::map<std::string, std::string> folder_contents(const fs::path& dir)
{
    // A map sorts by name, so two snapshots compare equal whatever order the folder is listed in.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // These hold the streams of the programs run in the folder. They change from one run to
        // the next and would make any two snapshots differ.
        if (name == "stdin" || name == "stdout" || name == "stderr")
            continue;
        // A link is recorded by its target and not by what it leads to, so an output that replaced
        // the link with a plain file of the same contents would still show.
        files[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string() : read_file(entry.path());
    }
    return files;
}

// The inputs of every subcommand, in the forms they read.
struct Inputs {
    // File name to full text. It is kept in memory so that write can put the same bytes back after
    // a case.
    std::map<std::string, std::string> files;

    Inputs()
    {
        const observed_data::Series s = observed_data::example_series(800);
        std::string forcing = "date,rainfall,pe\n", rain = "date,rainfall\n", pe = "date,pe\n",
                    run = "date,flow,observed\n";
        for (std::size_t i = 0; i < s.dates.size(); ++i) {
            const std::string p = orvalis::io::format_number(s.P[i]), e = orvalis::io::format_number(s.E[i]);
            forcing += s.dates[i] + "," + p + "," + e + "\n";
            rain += s.dates[i] + "," + p + "\n";
            pe += s.dates[i] + "," + e + "\n";
            // The flow column is filled with the rainfall figures: run.csv has the form of a run's
            // output but is not the result of one. Missing observed flows are written as NA.
            run += s.dates[i] + "," + p + "," + (std::isnan(s.Q[i]) ? "NA" : orvalis::io::format_number(s.Q[i])) + "\n";
        }
        files["forcing.csv"] = forcing;                      // gr4j
        files["observed.csv"] = observed_data::csv(s);       // evaluate, calibrate, report
        files["observed2.csv"] = observed_data::csv(observed_data::example_series(800, 0.05));
        files["rain-observed.csv"] = observed_data::csv(s, false); // the same with --pe-from
        files["rain.csv"] = rain;                            // gr4j --pe-from, propag, genepar, corrige, areg
        files["pe.csv"] = pe;
        files["run.csv"] = run;                              // report --from-run
        files["monthly.csv"] = "2001-01-01,80,20\n2001-02-01,60,30\n2001-03-01,50,45\n";
        files["codes.csv"] = "200101011200\n200602281800\n";
        files["matrix.csv"] = "1,2,3\n4,-9,6\n";
        files["table.csv"] = read_file(RAIN_TABLE_CSV);
        // One calibration result as a line of JSON, naming the same series and parameters as the
        // other inputs use.
        files["calibration.jsonl"] = "{\"file\":\"observed.csv\",\"model\":\"gr4j\",\"params\":[350,0,90,1.7]}\n";
    }
    // Overwrites the files it knows and leaves others alone. Called again, it restores an input
    // that a run has damaged.
    void write(const fs::path& dir) const
    {
        for (const auto& [name, text] : files)
            write_file(dir / name, text);
    }
};

// The state a gr4j (or gr2m) run of the inputs ends with, as --state-in reads it.
void write_state(const fs::path& dir, const char* model, const char* params, const char* input, const char* state)
{
    // The folder and the program path are quoted for the shell, but model, params, state and input
    // go in as they are, so callers must pass words without blanks or shell characters. The cd
    // makes the relative names land in dir, and input must already be there.
    const std::string command = std::string("cd ") + shell_quote(dir.string()) + " && " + shell_quote(ORVALIS_CLI_PROGRAM)
                                + " " + model + " --params " + params + " --state-out " + state + " " + input
                                + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// The program started in dir, its standard input a pipe the test writes,
// its standard output and error in the files stdout and stderr. The four
// signals it handles start with their default action, SIGHUP ignored when
// asked (as nohup starts a program).
struct Running {
    // Stays -1 when the program could not be started. Tests check for a number above 0 before
    // going on, since kill with -1 would signal every process the test is allowed to signal.
    pid_t pid = -1;
    int input = -1; // the pipe's end the test writes

    // Writes text to the program's standard input.
    void feed(const std::string& text) const
    {
        // A write to a pipe may take only part of the text, so the loop goes on from where it
        // stopped. It blocks while the pipe is full, and so returns once the program has read all
        // but what the pipe can hold. If the program has ended, write fails with -1 provided
        // SIGPIPE is ignored, which the tests arrange first.
        const char* at = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t put = ::write(input, at, left);
            ASSERT_GT(put, 0) << "the program stopped reading";
            at += put;
            left -= static_cast<std::size_t>(put);
        }
    }
    void close_input()
    {
        // Closing the write end is what gives the program its end of input. Setting -1 lets this
        // be called again, as wait does, without closing a descriptor number that may since have
        // been reused.
        if (input >= 0)
            ::close(input);
        input = -1;
    }
    // The raw wait status.
    int wait()
    {
        // Without this the program would go on waiting for input and waitpid for the program. The
        // status is to be read with WIFSIGNALED, WIFEXITED and the like. Call wait once for a
        // process, as it is gone from the system afterwards.
        close_input();
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }
};

// Forks, points the child's three streams at the pipe and the two files, and replaces it with the
// program. The child ends with _exit and code 127 if the folder cannot be entered or the program
// not started, so it never runs on as a second copy of the tests. The caller owns the process and
// the write end of the pipe and has to call wait.
Running start(const fs::path& dir, const std::vector<std::string>& args, bool hangup_ignored = false)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Comes before the two opens below, so that stdout and stderr are made in dir, and makes
        // the relative names in args refer to dir.
        if (::chdir(dir.c_str()) != 0)
            ::_exit(127);
        ::dup2(fds[0], 0);
        ::close(fds[0]);
        ::close(fds[1]);
        const int out = ::open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // An ignored signal stays ignored across execv, and the tests ignore SIGPIPE in their own
        // process. Without the reset the program would start with SIGPIPE ignored, and the tests
        // of that signal would not see it act.
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            ::signal(s, SIG_DFL);
        if (hangup_ignored)
            ::signal(SIGHUP, SIG_IGN);
        // argv holds pointers into the strings of words, so words must be complete before they are
        // taken and must not change afterwards. By convention the first word is the program
        // itself.
        std::vector<std::string> words = {ORVALIS_CLI_PROGRAM};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        // execv finds the end of the list by this null pointer.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[0]);
    // With its own copy of the read end closed, the test gets an error from write once the program
    // has ended, and does not fill a pipe that nobody reads.
    return {pid, fds[1]};
}

// Waits (at most ten seconds) until dir holds count temporaries, the
// largest of them at least bytes long; returns their names.
std::vector<std::string> wait_for_temporaries(const fs::path& dir, std::size_t count, std::uintmax_t bytes = 0)
{
    // 1000 tries with 10 ms between them make the ten seconds. Polling is needed because the
    // program gives no other sign that it has reached this point.
    for (int tries = 0; tries < 1000; ++tries) {
        const std::vector<std::string> names = hidden_files(dir);
        std::uintmax_t largest = 0;
        std::error_code ignored;
        for (const std::string& name : names)
            largest = std::max(largest, fs::file_size(dir / name, ignored));
        // Waits for at least count names, so a surplus ends the wait too; callers that need an
        // exact number compare the size themselves.
        if (names.size() >= count && largest >= bytes)
            return names;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Reached when the time is up. The list may be shorter than asked, so a caller sees the
    // failure in its own check of the size.
    return hidden_files(dir);
}

// Rows of 'date,rainfall,pe' for gr4j on standard input: with 40000 of
// them the first blocks are run and written (about 2 MB) while the program
// waits for more.
std::string forcing_rows(int first, int count)
{
    // Dates are made from the start of the calendar up to the last row wanted, and the first ones
    // skipped. forcing_rows(0, 100) followed by forcing_rows(100, 100) is therefore one unbroken
    // series of 200 days.
    const std::vector<std::string> dates = cli_fixture::calendar_dates({2001, 1, 1, 0, 0}, 24.0, first + count);
    std::string text;
    // Rain falls on three days out of 17: i = 0, 1, 2, then 17, 18, 19 and so on. No heading line
    // is written, so pieces can be fed one after another.
    for (int i = first; i < first + count; ++i)
        text += dates[static_cast<std::size_t>(i)] + (i % 17 < 3 ? ",2.5,0.2\n" : ",0,0.2\n");
    return text;
}

// ---- Outputs over inputs ----------------------------------------------------

TEST_F(CliTest, AnOutputOverAnyInputOfAnySubcommandIsRefusedAndTheInputKept)
{
    const Inputs inputs;
    const std::string tail = ": the results would replace what they are computed from; write them to another file";
    // The message repeats the file names as they were typed, "./state2.json" for example, but
    // gives options by their long name: the report case with -o expects "--output".
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string message; // after "orvalis SUBCOMMAND: "
    } cases[] = {
        {"gr4j FILE, --output", {"gr4j", "--params", kParams4, "--output", "forcing.csv", "forcing.csv"},
         "--output forcing.csv is the same file as the input forcing.csv"},
        {"gr4j --pe-from, --output", {"gr4j", "--params", kParams4, "--pe-from", "pe.csv", "--output", "pe.csv", "rain.csv"},
         "--output pe.csv is the same file as the input --pe-from pe.csv"},
        {"gr4j --state-in, --output",
         {"gr4j", "--params", kParams4, "--state-in", "state.json", "--output", "state.json", "forcing.csv"},
         "--output state.json is the same file as the input --state-in state.json"},
        {"gr4j FILE, --state-out", {"gr4j", "--params", kParams4, "--state-out", "forcing.csv", "forcing.csv"},
         "--state-out forcing.csv is the same file as the input forcing.csv"},
        {"gr4j --pe-from, --state-out",
         {"gr4j", "--params", kParams4, "--pe-from", "pe.csv", "--state-out", "pe.csv", "rain.csv"},
         "--state-out pe.csv is the same file as the input --pe-from pe.csv"},
        {"gr4j --state-in, --state-out",
         {"gr4j", "--params", kParams4, "--state-in", "state.json", "--state-out", "state.json", "forcing.csv"},
         "--state-out state.json is the same file as the input --state-in state.json"},
        {"gr2m --state-in, --state-out",
         {"gr2m", "--params", "400,0.9", "--state-in", "state2.json", "--state-out", "./state2.json", "monthly.csv"},
         "--state-out ./state2.json is the same file as the input --state-in state2.json"},
        {"evaluate FILE, --output",
         {"evaluate", "gr4j", "--params", kParams4, "--output", "observed.csv", "observed.csv"},
         "--output observed.csv is the same file as the input observed.csv"},
        {"evaluate --pe-from, --output",
         {"evaluate", "gr4j", "--params", kParams4, "--pe-from", "pe.csv", "--output", "pe.csv", "rain-observed.csv"},
         "--output pe.csv is the same file as the input --pe-from pe.csv"},
        {"calibrate second FILE, --output",
         {"calibrate", "gr4j", "--max-runs", "20", "--output", "observed.csv", "observed2.csv", "observed.csv"},
         "--output observed.csv is the same file as the input observed.csv"},
        {"calibrate --pe-from, --output",
         {"calibrate", "gr4j", "--max-runs", "20", "--pe-from", "pe.csv", "--output", "pe.csv", "rain-observed.csv"},
         "--output pe.csv is the same file as the input --pe-from pe.csv"},
        {"calibrate FILE, --report",
         {"calibrate", "gr4j", "--max-runs", "20", "--report", "observed.csv", "observed.csv"},
         "--report observed.csv is the same file as the input observed.csv"},
        {"calibrate --pe-from, --report",
         {"calibrate", "gr4j", "--max-runs", "20", "--pe-from", "pe.csv", "--report", "pe.csv", "rain-observed.csv"},
         "--report pe.csv is the same file as the input --pe-from pe.csv"},
        {"report FILE, -o", {"report", "gr4j", "--params", kParams4, "-o", "observed.csv", "observed.csv"},
         "--output observed.csv is the same file as the input observed.csv"},
        {"report --pe-from, --output",
         {"report", "gr4j", "--params", kParams4, "--pe-from", "pe.csv", "--output", "pe.csv", "rain-observed.csv"},
         "--output pe.csv is the same file as the input --pe-from pe.csv"},
        {"report --calibration, --output",
         {"report", "gr4j", "--calibration", "calibration.jsonl", "--output", "calibration.jsonl", "observed.csv"},
         "--output calibration.jsonl is the same file as the input --calibration calibration.jsonl"},
        {"report --from-run FILE, --output", {"report", "gr4j", "--from-run", "--output", "run.csv", "run.csv"},
         "--output run.csv is the same file as the input run.csv"},
        {"propag", {"propag", "--mode", "21", "--lag", "1.5", "--store", "3", "--output", "rain.csv", "rain.csv"},
         "--output rain.csv is the same file as the input rain.csv"},
        {"genepar", {"genepar", "--output", "rain.csv", "rain.csv"}, "--output rain.csv is the same file as the input rain.csv"},
        {"genepluie --table",
         {"genepluie", "--table", "table.csv", "--start", "2001-01-01", "--days", "30", "--output", "table.csv"},
         "--output table.csv is the same file as the input --table table.csv"},
        {"corrige", {"corrige", "--mode", "2", "--output", "rain.csv", "rain.csv"},
         "--output rain.csv is the same file as the input rain.csv"},
        {"avrg", {"avrg", "--code", "-9", "--output", "matrix.csv", "matrix.csv"},
         "--output matrix.csv is the same file as the input matrix.csv"},
        {"areg", {"areg", "--coefs", "0.5,0.3,0.1", "--leads", "3", "--output", "rain.csv", "rain.csv"},
         "--output rain.csv is the same file as the input rain.csv"},
        {"convdate", {"convdate", "--mode", "0", "--output", "codes.csv", "codes.csv"},
         "--output codes.csv is the same file as the input codes.csv"},
        // The input through a link, and on standard input.
        {"a link to the PE file", {"gr4j", "--params", kParams4, "--pe-from", "link.csv", "--output", "pe.csv", "rain.csv"},
         "--output pe.csv is the same file as the input --pe-from link.csv"},
        {"the PE file on standard input",
         {"gr4j", "--params", kParams4, "--pe-from", "-", "--output", "pe.csv", "rain.csv", "<pe.csv"},
         "--output pe.csv is the same file as the input --pe-from on standard input"},
    };
    // The order counts: the state files are made by runs that read forcing.csv and monthly.csv,
    // and the snapshot is taken after the last of the preparations so that it holds them and the
    // link.
    inputs.write(dir);
    write_state(dir, "gr4j", kParams4.c_str(), "forcing.csv", "state.json");
    write_state(dir, "gr2m", "400,0.9", "monthly.csv", "state2.json");
    fs::create_symlink("pe.csv", dir / "link.csv");
    const std::map<std::string, std::string> before = folder_contents(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string script = "\"$ORVALIS\"";
        // A word beginning with "<" is left unquoted so that the shell takes it as a redirection.
        // This is how the last case gets pe.csv on standard input. All other words are quoted and
        // reach the program unchanged.
        for (const std::string& a : c.args)
            script += " " + (a[0] == '<' ? a : shell_quote(a));
        const Outcome o = shell(script);
        // Status 2 marks a command line that is refused; runs that fail while writing end with 1
        // in the test of paired outputs.
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_EQ(o.err, "orvalis " + c.args[0] + ": " + c.message + tail + "\n");
        EXPECT_EQ(o.out, "");
        // Every file as it was, and nothing beside them.
        EXPECT_TRUE(folder_contents(dir) == before);
        // Puts the inputs back, so that one case that spoils a file does not make the following
        // ones fail with it.
        inputs.write(dir);
    }
}

TEST_F(CliTest, TwoOutputsNamingOneFileAreRefused)
{
    const Inputs inputs;
    inputs.write(dir);
    // old.csv and link.csv are two names of one existing file. The cases with x.json need the
    // opposite: a name that does not exist yet, where the program has no file to look up and must
    // compare the places named.
    write_file(dir / "old.csv", "old results\n");
    fs::create_symlink("old.csv", dir / "link.csv");
    const std::string tail = " name the same file: the one written last would replace the other; give each its own file";
    // The message names --output first whatever the order on the command line, as the case that
    // gives --state-out first shows. The last case gives no --output at all: the demo then writes
    // orvalis-demo.csv, and that default name must be checked as well.
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"one new name", {"gr4j", "--params", kParams4, "--output", "x.json", "--state-out", "x.json", "forcing.csv"},
         "--output x.json and --state-out x.json"},
        {"a new name written two ways",
         {"gr4j", "--params", kParams4, "--state-out", "x.json", "--output", "./x.json", "forcing.csv"},
         "--output ./x.json and --state-out x.json"},
        {"an existing file through a link",
         {"gr2m", "--params", "400,0.9", "--output", "old.csv", "--state-out", "link.csv", "monthly.csv"},
         "--output old.csv and --state-out link.csv"},
        {"a calibration and its page",
         {"calibrate", "gr4j", "--max-runs", "20", "--output", "old.csv", "--report", "old.csv", "observed.csv"},
         "--output old.csv and --report old.csv"},
        {"the demo's series and page", {"demo", "--output", "demo.csv", "--report", "./demo.csv"},
         "--output demo.csv and --report ./demo.csv"},
        {"the demo's default series", {"demo", "--report", "orvalis-demo.csv"},
         "--output orvalis-demo.csv and --report orvalis-demo.csv"},
    };
    // Also shows that no new file appears, since x.json, demo.csv or a temporary would be an extra
    // entry in the map.
    const std::map<std::string, std::string> before = folder_contents(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome o = orvalis(c.args);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_EQ(o.err, "orvalis " + c.args[0] + ": " + c.message + tail + "\n");
        EXPECT_EQ(o.out, "");
        EXPECT_TRUE(folder_contents(dir) == before);
    }
    // A device is written as it is, as often as asked.
    const Outcome both = orvalis({"gr4j", "--params", kParams4, "--output", "/dev/null", "--state-out", "/dev/null",
                                  "forcing.csv"});
    EXPECT_EQ(both.status, 0) << both.err;

    // Standard output is one stream: a page and results both sent there
    // would run together.
    const std::string on_stdout = " both write standard output ('-', or --output not given), where their texts "
                                  "would run together; give one of them a file";
    // Three ways for two outputs to meet on standard output: one by default and one by "-", or
    // both by "-". The message is the same, so only the option names are kept for each case.
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string options;
    } streams[] = {
        {"a page on standard output beside results not given a file",
         {"calibrate", "gr4j", "--max-runs", "20", "--report", "-", "observed.csv"}, "--output and --report"},
        {"both given as '-'", {"calibrate", "gr4j", "--max-runs", "20", "--output", "-", "--report", "-", "observed.csv"},
         "--output and --report"},
        {"the demo's series and page", {"demo", "--output", "-", "--report", "-"}, "--output and --report"},
    };
    for (const auto& c : streams) {
        SCOPED_TRACE(c.label);
        const Outcome o = orvalis(c.args);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_EQ(o.err, "orvalis " + c.args[0] + ": " + c.options + on_stdout + "\n");
        EXPECT_EQ(o.out, "");
        EXPECT_TRUE(folder_contents(dir) == before);
    }
    // One of them on standard output is fine.
    const Outcome page = orvalis({"calibrate", "gr4j", "--max-runs", "20", "--report", "-", "--output", "c.jsonl",
                                  "observed.csv"});
    EXPECT_EQ(page.status, 0) << page.err;
    // rfind with position 0 looks only at the start of the text, so this asks whether the page
    // begins with the doctype. Anything printed before it would fail the check.
    EXPECT_EQ(page.out.rfind("<!DOCTYPE html>", 0), 0u);
}

// ---- Two outputs of one run -------------------------------------------------------

TEST_F(CliTest, TwoOutputsOfOneRunAreBothWrittenOrNeither)
{
    const Inputs inputs;
    inputs.write(dir);
    write_file(dir / "small.csv", "2001-01-01,1,0.5\n2001-01-02,0,0.5\n");
    // Contents to be kept. The case with the file-size limit names this file as its output, so
    // flows already written in full must not have replaced it when the state fails.
    write_file(dir / "old.csv", "old flows\n");
    // Each script lets one output be written and makes the other fail, so a program that put the
    // first in place too early would leave it behind.
    const struct {
        const char* label;
        std::string script;
        int status;
        std::vector<std::string> absent; // files the run must not have made
    } cases[] = {
        {"the state's folder missing",
         "\"$ORVALIS\" gr4j --params 350,0,90,1.7 --output flows.csv --state-out none/s.json small.csv", 1,
         {"flows.csv"}},
        // A file-size limit of 4 KiB: the flows fit, the state (about 6 KB) does not.
        {"the state beyond a file-size limit",
         "ulimit -f 4 && \"$ORVALIS\" gr4j --params 350,0,90,1.7 --output old.csv --state-out s.json small.csv", 1,
         {"s.json"}},
        {"the flows on standard output, the state's folder missing",
         "\"$ORVALIS\" gr4j --params 350,0,90,1.7 --state-out none/s.json small.csv", 1, {}},
        {"the calibration's folder missing",
         "\"$ORVALIS\" calibrate gr4j --max-runs 20 --report page.html --output none/c.jsonl observed.csv", 1,
         {"page.html"}},
        {"the demo's page folder missing", "\"$ORVALIS\" demo --output demo.csv --report none/demo.html", 1,
         {"demo.csv"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome o = shell(c.script);
        EXPECT_EQ(o.status, c.status) << o.err;
        // Holds for the case with the flows on standard output too: nothing may be printed there
        // before it is certain that the state can be written.
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(read_file(dir / "old.csv"), "old flows\n");
        for (const std::string& name : c.absent)
            EXPECT_FALSE(fs::exists(dir / name)) << name;
        // The text after << is evaluated only when the check fails, so front() is called on a list
        // that had entries.
        EXPECT_TRUE(hidden_files(dir).empty()) << hidden_files(dir).front();
    }
    // Both written when both can be.
    const Outcome o = orvalis({"gr4j", "--params", kParams4, "--output", "flows.csv", "--state-out", "s.json", "small.csv"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir / "flows.csv").rfind("date,flow,", 0), 0u);
    EXPECT_EQ(read_file(dir / "s.json").rfind("{", 0), 0u);
}

// ---- Temporaries ----------------------------------------------------------------

TEST_F(CliTest, ASignalDuringAnOutputRemovesItsTemporariesAndEndsTheRunByThatSignal)
{
    ::signal(SIGPIPE, SIG_IGN); // the test writes to programs it may end
    // Each round puts the old contents back first and starts a new program, so the signals are
    // tested independently of each other.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal_number));
        write_file(dir / "flows.csv", "old flows\n");
        write_file(dir / "s.json", "old state\n");
        // "-" makes the program read the pipe, which stays open until wait. The run therefore
        // cannot finish by itself before the signal arrives.
        Running run = start(dir, {"gr4j", "--params", kParams4, "--output", "flows.csv", "--state-out", "s.json", "-"});
        ASSERT_GT(run.pid, 0);
        run.feed(forcing_rows(0, 40000));
        // Both temporaries made, the flows' holding the first blocks.
        const std::vector<std::string> made = wait_for_temporaries(dir, 2, 1 << 20);
        EXPECT_EQ(made.size(), 2u);
        ::kill(run.pid, signal_number);
        const int status = run.wait();
        // WIFSIGNALED is true only if the process was ended by a signal. A program that cleaned up
        // and then called exit, even with a failing code, would not pass; a shell or script that
        // started it must be able to see the interruption.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << "wait status " << status;
        EXPECT_TRUE(hidden_files(dir).empty()) << hidden_files(dir).front();
        // The results were never complete, so both earlier files must still be there with their
        // old text.
        EXPECT_EQ(read_file(dir / "flows.csv"), "old flows\n");
        EXPECT_EQ(read_file(dir / "s.json"), "old state\n");
    }
    // A hang-up ignored when the program starts (nohup) stays ignored: the
    // run goes on to the end.
    Running run = start(dir, {"gr4j", "--params", kParams4, "--output", "flows.csv", "-"}, true);
    ASSERT_GT(run.pid, 0);
    // The temporary is waited for before the hang-up is sent, so the program is past its start and
    // has set up its signals. The second hundred rows, sent after the signal, can only be used by
    // a run that survived it.
    run.feed(forcing_rows(0, 100));
    EXPECT_EQ(wait_for_temporaries(dir, 1).size(), 1u);
    ::kill(run.pid, SIGHUP);
    run.feed(forcing_rows(100, 100));
    const int status = run.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    // 200 rows and the heading make 201 lines. This shows that the rows fed before and after the
    // hang-up were all run.
    EXPECT_EQ(split(read_file(dir / "flows.csv"), '\n').size(), 201u);
    EXPECT_TRUE(hidden_files(dir).empty());
    ::signal(SIGPIPE, SIG_DFL);
}

TEST_F(CliTest, ALaterRunRemovesTheTemporariesOfItsOutputLeftByEndedProcessesOnly)
{
    ::signal(SIGPIPE, SIG_IGN);
    write_file(dir / "in.csv", forcing_rows(0, 50));
    // A running writer of the output.
    Running live = start(dir, {"gr4j", "--params", kParams4, "--output", "flows.csv", "-"});
    ASSERT_GT(live.pid, 0);
    // The temporary appears although no row has been fed: the output is opened before input is
    // read. This writer stays alive, waiting on its pipe, until the end of the test.
    const std::vector<std::string> first = wait_for_temporaries(dir, 1);
    ASSERT_EQ(first.size(), 1u);
    const std::string running = first[0];
    // A second one killed outright (SIGKILL cannot be handled) leaves its
    // temporary.
    Running killed = start(dir, {"gr4j", "--params", kParams4, "--output", "flows.csv", "-"});
    ASSERT_GT(killed.pid, 0);
    const std::vector<std::string> both = wait_for_temporaries(dir, 2);
    ASSERT_EQ(both.size(), 2u);
    ::kill(killed.pid, SIGKILL);
    // Takes the ended process off the system's list. Until then its number would still exist, and
    // a later run could not tell it from a live writer.
    killed.wait();
    // The listing has no fixed order, so the temporary of the second process is found as the one
    // that is not the first's.
    const std::string dead = both[0] == running ? both[1] : both[0];
    ASSERT_TRUE(fs::exists(dir / dead));

    // Its name: .flows.csv.orvalis.HOST.NS.PID.XXXXXX.
    const std::string pid = std::to_string(killed.pid);
    // Finds the dot before the process number, searching from the end. prefix keeps that dot, so
    // names built from it can add another number directly.
    const std::size_t at = dead.rfind("." + pid + ".");
    ASSERT_NE(at, std::string::npos) << dead;
    ASSERT_EQ(dead.rfind(".flows.csv.orvalis.", 0), 0u) << dead;
    const std::string prefix = dead.substr(0, at + 1); // up to the process number
    // What is left is "HOST.NS." with its final dot. For "h1.42." host is "h1", and ns starts at
    // index 3 with 6 - 2 - 2 = 2 characters, "42"; the 2 taken off stands for the two dots. This
    // relies on the host part holding no dot.
    const std::string space = prefix.substr(std::string(".flows.csv.orvalis.").size());
    const std::string host = space.substr(0, space.find('.'));
    const std::string ns = space.substr(space.find('.') + 1, space.size() - host.size() - 2);

    // Names like a dead process's temporary that are not certainly one:
    // all kept. And one that is: removed.
    const std::string stale = prefix + pid + ".Zz9Yy8";
    write_file(dir / stale, "left by the same process\n");
    // Each name departs from that form in one respect, so a check dropped from the program shows
    // up as one particular file missing.
    const std::vector<std::string> kept_files = {
        prefix + pid + ".abcde",                                                     // five random characters
        prefix + pid + ".abcdef.bak",                                                // something after them
        prefix + "0" + pid + ".abcdef",                                              // a leading zero
        prefix + pid + "x.abcdef",                                                   // not a number
        ".flows.csv.orvalis." + host + "x." + ns + "." + pid + ".abcdef",            // another machine
        ".flows.csv.orvalis." + host + "." + ns + "1." + pid + ".abcdef",            // another namespace
        ".other.csv.orvalis." + host + "." + ns + "." + pid + ".abcdef",             // another output
        ".flows.csv.XXXXXX",                                                         // not this program's form
        "flows.csv.orvalis." + host + "." + ns + "." + pid + ".abcdef",              // not hidden
    };
    for (const std::string& name : kept_files)
        write_file(dir / name, "kept\n");
    // These three have names of the right form, with six characters at the end, but are not plain
    // files with a single name: one has a second hard link, one is a folder and one a symbolic
    // link. The name alone must not be enough for removal.
    const std::string linked = prefix + pid + ".linked", folder = prefix + pid + ".folder",
                      symlink = prefix + pid + ".symlnk";
    write_file(dir / linked, "kept\n");
    fs::create_hard_link(dir / linked, dir / "second-name");
    fs::create_directory(dir / folder);
    fs::create_symlink("in.csv", dir / symlink);

    // Writes flows.csv itself, and so does its clearing up while the first writer still has its
    // temporary for the same output.
    const Outcome o = orvalis({"gr4j", "--params", kParams4, "--output", "flows.csv", "in.csv"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_FALSE(fs::exists(dir / dead));
    EXPECT_FALSE(fs::exists(dir / stale));
    // The process named in it still runs, so removing it would take away results in the making.
    EXPECT_TRUE(fs::exists(dir / running));
    for (const std::string& name : kept_files)
        EXPECT_EQ(read_file(dir / name), "kept\n") << name;
    EXPECT_TRUE(fs::exists(dir / linked));
    EXPECT_TRUE(fs::is_directory(dir / folder));
    EXPECT_TRUE(fs::is_symlink(dir / symlink));

    // The running writer finishes as if nothing had happened.
    live.feed(forcing_rows(0, 20));
    const int status = live.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_FALSE(fs::exists(dir / running));
    // 20 rows and the heading. The run in between had written 50 rows to flows.csv, so 21 lines
    // prove that the first writer put its own result in place when it ended.
    EXPECT_EQ(split(read_file(dir / "flows.csv"), '\n').size(), 21u);
    ::signal(SIGPIPE, SIG_DFL);
}

} // namespace

namespace {

// Whether text is whole UTF-8 sequences.
bool whole_utf8(const std::string& text)
{
    // Steps from one sequence to the next; i is always at what should be a first byte. An empty
    // text counts as whole. Only the shape of the sequences is checked, not whether the code
    // points are allowed.
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The leading bits give the length: 110 for two bytes, 1110 for three, 11110 for four. For
        // 0xC3, c >> 5 is 6, so the length is 2. A byte of the form 10xxxxxx cannot begin a
        // sequence and gets 0.
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The second condition catches a sequence cut off by the end of the text, which is what
        // shortening a name at the wrong byte would leave.
        if (length == 0 || i + length > text.size())
            return false;
        // Later bytes must have 10 as their top bits. 0xA9 & 0xC0 is 0x80, so the e acute used
        // below passes.
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

TEST_F(CliTest, AnOutputNamedAsLongAsAFolderAllowsHasATemporaryOfAShortenedName)
{
    ::signal(SIGPIPE, SIG_IGN);
    // The name fits the usual limit of 255 bytes with one to spare. The leading dot and the ending
    // of a temporary cannot be added to it whole, so the name itself has to be cut. With two-byte
    // characters a cut at an arbitrary byte may split one.
    std::string name;
    for (int i = 0; i < 125; ++i)
        name += "\xC3\xA9"; // e acute, two bytes
    name += ".csv";         // 254 bytes
    write_file(dir / "in.csv", forcing_rows(0, 50));
    // A killed run leaves a temporary named within the limit, the output's
    // name cut between two characters ...
    Running killed = start(dir, {"gr4j", "--params", kParams4, "--output", name, "-"});
    ASSERT_GT(killed.pid, 0);
    const std::vector<std::string> left = wait_for_temporaries(dir, 1);
    ::kill(killed.pid, SIGKILL);
    killed.wait();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_LE(left[0].size(), 255u);
    // Takes what stands between the leading dot and ".orvalis.". In ".ab.orvalis." that mark is at
    // 3, so substr(1, 2) gives "ab". The check below asks that this be the beginning of the
    // output's name.
    const std::string kept = left[0].substr(1, left[0].find(".orvalis.") - 1);
    EXPECT_EQ(name.rfind(kept, 0), 0u) << left[0];
    EXPECT_TRUE(whole_utf8(left[0])) << left[0];
    // ... which the next run writing the output recognises and removes.
    const Outcome o = orvalis({"gr4j", "--params", kParams4, "--output", name, "in.csv"});
    EXPECT_EQ(o.status, 0) << o.err;
    // 50 rows and the heading, under the full name: only the temporary is shortened, not the
    // output.
    EXPECT_EQ(split(read_file(dir / name), '\n').size(), 51u);
    // The leftover carries a cut name, so the later run must cut the output's name in the same way
    // to know it as its own. A change to the shortening on one side only would leave the file
    // here.
    EXPECT_TRUE(hidden_files(dir).empty()) << hidden_files(dir).front();
    ::signal(SIGPIPE, SIG_DFL);
}

} // namespace
