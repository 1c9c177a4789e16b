// Model runs of the simulation subcommands, read, run and written in
// blocks of rows: the run goes from block to block through the run-state
// routines (orvalis_gr4j_run, orvalis_gr2m_run ...), whose split runs equal the
// unsplit run to the bit, so memory does not grow with the series and the
// CSV is the one a whole run gives.
#ifndef ORVALIS_IO_MODEL_STREAM_H
#define ORVALIS_IO_MODEL_STREAM_H

#include "io/model_codes.h"
#include "io/pe_source.h"
#include "io/snow_inputs.h"
#include "io/state_run.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvalis::io {

// Rows read, run and written at a time.
constexpr std::size_t kBlockRows = 16384;

// A simulation subcommand (gr4j, gr2m, gr5j, gr6j, gr1a): input FILE (or standard input),
// PE as the options say, the run from the fill fractions or from
// --state-in, the CSV to output, the final state to --state-out when given.
// The dates keep the calendar of step; fill_gaps fills a gap with rows of
// missing values, counted on standard error.
//
// A model fed by the snow routine (on the layers of snow), or PE from the
// temperatures (--pe-oudin), reads 'date,rainfall,temperature,PE' (without
// PE with --pe-oudin), held whole: a run from no state takes the melt
// thresholds of the whole series.
void simulate_to_output(const ModelInfo& model, const std::string& input, const PeOptions& pe, double step,
                        bool fill_gaps, const std::vector<double>& params, const std::vector<double>& fill,
                        bool fill_given, const StateOptions& state, const std::string& output,
                        const SnowLayout& snow = {});

} // namespace orvalis::io

#endif
