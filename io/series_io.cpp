/*
 * Reads CSV text into rows of numbers, with or without a date column, and writes tables back out.
 * The readers pull one line at a time from a LineReader, and a caller loops on next() and takes
 * the row's values before calling it again. Dated rows pass through a DatedRows check, which also
 * reports missing stamps that DatedReader then hands out as rows of their own. The functions that
 * return whole series or tables collect such rows in memory. Bad input is reported by throwing
 * Error with the source and, for a bad row, its line.
 */
#include "io/series_io.h"

#include "io/error.h"
#include "io/text_io.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>

namespace orvalis::io {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool parse_number(std::string_view field, double* value) { return read_number(field, value); }

std::string quoted(std::string_view s) { return quote_field(s); }

std::string_view trim(std::string_view s) { return trim_field(s); }

} // namespace

InputText read_input(const std::string& file)
{
    // Read as the line readers read, so that a directory, a read error and
    // a line beyond the longest one allowed are refused as they refuse
    // them; the lines are joined again with '\n' (a last line without one
    // gains it, a leading byte-order mark is dropped).
    LineReader lines(file);
    InputText input;
    input.source = lines.source();
    std::string_view line;
    while (lines.next(&line)) {
        input.text += line;
        input.text += '\n';
    }
    return input;
}

bool valid_date(std::string_view text)
{
    // The instant is only a place for the parser to write to; callers need just the verdict.
    Instant t;
    return parse_date(text, &t);
}

namespace {

// Calls row(line_number, fields) for every non-blank line of lines after an
// optional header: a first line for which is_header(fields) holds.
template <class IsHeader, class Row>
void for_each_row(LineReader& lines, IsHeader is_header, Row row)
{
    bool first_line = true;
    std::string_view line;
    std::vector<std::string_view> fields;
    while (lines.next(&line)) {
        if (trim(line).empty())
            continue;
        split_line(line, &fields);
        // The first non-blank line uses up the chance of a header whether or not it is one, so a
        // later line of text goes to row as data.
        const bool header = first_line && is_header(fields);
        first_line = false;
        if (!header)
            row(lines.line_number(), fields);
    }
}

} // namespace

// value_names is passed on without a move because missing_values_ still needs its size. current_
// points into row_check_, so row_check_ has to stay declared before it; ordinary rows do not set
// current_ again and rely on that pointer.
DatedReader::DatedReader(const std::string& file, std::vector<std::string> value_names, const CalendarStep& step)
    : lines_(std::make_unique<LineReader>(file)), row_check_(value_names, step),
      missing_values_(value_names.size(), std::numeric_limits<double>::quiet_NaN()), current_(row_check_.values())
{
}

DatedReader::DatedReader(const InputText& input, std::vector<std::string> value_names, const CalendarStep& step)
    : lines_(std::make_unique<LineReader>(input.source, input.text)), row_check_(value_names, step),
      missing_values_(value_names.size(), std::numeric_limits<double>::quiet_NaN()), current_(row_check_.values())
{
}

// Defined here, where LineReader is a complete type, as the header only declares it and unique_ptr
// needs the full type to delete it.
DatedReader::~DatedReader() = default;

const std::string& DatedReader::source() const { return lines_->source(); }

std::uint64_t DatedReader::line() const { return lines_->line_number(); }

bool DatedReader::next()
{
    // With two stamps missing, the call that meets the gap sets gap_left_ to 2 and gives stamp 1.
    // The next call lowers it to 1 and gives stamp 2, and the one after reaches 0 and gives the
    // row that was read. No new line is read meanwhile, which would overwrite that row.
    if (gap_left_ > 0) {
        // The next missing stamp of the gap, its values missing; then the
        // row after the gap, whose line is still the reader's current one.
        if (--gap_left_ > 0) {
            date_ = row_check_.missing_stamp(++gap_next_, stamp_);
            ++rows_;
            return true;
        }
        // The values must point back at the row read, or it and the rows after it would keep
        // showing NaN.
        current_ = row_check_.values();
        date_ = row_check_.date();
        filling_ = false;
        ++rows_;
        return true;
    }
    std::string_view line;
    while (lines_->next(&line)) {
        if (!row_check_.read(line, source(), this->line()))
            continue;
        const std::int64_t missing = row_check_.missing();
        if (missing > 0) {
            // The gap's rows come first, then this one (gap_left_ counts it).
            current_ = missing_values_.data();
            gap_left_ = missing;
            gap_next_ = 1;
            filling_ = true;
            date_ = row_check_.missing_stamp(1, stamp_);
            ++rows_;
            return true;
        }
        date_ = row_check_.date();
        ++rows_;
        return true;
    }
    // The end of the input is an error only when no row was given; otherwise it is a plain false.
    if (rows_ == 0)
        throw Error(source() + ": no data rows");
    return false;
}

namespace {

DatedSeries read_all(DatedReader& reader, std::size_t columns)
{
    DatedSeries series;
    series.source = reader.source();
    series.columns.resize(columns);
    while (reader.next()) {
        for (std::size_t c = 0; c < columns; ++c)
            series.columns[c].push_back(reader.value(c));
        // The date is copied into a string because the reader's view lasts only until its next
        // call.
        series.dates.emplace_back(reader.date());
        series.lines.push_back(reader.filled() ? 0 : reader.line());
    }
    // The counts are taken after the loop, when every gap has been met.
    series.filled_steps = reader.filled_steps();
    series.filled_gaps = reader.filled_gaps();
    return series;
}

} // namespace

// With columns 0 values_ starts empty, and next() sizes it on the first data row.
NumberReader::NumberReader(const std::string& file, std::size_t columns, std::string what, bool second_mark)
    : lines_(std::make_unique<LineReader>(file)), columns_(columns), what_(std::move(what)), values_(columns),
      second_mark_(second_mark)
{
}

NumberReader::~NumberReader() = default;

const std::string& NumberReader::source() const { return lines_->source(); }

bool NumberReader::next()
{
    std::string_view line;
    while (lines_->next(&line)) {
        if (second_mark_ && lines_->line_number() == 1 && line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);
        if (trim(line).empty())
            continue;
        split_line(line, &fields_);
        // An empty first field counts as a blank, so a first line such as ",1,2" is taken for a
        // header.
        const char lead = fields_[0].empty() ? ' ' : fields_[0].front();
        const bool header = first_line_ && !is_digit(lead) && lead != '-' && lead != '+' && lead != '.';
        first_line_ = false;
        if (header)
            continue;
        const auto where = [&] { return source() + ":" + std::to_string(lines_->line_number()) + ": "; };
        // This runs once: the row found here fixes the count, and its line number is kept so that
        // later mismatches can name it.
        if (columns_ == 0 && rows_ == 0) {
            // Any number of columns: as many as the first row has.
            columns_ = fields_.size();
            values_.resize(columns_);
            first_row_line_ = lines_->line_number();
            any_columns_ = true;
        }
        if (any_columns_ && fields_.size() != columns_)
            throw Error(where() + "expected " + std::to_string(columns_) + " columns as on line "
                          + std::to_string(first_row_line_) + ", found " + std::to_string(fields_.size()));
        if (fields_.size() != columns_)
            throw Error(where() + "expected " + std::to_string(columns_) + (columns_ == 1 ? " column" : " columns")
                          + ", found " + std::to_string(fields_.size()));
        // Values are overwritten in place, so what values() points to changes with each call, and
        // a row that fails halfway leaves a mix of old and new numbers.
        for (std::size_t c = 0; c < columns_; ++c)
            if (!parse_number(fields_[c], &values_[c]))
                throw Error(where() + "cannot read " + what_ + " " + quoted(fields_[c]));
        ++rows_;
        return true;
    }
    if (rows_ == 0)
        throw Error(source() + ": no data rows");
    return false;
}

DatedSeries parse_dated_series(const InputText& input, const std::vector<std::string>& value_names,
                               const CalendarStep& step)
{
    DatedReader reader(input, value_names, step);
    return read_all(reader, value_names.size());
}

DatedSeries read_dated_series(const std::string& file, const std::vector<std::string>& value_names,
                              const CalendarStep& step)
{
    DatedReader reader(file, value_names, step);
    return read_all(reader, value_names.size());
}

void report_filled_gaps(const std::string& source, std::uint64_t steps, std::uint64_t gaps)
{
    if (steps == 0)
        return;
    // Standard error keeps the notice out of a table written to standard output. Steps and gaps
    // take their plurals separately, as in "filled 3 missing steps in 1 gap".
    std::cerr << source << ": filled " << steps << (steps == 1 ? " missing step in " : " missing steps in ") << gaps
              << (gaps == 1 ? " gap\n" : " gaps\n");
}

NumberRows parse_number_rows(const InputText& input, std::size_t columns, const std::string& what)
{
    NumberRows table;
    table.source = input.source;
    std::uint64_t first_row_line = 0;
    const auto is_header = [](const std::vector<std::string_view>& fields) {
        const char lead = fields[0].empty() ? ' ' : fields[0].front();
        return !is_digit(lead) && lead != '-' && lead != '+' && lead != '.';
    };
    LineReader lines(input.source, input.text);
    for_each_row(lines, is_header, [&](std::uint64_t line_number, const std::vector<std::string_view>& fields) {
        const auto where_text = [&] { return input.source + ":" + std::to_string(line_number) + ": "; };
        if (columns != 0 && fields.size() != columns)
            throw Error(where_text() + "expected " + std::to_string(columns) + (columns == 1 ? " column" : " columns")
                          + ", found " + std::to_string(fields.size()));
        // The first stored row sets the width for the others when any number of columns is
        // allowed.
        if (columns == 0 && !table.rows.empty() && fields.size() != table.rows.front().size())
            throw Error(where_text() + "expected " + std::to_string(table.rows.front().size()) + " columns as on line "
                          + std::to_string(first_row_line) + ", found " + std::to_string(fields.size()));
        std::vector<double> row;
        for (std::string_view field : fields) {
            double value = 0.0;
            if (!parse_number(field, &value))
                throw Error(where_text() + "cannot read " + what + " " + quoted(field));
            row.push_back(value);
        }
        // This has to come before the push, since an empty table is what marks the first row.
        if (table.rows.empty())
            first_row_line = line_number;
        table.rows.push_back(std::move(row));
        table.lines.push_back(line_number);
    });
    if (table.rows.empty())
        throw Error(input.source + ": no data rows");
    return table;
}

std::vector<double> parse_number_list(const std::string& text, std::size_t count,
                                      const std::string& option, const std::string& what)
{
    std::vector<double> values;
    std::vector<std::string_view> fields;
    split_line(text, &fields);
    for (std::string_view field : fields) {
        double value = 0.0;
        if (!parse_number(field, &value))
            throw Error(option + ": cannot read " + quoted(field) + " as a number (expected " + what + ")");
        values.push_back(value);
    }
    // The count is checked after the parsing, so an unreadable field is reported before a wrong
    // number of fields.
    if (values.size() != count)
        throw Error(option + ": expected " + std::to_string(count) + " numbers " + what + ", got "
                      + std::to_string(values.size()));
    return values;
}

std::string format_number(double value)
{
    // Without a precision, to_chars gives the shortest text that round-trips, such as 0.1 or
    // 1e+05. A double needs at most 24 characters that way, so the buffer suffices and the error
    // code is not examined. No terminating null is written, hence the length taken from
    // result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The header includes the name of the date column, and its length is not compared with columns.
// Texts are written as they are, without quoting.
std::string csv_table(const std::vector<std::string>& header, const std::vector<std::string>& dates,
                      const std::vector<const std::vector<double>*>& columns)
{
    std::string out;
    for (std::size_t c = 0; c < header.size(); ++c) {
        out += c ? "," : "";
        out += header[c];
    }
    out += '\n';
    for (std::size_t row = 0; row < dates.size(); ++row) {
        out += dates[row];
        // Each column must hold at least as many values as there are dates, as the index is not
        // checked.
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
    OutputFile out(file);
    out.write(text);
    // Committing comes last, so an exception from the write leaves the output uncommitted.
    out.commit();
}

} // namespace orvalis::io
