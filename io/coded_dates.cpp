/*
 * Builds checked row dates from numeric date codes and the window texts and row ranges that go
 * with them. coded_dates() turns codes into instants, extends a lone start date, then settles one
 * written form for the whole series before checking and storing each row. The functions after it
 * work on the dates and row numbers so obtained.
 */
#include "io/coded_dates.h"

#include "io/dates.h"
#include "io/error.h"
#include "io/series_io.h"

#include <cmath>
#include <cstdio>

namespace orvalis::io {

namespace {

// The instant of a date code, false when it is none.
bool instant_of_code(double code, Instant* t)
{
    // Written as a negated test so that NaN, for which every comparison is false, is refused.
    // Below 1e12 the code fits 12 digits; 19900230 is padded to 000019900230 and fails on its year
    // 0.
    if (!(code >= 0.0 && code < 1e12 && code == std::floor(code)))
        return false;
    char text[16];
    std::snprintf(text, sizeof text, "%012.0f", code);
    return parse_date(text, t);
}

Instant month_after(Instant t)
{
    if (++t.month > 12) {
        t.month = 1;
        ++t.year;
    }
    return t;
}

} // namespace

RowDates coded_dates(const double* codes, std::size_t count, std::size_t n, double step_hours,
                     const std::string& what)
{
    // Without gap filling StampCheck refuses a gap, so the count its check() returns can be
    // ignored below.
    const CalendarStep step = calendar_step(step_hours, false);
    const bool whole_days = step.kind == CalendarStep::Kind::month
                            || (step.kind == CalendarStep::Kind::minutes && step.minutes % 1440 == 0);
    std::vector<Instant> instants;
    instants.reserve(n);
    for (std::size_t i = 0; i < count; ++i) {
        Instant t{};
        if (!instant_of_code(codes[i], &t))
            throw Error(what + ": element " + std::to_string(i + 1) + ", " + format_number(codes[i])
                        + ", is not a date code YYYYMMDDhhmm");
        instants.push_back(t);
    }
    if (count == 1 && n > 1) {
        if (step.kind == CalendarStep::Kind::none)
            throw Error(what + ": a start date needs a time step of whole minutes or a month; give every date");
        const Instant start = instants[0];
        const std::int64_t first = minutes_of(start);
        for (std::size_t i = 1; i < n; ++i)
            instants.push_back(step.kind == CalendarStep::Kind::month
                                   ? month_after(instants.back())
                                   : instant_at(first + static_cast<std::int64_t>(i) * step.minutes));
    }
    // One row away from 00:00 puts all rows in the date code form, so the series never mixes the
    // two.
    bool days = whole_days;
    for (const Instant& t : instants)
        days = days && t.hour == 0 && t.minute == 0;
    RowDates dates;
    dates.reserve(instants.size());
    StampCheck check(step);
    for (std::size_t i = 0; i < instants.size(); ++i) {
        const Instant& t = instants[i];
        const std::string text = days ? day_text(t) : code_text(t);
        check.check(t, text, what, i + 1);
        dates.push(minutes_of(t), !days, i + 1);
    }
    return dates;
}

bool code_bound(double code, const RowDates& dates, std::string* text)
{
    Instant t{};
    if (!instant_of_code(code, &t))
        return false;
    const bool code_form = dates.empty() || dates.text(0).size() == 12;
    *text = code_form ? code_text(t) : day_text(t);
    return true;
}

std::string leading_rows_window(const RowDates& dates, std::size_t count)
{
    return count == 0 ? std::string("none") : dates.text(0) + ":" + dates.text(count - 1);
}

// Both ends count: rows 365 to 729 make 365.
std::size_t period_room(const RunWindow& w) { return w.period_last + 1 - w.period_first; }

RunWindow with_period_rows(RunWindow w, std::size_t count)
{
    w.period_last = w.period_first + count - 1;
    return w;
}

} // namespace orvalis::io
