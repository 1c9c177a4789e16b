/*
 * Converts dates between text, calendar fields and minutes, and checks that the stamps of a series
 * follow its time step. Minutes counted from 0001-01-01 00:00 are the common measure: minutes_of()
 * and instant_at() go there and back, while steps of months and years are counted in calendar
 * fields. parse_date() validates, whereas instant_of() reads its text unchecked and may only
 * follow a check. StampCheck remembers the last stamp and the last gap, so check() must see the
 * rows in order, and missing_stamp() has to be asked about a gap before another row is checked.
 */
#include "io/dates.h"

#include "io/error.h"
#include "io/series_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvalis::io {

namespace {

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
    // Years start in March here, so that a leap day is the last day of its year; January and
    // February belong to the year before. For 0001-01-01, y becomes 0, doy is 306 and the result
    // 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306; // 0001-01-01 is day 0
}

void civil_from_days(std::int64_t z, std::int64_t* y, int* m, int* d)
{
    z += 306;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The divisions take out the leap days before dividing by 365. The last one matters on the
    // final day of an era: doe = 146096 gives 145999 / 365 = 399, where without it 146000 / 365
    // would give 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = yoe + era * 400 + (*m <= 2);
}

} // namespace

Instant instant_of(std::string_view text)
{
    // Only the length tells the two forms apart: any text that is not 10 characters long is read
    // as 12 digits.
    if (text.size() == 10)
        return {digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2), 0, 0};
    return {digits(text, 0, 4), digits(text, 4, 2), digits(text, 6, 2), digits(text, 8, 2), digits(text, 10, 2)};
}

namespace {

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : kDays[month - 1];
}

// Value of count digits at text, or -1 when one is not a digit.
int read_digits(const char* text, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        // A character below '0' wraps to a large unsigned number, so one comparison refuses both
        // sides of the digit range.
        const unsigned d = static_cast<unsigned>(text[i] - '0');
        if (d > 9)
            return -1;
        value = value * 10 + static_cast<int>(d);
    }
    return value;
}

} // namespace

bool parse_date(std::string_view text, Instant* t)
{
    const char* c = text.data();
    if (text.size() == 10 && c[4] == '-' && c[7] == '-')
        *t = {read_digits(c, 4), read_digits(c + 5, 2), read_digits(c + 8, 2), 0, 0};
    else if (text.size() == 12)
        *t = {read_digits(c, 4), read_digits(c + 4, 2), read_digits(c + 6, 2), read_digits(c + 8, 2),
              read_digits(c + 10, 2)};
    else
        return false;
    // A field that was not all digits holds -1 and fails its lower bound. The month is tested
    // before the day because days_in_month() indexes its table with it. On a failure *t may
    // already be overwritten.
    return t->year >= 1 && t->month >= 1 && t->month <= 12 && t->day >= 1 && t->day <= days_in_month(t->year, t->month)
           && t->hour >= 0 && t->hour <= 23 && t->minute >= 0 && t->minute <= 59;
}

Instant next_day(const Instant& t)
{
    Instant n = t;
    if (++n.day > days_in_month(n.year, n.month)) {
        n.day = 1;
        if (++n.month > 12) {
            n.month = 1;
            ++n.year;
        }
    }
    return n;
}

char* write_day(const Instant& t, char* out)
{
    int y = t.year;
    for (int k = 3; k >= 0; --k, y /= 10)
        out[k] = static_cast<char>('0' + y % 10);
    out[4] = '-';
    out[5] = static_cast<char>('0' + t.month / 10);
    out[6] = static_cast<char>('0' + t.month % 10);
    out[7] = '-';
    out[8] = static_cast<char>('0' + t.day / 10);
    out[9] = static_cast<char>('0' + t.day % 10);
    return out + 10;
}

double date_code(const Instant& t)
{
    // Every term and every partial sum is a whole number below 2^53: exact.
    return t.year * 100000000.0 + t.month * 1000000.0 + t.day * 10000.0 + t.hour * 100.0 + t.minute;
}

Instant parse_date_option(const std::string& text, const std::string& option)
{
    if (!valid_date(text))
        throw Error(option + ": invalid date '" + text + "' (expected YYYY-MM-DD or YYYYMMDDhhmm)");
    return instant_of(text);
}

std::int64_t minutes_of(const Instant& t)
{
    // 0001-01-02 01:05 is (1 * 24 + 1) * 60 + 5 = 1505.
    return (days_from_civil(t.year, t.month, t.day) * 24 + t.hour) * 60 + t.minute;
}

Instant instant_at(std::int64_t minutes)
{
    std::int64_t days = minutes / 1440;
    std::int64_t rest = minutes % 1440;
    // Division truncates toward zero, so a negative count needs its remainder brought back into
    // the day: -1 becomes day -1 with 1439 minutes, 23:59 on the day before 0001-01-01.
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

StampWriter::StampWriter(const Instant& start, double step_hours)
    : first_(minutes_of(start)), last_allowed_(minutes_of({9999, 12, 31, 23, 59})), step_minutes_(step_hours * 60.0)
{
}

namespace {

// Minutes from the first stamp to stamp i, to the nearest minute.
double stamp_offset(std::size_t i, double step_minutes)
{
    // The product is rounded anew for each i, so errors do not add up: a step of 7.25 minutes
    // gives 7, 14, 22 and 29, where adding a rounded step of 7 would reach only 28.
    return std::nearbyint(static_cast<double>(i) * step_minutes);
}

void put_digits(char* out, int value, int count)
{
    for (int k = count - 1; k >= 0; --k) {
        out[k] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

} // namespace

std::size_t StampWriter::first_beyond_calendar(std::size_t count) const
{
    // Offsets grow with i for any step that passes the checks; stamp 0 is
    // the start itself. The first offset beyond the calendar, by bisection.
    const double room = static_cast<double>(last_allowed_ - first_);
    const auto beyond = [&](std::size_t i) { return stamp_offset(i, step_minutes_) > room; };
    // The test on count also keeps count - 1 from wrapping at 0. Returning count means that all
    // stamps fit.
    if (count < 2 || !beyond(count - 1))
        return count;
    std::size_t low = 0, high = count - 1; // beyond(high), not beyond(low)
    // Starting at 9999-12-31 12:00 with steps of 360 minutes there is room for 719 minutes:
    // offsets 0 and 360 fit, 720 does not, so the answer is 2.
    while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        (beyond(mid) ? high : low) = mid;
    }
    return high;
}

char* StampWriter::write(std::size_t i, char* out)
{
    const std::int64_t t = first_ + static_cast<std::int64_t>(stamp_offset(i, step_minutes_));
    std::int64_t day = t / 1440, rest = t % 1440;
    if (rest < 0) {
        rest += 1440;
        --day;
    }
    // The eight date digits are kept between calls and worked out again only when the day changes,
    // which spares the calendar conversion for further stamps of the same day. As write() changes
    // this state, threads must not share a writer without locking.
    if (day != day_) {
        const Instant d = instant_at(day * 1440);
        put_digits(day_digits_, d.year, 4);
        put_digits(day_digits_ + 4, d.month, 2);
        put_digits(day_digits_ + 6, d.day, 2);
        day_ = day;
    }
    std::memcpy(out, day_digits_, 8);
    put_digits(out + 8, static_cast<int>(rest / 60), 2);
    put_digits(out + 10, static_cast<int>(rest % 60), 2);
    return out + 12;
}

std::vector<std::string> daily_dates(const Instant& start, std::size_t count)
{
    std::vector<std::string> dates;
    dates.reserve(count);
    const std::int64_t first = minutes_of({start.year, start.month, start.day, 0, 0});
    const std::int64_t last_allowed = minutes_of({9999, 12, 31, 0, 0});
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t t = first + static_cast<std::int64_t>(i) * 1440;
        if (t > last_allowed)
            throw Error("day " + std::to_string(i + 1) + " falls after the year 9999");
        dates.push_back(day_text(instant_at(t)));
    }
    return dates;
}

// 672 to 744 hours, both ends included: a step of 30 days is thus a calendar month and not 43200
// minutes, since calendar_step() asks this first.
bool is_monthly_step(double step_hours) { return step_hours >= 28.0 * 24.0 && step_hours <= 31.0 * 24.0; }

bool is_yearly_step(double step_hours)
{
    return step_hours >= 365.0 * 24.0 && step_hours <= 366.0 * 24.0;
}

CalendarStep calendar_step(double step_hours, bool fill_gaps)
{
    CalendarStep step;
    step.fill_gaps = fill_gaps;
    if (is_monthly_step(step_hours)) {
        step.kind = CalendarStep::Kind::month;
        return step;
    }
    if (is_yearly_step(step_hours)) {
        step.kind = CalendarStep::Kind::year;
        return step;
    }
    // Stamps are written to the minute: a step of a fraction of a minute
    // leaves only the order of the stamps to check.
    const double minutes = step_hours * 60.0;
    const double whole = std::nearbyint(minutes);
    // The tolerance is relative: 0.3333333 hours is 19.999998 minutes and counts as 20. The limit
    // of 1e12 keeps the conversion to an integer in range.
    if (std::isfinite(minutes) && whole >= 1.0 && whole <= 1e12 && std::fabs(minutes - whole) <= 1e-6 * whole) {
        step.kind = CalendarStep::Kind::minutes;
        step.minutes = static_cast<std::int64_t>(whole);
    }
    return step;
}

std::string duration_text(std::int64_t minutes)
{
    const auto count = [](std::int64_t n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    // The largest unit that divides evenly is used: 2880 is 2 days, 1500 is 25 hours, 90 is 90
    // minutes.
    if (minutes % 1440 == 0)
        return count(minutes / 1440, "day");
    if (minutes % 60 == 0)
        return count(minutes / 60, "hour");
    return count(minutes, "minute");
}

std::string step_text(const CalendarStep& step)
{
    if (step.kind == CalendarStep::Kind::month)
        return "one month";
    if (step.kind == CalendarStep::Kind::year)
        return "one year";
    return duration_text(step.minutes);
}

namespace {

int month_length(int year, int month)
{
    const int next_year = month == 12 ? year + 1 : year;
    const int next_month = month == 12 ? 1 : month + 1;
    return static_cast<int>(days_from_civil(next_year, next_month, 1) - days_from_civil(year, month, 1));
}

} // namespace

std::int64_t StampCheck::check(std::string_view date, const std::string& source, std::uint64_t line)
{
    return check(instant_of(date), date, source, line);
}

// A quick test that spares the day arithmetic for a row that simply follows on. True settles that
// t is in order with nothing missing; false only sends check() to its full comparison.
bool StampCheck::one_step_after_last(const Instant& t) const
{
    if (step_.kind == CalendarStep::Kind::none) {
        // Later in the order of the fields: later in time.
        if (t.year != last_.year)
            return t.year > last_.year;
        if (t.month != last_.month)
            return t.month > last_.month;
        if (t.day != last_.day)
            return t.day > last_.day;
        if (t.hour != last_.hour)
            return t.hour > last_.hour;
        return t.minute > last_.minute;
    }
    if (step_.kind != CalendarStep::Kind::minutes || step_.minutes > 1440)
        return false;
    // The stamp one step of a day or less after the last: its time of day,
    // on the same day or the next.
    int minute_of_day = last_.hour * 60 + last_.minute + static_cast<int>(step_.minutes);
    // The sum is at most 1439 + 1440 = 2879, so taking off a single day is enough. From 23:30 with
    // a step of 60 minutes, 1470 becomes 30: 00:30 on the next day.
    const bool next = minute_of_day >= 1440;
    if (next)
        minute_of_day -= 1440;
    if (t.hour != minute_of_day / 60 || t.minute != minute_of_day % 60)
        return false;
    if (!next)
        return t.day == last_.day && t.month == last_.month && t.year == last_.year;
    const Instant after = next_day(last_);
    return t.day == after.day && t.month == after.month && t.year == after.year;
}

std::int64_t StampCheck::check(const Instant& t, std::string_view date, const std::string& source,
                               std::uint64_t line)
{
    std::int64_t missing = 0;
    if (started_ && !one_step_after_last(t)) {
        const std::int64_t minutes = minutes_of(t);
        const std::int64_t last_minutes = minutes_of(last_);
        const auto refuse = [&](const std::string& what, const std::string& after = "") {
            throw Error(source + ":" + std::to_string(line) + ": date " + std::string(date) + " " + what + " "
                          + std::string(last_text_, last_length_) + " on line " + std::to_string(last_line_)
                          + after);
        };
        // Equal stamps are refused here too, and from this point the difference is positive. With
        // Kind::none the quick test fails only for a stamp that is not later, so that case ends
        // here.
        if (minutes <= last_minutes)
            refuse("is not after");
        // The difference in words is only written into a refusal.
        std::int64_t steps = 1, difference = 0;
        const auto apart = [&] {
            if (step_.kind == CalendarStep::Kind::month)
                return std::to_string(steps) + " months";
            if (step_.kind == CalendarStep::Kind::year)
                return std::to_string(steps) + " years";
            return duration_text(difference);
        };
        if (step_.kind == CalendarStep::Kind::month) {
            // Only year and month count, not the day: 2001-12-31 to 2002-01-01 is one step.
            steps = (t.year * 12LL + t.month) - (last_.year * 12LL + last_.month);
            if (steps == 0)
                refuse("is in the same month as", ", less than the time step of one month");
        } else if (step_.kind == CalendarStep::Kind::year) {
            steps = static_cast<std::int64_t>(t.year) - last_.year;
            if (steps == 0)
                refuse("is in the same year as", ", less than the time step of one year");
        } else if (step_.kind == CalendarStep::Kind::minutes) {
            difference = minutes - last_minutes;
            if (difference < step_.minutes)
                refuse("is " + apart() + " after", ", less than the time step of " + step_text(step_));
            if (difference % step_.minutes != 0)
                refuse("is " + apart() + " after", ", not a whole number of time steps of " + step_text(step_));
            // A whole number of steps by now: 180 minutes at a step of 60 is 3 steps, hence 2
            // missing stamps.
            steps = difference / step_.minutes;
        }
        if (steps > 1) {
            if (!step_.fill_gaps)
                refuse("is " + apart() + " after",
                       ", a gap of " + std::to_string(steps - 1) + (steps == 2 ? " missing step" : " missing steps")
                           + " of " + step_text(step_) + " (--fill-gaps fills it with missing values)");
            missing = steps - 1;
        }
    }
    if (missing > 0) {
        // Saved before last_ is overwritten below; missing_stamp() counts on from here.
        gap_from_ = last_;
        gap_day_form_ = last_length_ == 10;
        filled_steps_ += static_cast<std::uint64_t>(missing);
        ++filled_gaps_;
    }
    started_ = true;
    // Reached only by an accepted stamp, so a refused one leaves the state unchanged. The text is
    // copied because date is a view whose characters may be gone by the next call.
    last_ = t;
    last_length_ = static_cast<unsigned char>(std::min<std::size_t>(date.size(), sizeof last_text_));
    std::memcpy(last_text_, date.data(), last_length_);
    last_line_ = line;
    return missing;
}

std::string_view StampCheck::missing_stamp(std::int64_t k, char* out) const
{
    Instant t{};
    if (step_.kind == CalendarStep::Kind::month) {
        // Months are counted from zero so that division splits them: from 2001-11 with k = 2,
        // 24024 gives year 2002 and month 1.
        const std::int64_t index = gap_from_.year * 12LL + (gap_from_.month - 1) + k;
        t = gap_from_;
        t.year = static_cast<int>(index / 12);
        t.month = static_cast<int>(index % 12) + 1;
        // Months dated on their last day on both sides of the gap keep to
        // last days; others keep the day of the month where it has it.
        const bool last_day = gap_from_.day == month_length(gap_from_.year, gap_from_.month)
                              && last_.day == month_length(last_.year, last_.month);
        // last_ is by now the row after the gap, since check() has moved on to it. From 30 January
        // the stamp for February falls on its last day, the one for March on the 30th again.
        t.day = last_day ? month_length(t.year, t.month) : std::min(gap_from_.day, month_length(t.year, t.month));
    } else if (step_.kind == CalendarStep::Kind::year) {
        t = gap_from_;
        t.year = static_cast<int>(gap_from_.year + k);
        // 29 February becomes 28 February in a common year.
        t.day = std::min(gap_from_.day, month_length(t.year, t.month));
    } else {
        t = instant_at(minutes_of(gap_from_) + k * step_.minutes);
    }
    // Filled stamps take the form of the row before the gap, except that a time other than 00:00
    // forces the date code, as the day form could not show it.
    const std::string text = gap_day_form_ && t.hour == 0 && t.minute == 0 ? day_text(t) : code_text(t);
    std::memcpy(out, text.data(), text.size());
    return std::string_view(out, text.size());
}

} // namespace orvalis::io
