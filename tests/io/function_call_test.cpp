// The command line's calls of toolbox functions hold every result to the
// cap on result sizes before creating any: bad input, status 2.
#include "catalog/catalog.h"
#include "io/error.h"
#include "io/function_call.h"
#include "orvalis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using orvalis::io::CallResult;
using orvalis::io::Error;
using orvalis::io::column;
using orvalis::io::scalar;

// The cap set for the life of the object, then back to the default.
struct CapSet {
    explicit CapSet(long long elements) { orvalis_set_result_cap(elements); }
    ~CapSet() { orvalis_set_result_cap(0); }
};

CallResult areg(double leads, int n)
{
    const orvalis::FunctionDescription& f = *orvalis::function_by_name("AREG");
    return orvalis::io::call_function(f, {column({0.5, 0.1, 0.1}), scalar(leads), column(std::vector<double>(n, 5.0))},
                                       orvalis::io::TraceSink::discard);
}

TEST(FunctionCall, ResultsOverTheCapAreRefusedAsBadInput)
{
    struct Case { long long cap; double leads; int n; const char* message; };
    const Case cases[] = {
        {0, 1e308, 1,
         "AREG: Wrong value for input argument #2: a result of 1-by-2147483647 (16.0 GiB) is over the cap of "
         "268435456 elements (2.0 GiB) per array; raise it with the environment variable "
         "ORVALIS_MAX_RESULT_ELEMENTS."},
        {0, 1e9, 1, "AREG: Wrong value for input argument #2: a result of 1-by-1000000001 (7.5 GiB) is over"},
        {100, 100.0, 1, "AREG: Wrong value for input argument #2: a result of 1-by-101 (0.0 GiB) is over the cap "
                        "of 100 elements"},
        {100, 9.0, 11, "AREG: Wrong value for input argument #2: a result of 11-by-10 (0.0 GiB) is over the cap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CapSet cap(c.cap);
        try {
            areg(c.leads, c.n);
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
            EXPECT_EQ(e.kind, orvalis::io::Error::bad_input);
        }
    }
    // At the cap the table is created.
    const CapSet cap(100);
    const CallResult at_cap = areg(99.0, 1);
    ASSERT_EQ(at_cap.results.size(), 1u);
    EXPECT_EQ(at_cap.results[0].rows, 1);
    EXPECT_EQ(at_cap.results[0].cols, 100);
    EXPECT_EQ(at_cap.results[0].values[0], -9.99);
}

} // namespace

namespace {

// A routine that writes only part of its results (GR4J refusing its time
// step marks the first flow value and stops) leaves the rest not-a-number,
// as on every other surface, never a value that reads as a result.
TEST(FunctionCall, ResultsTheRoutineLeavesUnwrittenAreNotANumber)
{
    const orvalis::FunctionDescription& f = *orvalis::function_by_name("GR4J");
    const CallResult call = orvalis::io::call_function(
        f, {scalar(5.0), column({350.0, 0.0, 90.0, 1.7}), column({1.0, 2.0, 3.0}), column({0.5, 0.5, 0.5}),
            column({0.6, 0.7})},
        orvalis::io::TraceSink::discard);
    ASSERT_EQ(call.results.size(), 5u);
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(f.results[r].name);
        const std::vector<double>& values = call.results[r].values;
        ASSERT_EQ(values.size(), 3u);
        const bool flow = std::string(f.results[r].name) == "flow";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (flow && i == 0)
                EXPECT_EQ(values[i], -9.999);
            else
                EXPECT_TRUE(std::isnan(values[i])) << i << ": " << values[i];
        }
    }
}

} // namespace
