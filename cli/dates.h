// Dates on the command line: the two written forms YYYY-MM-DD and the date
// code YYYYMMDDhhmm, their value as a date code, and exact stepping of time
// stamps in whole minutes on the Gregorian calendar.
#ifndef ORVALIS_CLI_DATES_H
#define ORVALIS_CLI_DATES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis::cli {

// An instant to the minute.
struct Instant {
    int year, month, day, hour, minute;
};

// The instant of a valid date text (see valid_date); YYYY-MM-DD is 00:00.
Instant instant_of(std::string_view text);

// The date code YYYYMMDDhhmm of an instant, as the routines read it.
double date_code(const Instant& t);

// A date option such as --start: YYYY-MM-DD or YYYYMMDDhhmm, a valid date.
// Throws Failure naming the option.
Instant parse_date_option(const std::string& text, const std::string& option);

// Minutes since 0001-01-01 00:00 of the proleptic Gregorian calendar, and back.
std::int64_t minutes_of(const Instant& t);
Instant instant_at(std::int64_t minutes);

// The date code text YYYYMMDDhhmm of an instant, and its YYYY-MM-DD form.
std::string code_text(const Instant& t);
std::string day_text(const Instant& t);

// Time stamps of values at a step of step_hours from start: value i at
// start + i x step, to the nearest minute, written as date codes straight
// into a text, the day's digits kept from one stamp to the next.
class StampWriter {
public:
    StampWriter(const Instant& start, double step_hours);
    // Index of the first of count stamps after year 9999, count when none is.
    std::size_t first_beyond_calendar(std::size_t count) const;
    // Writes the 12 digits of stamp i at out; returns the end.
    char* write(std::size_t i, char* out);

private:
    std::int64_t first_;
    std::int64_t last_allowed_;
    double step_minutes_;
    std::int64_t day_ = -1;
    char day_digits_[8] = {};
};

// Consecutive days from start, YYYY-MM-DD.
std::vector<std::string> daily_dates(const Instant& start, std::size_t count);

} // namespace orvalis::cli

#endif
