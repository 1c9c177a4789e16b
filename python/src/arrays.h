// NumPy arrays in and out of the extension: inputs checked for their type
// and read in place when they are contiguous float64, results created as
// new arrays; refusals raised as TypeError or ValueError worded as the
// other surfaces word them ("NAME: Wrong size for input argument #k: ...").
#ifndef ORVALIS_PYTHON_ARRAYS_H
#define ORVALIS_PYTHON_ARRAYS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <vector>

namespace orvalis::python {

namespace py = pybind11;

// Raise "NAME: TEXT" as a TypeError or a ValueError (printf-style).
[[noreturn]] __attribute__((format(printf, 1, 2))) void type_refusal(const char* format, ...);
[[noreturn]] __attribute__((format(printf, 1, 2))) void value_refusal(const char* format, ...);

// A real array input: the float64 array read (the caller's own when it was
// already contiguous float64, else a converted copy), its shape and data.
struct RealArray {
    py::array array;      // keeps the data alive
    int ndim = 0;
    std::vector<std::size_t> shape;
    const double* values = nullptr;

    std::size_t count() const;
    bool scalar() const { return count() == 1 && ndim <= 2; }
    // 0-d, 1-d, or 2-d with a single row or column (or empty).
    bool vector() const;
};

// How a Python user raises the cap on result sizes.
constexpr const char* kRaiseResultCap =
    "raise it with orvalis.set_result_cap(n) or the environment variable ORVALIS_MAX_RESULT_ELEMENTS";

// Input k (0-based) of function name, its type checked but its values not
// yet read: numbers, booleans excluded; anything else raises TypeError "A
// real matrix expected.". A masked array with elements masked raises
// ValueError: its mask would otherwise be lost.
struct ArrayProbe {
    py::array array;      // numpy.asarray of the value: no copy of an array
    int ndim = 0;
    std::vector<std::size_t> shape;

    std::size_t count() const;
    // Whether reading it as float64 in Fortran order needs a copy.
    bool needs_copy() const;
};
ArrayProbe probe_input(const char* name, int k, py::handle value);

// The probed input read as float64, column-major (Fortran order): in
// place when it already is, else a converted copy.
RealArray read_input(const ArrayProbe& probe);

// Input k (0-based) of function name as a real array: probe_input, then
// read_input. 2-d arrays are read column-major (Fortran order): a C-ordered
// one is copied.
RealArray real_input(const char* name, int k, py::handle value);

// Whether an optional input was given (not None).
inline bool given(py::handle value) { return !value.is_none(); }

// A new float64 array of the given shape (column-major for 2-d), every
// element NaN, and its data.
py::array new_array(const std::vector<std::size_t>& shape, double** data);

// A single string (TypeError "A string expected." otherwise), or the
// strings of a string or a sequence of strings ("A matrix of strings
// expected.").
std::string text_input(const char* name, int k, py::handle value);
std::vector<std::string> texts_input(const char* name, int k, py::handle value);

} // namespace orvalis::python

#endif
