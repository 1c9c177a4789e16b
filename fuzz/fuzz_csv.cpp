// The command line's reading of CSV: dated series and rows of numbers from
// any text. An Error is the only way to refuse; a table read has one entry
// per row in every column, rows on increasing lines, valid dates, finite
// values, and reads back to the same bits once written in the program's
// shortest number form.
#include "fuzz/fuzz_support.h"
#include "io/error.h"
#include "io/series_io.h"

#include <cstdint>
#include <string>

namespace {

using orvalis::io::Error;
using orvalis::io::InputText;

const std::string kSource = "input.csv";

// Number of lines a text counts: one per line end, plus a last line
// without one.
int line_count(const std::string& text)
{
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines + (!text.empty() && text.back() != '\n');
}

void refusal_names_the_source(const Error& e)
{
    FUZZ_CHECK(std::string(e.what()).rfind(kSource + ":", 0) == 0);
    FUZZ_CHECK(e.kind == orvalis::io::Error::bad_input);
}

void check_lines(const std::vector<std::uint64_t>& lines, const std::string& text)
{
    const std::uint64_t count = static_cast<std::uint64_t>(line_count(text));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(lines[i] >= 1 && lines[i] <= count);
        if (i > 0) FUZZ_CHECK(lines[i] > lines[i - 1]);
    }
}

void dated(const InputText& input, std::size_t columns)
{
    static const char* const names[] = {"rainfall", "PE", "flow", "temperature"};
    const std::vector<std::string> value_names(names, names + columns);
    orvalis::io::DatedSeries s;
    try {
        s = orvalis::io::parse_dated_series(input, value_names);
    } catch (const Error& e) {
        refusal_names_the_source(e);
        return;
    }
    FUZZ_CHECK(s.source == kSource);
    FUZZ_CHECK(!s.dates.empty());
    FUZZ_CHECK(s.lines.size() == s.dates.size());
    FUZZ_CHECK(s.columns.size() == columns);
    for (const std::vector<double>& c : s.columns) {
        FUZZ_CHECK(c.size() == s.dates.size());
        for (double v : c) FUZZ_CHECK(std::isfinite(v));
    }
    for (const std::string& d : s.dates) FUZZ_CHECK(orvalis::io::valid_date(d));
    // Each stamp is later than the one before.
    for (std::size_t i = 1; i < s.dates.size(); ++i)
        FUZZ_CHECK(orvalis::io::minutes_of(orvalis::io::instant_of(s.dates[i]))
                   > orvalis::io::minutes_of(orvalis::io::instant_of(s.dates[i - 1])));
    check_lines(s.lines, input.text);

    // Written as the program writes a table, it reads back to the same bits.
    std::vector<const std::vector<double>*> pointers;
    for (const std::vector<double>& c : s.columns) pointers.push_back(&c);
    std::vector<std::string> header = {"date"};
    header.insert(header.end(), value_names.begin(), value_names.end());
    const InputText again{kSource, orvalis::io::csv_table(header, s.dates, pointers)};
    const orvalis::io::DatedSeries t = orvalis::io::parse_dated_series(again, value_names);
    FUZZ_CHECK(t.dates == s.dates);
    for (std::size_t c = 0; c < columns; ++c)
        FUZZ_CHECK(fuzz::same_bits(t.columns[c].data(), s.columns[c].data(), static_cast<long>(s.columns[c].size())));
}

void rows(const InputText& input, std::size_t columns)
{
    orvalis::io::NumberRows r;
    try {
        r = orvalis::io::parse_number_rows(input, columns, "value");
    } catch (const Error& e) {
        refusal_names_the_source(e);
        return;
    }
    FUZZ_CHECK(r.source == kSource);
    FUZZ_CHECK(!r.rows.empty());
    FUZZ_CHECK(r.lines.size() == r.rows.size());
    const std::size_t width = r.rows.front().size();
    FUZZ_CHECK(width >= 1);
    if (columns != 0) FUZZ_CHECK(width == columns);
    std::string text;
    for (const std::vector<double>& row : r.rows) {
        FUZZ_CHECK(row.size() == width);
        for (std::size_t c = 0; c < row.size(); ++c) {
            FUZZ_CHECK(std::isfinite(row[c]));
            text += (c ? "," : "") + orvalis::io::format_number(row[c]);
        }
        text += '\n';
    }
    check_lines(r.lines, input.text);

    const orvalis::io::NumberRows again = orvalis::io::parse_number_rows(InputText{kSource, text}, columns, "value");
    FUZZ_CHECK(again.rows.size() == r.rows.size());
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        FUZZ_CHECK(fuzz::same_bits(again.rows[i].data(), r.rows[i].data(), static_cast<long>(width)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // First byte: the reader and its number of columns; the rest is the text.
    if (size == 0) return 0;
    const unsigned choice = data[0];
    const InputText input{kSource, std::string(reinterpret_cast<const char*>(data) + 1, size - 1)};
    try {
        if (choice & 1u) dated(input, 1 + (choice >> 1) % 4);
        else rows(input, (choice >> 1) % 5);
    } catch (const Error& e) {
        // Only the read-back of a table already read may not fail.
        fuzz::fail(e.what(), __FILE__, __LINE__);
    }
    return 0;
}
