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

// How a refused option is named in messages: as the command line names it
// ("--fill: ..."), for the batch whose command line takes those options, or
// as the argument of orvalis.calibrate_file ("fill: ...").
enum class OptionNames { command_line, python };

// The JSON line (ending in a newline) of the file read from path, named
// name in the line and in messages (the name given on the command line,
// when path is that name made absolute). Throws io::Error with the
// message 'orvalis calibrate' prints for a file or an option it refuses,
// the option named as names says. With report, also writes the report page
// 'orvalis calibrate --report' writes to that file.
std::string calibrate_file(const std::string& path, const std::string& name, const FileCalibration& options,
                           OptionNames names = OptionNames::command_line, const std::string& report = "");

} // namespace orvalis::python

#endif
