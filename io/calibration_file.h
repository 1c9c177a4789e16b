// The calibration of a file as 'orvalis calibrate' makes it: its options
// read and checked, the file's series and run window, the problem handed to
// the calibration routine and the JSON line of its result. The command line
// and the Python batch share these steps, so a file gives the same line
// through either.
#ifndef ORVALIS_IO_CALIBRATION_FILE_H
#define ORVALIS_IO_CALIBRATION_FILE_H

#include "io/json_values.h"
#include "io/model_codes.h"
#include "io/observed_series.h"
#include "io/pe_source.h"
#include "io/run_window.h"
#include "io/snow_inputs.h"
#include "orvalis.h"

#include <string>
#include <vector>

namespace orvalis::io {

// The options of 'orvalis calibrate' that shape one calibration, as given
// on its command line ("" for an option not given).
struct CalibrationOptions {
    std::string model = "gr4j";
    std::string criterion = "nse";
    std::string transform = "none";
    std::string warmup;
    std::string period;
    std::string fill = default_fill_option();
    std::string bounds; // "lo:hi,lo:hi,...", "" for the model's defaults
    double step = 0.0;
    bool step_given = false; // false: the model's default step
    bool fill_gaps = false;  // --fill-gaps
    unsigned long long seed = 0;
    int max_runs = 0; // 0: the model's default
    SnowOptions snow; // --layers and --reference-elevation of a model fed by the snow routine
};

// Those options read: codes, numbers, bounds (empty for the defaults).
struct CalibrationSettings {
    const ModelInfo* model = nullptr;
    double step = 0.0;
    bool fill_gaps = false;
    std::vector<double> fill;
    int criterion = 0;
    int transform = 0;
    std::vector<double> lower, upper;
    std::string warmup, period;
    unsigned long long seed = 0;
    int max_runs = 0;
    SnowLayout snow;
};

// Reads and checks the options in the order the command line reports them:
// model, fill, criterion, transform, bounds, warm-up, period, step. Throws
// Error with the command line's message.
CalibrationSettings read_calibration_settings(const CalibrationOptions& o);

// One file's problem: its series and the rows run (warm-up and period),
// which the calibration routine reads in place.
struct FileProblem {
    ObservedSeries series;
    RunWindow window;
};

// Reads the file ('-' standard input) and chooses its window; every
// message names the file. Throws Error when the problem leaves nothing to
// fit (catalog/calibration_problem.h: too few observed flows in the period,
// flows all equal or beyond the range of doubles, no rainfall in the run).
FileProblem read_problem(const std::string& file, const PeOptions& pe, const CalibrationSettings& s);

// The calibration routine's problem over f's rows; it points into f and s.
orvalis_calibration problem_of(const FileProblem& f, const CalibrationSettings& s);

// The JSON object of a result (its "file" the series' source, "filled" the
// rows filled in gaps of the stamps with --fill-gaps). Throws
// Error when the routine refused the problem.
Json result_json(const FileProblem& f, const CalibrationSettings& s, const orvalis_calibration_result& r);

} // namespace orvalis::io

#endif
