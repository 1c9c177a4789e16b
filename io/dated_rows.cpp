/*
 * Splits, checks and reads the lines of a dated series. split() cuts a line into views and sets
 * aside blank and header lines; check() then tests the row and stores its instant and values. The
 * views point into the line given, so its text must stay in place while they are used.
 */
#include "io/dated_rows.h"

#include "io/error.h"
#include "io/text_io.h"

#include <limits>

namespace orvalis::io {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text is word (in lower case) in any case.
bool is_word(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != word[i])
            return false;
    return true;
}

} // namespace

bool is_dated_header(std::string_view first_field) { return first_field.empty() || !is_digit(first_field.front()); }

bool read_observed_flow(std::string_view field, double* value)
{
    // Tested before read_number(), which takes finite numbers only. Further down a zero flow is
    // kept: only values below zero count as missing.
    if (field.empty() || is_word(field, "na") || is_word(field, "nan")) {
        *value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    double v = 0.0;
    if (!read_number(field, &v))
        return false;
    *value = v < 0.0 ? std::numeric_limits<double>::quiet_NaN() : v;
    return true;
}

// values_ is sized from names_, not from the argument, which has been moved from by then; names_
// must therefore stay declared before values_.
DatedRows::DatedRows(std::vector<std::string> value_names, const CalendarStep& step)
    : names_(std::move(value_names)), values_(names_.size()), stamps_(step)
{
}

bool DatedRows::split(std::string_view line)
{
    missing_ = 0;
    // A blank line leaves first_line_ set, so a header after blank lines is still recognised.
    if (trim_field(line).empty())
        return false;
    split_line(line, &fields_);
    const bool header = first_line_ && is_dated_header(fields_[0]);
    first_line_ = false;
    return !header;
}

std::int64_t DatedRows::check(std::size_t count, const std::string& source, std::uint64_t line)
{
    const std::size_t expected = names_.size() + 1;
    const auto where = [&] { return source + ":" + std::to_string(line) + ": "; };
    // With names rainfall and pe, a count of 2 covers the date and rainfall, so names_[1], pe, is
    // the missing one. count must be at least 1.
    if (count < expected)
        throw Error(where() + "missing " + names_[count - 1] + " column (expected " + std::to_string(expected)
                      + " columns, found " + std::to_string(count) + ")");
    if (count > expected)
        throw Error(where() + "expected " + std::to_string(expected) + " columns, found " + std::to_string(count));
    // The date read once: checked here, its fields then compared with the
    // stamp before.
    if (!parse_date(fields_[0], &instant_))
        throw Error(where() + "invalid date " + quote_field(fields_[0]) + " (expected YYYY-MM-DD or YYYYMMDDhhmm)");
    for (std::size_t c = 0; c < names_.size(); ++c)
        if (!read_number(fields_[c + 1], &values_[c]))
            throw Error(where() + "cannot read " + names_[c] + " " + quote_field(fields_[c + 1]));
    const std::int64_t missing = stamps_.check(instant_, fields_[0], source, line);
    ++rows_;
    return missing;
}

} // namespace orvalis::io
