/*
 * Turns the texts of the warm-up and period options into inclusive row numbers of a series. Both
 * texts are checked for form first, then each date is looked up among the rows, and whatever was
 * not given is derived from the other option or from the length of a year in steps. The period is
 * resolved before the warm-up because the default warm-up is counted back from it.
 */
#include "io/run_window.h"

#include "catalog/model_table.h"
#include "io/dates.h"
#include "io/error.h"
#include "io/series_io.h"

#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

namespace orvalis::io {

namespace {

struct DateRange {
    std::string first, last;
};

bool split_range(const std::string& text, DateRange* range)
{
    // Exactly one colon is accepted. The two halves are stored before they are validated, so range
    // holds usable dates only when the result is true.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos)
        return false;
    range->first = text.substr(0, colon);
    range->last = text.substr(colon + 1);
    return valid_date(range->first) && valid_date(range->last);
}

// The row dated as text (in either written form), from row from on.
bool find_row(const RowDates& dates, const std::string& text, std::size_t from, std::size_t* row)
{
    return dates.find(minutes_of(instant_of(text)), from, row);
}

// Rows of a FIRST:LAST option, inclusive.
std::pair<std::size_t, std::size_t> rows_of(const RowDates& dates, const std::string& source,
                                            const std::string& text, const std::string& option)
{
    DateRange range;
    // The result is not tested here because choose_window has already checked the form of both
    // options.
    split_range(text, &range);
    std::size_t first = 0, last = 0;
    if (!find_row(dates, range.first, 0, &first))
        throw Error(source + ": " + option + " " + text + ": no row dated " + range.first);
    // Searching from first lets FIRST equal LAST, a window of one row. After a miss, a second
    // search from row 0 tells a date that comes too early from one that is no row at all.
    if (!find_row(dates, range.last, first, &last)) {
        std::size_t earlier = 0;
        if (find_row(dates, range.last, 0, &earlier))
            throw Error(source + ": " + option + " " + text + ": " + range.last + " (line "
                          + std::to_string(dates.line(earlier)) + ") comes before " + range.first + " (line "
                          + std::to_string(dates.line(first)) + ")");
        throw Error(source + ": " + option + " " + text + ": no row dated " + range.last);
    }
    return {first, last};
}

std::string rows_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

} // namespace

void check_window_option(const std::string& text, const std::string& option, bool none_allowed)
{
    if (text.empty() || (none_allowed && text == "none"))
        return;
    DateRange range;
    if (!split_range(text, &range))
        throw Error(option + ": expected FIRST:LAST, two dates YYYY-MM-DD or YYYYMMDDhhmm"
                      + (none_allowed ? std::string(" (or none)") : std::string()) + ", got '" + text + "'");
}

RunWindow choose_window(const RowDates& dates, const std::string& source, const std::string& warmup,
                        const std::string& period, double step_hours)
{
    check_window_option(warmup, "--warmup", true);
    check_window_option(period, "--period", false);
    const std::size_t n = dates.size();
    const long long year = static_cast<long long>(first_year_steps(step_hours));
    // A count of zero or less becomes 0 before the unsigned conversion, and 0 turns the default
    // warm-up off below.
    const std::size_t year_rows = year > 0 ? static_cast<std::size_t>(year) : 0;

    RunWindow w;
    if (!period.empty())
        std::tie(w.period_first, w.period_last) = rows_of(dates, source, period, "--period");
    if (warmup == "none") {
        w.warmup = false;
    } else if (!warmup.empty()) {
        w.warmup = true;
        std::tie(w.warmup_first, w.warmup_last) = rows_of(dates, source, warmup, "--warmup");
    } else if (!period.empty()) {
        // The year before the period, or what the file holds of it.
        w.warmup = w.period_first > 0 && year_rows > 0;
        if (w.warmup) {
            w.warmup_last = w.period_first - 1;
            // With 365 rows a year, a period starting on row 400 gets warm-up rows 35 to 399, and
            // one starting on row 100 gets rows 0 to 99. The comparison keeps the unsigned
            // subtraction from wrapping.
            w.warmup_first = w.period_first > year_rows ? w.period_first - year_rows : 0;
        }
    } else {
        w.warmup = year_rows > 0;
        if (w.warmup) {
            // Equality is refused too, as a file of exactly one year would be all warm-up.
            if (year_rows >= n)
                throw Error(source + ": " + rows_text(n) + ": the default warm-up of one year ("
                              + rows_text(year_rows) + ") leaves no row to evaluate; give --warmup or --period");
            w.warmup_first = 0;
            w.warmup_last = year_rows - 1;
        }
    }

    if (period.empty()) {
        w.period_first = w.warmup ? w.warmup_last + 1 : 0;
        w.period_last = n - 1;
        // This also catches a series without rows, where n - 1 has wrapped: period_first is then
        // 0, which is not below n, so the window is never returned.
        if (w.period_first >= n)
            throw Error(source + ": --warmup " + warmup + " ends on the last row and leaves no row to evaluate");
    } else if (w.warmup && w.period_first <= w.warmup_last) {
        // This can hold only when both options were given, since a default warm-up ends on the row
        // before the period. Sharing a single row is refused as well.
        throw Error(source + ": --period " + period + " starts on " + dates.text(w.period_first)
                      + ", before the warm-up ends on " + dates.text(w.warmup_last)
                      + "; the period must follow the warm-up");
    }
    return w;
}

} // namespace orvalis::io
