// The ten toolbox functions, each bound to its description once and called
// with its inputs in order (None for a trailing input left to its default).
#ifndef ORVALIS_PYTHON_TOOLBOX_FUNCTIONS_H
#define ORVALIS_PYTHON_TOOLBOX_FUNCTIONS_H

#include <pybind11/pybind11.h>

#include <string>

namespace orvalis::python {

// The function called name as a Python callable taking every input in
// order, positionally. It returns the results in the order the function
// returns them: one array, or a tuple of arrays for a function with several
// results (GR4J: Q, S, R, F, Pr), and raises TypeError or ValueError for
// inputs the function refuses (ValueError "NAME: This function is not
// available in this build." for a name this build does not describe).
pybind11::object toolbox_function(const std::string& name);

} // namespace orvalis::python

#endif
