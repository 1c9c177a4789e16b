// The trace switch: off prints and formats nothing, a receiver gets the
// texts standard output would have shown, whole and never interleaved when
// routines run on several threads, and the default is standard output.
#include "orvalis.h"
#include "tests/support/stdout_capture.h"
#include "trace/trace_lines.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Collected {
    std::vector<std::string> texts;
};

void collect(const char* text, void* context)
{
    // Calls never overlap: no lock of our own.
    static_cast<Collected*>(context)->texts.emplace_back(text);
}

// Restores the default however a test ends.
struct DefaultTrace {
    ~DefaultTrace() { orvalis_set_trace(ORVALIS_TRACE_PRINT, nullptr, nullptr); }
};

std::string run_etp_and_convdate()
{
    const double npas = 6.0, lat = 0.8, start = 200101010000.0;
    const double temps[12] = {1, 2, 6, 9, 14, 17, 20, 19, 15, 10, 5, 2};
    std::vector<double> pe(12);
    c_ETP(12, &npas, &lat, temps, &start, pe.data());
    const int mode = 1;
    const double days[3] = {36890.25, 1.0, -5.0};
    double codes[3];
    c_CONVDATE(3, &mode, days, codes);
    return std::string();
}

TEST(TraceSwitch, OffReceiverAndStandardOutputCarryTheSameTexts)
{
    DefaultTrace restore;
    ASSERT_EQ(orvalis_trace_mode(), ORVALIS_TRACE_PRINT);
    const std::string printed = capture_stdout(run_etp_and_convdate);
    ASSERT_NE(printed.find("TEMPinteg[ 0]="), std::string::npos);
    ASSERT_NE(printed.find("i=  2 DATES[i]="), std::string::npos);

    ASSERT_EQ(orvalis_set_trace(ORVALIS_TRACE_OFF, nullptr, nullptr), ORVALIS_OK);
    EXPECT_EQ(capture_stdout(run_etp_and_convdate), "");

    Collected got;
    ASSERT_EQ(orvalis_set_trace(ORVALIS_TRACE_RECEIVER, collect, &got), ORVALIS_OK);
    EXPECT_EQ(capture_stdout(run_etp_and_convdate), "");
    std::string joined;
    for (const std::string& t : got.texts) joined += t;
    EXPECT_EQ(joined, printed);
    EXPECT_EQ(got.texts[1].substr(0, 6), "\nnval="); // after the start's conversion

    // Refused settings leave the switch as it was.
    EXPECT_EQ(orvalis_set_trace(ORVALIS_TRACE_RECEIVER, nullptr, nullptr), ORVALIS_E_ARGUMENT);
    EXPECT_EQ(orvalis_set_trace(7, collect, &got), ORVALIS_E_ARGUMENT);
    EXPECT_EQ(orvalis_trace_mode(), ORVALIS_TRACE_RECEIVER);
}

TEST(TraceSwitch, TextsOfConcurrentCallsStayWhole)
{
    DefaultTrace restore;
    Collected got;
    ASSERT_EQ(orvalis_set_trace(ORVALIS_TRACE_RECEIVER, collect, &got), ORVALIS_OK);
    constexpr int kThreads = 4, kValues = 500;
    std::vector<std::thread> pool;
    std::vector<std::vector<double>> results(kThreads, std::vector<double>(kValues));
    std::vector<double> days(kValues);
    for (int i = 0; i < kValues; ++i) days[i] = 30000.0 + i * 1.5;
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back([&, t] {
            const int mode = 1;
            c_CONVDATE(kValues, &mode, days.data(), results[t].data());
        });
    for (std::thread& th : pool) th.join();
    ASSERT_EQ(got.texts.size(), static_cast<std::size_t>(kThreads * kValues));
    for (const std::string& text : got.texts) {
        ASSERT_EQ(text.rfind("i=", 0), 0u) << text;
        ASSERT_EQ(text.find('\n'), text.size() - 1) << text;
    }
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(results[t], results[0]);
}

// The line formatter writes what printf writes for %Nd and %N.Pf, on the
// values conversions meet and on those they should never meet.
TEST(TraceLineText, EqualsPrintfCharacterForCharacter)
{
    DefaultTrace restore;
    Collected got;
    ASSERT_EQ(orvalis_set_trace(ORVALIS_TRACE_RECEIVER, collect, &got), ORVALIS_OK);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, 0.0000005, 0.0000015, 2.5e-7, 0.0005, 0.0015, 0.125,
                             200601011230.0, 36525.75, -999.0, 1e17, 123456789012345678.0, 1e22, 1e300, DBL_MAX,
                             -DBL_MAX, DBL_MIN, 4.9e-324, 0.1, 2.0 / 3.0, -1.0 / 3.0, 99999.9999995, inf, -inf,
                             nan, -nan};
    const int ints[] = {0, 1, -1, 9, 10, 99, 100, 999, 1000, -99, -100, 123456, INT_MAX, INT_MIN};
    for (double v : values)
        for (int precision : {2, 3, 6}) {
            got.texts.clear();
            TraceLine().text("x=").fixed(v, 17, precision).text(" y=").fixed(v, 5, precision).text("\n").emit();
            char expected[TraceLine::kLength];
            std::snprintf(expected, sizeof expected, "x=%17.*f y=%5.*f\n", precision, v, precision, v);
            ASSERT_EQ(got.texts.size(), 1u);
            EXPECT_EQ(got.texts[0], expected) << v << " precision " << precision;
        }
    for (int v : ints) {
        got.texts.clear();
        TraceLine().text("i=").integer(v, 3).text(" m=").integer(v, 2).text(" y=").integer(v, 4).emit();
        char expected[64];
        std::snprintf(expected, sizeof expected, "i=%3d m=%2d y=%4d", v, v, v);
        EXPECT_EQ(got.texts.at(0), expected) << v;
    }
    // Three fields of the largest magnitude in one line still fit.
    got.texts.clear();
    TraceLine().fixed(-DBL_MAX, 17, 6).fixed(DBL_MAX, 17, 3).fixed(-DBL_MAX, 17, 6).emit();
    char expected[TraceLine::kLength];
    std::snprintf(expected, sizeof expected, "%17.6f%17.3f%17.6f", -DBL_MAX, DBL_MAX, -DBL_MAX);
    EXPECT_EQ(got.texts.at(0), expected);
}

// A conversion's lines, with inputs that are not numbers, infinite, negative
// and huge, are those its format string gives.
TEST(TraceLineText, ConversionLinesOfUnusualInputs)
{
    DefaultTrace restore;
    Collected got;
    ASSERT_EQ(orvalis_set_trace(ORVALIS_TRACE_RECEIVER, collect, &got), ORVALIS_OK);
    const double inputs[] = {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(),
                             -36525.0, 1e300, 200602281230.0};
    double out[5];
    for (int mode : {0, 1}) {
        got.texts.clear();
        c_CONVDATE(5, &mode, inputs, out);
        ASSERT_EQ(got.texts.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            // The fields after CONV[i] are the routine's own; the line up to
            // them follows the format.
            char head[TraceLine::kLength];
            std::snprintf(head, sizeof head, "i=%3d DATES[i]=%17.6f CONV[i]=%17.3f remday=", i, inputs[i], out[i]);
            EXPECT_EQ(got.texts[i].rfind(head, 0), 0u) << got.texts[i];
            EXPECT_EQ(got.texts[i].back(), '\n');
        }
    }
}

} // namespace
