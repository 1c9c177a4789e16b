// Run states of GR4J and GR2M in a small JSON file, so that a run can be
// continued where another ended:
//   {"model":"gr4j","production_store":S,"routing_store":R,"missing_count":k,
//    "uh1":[495 numbers],"uh2":[990 numbers]}
// (GR2M without uh1 and uh2). Numbers are written so that they read back
// as the same doubles.
#ifndef ORVALIS_IO_STATE_FILE_H
#define ORVALIS_IO_STATE_FILE_H

#include "io/series_io.h"

#include <string>
#include <vector>

namespace orvalis::io {

// The JSON text of a state in the layout of the core routines
// (orvalis_gr4j_run, orvalis_gr2m_run) of model "gr4j" or "gr2m".
std::string state_text(const std::string& model, const std::vector<double>& state);

// The state held by a state file of that model, in the core's layout.
// Throws Error naming input.source when the text is not such a state:
// not JSON, another model, a field missing, unknown or not a number, an
// array of the wrong length, a missing count that is not a whole number.
// The domain of the values (levels within the capacities) is the model's
// to check.
std::vector<double> read_state(const InputText& input, const std::string& model);

} // namespace orvalis::io

#endif
