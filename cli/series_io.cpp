/*
 * Loads whole inputs into memory, turns comma-separated text into dated series, number rows or
 * option lists, and formats and writes tables. read_input() supplies the text, and both row
 * parsers pass it to for_each_row(), which splits it and calls back with a line number and the
 * fields. Fields are views into that text until they are checked and copied into the result, so
 * the text must outlive the parse. Bad input ends in a thrown Failure, and because the tables
 * being filled are locals, a caller gets a complete table or none.
 */
#include "cli/series_io.h"

#include "cli/failure.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

namespace orvalis::cli {

namespace {

// The result is a view into s. '\r' is stripped at the back alone, where a CRLF line end leaves it
// after a split at '\n'.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// There is at least one field, even for an empty line, so callers may read fields[0] without a
// size test. Empty fields are kept: "1,,3," gives "1", "", "3" and "". The fields point into the
// text behind line.
std::vector<std::string_view> split_fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = line.find(',');
        fields.push_back(trim(line.substr(0, comma)));
        if (comma == std::string_view::npos)
            return fields;
        line.remove_prefix(comma + 1);
    }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Value of the digits text[pos .. pos+count-1], or -1 when one is not a digit.
int digits_value(std::string_view text, std::size_t pos, std::size_t count)
{
    // pos + count must lie within text; valid_date() tests the length before it calls. Digits only
    // build up from 0, so -1 cannot be mistaken for a value.
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (!is_digit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool valid_calendar_day(int year, int month, int day)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be checked before it indexes kDays.
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    // 2000 and 2024 are leap years; 1900 is not, as it divides by 100 but not by 400, so 29
    // February 1900 is refused.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int length = month == 2 && leap ? 29 : kDays[month - 1];
    return day <= length;
}

// A finite number filling the whole field (a leading '+' is allowed).
bool parse_number(std::string_view field, double* value)
{
    const bool plus = !field.empty() && field.front() == '+';
    if (plus)
        field.remove_prefix(1);
    // from_chars takes no leading '+', hence the removal above, but it does take '-': without this
    // test "+-5" would pass as -5.
    if (field.empty() || (plus && field.front() == '-'))
        return false;
    const char* end = field.data() + field.size();
    const auto result = std::from_chars(field.data(), end, *value);
    // The ptr test refuses leftovers as in "1.5x", and isfinite refuses "inf" and "nan", which
    // from_chars accepts. A magnitude outside the range of doubles sets an error code and is
    // refused too.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(*value);
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

} // namespace

InputText read_input(const std::string& file)
{
    InputText input;
    if (file.empty() || file == "-") {
        input.source = "<stdin>";
        input.text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (std::cin.bad())
            throw Failure("<stdin>: read error");
        return input;
    }
    input.source = file;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Failure(file + ": cannot open: " + std::strerror(errno));
    input.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Failure(file + ": read error");
    return input;
}

bool valid_date(std::string_view text)
{
    // The length test comes first, so the fixed offsets below stay inside text. A non-digit gives
    // -1, which the >= 0 tests turn into a refusal: "2024-0a-01" fails at the month.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        const int year = digits_value(text, 0, 4);
        const int month = digits_value(text, 5, 2);
        const int day = digits_value(text, 8, 2);
        return year >= 0 && month >= 0 && day >= 0 && valid_calendar_day(year, month, day);
    }
    // 202402292359 splits into 2024, 02, 29, 23 and 59 and is valid; a time of 2400 is refused,
    // since hours end at 23.
    if (text.size() == 12) {
        const int year = digits_value(text, 0, 4);
        const int month = digits_value(text, 4, 2);
        const int day = digits_value(text, 6, 2);
        const int hour = digits_value(text, 8, 2);
        const int minute = digits_value(text, 10, 2);
        return year >= 0 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0
               && valid_calendar_day(year, month, day) && hour <= 23 && minute <= 59;
    }
    return false;
}

namespace {

// Calls row(line_number, fields) for every non-blank line of text after an
// optional header: a first line for which is_header(fields) holds.
template <class IsHeader, class Row>
void for_each_row(std::string_view text, IsHeader is_header, Row row)
{
    // Blank lines and the header are counted too, so the number in a message is the line's place
    // in the file.
    int line_number = 0;
    bool first_line = true;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        // A last line without '\n' uses up the text; a final '\n' leaves it empty and adds no
        // extra line.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++line_number;
        if (trim(line).empty())
            continue;
        const std::vector<std::string_view> fields = split_fields(line);
        const bool header = first_line && is_header(fields);
        // Cleared only once a non-blank line is seen, so blank lines may precede the header. A
        // second line that looks like a header goes to row() as data.
        first_line = false;
        if (!header)
            row(line_number, fields);
    }
}

} // namespace

DatedSeries parse_dated_series(const InputText& input, const std::vector<std::string>& value_names)
{
    DatedSeries series;
    series.source = input.source;
    series.columns.resize(value_names.size());
    const std::size_t expected = value_names.size() + 1;

    const auto is_header = [](const std::vector<std::string_view>& fields) {
        // The empty test must come first, as front() on an empty view is undefined. A first line
        // such as ",rain" therefore counts as a header.
        return fields[0].empty() || !is_digit(fields[0].front());
    };
    for_each_row(input.text, is_header, [&](int line_number, const std::vector<std::string_view>& fields) {
        const std::string where = input.source + ":" + std::to_string(line_number) + ": ";
        // Names the first absent column: with two value names three fields are expected, and a
        // line with two of them reports value_names[1].
        if (fields.size() < expected)
            throw Failure(where + "missing " + value_names[fields.size() - 1] + " column (expected "
                          + std::to_string(expected) + " columns, found " + std::to_string(fields.size()) + ")");
        if (fields.size() > expected)
            throw Failure(where + "expected " + std::to_string(expected) + " columns, found "
                          + std::to_string(fields.size()));
        if (!valid_date(fields[0]))
            throw Failure(where + "invalid date " + quoted(fields[0]) + " (expected YYYY-MM-DD or YYYYMMDDhhmm)");
        for (std::size_t c = 0; c < value_names.size(); ++c) {
            double value = 0.0;
            if (!parse_number(fields[c + 1], &value))
                throw Failure(where + "cannot read " + value_names[c] + " " + quoted(fields[c + 1]));
            series.columns[c].push_back(value);
        }
        // Appended once per row, like the value in each column, so one index finds the date, line
        // and values of a row.
        series.dates.emplace_back(fields[0]);
        series.lines.push_back(line_number);
    });
    if (series.dates.empty())
        throw Failure(input.source + ": no data rows");
    return series;
}

NumberRows parse_number_rows(const InputText& input, std::size_t columns, const std::string& what)
{
    NumberRows table;
    table.source = input.source;
    int first_row_line = 0;
    const auto is_header = [](const std::vector<std::string_view>& fields) {
        // A blank stands in for an empty first field, so a first line that starts with a comma is
        // a header. Signs and points are let through because "-1" and ".5" are data here.
        const char lead = fields[0].empty() ? ' ' : fields[0].front();
        return !is_digit(lead) && lead != '-' && lead != '+' && lead != '.';
    };
    for_each_row(input.text, is_header, [&](int line_number, const std::vector<std::string_view>& fields) {
        const std::string where = input.source + ":" + std::to_string(line_number) + ": ";
        if (columns != 0 && fields.size() != columns)
            throw Failure(where + "expected " + std::to_string(columns) + (columns == 1 ? " column" : " columns")
                          + ", found " + std::to_string(fields.size()));
        // With columns 0, the first data row sets the width that later rows must match.
        if (columns == 0 && !table.rows.empty() && fields.size() != table.rows.front().size())
            throw Failure(where + "expected " + std::to_string(table.rows.front().size()) + " columns as on line "
                          + std::to_string(first_row_line) + ", found " + std::to_string(fields.size()));
        std::vector<double> row;
        for (std::string_view field : fields) {
            double value = 0.0;
            if (!parse_number(field, &value))
                throw Failure(where + "cannot read " + what + " " + quoted(field));
            row.push_back(value);
        }
        if (table.rows.empty())
            first_row_line = line_number;
        table.rows.push_back(std::move(row));
        table.lines.push_back(line_number);
    });
    if (table.rows.empty())
        throw Failure(input.source + ": no data rows");
    return table;
}

std::vector<double> parse_number_list(const std::string& text, std::size_t count,
                                      const std::string& option, const std::string& what)
{
    std::vector<double> values;
    // Empty text yields one empty field, which parse_number() refuses, so it fails here even for a
    // count of 0. An unreadable number is reported before a wrong count.
    for (std::string_view field : split_fields(text)) {
        double value = 0.0;
        if (!parse_number(field, &value))
            throw Failure(option + ": cannot read " + quoted(field) + " as a number (expected " + what + ")");
        values.push_back(value);
    }
    if (values.size() != count)
        throw Failure(option + ": expected " + std::to_string(count) + " numbers " + what + ", got "
                      + std::to_string(values.size()));
    return values;
}

std::string format_number(double value)
{
    // The shortest round-trip form of a double has at most 24 characters, as in
    // -2.2250738585072014e-308, so to_chars has room enough and its error code needs no test.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string csv_table(const std::vector<std::string>& header, const std::vector<std::string>& dates,
                      const std::vector<const std::vector<double>*>& columns)
{
    std::string out;
    for (std::size_t c = 0; c < header.size(); ++c) {
        out += c ? "," : "";
        out += header[c];
    }
    out += '\n';
    // dates sets the number of rows. Each column must hold at least as many values, since the
    // index is not checked, and the header is not compared with the columns.
    for (std::size_t row = 0; row < dates.size(); ++row) {
        out += dates[row];
        for (const std::vector<double>* column : columns) {
            out += ',';
            out += format_number((*column)[row]);
        }
        out += '\n';
    }
    return out;
}

void write_output(const std::string& file, const std::string& text)
{
    if (file.empty() || file == "-") {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Buffered text may fail only when it is pushed out, so the flush has to come before the
        // test.
        std::cout.flush();
        if (!std::cout)
            throw Failure("<stdout>: write error", kExitOutputFailed);
        return;
    }
    std::ofstream out(file, std::ios::binary);
    if (!out)
        throw Failure(file + ": cannot write: " + std::strerror(errno), kExitOutputFailed);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing writes what is still buffered; a test made before it would miss an error such as a
    // full disk at that point.
    out.close();
    if (!out)
        throw Failure(file + ": write error", kExitOutputFailed);
}

} // namespace orvalis::cli
