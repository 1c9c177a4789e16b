// The peak resident memory of evaluate, calibrate and report on a long
// hourly series, measured on the program run as a child: each holds a
// bounded number of bytes a row (evaluate the dates alone, calibrate the
// series and the simulated flows, report those and the sorts of its duration
// curves), far below what holding the file's text or growing vectors by
// reallocation takes.
#include "tests/support/cli_fixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace cli_fixture;

namespace {

// Ten million hours, about 1,140 years (a file of about 280 MB): long
// enough that a few bytes a row more show far above the program's fixed
// share, and that holding the file's text (about 28 bytes a row) shows too.
constexpr long kRows = 10000000;

// Writes kRows hourly rows 'date,rainfall,PE,observed' from 1800, one
// observation in fifty missing.
void write_hourly(const std::string& file)
{
    std::FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    static const int kMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 1800, month = 0, day = 0;
    double q = 0.5;
    for (long t = 0; t < kRows; ++t) {
        const int hour = static_cast<int>(t % 24);
        const double p = t % 37 < 3 ? static_cast<double>(t % 7) * 0.5 : 0.0;
        const double e = std::floor((0.1 + 0.1 * std::sin(static_cast<double>(t) * 0.2617993877991494)) * 1000.0) / 1000.0;
        q = 0.98 * q + 0.3 * p;
        if (t % 50 == 7)
            std::fprintf(out, "%04d%02d%02d%02d00,%g,%g,\n", year, month + 1, day + 1, hour, p, e);
        else
            std::fprintf(out, "%04d%02d%02d%02d00,%g,%g,%.4f\n", year, month + 1, day + 1, hour, p, e, q);
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        if (hour == 23 && ++day == kMonth[month] + (month == 1 && leap ? 1 : 0)) {
            day = 0;
            if (++month == 12) {
                month = 0;
                ++year;
            }
        }
    }
    std::fclose(out);
}

// Runs the program with args, standard output to /dev/null; returns the
// exit status and the child's peak resident set in bytes.
std::pair<int, double> peak_of(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ORVALIS_CLI_PROGRAM));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        execv(ORVALIS_CLI_PROGRAM, argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
        return {-1, 0.0};
    return {WEXITSTATUS(status), static_cast<double>(usage.ru_maxrss) * 1024.0};
}

TEST_F(CliTest, EvaluateCalibrateAndReportHoldBoundedBytesARow)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine make resident sizes meaningless";
#endif
    const std::string input = (dir / "hourly.csv").string();
    write_hourly(input);
    const std::string page = (dir / "page.html").string();
    // The bound of each: evaluate holds the dates (8 bytes a row), calibrate
    // the series and the simulated flows (40), report those and the sorts of
    // its duration curves (50), each with a fixed share for the program, its
    // buffers and the page's text.
    const struct {
        const char* what;
        double bound;
        std::vector<std::string> args;
    } cases[] = {
        {"evaluate", 128e6, {"evaluate", "gr4j", "--step", "1", "--params", "350,0,90,30", "--transform", "log", input}},
        {"calibrate", 600e6, {"calibrate", "gr4j", "--step", "1", "--max-runs", "2", "--threads", "1", input}},
        {"report", 768e6, {"report", "gr4j", "--step", "1", "--params", "350,0,90,30", "-o", page, input}},
    };
    for (const auto& c : cases) {
        const auto [status, peak] = peak_of(c.args);
        EXPECT_EQ(status, 0) << c.what;
        EXPECT_LT(peak, c.bound) << c.what << ": peak resident set " << peak / 1e6 << " MB";
    }
}

} // namespace
