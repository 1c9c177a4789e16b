// The dates of a series held by a host as date codes YYYYMMDDhhmm, one per
// step or the first step's alone: checked as the command line checks the
// stamps of a file (every date valid, one time step after the one before),
// and the run window that warm-up and period texts choose over them, so
// that a host's calibration by dates runs the rows 'orvalis calibrate' runs.
#ifndef ORVALIS_IO_CODED_DATES_H
#define ORVALIS_IO_CODED_DATES_H

#include "io/row_dates.h"
#include "io/run_window.h"

#include <cstddef>
#include <string>

namespace orvalis::io {

// The dates of n steps at step_hours: codes holds n date codes, or one
// (count 1), the first step's, the others one step apart (a calendar month
// at a monthly step). Rows at 00:00 of a step of whole days are written as
// days (YYYY-MM-DD), others as date codes. Throws Error, its message
// starting with what: "dates: element 4, 19900230, is not a date code
// YYYYMMDDhhmm", or the command line's refusal of a stamp.
RowDates coded_dates(const double* codes, std::size_t count, std::size_t n, double step_hours,
                     const std::string& what);

// The text of a date code as a window bound, in the form of the series'
// rows; false when code is not a valid date code.
bool code_bound(double code, const RowDates& dates, std::string* text);

// A warm-up of the first count rows (count < dates.size()) as the text a
// window takes: "none" for no row, else "FIRST:LAST".
std::string leading_rows_window(const RowDates& dates, std::size_t count);

// The rows a period given by count may have: those after w's warm-up that
// w's period holds.
std::size_t period_room(const RunWindow& w);

// w with a period of the count rows (1 to period_room(w)) after its warm-up.
RunWindow with_period_rows(RunWindow w, std::size_t count);

} // namespace orvalis::io

#endif
