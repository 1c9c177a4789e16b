// Inputs the program cannot read as text: a directory, an endless line, a
// line beyond the longest allowed. Every reader refuses them as bad input,
// status 2 and one line naming the file (and the line), whether it reads
// line by line or the whole text at once.
#include "io/error.h"
#include "io/series_io.h"
#include "io/text_io.h"
#include "tests/support/cli_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace cli_fixture;

namespace {

// Runs the orvalis command on inputs that cannot be taken as lines of text, or as numbers a double
// can hold, and compares the exit status and the whole error output. The same bad input arrives by
// several routes, such as the main series, a state file, a calibration or standard input, because
// the readers behind them differ and must answer alike. Expected messages are put together from
// the subcommand, the source with its line number, and the text below. The last test holds the
// rainfall and observed columns to one rule for very small and very large numbers.
const std::string kLongLine = "a line longer than 67108864 bytes (64 MiB), the longest an input line may be";

TEST_F(CliTest, DirectoriesAndEndlessLinesAreRefusedAsBadInput)
{
    // A readable series, so that where it is paired with a bad state file or PE series, only that
    // other input can cause the refusal.
    fs::copy_file(EXAMPLE_CSV, dir / "in.csv");
    fs::create_directories(dir / "folder");
    const std::vector<std::string> gr4j = {"gr4j", "--params", "350,0,90,1.7", "--output", "out.csv"};
    // The argument list is taken by value, so each case extends its own copy and gr4j stays as it
    // is.
    const auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"a directory read line by line", with(gr4j, {"folder"}), "orvalis gr4j: folder: cannot open: Is a directory"},
        {"a directory read whole", {"evaluate", "gr4j", "--params", "350,0,90,1.7", "folder"},
         "orvalis evaluate: folder: cannot open: Is a directory"},
        {"a directory as state file", with(gr4j, {"--state-in", "folder", "in.csv"}),
         "orvalis gr4j: folder: cannot open: Is a directory"},
        {"a directory as PE series", with(gr4j, {"--pe-from", "folder", "in.csv"}),
         "orvalis gr4j: folder: cannot open: Is a directory"},
        {"an endless line read line by line", with(gr4j, {"/dev/zero"}), "orvalis gr4j: /dev/zero:1: " + kLongLine},
        {"an endless line as state file", with(gr4j, {"--state-in", "/dev/zero", "in.csv"}),
         "orvalis gr4j: /dev/zero:1: " + kLongLine},
        {"an endless line as calibration",
         {"report", "gr4j", "--calibration", "/dev/zero", "-o", "out.csv", "in.csv"},
         "orvalis report: /dev/zero:1: " + kLongLine},
        {"an endless line of observed flows", {"evaluate", "gr4j", "--params", "350,0,90,1.7", "/dev/zero"},
         "orvalis evaluate: /dev/zero:1: " + kLongLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome o = orvalis(c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, c.message + "\n");
        EXPECT_EQ(o.out, "");
        // A refused run must leave no output file, even where the arguments name one. Nothing
        // deletes the file between cases, so one left behind would fail the later cases too.
        EXPECT_FALSE(fs::exists(dir / "out.csv"));
    }
    // Goes through the shell for the redirection; the message then names the source <stdin>.
    const Outcome piped = shell("\"$ORVALIS\" gr4j --params 350,0,90,1.7 </dev/zero");
    EXPECT_EQ(piped.status, 2);
    EXPECT_EQ(piped.err, "orvalis gr4j: <stdin>:1: " + kLongLine + "\n");
}

// A blank line of exactly the longest length is read (and skipped as
// blank); one byte more is refused, on its line, by both readers.
TEST_F(CliTest, TheLongestLineIsReadAndOneByteMoreIsRefused)
{
    const std::string rows = read_file(EXAMPLE_CSV);
    const std::string header = rows.substr(0, rows.find('\n') + 1);
    const std::string data = rows.substr(header.size());
    // The length leaves out the newline: 67108864 spaces pass, 67108865 are refused.
    for (std::size_t length : {orvalis::io::kMaxLineBytes, orvalis::io::kMaxLineBytes + 1}) {
        SCOPED_TRACE(length);
        write_file(dir / "in.csv", header + std::string(length, ' ') + "\n" + data);
        write_file(dir / "obs.csv", "date,rainfall,pe,observed\n" + std::string(length, ' ') + "\n"
                                        + "2001-01-01,1,1,1\n2001-01-02,1,1,2\n2001-01-03,0,1,1\n");
        const Outcome by_line = orvalis({"gr4j", "--params", "350,0,90,1.7", "in.csv"});
        // The series has only three days, so the warm-up is turned off.
        const Outcome whole = orvalis({"evaluate", "gr4j", "--params", "350,0,90,1.7", "--warmup", "none", "obs.csv"});
        if (length == orvalis::io::kMaxLineBytes) {
            EXPECT_EQ(by_line.status, 0) << by_line.err;
            EXPECT_EQ(whole.status, 0) << whole.err;
        } else {
            EXPECT_EQ(by_line.status, 2);
            EXPECT_EQ(by_line.err, "orvalis gr4j: in.csv:2: " + kLongLine + "\n");
            EXPECT_EQ(whole.status, 2);
            EXPECT_EQ(whole.err, "orvalis evaluate: obs.csv:2: " + kLongLine + "\n");
        }
    }
    // Each file is over 64 MiB, so both are removed before a text of the same size is built in
    // memory.
    fs::remove(dir / "in.csv");
    fs::remove(dir / "obs.csv");
    // A text held in memory is held to the same length.
    const std::string text = "2001-01-01,1\n" + std::string(orvalis::io::kMaxLineBytes + 1, ' ');
    try {
        orvalis::io::parse_dated_series({"memory", text}, {"value"});
        ADD_FAILURE() << "a line beyond the longest was read";
    } catch (const orvalis::io::Error& e) {
        // Caught straight from the reader, the message starts with the source name, without the
        // subcommand that the program puts before it.
        EXPECT_EQ(std::string(e.what()), "memory:2: " + kLongLine);
    }
}

} // namespace

namespace {

// Every numeric column reads a number alike: one below the smallest double
// as 0 (or the nearest subnormal), one beyond the largest refused.
TEST_F(CliTest, EveryColumnReadsNumbersBeyondTheDoublesAlike)
{
    const std::string rows = "date,rainfall,pe,observed\n2001-01-01,4,1,0.5\n2001-01-02,R,1,O\n2001-01-03,0,2,0.25\n";
    const auto with = [&](const std::string& rain, const std::string& observed) {
        std::string text = rows;
        // Each pattern includes its separators, which is why three characters are replaced and why
        // no letter of the header can match.
        text.replace(text.find(",R,"), 3, "," + rain + ",");
        text.replace(text.find(",O\n"), 3, "," + observed + "\n");
        return text;
    };
    const std::vector<std::string> evaluate = {"evaluate", "gr4j", "--params", "350,0,90,1.7", "--warmup", "none"};
    // The run with plain zeros is the reference: a number too small for a double must give exactly
    // the same output.
    const Outcome zeros = orvalis(evaluate, with("0", "0"));
    ASSERT_EQ(zeros.status, 0) << zeros.err;
    // -1e-999 rounds to zero, so as an observed flow it has to count as 0 and not as a missing
    // negative one; otherwise the output would differ from the reference.
    for (const char* tiny : {"1e-999", "-1e-999", "+1e-400"}) {
        SCOPED_TRACE(tiny);
        const Outcome rain = orvalis(evaluate, with(tiny, "0"));
        EXPECT_EQ(rain.status, 0) << rain.err;
        EXPECT_EQ(rain.out, zeros.out);
        const Outcome observed = orvalis(evaluate, with("0", tiny));
        EXPECT_EQ(observed.status, 0) << observed.err;
        EXPECT_EQ(observed.out, zeros.out);
    }
    // 1e999 lies beyond the largest double, about 1.8e308. The other column holds 0, so the
    // message can only be about the field under test, which it quotes as written.
    const Outcome rain = orvalis(evaluate, with("1e999", "0"));
    EXPECT_EQ(rain.status, 2);
    EXPECT_EQ(rain.err, "orvalis evaluate: <stdin>:3: cannot read rainfall '1e999'\n");
    const Outcome observed = orvalis(evaluate, with("0", "1e999"));
    EXPECT_EQ(observed.status, 2);
    EXPECT_EQ(observed.err, "orvalis evaluate: <stdin>:3: cannot read observed flow '1e999'\n");
}

} // namespace
