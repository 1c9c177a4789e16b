// Calendar arithmetic and date-code conversion, trace lines included.
#include "orvalis.h"
#include "tests/support/stdout_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(DayNumber, TableOfDates)
{
    struct Case { int year, month, day; double number; };
    // Day 1 is 1 January 1900, and -999 marks a date that is refused. 29 February 1900 is refused
    // but its number stays unused: 28 February is 59 and 1 March is 61. The same gap lies between
    // 73109 and 73111 in 2100. For the year INT_MIN, subtracting 1900 would overflow an int, so it
    // has to be refused before any arithmetic.
    const Case cases[] = {
        {1900, 1, 1, 1},       {1900, 2, 28, 59},     {1900, 2, 29, -999},  {1900, 3, 1, 61},
        {1900, 12, 31, 366},   {1901, 1, 1, 367},     {1904, 2, 29, 1521},  {1999, 12, 31, 36525},
        {2000, 2, 29, 36585},  {2006, 1, 1, 38718},   {2100, 2, 29, -999},  {2100, 3, 1, 73111},
        {2100, 2, 28, 73109},  {2000, 1, 1, 36526},
        {1899, 12, 31, -999},  {1899, 6, 15, -999},   {2006, 0, 1, -999},   {2006, 13, 1, -999},
        {2006, 1, 0, -999},    {2006, 4, 31, -999},   {2006, 1, 32, -999},  {INT_MIN, 1, 1, -999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DATE2DOUBLE(c.year, c.month, c.day), c.number) << c.year << "-" << c.month << "-" << c.day;
}

// Year by year accumulation, the reference for the closed form.
double counted_day_number(int year, int month, int day)
{
    static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    long long count = 0;
    // Every fourth year counts 366 days, centuries included, which keeps the gap left by the
    // refused 29 February. For 1 March 1900 the count is 31 + 29 + 1 = 61.
    for (int y = 1900; y < year; ++y) count += y % 4 == 0 ? 366 : 365;
    for (int k = 1; k < month; ++k) count += (k == 2 && year % 4 == 0) ? 29 : len[k - 1];
    return static_cast<double>(count + day);
}

TEST(DayNumber, ClosedFormEqualsTheYearByYearCount)
{
    // Within 5881389 the count passes the largest 32-bit integer, 2147483647: 1 January is day
    // 2147483359 and 1 December is day 2147483693.
    for (int year : {1900, 1901, 1903, 1904, 1905, 1999, 2000, 2001, 2100, 2101, 2400, 9999, 12345, 5881389, 5881390})
        for (int month : {1, 2, 3, 12})
            EXPECT_EQ(DATE2DOUBLE(year, month, 1), counted_day_number(year, month, 1)) << year << "-" << month;
}

TEST(DayNumber, YearsBeyondThe32BitCountAreExact)
{
    // 1 January of year Y is day 1 + 365 (Y - 1900) + ceil((Y - 1900) / 4).
    const int years[] = {5881389, 5881390, 9999999, INT_MAX};
    for (int y : years) {
        // The difference is widened first, because 365 times it no longer fits in 32 bits. Adding
        // 3 before dividing by 4 rounds up: for 1901, n is 1 and the result is 1 + 365 + 1 = 367.
        const long long n = static_cast<long long>(y) - 1900;
        EXPECT_EQ(DATE2DOUBLE(y, 1, 1), static_cast<double>(1 + 365 * n + (n + 3) / 4)) << y;
    }
}

TEST(NextDay, StepsThroughMonthEndsAndLeapRules)
{
    struct Case { int d, m, y, nd, nm, ny; };
    // A day past the end of its month goes to the first of the next month, so 31 April gives 1
    // May. INT_MAX as the day shows that this must work without first adding one to it, which
    // would overflow. The February rows follow the century rule: 2000 has a 29th, 1900 and 2100 do
    // not.
    const Case cases[] = {
        {31, 12, 1999, 1, 1, 2000}, {28, 2, 2100, 1, 3, 2100}, {28, 2, 2004, 29, 2, 2004},
        {28, 2, 1900, 1, 3, 1900},  {28, 2, 2000, 29, 2, 2000}, {29, 2, 2000, 1, 3, 2000},
        {30, 4, 2006, 1, 5, 2006},  {31, 4, 2006, 1, 5, 2006}, {15, 7, 2006, 16, 7, 2006},
        {INT_MAX, 1, 2006, 1, 2, 2006},
        // A month outside 1..12 leaves the date unchanged.
        {5, 0, 2006, 5, 0, 2006},   {5, 13, 2006, 5, 13, 2006}, {5, -7, 2006, 5, -7, 2006},
    };
    for (const Case& c : cases) {
        // DEMAIN changes its arguments in place, so it gets copies and the failure messages can
        // still show the starting date.
        int d = c.d, m = c.m, y = c.y;
        DEMAIN(&d, &m, &y);
        EXPECT_EQ(d, c.nd) << c.d << "/" << c.m << "/" << c.y;
        EXPECT_EQ(m, c.nm) << c.d << "/" << c.m << "/" << c.y;
        EXPECT_EQ(y, c.ny) << c.d << "/" << c.m << "/" << c.y;
    }
}

TEST(RoundRule, WithinOneHundredthBelowRoundsUp)
{
    struct Case { double x; int whole; };
    // The result is the floor, unless the part above it exceeds 0.99. Thus 2.995 gives 3 but 2.99
    // stays at 2, and -0.005 lies 0.995 above -1 and gives 0. Values beyond the range of int are
    // held at its limits, and NaN gives 0.
    const Case cases[] = {{2.995, 3}, {2.991, 3}, {2.99, 2}, {2.98, 2}, {3.0, 3}, {-0.005, 0},
                          {-0.5, -1}, {23.995, 24}, {0.0, 0}, {1e300, INT_MAX}, {-1e300, INT_MIN},
                          {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) EXPECT_EQ(ROUND(c.x), c.whole) << c.x;
}

// Runs the conversion with standard output captured.
struct Converted {
    std::vector<double> out;
    std::string trace;
};

Converted convert(int mode, const std::vector<double>& in)
{
    Converted r;
    // The output is filled with a value that no test expects, so an element the conversion failed
    // to write cannot pass for a result or for -999.
    r.out.assign(in.size(), 12345.0);
    r.trace = capture_stdout([&] { c_CONVDATE(static_cast<int>(in.size()), &mode, in.data(), r.out.data()); });
    return r;
}

TEST(DateCode, CodesToDayNumbers)
{
    struct Case { double code, number; };
    // A code is the digits of year, month, day, hour and minute held in a double. 12:30 adds 12.5
    // / 24 = 0.5208333 of a day, and 25:75 adds 1.09375, which runs into the next day. Infinities,
    // NaN and huge values must be refused before they are turned into an integer, since that
    // conversion is undefined out of range.
    const Case cases[] = {
        {200601011230.0, 38718.520833333336}, {200601010000.0, 38718}, {190001010000.0, 1},
        {190001010002.0, 1.0013888888888889}, {190002290000.0, -999},  {200602300000.0, -999},
        {189912310000.0, -999},               {200613010000.0, -999},  {0.0, -999},
        {-200601010000.0, -999},              {1e30, -999},            {-1e30, -999},
        {std::numeric_limits<double>::infinity(), -999}, {-std::numeric_limits<double>::infinity(), -999},
        {std::numeric_limits<double>::quiet_NaN(), -999},
        // Hour and minute are not range-checked.
        {200601012575.0, 38718 + (75 * 0.0006944444444444444 + 25 * 0.041666666666666664)},
    };
    for (const Case& c : cases) EXPECT_EQ(convert(0, {c.code}).out[0], c.number) << std::to_string(c.code);
}

TEST(DateCode, DayNumbersToCodes)
{
    struct Case { double number, code; };
    // The first four years hold 366 + 3 * 365 = 1461 days, so 1461 is the last day of 1903 and
    // 1462 the first of 1904. The unused numbers 60 and 73110 are refused. For 38718.9999 the hour
    // is 23.9976, which rounds to 24, and the date is not carried over to the next day.
    const Case cases[] = {
        {38718.520833333336, 200601011230.0}, {36526, 200001010000.0}, {36525.75, 199912311800.0},
        {1461, 190312310000.0},               {1462, 190401010000.0},  {60, -999},
        {73110, -999},                        {0.5, -999},             {-1, -999},
        {38718.9999, 200601012400.0},         {1.0013888888888889, 190001010001.0},
        {1, 190001010000.0},                  {61, 190003010000.0},    {73111, 210003010000.0},
        {-1e300, -999},                       {1e300, -999},           {3652059.0 + 36524.0 * 100000, -999},
        {std::numeric_limits<double>::quiet_NaN(), -999}, {std::numeric_limits<double>::infinity(), -999},
    };
    for (const Case& c : cases) EXPECT_EQ(convert(1, {c.number}).out[0], c.code) << std::to_string(c.number);
}

TEST(DateCode, WholeDaysComeBackExactly)
{
    std::vector<double> days;
    for (double d = 1; d < 80000; d += 37) days.push_back(d);
    const Converted codes = convert(1, days);
    const Converted back = convert(0, codes.out);
    for (size_t i = 0; i < days.size(); ++i) {
        // Only the two unused numbers may be refused. Any other refused day fails here, and the
        // round trip below is skipped for it.
        if (codes.out[i] == -999) {
            EXPECT_TRUE(days[i] == 60 || days[i] == 73110) << days[i];
            continue;
        }
        EXPECT_EQ(back.out[i], days[i]) << days[i];
    }
}

TEST(DateCode, TraceLinesAndModes)
{
    const Converted to_days = convert(0, {200601011230.0, 190002290000.0});
    // A refused row is still traced, with the fields read from its code. When codes are converted,
    // remday stays 0.
    EXPECT_EQ(to_days.trace,
              "i=  0 DATES[i]=200601011230.000000 CONV[i]=        38718.521 remday=         0.000000 "
              "year=2006 mon= 1 mday= 1 hour=12 min=30\n"
              "i=  1 DATES[i]=190002290000.000000 CONV[i]=         -999.000 remday=         0.000000 "
              "year=1900 mon= 2 mday=29 hour= 0 min= 0\n");
    const Converted to_codes = convert(1, {36525.75, 60.0});
    // In this direction remday is the fraction of the day, 0.75 for 18:00, but a refused number
    // such as 60 is shown there whole.
    EXPECT_EQ(to_codes.trace,
              "i=  0 DATES[i]=     36525.750000 CONV[i]= 199912311800.000 remday=         0.750000 "
              "year=1999 mon=12 mday=31 hour=18 min= 0\n"
              "i=  1 DATES[i]=        60.000000 CONV[i]=         -999.000 remday=        60.000000 "
              "year=1900 mon= 2 mday=29 hour= 0 min= 0\n");
    // For a mode other than 0 or 1, each output is set to -999 and nothing is traced.
    for (int mode : {2, -1}) {
        const Converted none = convert(mode, {38718.0, 200601010000.0});
        EXPECT_EQ(none.out, (std::vector<double>{-999.0, -999.0}));
        EXPECT_EQ(none.trace, "");
    }
    EXPECT_EQ(convert(0, {}).trace, "");
}

TEST(DateCode, FarYearsConvertExactly)
{
    struct Case { int year, month, day; };
    const Case cases[] = {{9000000, 6, 1}, {9999999, 12, 31}, {5881389, 3, 1}, {2100, 3, 1}, {2400, 2, 29}};
    for (const Case& c : cases) {
        // A quarter of a day is 06:00 and is exact in binary, so the comparisons below can ask for
        // equality even at these large day numbers.
        const double day = DATE2DOUBLE(c.year, c.month, c.day) + 0.25;
        // 06:00 is the 600 at the end of the code. With a seven-digit year the code stays below
        // 1e15, well under 2^53, so a double holds it exactly.
        const double code = c.day * 10000.0 + c.month * 1000000.0 + c.year * 100000000.0 + 600.0;
        EXPECT_EQ(convert(1, {day}).out[0], code) << c.year;
        EXPECT_EQ(convert(0, {code}).out[0], day) << c.year;
    }
    // Year 10,000,000 is beyond the code format.
    EXPECT_EQ(convert(1, {DATE2DOUBLE(10000000, 1, 1)}).out[0], -999.0);
}

} // namespace
