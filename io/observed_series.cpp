#include "io/observed_series.h"

#include "io/error.h"
#include "io/text_io.h"

#include <cmath>
#include <limits>
#include <string_view>

namespace orvalis::io {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// The observed flow of a field, NaN when missing; false when the field is
// not a number. Numbers are read as every other column's (read_number).
bool parse_observed(std::string_view field, double* value)
{
    if (field.empty() || equals_ignoring_case(field, "na") || equals_ignoring_case(field, "nan")) {
        *value = kMissing;
        return true;
    }
    double v = 0.0;
    if (!read_number(field, &v))
        return false;
    *value = v < 0.0 ? kMissing : v;
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

ObservedSeries read_observed_series(const std::string& file, const PeOptions& pe, double step_hours,
                                    bool fill_gaps)
{
    const InputText input = read_input(file);
    const bool pe_column = pe.pe_from.empty() && !site_given(pe.site);
    const std::size_t expected = pe_column ? 4 : 3;
    const char* const layout = pe_column ? "date,rainfall,PE,observed" : "date,rainfall,observed";

    // The observed flow of each data line, and the text without it, whose
    // lines keep their numbers for the messages of the forcing reader.
    std::vector<double> observed;
    std::string forcing_text;
    std::string_view text = input.text;
    std::uint64_t line_number = 0;
    bool first_line = true;
    while (!text.empty()) {
        if (line_number == 0 && text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++line_number;
        const std::size_t last_comma = line.rfind(',');
        forcing_text += last_comma == std::string_view::npos ? line : line.substr(0, last_comma);
        forcing_text += '\n';
        if (trim(line).empty())
            continue;
        const std::string_view first_field = trim(line.substr(0, line.find(',')));
        const bool header = first_line && (first_field.empty() || !is_digit(first_field.front()));
        first_line = false;
        if (header)
            continue;
        const auto where = [&] { return input.source + ":" + std::to_string(line_number) + ": "; };
        std::size_t fields = 1;
        for (char c : line)
            fields += c == ',';
        if (fields != expected)
            throw Error(where() + "expected " + std::to_string(expected) + " columns " + layout + ", found "
                          + std::to_string(fields));
        const std::string_view field = trim(line.substr(last_comma + 1));
        double value = 0.0;
        if (!parse_observed(field, &value))
            throw Error(where() + "cannot read observed flow " + quote_field(field));
        observed.push_back(value);
    }

    ObservedSeries series;
    series.forcing = read_rainfall_and_pe(InputText{input.source, forcing_text}, pe, step_hours, fill_gaps);
    if (series.forcing.filled_steps > 0) {
        // The rows filled in gaps of the stamps have no observation.
        std::vector<double> all;
        all.reserve(series.forcing.lines.size());
        std::size_t next = 0;
        for (std::uint64_t line : series.forcing.lines)
            all.push_back(line == 0 ? kMissing : observed[next++]);
        observed = std::move(all);
    }
    series.observed = std::move(observed);
    return series;
}

} // namespace orvalis::io
