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

const char* const kRainTableHelp =
    "Table CSV: a header line naming the columns, then 7 rows of 8 numbers.\n"
    "Rows 1 to 6 are the two-month seasons (January-February, March-April, ...,\n"
    "November-December). Their columns: large_excess, the mean excess of a large\n"
    "rain over the threshold S; dry_after_dry and at_most_s_after_dry, the\n"
    "probabilities that the day after a dry day is dry and is at most S (dry\n"
    "included); the same two after a small-rain day (0 < amount <= S) and after a\n"
    "large-rain day (amount > S); small_shape, the shape k of the truncated\n"
    "exponential law of small amounts on (0, S]. Row 7: the threshold S (ln 2\n"
    "times the mean wet-day amount) in column 1, the mean of the series in\n"
    "column 2, then zeros. -9.999 marks a cell left unestimated (5 days or fewer\n"
    "in its class, after completion from the neighbouring seasons).\n";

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
