/*
 * Packs each row's date and written form into one integer and its line number into runs. Rows are
 * appended in order, and binary searches over the two vectors then answer lookups by row or by
 * date.
 */
#include "io/row_dates.h"

#include "io/dates.h"

#include <algorithm>

namespace orvalis::io {

void RowDates::push(std::int64_t minutes, bool code_form, std::uint64_t line)
{
    const std::size_t row = stamps_.size();
    stamps_.push_back(minutes * 2 + (code_form ? 1 : 0));
    if (!runs_.empty()) {
        const LineRun& last = runs_.back();
        const std::uint64_t expected = last.first_line == 0 ? 0 : last.first_line + (row - last.first);
        if (line == expected)
            return;
    }
    runs_.push_back({row, line});
}

std::string RowDates::text(std::size_t row) const
{
    const Instant t = instant_at(minutes(row));
    return (stamps_[row] & 1) != 0 ? code_text(t) : day_text(t);
}

std::uint64_t RowDates::line(std::size_t row) const
{
    // The run just before the first one starting after row holds it. Row 0 always opens a run, so
    // every pushed row has one.
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), row,
                                        [](std::size_t r, const LineRun& run) { return r < run.first; });
    const LineRun& run = *(after - 1);
    return run.first_line == 0 ? 0 : run.first_line + (row - run.first);
}

bool RowDates::find(std::int64_t minutes, std::size_t from, std::size_t* row) const
{
    // The doubled value is the smaller of a minute's two possible stamps, so the search lands on
    // the row in whichever form it was written.
    const auto at = std::lower_bound(stamps_.begin(), stamps_.end(), minutes * 2);
    if (at == stamps_.end() || (*at >> 1) != minutes)
        return false;
    const std::size_t found = static_cast<std::size_t>(at - stamps_.begin());
    if (found < from)
        return false;
    *row = found;
    return true;
}

} // namespace orvalis::io
