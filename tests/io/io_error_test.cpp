// The kinds of the input/output layer's refusals, which the surfaces turn
// into what their users see (the command line's exit statuses 2 and 1): an
// input refused is bad input, an output that cannot be written (or a
// function this build lacks) is an output failure, whatever reads or writes.
#include "io/error.h"
#include "io/function_lookup.h"
#include "io/series_io.h"
#include "io/text_io.h"
#include "tests/support/cli_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace cli_fixture;
using orvalis::io::Error;

namespace {

TEST_F(CliTest, RefusalsOfReadersAndWritersCarryTheirKind)
{
    write_file(dir / "bad.csv", "2001-01-01,1\n2001-01-01,2\n");
    const std::string missing_folder = (dir / "none" / "out.csv").string();
    const struct {
        const char* label;
        std::function<void()> act;
        Error::Kind kind;
        std::string starts; // the message's beginning
    } cases[] = {
        {"an input that is not there", [&] { orvalis::io::read_input((dir / "absent.csv").string()); },
         Error::bad_input, (dir / "absent.csv").string() + ": cannot open"},
        {"a series whose dates do not increase",
         [&] { orvalis::io::parse_dated_series(orvalis::io::read_input((dir / "bad.csv").string()), {"value"}); },
         Error::bad_input, (dir / "bad.csv").string() + ":2:"},
        {"a list of numbers too short", [] { orvalis::io::parse_number_list("1,2", 4, "--params", "X1,X2,X3,X4"); },
         Error::bad_input, "--params"},
        {"an output in a folder that is not there", [&] { orvalis::io::write_output(missing_folder, "x\n"); },
         Error::output_failed, missing_folder},
        {"an output file in a folder that is not there", [&] { orvalis::io::OutputFile out(missing_folder); },
         Error::output_failed, missing_folder},
        {"a function this build lacks", [] { orvalis::io::required_function("NOSUCH"); }, Error::output_failed,
         "this build provides no function NOSUCH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.act();
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind, c.kind) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind(c.starts, 0), 0u) << e.what();
        }
    }
}

} // namespace
