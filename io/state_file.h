// Run states of the models in a small JSON file, so that a run can be
// continued where another ended, one field per entry of the model table's
// state fields, in the order of the state's layout:
//   {"model":"gr4j","production_store":S,"routing_store":R,"missing_count":k,
//    "uh1":[495 numbers],"uh2":[990 numbers]}
// (GR2M without uh1 and uh2; GR5J with one "uh" of 990; GR6J with an
// "exponential_store" after the routing store; GR1A "previous_rainfall",
// "previous_known", "missing_count"). Numbers are written so that they read
// back as the same doubles.
#ifndef ORVALIS_IO_STATE_FILE_H
#define ORVALIS_IO_STATE_FILE_H

#include "catalog/model_table.h"
#include "io/series_io.h"

#include <string>
#include <vector>

namespace orvalis::io {

// The JSON text of a state in the layout of the core routines
// (orvalis_gr4j_run ...) of the model named ("gr4j" ...).
// A model fed by the snow routine adds the snow state of its layers
// ("snowpack", "thermal_state", "melt_threshold": arrays of layers numbers).
std::string state_text(const Model& model, const std::vector<double>& state, int layers = 0);

// The state held by a state file of that model, in the core's layout.
// Throws Error naming input.source when the text is not such a state:
// not JSON, another model, a field missing, unknown or not a number, an
// array of the wrong length, a missing count that is not a whole number.
// The domain of the values (levels within the capacities) is the model's
// to check.
std::vector<double> read_state(const InputText& input, const Model& model, int layers = 0);

} // namespace orvalis::io

#endif
