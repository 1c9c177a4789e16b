// Shared input and output of the subcommands: reading a CSV of dated series,
// exact number formatting, building a CSV table in memory and writing it.
#ifndef ORVALIS_IO_SERIES_IO_H
#define ORVALIS_IO_SERIES_IO_H

#include "io/dated_rows.h"
#include "io/dates.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis::io {

// Text of an input: the contents and the name used in messages (the file
// name, or "<stdin>").
struct InputText {
    std::string source;
    std::string text;
};

// Reads FILE, or standard input for "" and "-", as LineReader reads it.
// Throws Error when the file cannot be read, is a directory or holds a
// line longer than kMaxLineBytes (text_io.h).
InputText read_input(const std::string& file);

// Dated series read from CSV: one row per data line, the date as written.
struct DatedSeries {
    std::string source;
    std::vector<std::string> dates;
    std::vector<std::vector<double>> columns; // one vector per value column
    std::vector<std::uint64_t> lines;         // line number of each row, 0 for a row filled in a gap
    std::uint64_t filled_steps = 0;           // rows filled in gaps of the stamps
    std::uint64_t filled_gaps = 0;            // gaps filled
};

// Parses lines of a date column followed by one numeric column per entry of
// value_names (used in messages: "cannot read rainfall 'abc'"). An optional
// header line comes first: a first line whose first field does not start
// with a digit. Fields may be surrounded by blanks; blank lines are skipped;
// CRLF line ends are accepted. A date is YYYY-MM-DD or a date code
// YYYYMMDDhhmm, a valid Gregorian date (and time). Values must be finite
// numbers. Dates increase strictly from row to row, and keep the calendar of
// step (see CalendarStep): a gap filled gets one row per missing stamp, its
// values NaN (missing). Throws Error "SOURCE:LINE: ..." on the first bad
// line, and "SOURCE: no data rows" when there are none.
DatedSeries parse_dated_series(const InputText& input, const std::vector<std::string>& value_names,
                               const CalendarStep& step = {});

// The same read from FILE (standard input for "" and "-") line by line,
// without holding its text.
DatedSeries read_dated_series(const std::string& file, const std::vector<std::string>& value_names,
                              const CalendarStep& step = {});

// Writes "SOURCE: filled N missing steps in K gaps" on standard error when
// gaps were filled.
void report_filled_gaps(const std::string& source, std::uint64_t steps, std::uint64_t gaps);

class LineReader;

// The rows of a dated series one at a time, in the format and with the
// messages of parse_dated_series, holding one line at a time; each stamp is
// checked against the one before it only.
class DatedReader {
public:
    DatedReader(const std::string& file, std::vector<std::string> value_names, const CalendarStep& step = {});
    DatedReader(const InputText& input, std::vector<std::string> value_names, const CalendarStep& step = {});
    ~DatedReader();
    // Reads the next data row: false at the end. Throws Error on a bad
    // line, and "SOURCE: no data rows" at the end when there were none.
    bool next();
    // The row's date as written (valid until the next call), its values in
    // the order of value_names, its line number (for a row filled in a gap,
    // that of the row after the gap).
    std::string_view date() const { return date_; }
    double value(std::size_t c) const { return current_[c]; }
    std::uint64_t line() const;
    // Rows given so far, those filled in gaps included.
    std::uint64_t rows() const { return rows_; }
    const std::string& source() const;
    // Whether the row is one filled in a gap: its values are NaN.
    bool filled() const { return filling_; }
    std::uint64_t filled_steps() const { return row_check_.filled_steps(); }
    std::uint64_t filled_gaps() const { return row_check_.filled_gaps(); }

private:
    std::unique_ptr<LineReader> lines_;
    DatedRows row_check_;
    std::vector<double> missing_values_; // the values of a row filled in a gap
    const double* current_;              // the values of the row given
    std::string_view date_;
    std::uint64_t rows_ = 0;
    // The gap being filled: missing stamps left and the next one; the row
    // after the gap, still the one last read, is given once the gap is.
    std::int64_t gap_left_ = 0, gap_next_ = 0;
    bool filling_ = false;
    char stamp_[12] = {};
};

// Rows of a fixed number of numbers one at a time, in the format and with
// the messages of parse_number_rows (columns 0: as many as the first row
// has). second_mark drops a second byte-order mark at the head of the first
// line, as reading the text whole and then its lines does.
class NumberReader {
public:
    NumberReader(const std::string& file, std::size_t columns, std::string what, bool second_mark = false);
    ~NumberReader();
    bool next();
    double value(std::size_t c) const { return values_[c]; }
    const double* values() const { return values_.data(); }
    // Numbers a row: those of the first row when any number was allowed.
    std::size_t columns() const { return columns_; }
    std::uint64_t rows() const { return rows_; }
    const std::string& source() const;

private:
    std::unique_ptr<LineReader> lines_;
    std::size_t columns_;
    std::string what_;
    std::vector<double> values_;
    std::vector<std::string_view> fields_;
    bool first_line_ = true;
    std::uint64_t rows_ = 0;
    bool second_mark_ = false;
    bool any_columns_ = false;
    std::uint64_t first_row_line_ = 0;
};

// Rows of numbers read from CSV without a date column.
struct NumberRows {
    std::string source;
    std::vector<std::vector<double>> rows;
    std::vector<std::uint64_t> lines; // line number of each row
};

// Parses lines of numbers separated by commas, each a finite number (what
// names it in messages: "cannot read value 'abc'"). columns is the number of
// fields of every line, or 0 for any number as long as every line has as
// many as the first. An optional header line comes first: a first line
// whose first field does not start with a digit, a sign or a point. Blanks,
// blank lines and CRLF as for parse_dated_series. Throws Error
// "SOURCE:LINE: ..." on the first bad line, "SOURCE: no data rows" when
// there are none.
NumberRows parse_number_rows(const InputText& input, std::size_t columns, const std::string& what);

// Whether text is a valid date: YYYY-MM-DD or the 12 digits YYYYMMDDhhmm.
bool valid_date(std::string_view text);

// A list of exactly count numbers separated by commas, for an option such
// as --params. Throws Error naming the option.
std::vector<double> parse_number_list(const std::string& text, std::size_t count,
                                      const std::string& option, const std::string& what);

// Shortest text that reads back as the same double (round trip).
std::string format_number(double value);

// A CSV table built in memory: header, then one row per date.
std::string csv_table(const std::vector<std::string>& header, const std::vector<std::string>& dates,
                      const std::vector<const std::vector<double>*>& columns);

// Writes text to FILE, or to standard output for "" and "-", whole or not
// at all (see OutputFile). Throws Error (output_failed) when the write
// fails.
void write_output(const std::string& file, const std::string& text);

} // namespace orvalis::io

#endif
