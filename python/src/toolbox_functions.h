// The ten toolbox functions, called by name with their inputs in order
// (None for a trailing input left to its default).
#ifndef ORVALIS_PYTHON_TOOLBOX_FUNCTIONS_H
#define ORVALIS_PYTHON_TOOLBOX_FUNCTIONS_H

#include <pybind11/pybind11.h>

#include <string>

namespace orvalis::python {

// The results in the order the function returns them: one array, or a
// tuple of arrays for a function with several results (GR4J: Q, S, R, F,
// Pr). Raises TypeError or ValueError for inputs the function refuses.
pybind11::object call_toolbox_function(const std::string& name, const pybind11::tuple& values);

} // namespace orvalis::python

#endif
