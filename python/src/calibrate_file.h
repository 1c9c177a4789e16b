// The calibration of one file as 'orvalis calibrate MODEL FILE' makes it:
// the same reading of the series with observed flows, the same run window,
// the same search and the same JSON line.
#ifndef ORVALIS_PYTHON_CALIBRATE_FILE_H
#define ORVALIS_PYTHON_CALIBRATE_FILE_H

#include "io/calibration_file.h"

#include <string>

namespace orvalis::python {

// Options of 'orvalis calibrate', as given on its command line.
using FileCalibration = io::CalibrationOptions;

// The JSON line (ending in a newline) of the file read from path, named
// name in the line and in messages (the name given on the command line,
// when path is that name made absolute). Throws io::Error with the
// message 'orvalis calibrate' prints for a file or an option it refuses.
std::string calibrate_file(const std::string& path, const std::string& name, const FileCalibration& options);

} // namespace orvalis::python

#endif
