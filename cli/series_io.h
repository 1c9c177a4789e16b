// Shared input and output of the subcommands: reading a CSV of dated series,
// exact number formatting, building a CSV table in memory and writing it.
#ifndef ORVALIS_CLI_SERIES_IO_H
#define ORVALIS_CLI_SERIES_IO_H

#include <string>
#include <string_view>
#include <vector>

namespace orvalis::cli {

// Text of an input: the contents and the name used in messages (the file
// name, or "<stdin>").
struct InputText {
    std::string source;
    std::string text;
};

// Reads FILE, or standard input for "" and "-". Throws Failure when the
// file cannot be read.
InputText read_input(const std::string& file);

// Dated series read from CSV: one row per data line, the date as written.
struct DatedSeries {
    std::string source;
    std::vector<std::string> dates;
    std::vector<std::vector<double>> columns; // one vector per value column
    std::vector<int> lines;                   // line number of each row
};

// Parses lines of a date column followed by one numeric column per entry of
// value_names (used in messages: "cannot read rainfall 'abc'"). An optional
// header line comes first: a first line whose first field does not start
// with a digit. Fields may be surrounded by blanks; blank lines are skipped;
// CRLF line ends are accepted. A date is YYYY-MM-DD or a date code
// YYYYMMDDhhmm, a valid Gregorian date (and time). Values must be finite
// numbers. Throws Failure "SOURCE:LINE: ..." on the first bad line, and
// "SOURCE: no data rows" when there are none.
DatedSeries parse_dated_series(const InputText& input, const std::vector<std::string>& value_names);

// Rows of numbers read from CSV without a date column.
struct NumberRows {
    std::string source;
    std::vector<std::vector<double>> rows;
    std::vector<int> lines; // line number of each row
};

// Parses lines of numbers separated by commas, each a finite number (what
// names it in messages: "cannot read value 'abc'"). columns is the number of
// fields of every line, or 0 for any number as long as every line has as
// many as the first. An optional header line comes first: a first line
// whose first field does not start with a digit, a sign or a point. Blanks,
// blank lines and CRLF as for parse_dated_series. Throws Failure
// "SOURCE:LINE: ..." on the first bad line, "SOURCE: no data rows" when
// there are none.
NumberRows parse_number_rows(const InputText& input, std::size_t columns, const std::string& what);

// Whether text is a valid date: YYYY-MM-DD or the 12 digits YYYYMMDDhhmm.
bool valid_date(std::string_view text);

// A list of exactly count numbers separated by commas, for an option such
// as --params. Throws Failure naming the option.
std::vector<double> parse_number_list(const std::string& text, std::size_t count,
                                      const std::string& option, const std::string& what);

// Shortest text that reads back as the same double (round trip).
std::string format_number(double value);

// A CSV table built in memory: header, then one row per date.
std::string csv_table(const std::vector<std::string>& header, const std::vector<std::string>& dates,
                      const std::vector<const std::vector<double>*>& columns);

// Writes text to FILE, or to standard output for "" and "-". Throws Failure
// with status kExitOutputFailed when the write fails.
void write_output(const std::string& file, const std::string& text);

} // namespace orvalis::cli

#endif
