// The rules of a line of a dated series, in one place for every reader of
// one (the simulation subcommands' DatedReader, the observed series of
// evaluate, calibrate and report, a PE file): which line is a header, the
// number of columns, the date forms, the numbers, the calendar of the
// stamps, the missing observed flows, and the words of their refusals.
#ifndef ORVALIS_IO_DATED_ROWS_H
#define ORVALIS_IO_DATED_ROWS_H

#include "io/dates.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis::io {

// Whether the first non-blank line of a dated series is a header line, from
// its first field (trimmed): one that does not start with a digit.
bool is_dated_header(std::string_view first_field);

// An observed flow: empty, NA or NaN (any case) or a negative number is
// missing (NaN); any other text must be a finite number as read_number
// reads it. False when the field is not one.
bool read_observed_flow(std::string_view field, double* value);

// The data lines of a dated series one at a time: a date column, then one
// number per value name (named in messages: "cannot read rainfall 'abc'").
// An optional header comes first (is_dated_header), blank lines are
// skipped; a date is YYYY-MM-DD or YYYYMMDDhhmm, a valid Gregorian date;
// values are finite numbers; each stamp keeps the calendar of step against
// the one before it (StampCheck), a gap being counted for the caller to
// fill. Holds nothing of a line beyond the fields of the last one.
class DatedRows {
public:
    DatedRows(std::vector<std::string> value_names, const CalendarStep& step);

    // Splits line into its fields: false for a blank line and for the
    // header line, true for a data line, whose fields() the caller may
    // look at before check().
    bool split(std::string_view line);
    const std::vector<std::string_view>& fields() const { return fields_; }

    // Checks the first count fields of the line split last as a row (a
    // date, then the values): the number of columns, the date, the values,
    // then the stamp against the one before it. Returns the number of
    // missing stamps before the row (0 unless a gap is filled). Throws
    // Error "SOURCE:LINE: ..." for a row refused.
    std::int64_t check(std::size_t count, const std::string& source, std::uint64_t line);

    // split() then check() of every field: false for a blank or header
    // line, else true with missing() the stamps missing before the row.
    bool read(std::string_view line, const std::string& source, std::uint64_t number)
    {
        if (!split(line))
            return false;
        missing_ = check(fields_.size(), source, number);
        return true;
    }
    std::int64_t missing() const { return missing_; }

    // The row checked last (valid until the next split): its date as
    // written and as an instant, its values in the order of the names.
    std::string_view date() const { return fields_[0]; }
    const Instant& instant() const { return instant_; }
    double value(std::size_t c) const { return values_[c]; }
    const double* values() const { return values_.data(); }

    // The k-th stamp (from 1) of the gap before the row, written at out (12
    // characters of room).
    std::string_view missing_stamp(std::int64_t k, char* out) const { return stamps_.missing_stamp(k, out); }
    // Data rows checked so far, and the stamps and gaps filled.
    std::uint64_t rows() const { return rows_; }
    std::uint64_t filled_steps() const { return stamps_.filled_steps(); }
    std::uint64_t filled_gaps() const { return stamps_.filled_gaps(); }

private:
    std::vector<std::string> names_;
    std::vector<double> values_;
    std::vector<std::string_view> fields_;
    Instant instant_{};
    StampCheck stamps_;
    bool first_line_ = true;
    std::int64_t missing_ = 0;
    std::uint64_t rows_ = 0;
};

} // namespace orvalis::io

#endif
