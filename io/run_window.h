// The rows a fitting or judging run covers: a warm-up, whose flows the
// criteria leave out, then the evaluation period. The run starts on the
// first warm-up row; rows before it are not run.
#ifndef ORVALIS_IO_RUN_WINDOW_H
#define ORVALIS_IO_RUN_WINDOW_H

#include "io/row_dates.h"

#include <cstddef>
#include <string>

namespace orvalis::io {

struct RunWindow {
    bool warmup = false;           // whether there is a warm-up
    std::size_t warmup_first = 0;  // its rows, inclusive (when warmup)
    std::size_t warmup_last = 0;
    std::size_t period_first = 0;  // rows of the evaluation period, inclusive
    std::size_t period_last = 0;

    // First row run: the warm-up's, or the period's when there is none.
    std::size_t first() const { return warmup ? warmup_first : period_first; }
    // Rows run, from first() through the end of the period.
    std::size_t rows() const { return period_last + 1 - first(); }
    // Leading rows of the run left out of the criteria: the warm-up and any
    // rows between it and the period.
    std::size_t excluded() const { return period_first - first(); }
};

// The window of series chosen by --warmup and --period (each "" when not
// given, else FIRST:LAST, dates of rows of the file in either written
// form; --warmup also "none").
//   warm-up default: one year, round(8760 / step) rows: the first rows of
//     the file, or with --period the rows just before the period (fewer
//     when the file starts later, none when the period starts on the first
//     row);
//   period default: every row after the warm-up.
// A period given after a gap following the warm-up is run through the gap,
// which the criteria leave out too; a period starting before the warm-up
// ends is refused. Throws Error naming the file (source) for a
// date that is no row of it, a FIRST after its LAST, or a window leaving no
// row to evaluate.
RunWindow choose_window(const RowDates& dates, const std::string& source, const std::string& warmup,
                        const std::string& period, double step_hours);

// Checks the form of a --warmup or --period value before any file is read.
void check_window_option(const std::string& text, const std::string& option, bool none_allowed);

} // namespace orvalis::io

#endif
