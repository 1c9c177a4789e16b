// The criteria of a run of GR4J or GR2M over a file's window, as
// 'orvalis evaluate' computes them: every criterion of one transform from
// sums gathered in passes over the period's steps (orvalis_criteria_sums).
// A regular file with a PE column is read once to check it and date its
// rows, then once per pass, the model run again in blocks each time, so
// that only the dates are held (8 bytes a row); any other input is held
// whole (rainfall, PE, observed and simulated flow, 40 bytes a row).
#ifndef ORVALIS_IO_EVALUATION_RUN_H
#define ORVALIS_IO_EVALUATION_RUN_H

#include "catalog/transform_sums.h"
#include "io/model_codes.h"
#include "io/pe_source.h"
#include "io/row_dates.h"
#include "io/run_window.h"
#include "io/snow_inputs.h"
#include "orvalis.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvalis::io {

struct EvaluationOptions {
    const ModelInfo* model = nullptr;
    double step = 24.0;
    std::vector<double> params, fill;
    int transform = ORVALIS_TRANSFORM_NONE; // simple or composite
    std::string warmup, period; // as for choose_window
    bool fill_gaps = false;
    SnowLayout snow; // the layers of a model fed by the snow routine
};

struct Evaluation {
    std::string source;
    RowDates dates;
    RunWindow window;
    std::uint64_t filled_steps = 0, filled_gaps = 0;
    orvalis_score scores[ORVALIS_CRITERIA];
    // The transform's simple parts (2 for a composite) and each
    // criterion's score on them.
    int parts = 1;
    int part_transforms[2] = {ORVALIS_TRANSFORM_NONE, -1};
    orvalis_score part_scores[2][ORVALIS_CRITERIA] = {};
};

// Reads file (PE as pe says; with a temperature column for a model fed by
// the snow routine or --pe-oudin, held whole, the melt thresholds those of
// the rows run) and scores the run. Throws Error with the
// messages of read_observed_series, choose_window and the model's run.
Evaluation evaluate_file(const std::string& file, const PeOptions& pe, const EvaluationOptions& o);

} // namespace orvalis::io

#endif
