// One rainfall-runoff run (model (GR4J, GR5J, GR6J, GR2M, GR1A)) over a dated series, shared by the
// gr4j, gr2m and demo subcommands.
#ifndef ORVALIS_CLI_MODEL_RUN_H
#define ORVALIS_CLI_MODEL_RUN_H

#include "io/series_io.h"
#include "io/state_run.h"

#include <vector>

namespace orvalis::cli {

using namespace orvalis::io;

struct ModelRun {
    double fill[2];                           // fill fractions as clamped by the model
    std::vector<std::vector<double>> results; // in the variable order of the description
    std::string csv;                          // date column, then the results as returned
};

// Runs the model named function ("GR4J" or "GR2M", whose descriptions share
// their inputs and results) over the rainfall (column 0) and PE (column 1)
// of series. Throws Failure when the step is not a positive number or the
// model rejects it.
ModelRun run_model(const char* function, const DatedSeries& series, double step, const std::vector<double>& params,
                   const std::vector<double>& fill);

// The input format, units, clamps and missing-value rule, for help texts.
extern const char* const kGr4jFormatHelp;

} // namespace orvalis::cli

#endif
