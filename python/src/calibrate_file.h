// The calibration of one file as 'orvalis calibrate MODEL FILE' makes it:
// the same reading of the series with observed flows, the same run window,
// the same search and the same JSON line.
#ifndef ORVALIS_PYTHON_CALIBRATE_FILE_H
#define ORVALIS_PYTHON_CALIBRATE_FILE_H

#include <string>

namespace orvalis::python {

// Options of 'orvalis calibrate', as given on its command line ("" for an
// option not given; step NaN for the model's default step).
struct FileCalibration {
    std::string model = "gr4j";
    std::string criterion = "nse";
    std::string transform = "none";
    std::string warmup;
    std::string period;
    std::string fill = "0.6,0.7";
    std::string bounds; // "lo:hi,lo:hi,...", "" for the defaults
    double step = 0.0;
    bool step_given = false;
    unsigned long long seed = 0;
    int max_runs = 0;
};

// The JSON line (ending in a newline) of the file read from path, named
// name in the line and in messages (the name given on the command line,
// when path is that name made absolute). Throws cli::Failure with the
// message 'orvalis calibrate' prints for a file or an option it refuses.
std::string calibrate_file(const std::string& path, const std::string& name, const FileCalibration& options);

} // namespace orvalis::python

#endif
