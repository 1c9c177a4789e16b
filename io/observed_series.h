// Series with observed flows for judging and fitting the models: the
// forcing (rainfall and PE, PE from any of the three sources) and the
// observed flow of every row, NaN where it is missing, held as numbers
// (8 bytes a row for each value column and for the dates), the file read
// in blocks.
#ifndef ORVALIS_IO_OBSERVED_SERIES_H
#define ORVALIS_IO_OBSERVED_SERIES_H

#include "io/dates.h"
#include "io/pe_source.h"
#include "io/row_dates.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvalis::io {

struct ObservedSeries {
    std::string source; // the file's name in messages, "<stdin>" for standard input
    RowDates dates;
    std::vector<double> rainfall, pe, observed; // one per row; observed NaN where missing
    std::vector<double> temperature;            // one per row with a temperature column, else empty
    std::uint64_t filled_steps = 0;             // rows filled in gaps of the stamps
    std::uint64_t filled_gaps = 0;              // gaps filled
    std::size_t size() const { return dates.size(); }
};

// Reads 'date,rainfall,PE,observed', or 'date,rainfall,observed' when PE
// comes from --pe-from or --lat/--temps. The observed flow is the last
// field: empty, NA or NaN (any case) or a negative number is missing; any
// other text must be a finite number. The other fields follow the rules of
// the simulation subcommands, line numbers and the calendar of step_hours
// included; a row filled in a gap (fill_gaps) has no observed flow. The
// file's lines are checked first (their number of fields and observed
// flows, the whole file), then the PE options, then the dates, rainfall
// and PE, so that the first refusal is the same whatever the file's length.
//
// With temperature (a model fed by the snow routine, or --pe-oudin) a
// temperature column follows the rainfall: 'date,rainfall,temperature,PE,
// observed', or 'date,rainfall,temperature,observed' when PE comes from
// elsewhere; with --pe-oudin PE is that of Oudin et al. from the
// temperature column.
ObservedSeries read_observed_series(const std::string& file, const PeOptions& pe, double step_hours,
                                    bool fill_gaps, bool temperature = false);

// One row of an observed series as it is read.
struct ObservedRow {
    std::int64_t minutes; // the stamp, minutes_of its instant
    bool code_form;       // written YYYYMMDDhhmm (else YYYY-MM-DD)
    std::uint64_t line;   // 0 for a row filled in a gap
    double rainfall, pe, observed; // pe NaN without a PE column
    double temperature = 0.0;      // NaN without a temperature column
};

class LineReader;

// One reading of an observed series' lines, in blocks, as
// read_observed_series reads them: for a caller that goes over a file more
// than once instead of holding its rows.
class ObservedScan {
public:
    ObservedScan(const std::string& file, bool pe_column, const CalendarStep& calendar,
                 bool temperature_column = false);
    ~ObservedScan();
    // Reads every line, giving each row to row while no line was refused.
    // Throws Error at once when the file cannot be read and, once it is
    // read whole, for the first line whose fields or observed flow are
    // refused; returns the first refusal of the dates, rainfall or PE, ""
    // when there is none, for the caller to throw after the checks that
    // come before it.
    std::string scan(const std::function<void(const ObservedRow&)>& row);
    const std::string& source() const;
    std::uint64_t filled_steps() const;
    std::uint64_t filled_gaps() const;

private:
    struct Lines;
    std::unique_ptr<Lines> lines_;
};

// Whether every line of input can be read again from its start (a regular
// file, standard input included), so that a caller may read it in passes.
bool readable_again(const std::string& file);

// Rows a regular file of size bytes may hold at most when each holds at
// least row_bytes (for reserving): 0 for a file whose size is not known.
std::size_t rows_at_most(const std::string& file, std::size_t row_bytes);

} // namespace orvalis::io

#endif
