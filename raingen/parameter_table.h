// The 7 x 8 parameter table of the daily rain generator, column-major:
// rows 1-6 the two-month groups (January-February ... November-December),
// row 7 whole-series values (threshold S, mean).
#ifndef ORVALIS_RAINGEN_PARAMETER_TABLE_H
#define ORVALIS_RAINGEN_PARAMETER_TABLE_H

constexpr double kUnestimated = -9.999;
constexpr int kTableRows = 7;
constexpr int kTableCells = 56;

// Flat index of cell (row, column), both counted from 1.
constexpr int cell(int row, int column) { return (row - 1) + kTableRows * (column - 1); }

// Two-month group 0..5 of a month 1..12.
constexpr int two_month_group(int month) { return (6 * month - 6) / 12; }

#endif
