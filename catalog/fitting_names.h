// The names the fitting functions take, in any case: models ("GR4J",
// "gr2m"), efficiency criteria ("NSE" ...) and flow transforms ("none",
// "sqrt" ...), and the wording of the set a refused name should be in:
// {"NSE", "KGE"}.
#ifndef ORVALIS_CATALOG_FITTING_NAMES_H
#define ORVALIS_CATALOG_FITTING_NAMES_H

#include "catalog/fitting_models.h"

#include <string>
#include <vector>

namespace orvalis {

// The model of a name, or nullptr; "{"GR4J", "GR2M"}".
const Model* model_named(const std::string& name);
std::string model_set();

// The names of the first count criteria (ORVALIS_CRITERIA of them to judge
// flows, ORVALIS_BIAS to calibrate); the code of a name among them, or -1;
// their set.
std::vector<std::string> criterion_names(int count);
int criterion_code(const std::string& name, int count);
std::string criterion_set(int count);

// The code of a flow transform's name, or -1; the set of the names.
int transform_code(const std::string& name);
std::string transform_set();

} // namespace orvalis

#endif
