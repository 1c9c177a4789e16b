// The parameter table of the daily rain generator as CSV: a header naming
// the eight columns, then the seven rows of the table, eight numbers each.
#ifndef ORVALIS_IO_RAIN_TABLE_H
#define ORVALIS_IO_RAIN_TABLE_H

#include "io/series_io.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvalis::io {

constexpr int kTableRows = 7;
constexpr int kTableCols = 8;

// The CSV of a table held column-major (56 values), numbers in the
// shortest form that reads back exactly.
std::string rain_table_csv(const std::vector<double>& table);

// Reads a table written by rain_table_csv (the header is optional) back
// into column-major order. Throws Error naming the file and line.
std::vector<double> parse_rain_table(const InputText& input);

// The random numbers of a generation of days days, as the generator reads
// them (days x 2, column-major: the class numbers of every day, then the
// amount numbers): 2 x days raw outputs of std::mt19937 seeded with seed,
// each raw 32-bit output x turned into (x + 0.5) / 2^32, in (0, 1), by
// exact arithmetic, so a seed gives the same numbers everywhere.
std::vector<double> uniform_numbers(std::uint32_t seed, std::size_t days);

} // namespace orvalis::io

#endif
