/*
 * Writes the rain generator's parameter table as CSV, reads it back, and supplies the uniform
 * numbers a generation uses. Both directions use the index r + 7 * c for row r and column c, so
 * row 2 of column 3 sits at 2 + 21 = 23 in memory although the text runs row by row.
 */
#include "io/rain_table.h"

#include "io/error.h"

#include <random>

namespace orvalis::io {

namespace {

const char* const kColumnNames[kTableCols] = {
    "large_excess",  "dry_after_dry",   "at_most_s_after_dry",   "dry_after_small",
    "at_most_s_after_small", "dry_after_large", "at_most_s_after_large", "small_shape",
};

} // namespace

std::string rain_table_csv(const std::vector<double>& table)
{
    std::string out;
    for (int c = 0; c < kTableCols; ++c) {
        out += c ? "," : "";
        out += kColumnNames[c];
    }
    out += '\n';
    for (int r = 0; r < kTableRows; ++r) {
        for (int c = 0; c < kTableCols; ++c) {
            out += c ? "," : "";
            out += format_number(table[static_cast<std::size_t>(r + kTableRows * c)]);
        }
        out += '\n';
    }
    return out;
}

std::vector<double> uniform_numbers(std::uint32_t seed, std::size_t days)
{
    std::mt19937 generator(seed);
    // The outputs are drawn in storage order, so with one seed a longer generation keeps the class
    // numbers of the shorter one's days, while its amount numbers start further along the sequence
    // and differ.
    std::vector<double> numbers(2 * days);
    for (double& u : numbers)
        u = (static_cast<double>(generator()) + 0.5) / 4294967296.0;
    return numbers;
}

std::vector<double> parse_rain_table(const InputText& input)
{
    const NumberRows rows = parse_number_rows(input, kTableCols, "table value");
    if (rows.rows.size() != static_cast<std::size_t>(kTableRows))
        throw Error(input.source + ":" + std::to_string(rows.lines.back()) + ": expected 7 rows of the table, found "
                      + std::to_string(rows.rows.size()));
    std::vector<double> table(kTableRows * kTableCols);
    for (int r = 0; r < kTableRows; ++r)
        for (int c = 0; c < kTableCols; ++c)
            table[static_cast<std::size_t>(r + kTableRows * c)] = rows.rows[r][c];
    return table;
}

} // namespace orvalis::io
