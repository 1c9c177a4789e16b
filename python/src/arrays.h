// NumPy arrays in and out of the extension: inputs checked for their type
// and read in place when they are contiguous float64, results created as
// new arrays; refusals raised as TypeError or ValueError worded as the
// other surfaces word them ("NAME: Wrong size for input argument #k: ...").
// A short call spends more in this frame than in its routine: the NumPy
// objects it asks for are looked up once, when the module is imported; a
// Python float or int and an ndarray that already is float64 in Fortran
// order are read without a call into NumPy, and nothing is allocated but the
// copies of inputs that need one and the results.
#ifndef ORVALIS_PYTHON_ARRAYS_H
#define ORVALIS_PYTHON_ARRAYS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace orvalis::python {

namespace py = pybind11;

// Raise "NAME: TEXT" as a TypeError or a ValueError (printf-style).
[[noreturn]] __attribute__((format(printf, 1, 2))) void type_refusal(const char* format, ...);
[[noreturn]] __attribute__((format(printf, 1, 2))) void value_refusal(const char* format, ...);

// Looks up, once, the NumPy functions and types the inputs are read with;
// called when the module is imported.
void cache_numpy_objects();

// The dimensions of an array, held in place (as many as NumPy allows).
class Dims {
public:
    static constexpr int kCapacity = 64;
    Dims() = default;
    Dims(std::initializer_list<std::size_t> list);
    Dims(const Dims& other) { *this = other; }
    Dims& operator=(const Dims& other);

    void push_back(std::size_t size) { sizes_[count_++] = size; }
    std::size_t size() const { return static_cast<std::size_t>(count_); }
    std::size_t operator[](std::size_t d) const { return sizes_[d]; }
    const std::size_t* begin() const { return sizes_; }
    const std::size_t* end() const { return sizes_ + count_; }
    // The product of the dimensions (1 for none).
    std::size_t product() const;

private:
    int count_ = 0;
    std::size_t sizes_[kCapacity];
};

// A real array input: the float64 array read (the caller's own when it was
// already contiguous float64, else a converted copy; none for a Python
// number, held in number), its shape and data.
struct RealArray {
    py::object array;     // keeps the data alive (an ndarray; none for a number)
    int ndim = 0;
    Dims shape;
    const double* values = nullptr;
    double number = 0.0;  // the value of a Python number

    RealArray() = default;
    RealArray(const RealArray& other) { *this = other; }
    RealArray& operator=(const RealArray& other);

    std::size_t count() const { return shape.product(); }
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
// ValueError: its mask would otherwise be lost. A Python float or int is
// held as its value, as the 0-d array numpy.asarray would make of it.
struct ArrayProbe {
    py::object array;     // numpy.asarray of the value, an ndarray: no copy of an array
    int ndim = 0;
    Dims shape;
    bool number = false;  // a Python float or int (no array)
    bool integral = false; // that number is an int (read through a copy)
    double value = 0.0;

    std::size_t count() const { return shape.product(); }
    // Whether reading it as float64 in Fortran order needs a copy.
    bool needs_copy() const;
};
ArrayProbe probe_input(const char* name, int k, py::handle value);

// The probed input read as float64, column-major (Fortran order), at least
// 1-d: in place when it already is, else a converted copy.
RealArray read_input(const ArrayProbe& probe);

// Input k (0-based) of function name as a real array: probe_input, then
// read_input. 2-d arrays are read column-major (Fortran order): a C-ordered
// one is copied.
RealArray real_input(const char* name, int k, py::handle value);

// Whether an optional input was given (not None).
inline bool given(py::handle value) { return !value.is_none(); }

// A new float64 array of the given shape (column-major for 2-d) and its
// data: every element NaN, or left as allocated for a caller that fills it.
enum class Filled { nan, by_caller };
py::array new_array(const Dims& shape, double** data, Filled filled = Filled::nan);

// A single string (TypeError "A string expected." otherwise), or the
// strings of a string or a sequence of strings ("A matrix of strings
// expected.").
std::string text_input(const char* name, int k, py::handle value);
std::vector<std::string> texts_input(const char* name, int k, py::handle value);

} // namespace orvalis::python

#endif
