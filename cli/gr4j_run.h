// One GR4J run over a dated series, shared by the gr4j and demo subcommands.
#ifndef ORVALIS_CLI_GR4J_RUN_H
#define ORVALIS_CLI_GR4J_RUN_H

#include "cli/series_io.h"

#include <vector>

namespace orvalis::cli {

constexpr double kDefaultFill[2] = {0.6, 0.7};

struct Gr4jRun {
    double fill[2];                           // fill fractions as clamped by the model
    std::vector<std::vector<double>> results; // in the variable order of the description
    std::string csv;                          // date column, then the results as returned
};

// Runs c_GR4J over the rainfall (column 0) and PE (column 1) of series.
// Throws Failure when the model rejects the time step.
Gr4jRun run_gr4j(const DatedSeries& series, double step, const std::vector<double>& params,
                 const std::vector<double>& fill);

// The input format, units, clamps and missing-value rule, for help texts.
extern const char* const kGr4jFormatHelp;

} // namespace orvalis::cli

#endif
