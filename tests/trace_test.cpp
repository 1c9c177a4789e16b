// The trace switch: off prints and formats nothing, a receiver gets the
// texts standard output would have shown, whole and never interleaved when
// routines run on several threads, and the default is standard output.
#include "orvalis.h"
#include "stdout_capture.h"

#include <gtest/gtest.h>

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

} // namespace
