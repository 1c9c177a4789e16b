// The stand-in host's own operations where no built toolbox function reaches
// them yet: integer inputs, refused sizes and numbers.
#include "classichost/stand_in_host.h"
#include "gateway/classic_host.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using classichost::HostMatrix;

// Calls the host's getrhsvar_ and createvar_ directly, as a gateway would, and checks the indices,
// the stack and the console text they leave. place() has to come first: it lays the inputs out as
// numbered variables, which the operations then look up by number. That layout outlives the call,
// so each test lays out its own. Numbers, types and sizes are passed by address, hence the named
// variables and the writable type strings.
char kReal[] = "d";
char kInt32[] = "i";
char kString[] = "c";

// Places the inputs as variables 1..n without dispatching anything.
void place(const std::vector<HostMatrix>& inputs)
{
    const classichost::HostCall c = classichost::call(0, inputs, 1);
    // A failure here ends place() but not the test that called it.
    ASSERT_FALSE(c.dispatched);
}

TEST(StandInHost, RealInputAskedAsIntegerIsConvertedInPlace)
{
    const double nan = std::nan("");
    place({HostMatrix::column({1.0, 2.0}),
           HostMatrix::reals(2, 3, {2.9, -2.9, 0.0, nan, 1e10, -1e10})});
    int number = 2, rows = 0, cols = 0, real_index = 0, int_index = 0;
    // The real request comes first because it supplies the index to compare with, and it would be
    // refused once the matrix has been converted.
    ASSERT_EQ(getrhsvar_(&number, kReal, &rows, &cols, &real_index, 1), 1);
    ASSERT_EQ(getrhsvar_(&number, kInt32, &rows, &cols, &int_index, 1), 1);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(cols, 3);
    // The same storage: byte 8 (l - 1) for reals, 4 (l - 1) for integers.
    EXPECT_EQ(4 * (int_index - 1), 8 * (real_index - 1));
    std::int32_t values[6];
    // The six integers are packed into the first 24 of the 48 bytes the reals took, so they are
    // copied out by byte offset.
    std::memcpy(values, reinterpret_cast<char*>(stack_) + 4 * (int_index - 1), sizeof values);
    // Fractions are cut toward zero, so -2.9 gives -2; NaN gives 0, and values beyond the int
    // range stop at its ends, 1e10 at INT_MAX.
    const std::int32_t expected[6] = {2, -2, 0, 0, INT_MAX, INT_MIN};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(values[i], expected[i]) << i;
    // Now an integer matrix: no longer deliverable as real.
    EXPECT_EQ(getrhsvar_(&number, kReal, &rows, &cols, &real_index, 1), 0);
}

TEST(StandInHost, RefusalsAreReportedAndGiveZero)
{
    place({HostMatrix::scalar(1.0), HostMatrix::strings(1, 2, {"a", "b"}),
           HostMatrix::ints(1, 1, {7})});
    int rows = 0, cols = 0, index = 0;
    struct Case { const char* what; std::function<int()> op; };
    int n1 = 1, n2 = 2, n3 = 3, n4 = 4, n0 = 0, n5 = 5, n99 = 99;
    // Inputs take the numbers 1 to 3, so 4 is the first without an input. The "no room" size,
    // 2097152 reals, fits an int but not the stack, while INT_MAX by INT_MAX does not even fit an
    // int.
    const Case cases[] = {
        {"no such input", [&] { return getrhsvar_(&n4, kReal, &rows, &cols, &index, 1); }},
        {"input number 0", [&] { return getrhsvar_(&n0, kReal, &rows, &cols, &index, 1); }},
        {"string as real", [&] { return getrhsvar_(&n2, kReal, &rows, &cols, &index, 1); }},
        {"string as integer", [&] { return getrhsvar_(&n2, kInt32, &rows, &cols, &index, 1); }},
        {"integer as real", [&] { return getrhsvar_(&n3, kReal, &rows, &cols, &index, 1); }},
        {"unknown type", [&] { return getrhsvar_(&n1, kString, &rows, &cols, &index, 1); }},
        {"negative rows", [&] { rows = -1; cols = 1; return createvar_(&n5, kReal, &rows, &cols, &index, 1); }},
        {"negative cols", [&] { rows = 1; cols = -3; return createvar_(&n5, kReal, &rows, &cols, &index, 1); }},
        {"no room", [&] { rows = 1 << 20; cols = 2; return createvar_(&n5, kReal, &rows, &cols, &index, 1); }},
        {"size overflowing int", [&] { rows = INT_MAX; cols = INT_MAX; return createvar_(&n5, kReal, &rows, &cols, &index, 1); }},
        {"integer result", [&] { rows = 1; cols = 1; return createvar_(&n5, kInt32, &rows, &cols, &index, 1); }},
        {"over an input", [&] { rows = 1; cols = 1; return createvar_(&n1, kReal, &rows, &cols, &index, 1); }},
        {"number out of range", [&] { rows = 1; cols = 1; return createvar_(&n99, kReal, &rows, &cols, &index, 1); }},
    };
    for (const Case& c : cases) {
        // Laid out again for each case, so that the console holds the line of this refusal alone.
        place({HostMatrix::scalar(1.0), HostMatrix::strings(1, 2, {"a", "b"}),
               HostMatrix::ints(1, 1, {7})});
        EXPECT_EQ(c.op(), 0) << c.what;
        const std::string& console = classichost::console_text();
        EXPECT_TRUE(!console.empty() && console.find('\n') == console.size() - 1)
            << c.what << ": one line on the console, got \"" << console << "\"";
    }
    // A size that fits is created, filled with the host's fresh value.
    rows = 2;
    cols = 2;
    // Number 5 is still free, as every attempt above to create it was refused, and it may be
    // created although 4 does not exist.
    ASSERT_EQ(createvar_(&n5, kReal, &rows, &cols, &index, 1), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(stack_[index - 1 + i], classichost::kFreshValue);
}

} // namespace
