// Dates on the command line: the two written forms YYYY-MM-DD and the date
// code YYYYMMDDhhmm, their value as a date code, and exact stepping of time
// stamps in whole minutes on the Gregorian calendar.
#ifndef ORVALIS_IO_DATES_H
#define ORVALIS_IO_DATES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis::io {

// An instant to the minute.
struct Instant {
    int year, month, day, hour, minute;
};

// The instant of a valid date text (see valid_date); YYYY-MM-DD is 00:00.
Instant instant_of(std::string_view text);

// Reads a date text in one pass: YYYY-MM-DD (00:00) or YYYYMMDDhhmm, a valid
// Gregorian date and time; false when text is not one.
bool parse_date(std::string_view text, Instant* t);

// The day after t, at the same time of day.
Instant next_day(const Instant& t);

// Writes the YYYY-MM-DD form of t's date at out; returns the end.
char* write_day(const Instant& t, char* out);

// The date code YYYYMMDDhhmm of an instant, as the routines read it.
double date_code(const Instant& t);

// A date option such as --start: YYYY-MM-DD or YYYYMMDDhhmm, a valid date.
// Throws Error naming the option.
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

// Whether a time step of step_hours is a calendar month: 28 to 31 days;
// a calendar year: 365 to 366 days.
bool is_monthly_step(double step_hours);
bool is_yearly_step(double step_hours);

// The calendar the time stamps of a dated series keep. Stamps always
// increase strictly; with a step, consecutive stamps are one step apart:
// one calendar month, one calendar year, or a whole number of minutes (a
// day for a daily series). A shorter difference is refused; a longer one is a gap, refused
// unless fill_gaps says to fill it with missing rows.
struct CalendarStep {
    enum class Kind { none, month, year, minutes };
    Kind kind = Kind::none;
    std::int64_t minutes = 0;
    bool fill_gaps = false;
};

// The calendar of a series at a model step of step_hours: a month for 28 to
// 31 days, a year for 365 to 366 days, else the step in minutes when it is a whole number of them;
// only increasing stamps when it is not.
CalendarStep calendar_step(double step_hours, bool fill_gaps);

// The stamps of a series checked one after the other against the one before,
// in constant memory. A gap to be filled is reported as a count of missing
// stamps, which missing_stamp() then writes one by one.
class StampCheck {
public:
    explicit StampCheck(const CalendarStep& step) : step_(step) {}
    // Checks the stamp date (a valid date) of the row on line of source
    // against the stamp before it; returns the number of missing stamps
    // between them (0 unless a gap is filled). Throws Error
    // "SOURCE:LINE: date D2 ... D1 on line L1" naming both dates.
    std::int64_t check(std::string_view date, const std::string& source, std::uint64_t line);
    // The same for a stamp already read: t is the instant of date. A stamp
    // one step after the one before (or, without a step, later than it) is
    // told from the calendar fields alone, with no conversion to minutes.
    std::int64_t check(const Instant& t, std::string_view date, const std::string& source, std::uint64_t line);
    // The k-th missing stamp (from 1) of the gap check() last counted, in the
    // written form of the stamp before the gap where it can hold it
    // (YYYY-MM-DD carries no time of day); a missing month is dated on the
    // day of the month before the gap (on its last day when the months on
    // both sides of the gap are dated on theirs); a missing year on the day
    // of the year before the gap (28 February for a 29th).
    // out has room for 12 characters.
    std::string_view missing_stamp(std::int64_t k, char* out) const;
    // Missing stamps and gaps filled so far.
    std::uint64_t filled_steps() const { return filled_steps_; }
    std::uint64_t filled_gaps() const { return filled_gaps_; }

private:
    bool one_step_after_last(const Instant& t) const;

    CalendarStep step_;
    bool started_ = false;
    Instant last_{};
    char last_text_[12] = {};
    unsigned char last_length_ = 0;
    std::uint64_t last_line_ = 0;
    Instant gap_from_{};
    bool gap_day_form_ = false;
    std::uint64_t filled_steps_ = 0, filled_gaps_ = 0;
};

// A time step or a difference of stamps in words: "1 day", "12 hours",
// "90 minutes", "one month", "one year".
std::string duration_text(std::int64_t minutes);
std::string step_text(const CalendarStep& step);

} // namespace orvalis::io

#endif
