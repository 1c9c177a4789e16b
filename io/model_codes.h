// The names the fitting subcommands take on the command line (models,
// criteria, flow transforms), read through the model, criterion and
// transform tables of the catalog, and the command line's wording of a
// refused name or time step.
#ifndef ORVALIS_IO_MODEL_CODES_H
#define ORVALIS_IO_MODEL_CODES_H

#include "catalog/model_table.h"

#include <string>
#include <vector>

namespace orvalis::io {

// The command line's models are the catalog's.
using ModelInfo = orvalis::Model;

// The model of a name as the command line spells it ("gr4j" or "gr2m").
// Throws Error for another.
const ModelInfo& model_info(const std::string& name);

// The models' names as the command line spells them ("gr4j", "gr2m") and
// their text in help and refusals: "gr4j, gr2m, gr5j, gr6j or gr1a".
std::vector<std::string> model_names();
std::string model_names_text();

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

// "0.6,0.7": the default fill fractions as --fill takes them.
std::string default_fill_option();

// "24 for gr4j, 720 for gr2m": each model's default time step in hours.
std::string default_steps_text();

// "500 for gr4j, 100 for gr2m": each model's default run allowance.
std::string default_runs_text();

} // namespace orvalis::io

#endif
