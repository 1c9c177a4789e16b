// The names the fitting subcommands take on the command line (models,
// criteria, flow transforms) and the codes of the core routines they stand
// for.
#ifndef ORVALIS_IO_MODEL_CODES_H
#define ORVALIS_IO_MODEL_CODES_H

#include <string>
#include <vector>

namespace orvalis::io {

struct ModelInfo {
    const char* name;        // as on the command line: "gr4j", "gr2m"
    const char* function;    // toolbox function: "GR4J", "GR2M"
    int code;                // ORVALIS_MODEL_GR4J or ORVALIS_MODEL_GR2M
    int parameters;          // 4 or 2
    double default_step;     // hours: 24 for GR4J, 720 (a month of 30 days) for GR2M
    const char* param_names; // "X1,X2,X3,X4" or "X1,X2"
    int state_length;        // ORVALIS_GR4J_STATE_LENGTH or ORVALIS_GR2M_STATE_LENGTH
};

// The model of a name ("gr4j" or "gr2m"). Throws Error for another.
const ModelInfo& model_info(const std::string& name);

// The names accepted by --criterion and --transform, lower case.
std::vector<std::string> criterion_names(bool calibrated_only);
std::vector<std::string> transform_names();

// Codes of those names in any case (ORVALIS_NSE ..., ORVALIS_TRANSFORM_...).
// Throw Error "WHERE: unknown criterion 'x' (one of nse, kge, ...)" for
// another name, where naming the option or the file and line it came from.
// calibrated_only leaves out the criteria no calibration uses (bias).
int criterion_code(const std::string& name, const std::string& where = "--criterion", bool calibrated_only = false);
int transform_code(const std::string& name, const std::string& where = "--transform");

// The time steps the fitting and simulation subcommands take, in hours:
// from one minute to one year (a leap year's 8784 hours).
constexpr double kShortestStep = 1.0 / 60.0;
constexpr double kLongestStep = 8784.0;

// Throws Error, worded as the simulation subcommands word it, when the
// model refuses the time step (not a positive number of hours, outside
// kShortestStep to kLongestStep; for GR4J, below 24 hours without dividing
// the day).
void check_model_step(const ModelInfo& model, double step);

} // namespace orvalis::io

#endif
