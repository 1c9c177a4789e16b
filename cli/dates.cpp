/*
 * Turns date text into calendar instants, instants into whole minutes since 0001-01-01 00:00 and
 * back, and writes them out as codes or dates. The minute count is the common ground: the series
 * functions add their steps to it and convert each sum back, so month ends and leap years are
 * settled in one place. Parsing assumes text already checked by valid_date, which
 * parse_date_option does first. Both series functions throw Failure rather than go past the year
 * 9999.
 */
#include "cli/dates.h"

#include "cli/failure.h"
#include "cli/series_io.h"

#include <cmath>
#include <cstdio>

namespace orvalis::cli {

namespace {

// Checks neither the length nor the characters, so the caller must pass a range of digits inside
// the text: "2006-01-15" from 5 for 2 gives 1.
int digits(std::string_view text, std::size_t pos, std::size_t count)
{
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// Days since 0001-01-01 of a proleptic Gregorian date, and back (the
// era-based algorithms of Howard Hinnant's "chrono-compatible low-level date
// algorithms").
std::int64_t days_from_civil(std::int64_t y, int m, int d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 0001-01-01 the year becomes 0 and the day of the March-based year 306, hence the 306
    // taken off.
    return era * 146097 + doe - 306; // 0001-01-01 is day 0
}

void civil_from_days(std::int64_t z, std::int64_t* y, int* m, int* d)
{
    z += 306;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The corrections remove leap days before dividing. On the last day of an era, 146096, they
    // give 145999 / 365 = 399; without the final term it would be 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = yoe + era * 400 + (*m <= 2);
}

} // namespace

// Ten characters are read as YYYY-MM-DD at midnight, and any other length as YYYYMMDDhhmm, so
// validate the text first.
Instant instant_of(std::string_view text)
{
    if (text.size() == 10)
        return {digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2), 0, 0};
    return {digits(text, 0, 4), digits(text, 4, 2), digits(text, 6, 2), digits(text, 8, 2), digits(text, 10, 2)};
}

double date_code(const Instant& t)
{
    // Every term and every partial sum is a whole number below 2^53: exact.
    return t.year * 100000000.0 + t.month * 1000000.0 + t.day * 10000.0 + t.hour * 100.0 + t.minute;
}

Instant parse_date_option(const std::string& text, const std::string& option)
{
    if (!valid_date(text))
        throw Failure(option + ": invalid date '" + text + "' (expected YYYY-MM-DD or YYYYMMDDhhmm)");
    return instant_of(text);
}

std::int64_t minutes_of(const Instant& t)
{
    return (days_from_civil(t.year, t.month, t.day) * 24 + t.hour) * 60 + t.minute;
}

Instant instant_at(std::int64_t minutes)
{
    std::int64_t days = minutes / 1440;
    std::int64_t rest = minutes % 1440;
    // Division truncates toward zero, so minute -1 gives day 0 and rest -1; this turns it into day
    // -1, 23:59.
    if (rest < 0) {
        rest += 1440;
        --days;
    }
    std::int64_t year = 0;
    Instant t{};
    civil_from_days(days, &year, &t.month, &t.day);
    t.year = static_cast<int>(year);
    t.hour = static_cast<int>(rest / 60);
    t.minute = static_cast<int>(rest % 60);
    return t;
}

std::string code_text(const Instant& t)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute);
    return buffer;
}

std::string day_text(const Instant& t)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buffer;
}

std::vector<std::string> step_stamps(const Instant& start, double step_hours, std::size_t count)
{
    std::vector<std::string> stamps;
    stamps.reserve(count);
    const std::int64_t first = minutes_of(start);
    const std::int64_t last_allowed = minutes_of({9999, 12, 31, 23, 59});
    const double step_minutes = step_hours * 60.0;
    for (std::size_t i = 0; i < count; ++i) {
        // Each offset is computed from the index, so rounding does not build up: steps of 6.6
        // minutes fall at 0, 7, 13 and 20.
        const double offset = std::nearbyint(static_cast<double>(i) * step_minutes);
        // Compared as doubles before the cast, since an offset too large for 64 bits must not
        // reach it.
        if (offset > static_cast<double>(last_allowed - first))
            throw Failure("the time stamp of value " + std::to_string(i + 1)
                          + " falls after the year 9999, beyond the date code format");
        stamps.push_back(code_text(instant_at(first + static_cast<std::int64_t>(offset))));
    }
    return stamps;
}

std::vector<std::string> daily_dates(const Instant& start, std::size_t count)
{
    std::vector<std::string> dates;
    dates.reserve(count);
    // The start's time of day is dropped, so each stamp is a midnight and the limit can be one
    // too.
    const std::int64_t first = minutes_of({start.year, start.month, start.day, 0, 0});
    const std::int64_t last_allowed = minutes_of({9999, 12, 31, 0, 0});
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t t = first + static_cast<std::int64_t>(i) * 1440;
        if (t > last_allowed)
            throw Failure("day " + std::to_string(i + 1) + " falls after the year 9999");
        dates.push_back(day_text(instant_at(t)));
    }
    return dates;
}

} // namespace orvalis::cli
