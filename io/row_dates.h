// The dates of a series' rows held as numbers: each stamp in minutes with
// the form it was written in (YYYY-MM-DD or YYYYMMDDhhmm), 8 bytes a row,
// and the line each row was read on, held as runs of consecutive lines
// (a few entries for a file of any length: one per blank line, header or
// gap filled).
#ifndef ORVALIS_IO_ROW_DATES_H
#define ORVALIS_IO_ROW_DATES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvalis::io {

class RowDates {
public:
    void reserve(std::size_t rows) { stamps_.reserve(rows); }
    // Appends a row dated minutes (see minutes_of), written as a date code
    // (code_form) or as a day, read on line (0 for a row filled in a gap).
    void push(std::int64_t minutes, bool code_form, std::uint64_t line);
    std::size_t size() const { return stamps_.size(); }
    bool empty() const { return stamps_.empty(); }
    std::int64_t minutes(std::size_t row) const { return stamps_[row] >> 1; }
    // The date of row as it was written.
    std::string text(std::size_t row) const;
    // The line of row, 0 for a row filled in a gap.
    std::uint64_t line(std::size_t row) const;
    // The row dated minutes at or after row from: stamps increase, so
    // there is at most one.
    bool find(std::int64_t minutes, std::size_t from, std::size_t* row) const;

private:
    std::vector<std::int64_t> stamps_; // minutes * 2 + 1 for a date code
    // From row first on, row i was read on line first_line + (i - first),
    // or on none (0) when first_line is 0.
    struct LineRun {
        std::size_t first;
        std::uint64_t first_line;
    };
    std::vector<LineRun> runs_;
};

} // namespace orvalis::io

#endif
