// The report page of a run against observed flows, written by
// 'orvalis report', 'orvalis calibrate --report' and 'orvalis demo': the
// model run from its fill fractions over the rows of the window (or flows
// given), the water balance, the charts' data and the tables, into one
// HTML file.
#ifndef ORVALIS_IO_REPORT_RUN_H
#define ORVALIS_IO_REPORT_RUN_H

#include "io/calibration_file.h"
#include "io/model_codes.h"
#include "io/observed_series.h"
#include "io/run_window.h"
#include "io/snow_inputs.h"
#include "report/report_page.h"
#include "orvalis.h"

#include <string>
#include <vector>

namespace orvalis::io {

struct RunReport {
    const ModelInfo* model = nullptr;
    const ObservedSeries* series = nullptr; // rainfall, PE and observed flow of every row
    RunWindow window;
    double step = 24.0;
    std::vector<double> params; // empty when simulated is given
    std::vector<double> fill;
    // The layers of a model fed by the snow routine; the series then holds
    // the temperature of every row.
    SnowLayout snow;
    // Simulated flow of every row of series, when the run is not made
    // here (no water balance then); empty to run the model.
    std::vector<double> simulated;
    std::string title;
    std::string observed_label = "observed";
    std::string simulated_label = "simulated";
    std::vector<std::string> inputs;             // files read, named on the page
    std::vector<report::Fact> calibration;       // empty when not a calibration
    int calibrated_criterion = -1, calibrated_transform = -1;
    std::string output;                          // the HTML file; "-" standard output (write_run_report)
};

// "NSE on raw flows", "KGE on square roots of flows"...: a criterion and
// the transform of the flows it is computed on, in words.
std::string criterion_in_words(int criterion, int transform);

// The facts a calibration's page shows: the criterion and whether it is
// minimised or maximised, its value (or why it is undefined), the model runs
// made, the search bounds (the model's defaults at the step when lower is
// empty) and the seed.
std::vector<report::Fact> calibration_facts(const ModelInfo& model, double step, const std::vector<double>& lower,
                                            const std::vector<double>& upper, int criterion, int transform,
                                            const orvalis_calibration_result& result, unsigned long long seed);

// The report page of a calibration of a file as 'orvalis calibrate' makes
// it (calibration_file.h): the parameters found, run over the file's warm-up
// and period, the title naming the series' source and the page the file
// input. Throws Error.
std::string calibration_page(const FileProblem& f, const CalibrationSettings& s, const orvalis_calibration_result& r,
                             const std::string& input);

// Runs the model and builds the page. Throws Error.
std::string run_report_page(const RunReport& r);

// The same, the page written to r.output whole or not at all.
void write_run_report(const RunReport& r);

} // namespace orvalis::io

#endif
