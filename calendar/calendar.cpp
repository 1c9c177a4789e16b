// Calendar arithmetic on the toolbox's day-number scale: 1 January 1900 is
// day 1, and every year divisible by 4 counts 366 days (so 1900, 2100, 2200,
// 2300, 2500 ... count 366 days although their 29 February is not a date).
#include "orvalis.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

const int kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Whether 29 February is a date in the given year (the Gregorian rule).
bool gregorian_leap(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int month_length(int year, int month)
{
    return month == 2 && gregorian_leap(year) ? 29 : kMonthLength[month - 1];
}

} // namespace

extern "C" {

double DATE2DOUBLE(int year, int month, int day)
{
    if (year < 1900) return -999.0;
    if (month < 1 || month > 12) return -999.0;
    if (day > month_length(year, month) || day < 1) return -999.0;

    // Days of the years 1900 .. year - 1, each year divisible by 4 counting
    // 366, in closed form and in 64 bits: exact for every int year.
    const int64_t years = static_cast<int64_t>(year) - 1900;
    int64_t count = 365 * years + (years + 3) / 4;
    for (int k = 1; k < month; ++k) count += (k == 2 && year % 4 == 0) ? 29 : kMonthLength[k - 1];
    return static_cast<double>(count + day);
}

void DEMAIN(int* day, int* month, int* year)
{
    // A month outside 1..12 names no month: the date is left as it is.
    if (*month < 1 || *month > 12) return;
    if (*day < month_length(*year, *month)) {
        *day = *day + 1;
        return;
    }
    *day = 1;
    if (*month < 12) {
        *month = *month + 1;
    } else {
        *month = 1;
        if (*year < INT_MAX) *year = *year + 1;
    }
}

int ROUND(double x)
{
    const double up = std::ceil(x);
    const double down = std::floor(x);
    const double chosen = x > up - 0.01 ? up : down;
    if (std::isnan(chosen)) return 0;
    if (chosen >= 2147483647.0) return INT_MAX;
    if (chosen <= -2147483648.0) return INT_MIN;
    return static_cast<int>(chosen);
}

} // extern "C"
