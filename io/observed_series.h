// Series with observed flows for judging and fitting the models: the
// forcing (rainfall and PE, PE from any of the three sources) and the
// observed flow of every row, NaN where it is missing.
#ifndef ORVALIS_IO_OBSERVED_SERIES_H
#define ORVALIS_IO_OBSERVED_SERIES_H

#include "io/pe_source.h"
#include "io/series_io.h"

#include <string>
#include <vector>

namespace orvalis::io {

struct ObservedSeries {
    DatedSeries forcing;          // columns[0] rainfall, columns[1] PE
    std::vector<double> observed; // one per row; NaN where missing
};

// Reads 'date,rainfall,PE,observed', or 'date,rainfall,observed' when PE
// comes from --pe-from or --lat/--temps. The observed flow is the last
// field: empty, NA or NaN (any case) or a negative number is missing; any
// other text must be a finite number. The other fields follow the rules of
// the simulation subcommands, line numbers and the calendar of step_hours
// included; a row filled in a gap (fill_gaps) has no observed flow.
ObservedSeries read_observed_series(const std::string& file, const PeOptions& pe, double step_hours,
                                    bool fill_gaps);

} // namespace orvalis::io

#endif
