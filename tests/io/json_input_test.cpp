// The one reading of JSON inputs: what it refuses, with the file and the
// line, and the subcommands that read JSON refusing such files with exit
// status 2 and one line, whatever the nesting.
#include "io/error.h"
#include "io/json_input.h"
#include "tests/support/cli_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace cli_fixture;

namespace {

// Repeats '[' depth times and then ']' depth times, so 2 gives "[[]]": the innermost array is
// empty and the nesting is exactly depth. Depth must not be negative, since the cast below would
// turn it into a huge count.
std::string nested_arrays(int depth)
{
    const std::size_t n = static_cast<std::size_t>(depth);
    return std::string(n, '[') + std::string(n, ']');
}

// The message of read_json's refusal, "" when it reads the text.
std::string refusal(const std::string& text, std::uint64_t first_line = 1)
{
    // Only io::Error is caught. Any other exception leaves the helper and fails the test, so a
    // refusal of the wrong type cannot pass for a message.
    try {
        orvalis::io::read_json(text, "in.json", first_line, "a JSON state file");
    } catch (const orvalis::io::Error& e) {
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The message still reaches the caller when the kind is wrong.
        EXPECT_EQ(e.kind, orvalis::io::Error::bad_input);
        return e.what();
    }
    return "";
}

TEST(JsonInput, RefusesWhatIsNotOneValueOfBoundedDepthWithDistinctKeys)
{
    const struct {
        const char* label;
        std::string text;
        std::uint64_t first_line;
        std::string message;
    } cases[] = {
        {"nesting at the bound", nested_arrays(orvalis::io::kJsonDepthLimit), 1, ""},
        {"objects and arrays at the bound",
         std::string(50, '[') + "{\"a\":" + std::string(48, '[') + "{}" + std::string(48, ']') + "}" + std::string(50, ']'),
         1, ""},
        {"one level beyond", nested_arrays(orvalis::io::kJsonDepthLimit + 1), 1,
         "in.json:1: arrays and objects nested more than 100 deep"},
        {"far beyond, on a later line", "\n\n" + std::string(200000, '['), 1,
         "in.json:3: arrays and objects nested more than 100 deep"},
        {"a key twice", "{\"a\": 1,\n \"b\": 2,\n \"a\": 3}", 1, "in.json:3: key 'a' given twice in one object"},
        {"a key twice in a nested object", "{\"a\": {\"x\": 1, \"x\": 1}}", 1,
         "in.json:1: key 'x' given twice in one object"},
        {"a key twice, written two ways", "{\"ab\": 1, \"a\\u0062\": 2}", 1,
         "in.json:1: key 'ab' given twice in one object"},
        {"the same key in sibling objects", "[{\"a\": 1}, {\"a\": 2}, {\"b\": {\"a\": 3}}]", 1, ""},
        {"a number beyond the doubles", "{\"s\":\n1e999}", 1, "in.json:2: number '1e999' beyond the range of doubles"},
        {"a number below the doubles", "[1e-999, -4.9e-325]", 1, ""},
        {"a line number counted from the first line given", "[1,\n2,,3]", 41,
         "in.json:42: not a JSON state file (syntax error while parsing value - unexpected ','; expected '[', '{', or "
         "a literal)"},
        {"two values", "{} {}", 1,
         "in.json:1: not a JSON state file (syntax error while parsing value - unexpected '{'; expected end of "
         "input)"},
        {"empty", "", 1,
         "in.json:1: not a JSON state file (syntax error while parsing value - unexpected end of input; expected "
         "'[', '{', or a literal)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The whole message is compared, so the file name, the line and the wording are all fixed
        // here.
        EXPECT_EQ(refusal(c.text, c.first_line), c.message);
    }
}

TEST(JsonInput, LinesAreReadWithTheirNumbers)
{
    const std::vector<orvalis::io::JsonLine> lines =
        orvalis::io::read_json_lines({"runs.jsonl", "{\"a\":1}\n\n  \r\n[2]\r\n"}, "a line");
    // Fatal, because the checks below index both entries.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line, 1u);
    EXPECT_EQ(lines[0].value.at("a"), 1);
    EXPECT_EQ(lines[1].line, 4u);
    EXPECT_EQ(lines[1].value.at(0), 2);
    try {
        orvalis::io::read_json_lines({"runs.jsonl", "{\"a\":1}\n\n{\"a\":1,\"a\":2}\n"}, "a line");
        // Without this, a reader that accepted the repeated key would pass the test silently.
        ADD_FAILURE() << "a key given twice was read";
    } catch (const orvalis::io::Error& e) {
        EXPECT_EQ(std::string(e.what()), "runs.jsonl:3: key 'a' given twice in one object");
    }
}

// The subcommands that read JSON refuse such inputs as bad input: status 2,
// one line naming the file and line, nothing written.
TEST_F(CliTest, JsonInputsNestedTooDeepOrWithRepeatedKeysAreRefused)
{
    const Outcome made = orvalis({"gr4j", EXAMPLE_CSV, "--params", "350,0,90,1.7", "--state-out", "good.json"});
    ASSERT_EQ(made.status, 0) << made.err;
    // The 'level twice' row drops this state's opening brace with substr(1) and puts its own brace
    // and a 'routing_store' in front, so the state's own entry becomes the second.
    const std::string good = read_file(dir / "good.json");
    const std::string calibration = "{\"file\":\"in.csv\",\"model\":\"gr4j\",\"params\":[350,0,90,1.7]}\n";
    fs::copy_file(EXAMPLE_CSV, dir / "in.csv");
    // The brackets balance, so nothing but the depth is wrong with this value.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const struct {
        const char* label;
        bool state; // bad.json given as --state-in, else as --calibration
        std::string text;
        std::string message;
    } cases[] = {
        {"a calibration nesting deep inside its params", false,
         "{\"file\":\"in.csv\",\"model\":\"gr4j\",\"params\":" + deep + "}\n",
         "orvalis report: bad.json:1: arrays and objects nested more than 100 deep"},
        {"a calibration line after a good one nesting deep", false, calibration + "\n" + deep,
         "orvalis report: bad.json:3: arrays and objects nested more than 100 deep"},
        {"a calibration with its params twice", false,
         "{\"file\":\"in.csv\",\"model\":\"gr4j\",\"params\":[1,1,1,1],\"params\":[350,0,90,1.7]}",
         "orvalis report: bad.json:1: key 'params' given twice in one object"},
        {"a calibration line that is not JSON", false, calibration + "{\"file\":",
         "orvalis report: bad.json:2: not a line of 'orvalis calibrate' or 'orvalis evaluate' output (syntax error "
         "while parsing value - unexpected end of input; expected '[', '{', or a literal)"},
        {"a calibration line of other JSON", false, calibration + "\n[1]\n",
         "orvalis report: bad.json:3: not a line of 'orvalis calibrate' or 'orvalis evaluate' output"},
        {"a state nesting deep", true, "{\"model\":\"gr4j\",\"uh1\":" + deep + "}",
         "orvalis gr4j: bad.json:1: arrays and objects nested more than 100 deep"},
        {"a state with a level twice", true, "{\"routing_store\":0," + good.substr(1),
         "orvalis gr4j: bad.json:1: key 'routing_store' given twice in one object"},
        {"a state with a level beyond the doubles", true,
         "{\"model\":\"gr4j\",\n\"production_store\":1e999}",
         "orvalis gr4j: bad.json:2: number '1e999' beyond the range of doubles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write_file(dir / "bad.json", c.text);
        // Each row exercises one reader: a state goes to a model run that would write out.csv, a
        // calibration to a report that would write p.html.
        const Outcome o = c.state ? orvalis({"gr4j", "in.csv", "--params", "350,0,90,1.7", "--state-in", "bad.json",
                                             "--output", "out.csv"})
                                  : orvalis({"report", "gr4j", "--calibration", "bad.json", "-o", "p.html", "in.csv"});
        EXPECT_EQ(o.status, 2);
        // Equality on all of the error output proves that it is a single line, with nothing before
        // or after it.
        EXPECT_EQ(o.err, c.message + "\n");
        EXPECT_EQ(o.out, "");
        // Both outputs are checked whichever command ran. The folder is shared by all the rows, so
        // a file left by one would also fail those after it.
        EXPECT_FALSE(fs::exists(dir / "out.csv"));
        EXPECT_FALSE(fs::exists(dir / "p.html"));
    }
}

} // namespace
