#include "python/src/arrays.h"

#include <cstdarg>
#include <cstdio>
#include <limits>

using namespace pybind11::literals;

namespace orvalis::python {

namespace {

std::string formatted(const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

} // namespace

void type_refusal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    throw py::type_error(text);
}

void value_refusal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    throw py::value_error(text);
}

std::size_t RealArray::count() const
{
    std::size_t n = 1;
    for (std::size_t s : shape) n *= s;
    return n;
}

bool RealArray::vector() const
{
    if (ndim <= 1) return true;
    return ndim == 2 && (shape[0] == 1 || shape[1] == 1 || count() == 0);
}

std::size_t ArrayProbe::count() const
{
    std::size_t n = 1;
    for (std::size_t s : shape) n *= s;
    return n;
}

bool ArrayProbe::needs_copy() const
{
    const bool float64 = array.dtype().is(py::dtype::of<double>());
    const bool in_order = (array.flags() & py::array::f_style) != 0;
    return !(float64 && in_order);
}

ArrayProbe probe_input(const char* name, int k, py::handle value)
{
    py::module_ numpy = py::module_::import("numpy");
    // numpy.asarray drops a masked array's mask: refused where anything is
    // masked, as no routine could tell a masked value from a given one.
    if (py::isinstance(value, numpy.attr("ma").attr("MaskedArray")) &&
        py::cast<bool>(numpy.attr("ma").attr("is_masked")(value)))
        value_refusal("%s: Wrong value for input argument #%d: An array with no masked element expected "
                      "(fill the masked elements first, e.g. a.filled(numpy.nan)).",
                      name, k + 1);
    py::object a;
    try {
        a = numpy.attr("asarray")(value);
    } catch (const py::error_already_set&) {
        // Ragged nested sequences and objects numpy cannot read.
        type_refusal("%s: Wrong type for input argument #%d: A real matrix expected.", name, k + 1);
    }
    ArrayProbe p;
    p.array = py::cast<py::array>(a);
    const char kind = p.array.dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u')
        type_refusal("%s: Wrong type for input argument #%d: A real matrix expected.", name, k + 1);
    p.ndim = static_cast<int>(p.array.ndim());
    for (int d = 0; d < p.ndim; ++d) p.shape.push_back(static_cast<std::size_t>(p.array.shape(d)));
    return p;
}

RealArray read_input(const ArrayProbe& probe)
{
    py::module_ numpy = py::module_::import("numpy");
    RealArray r;
    // No copy when the input already is contiguous float64 (Fortran order
    // for a matrix: the routines read columns).
    r.array = py::cast<py::array>(numpy.attr("asfortranarray")(probe.array, "dtype"_a = "float64"));
    r.ndim = static_cast<int>(r.array.ndim());
    for (int d = 0; d < r.ndim; ++d) r.shape.push_back(static_cast<std::size_t>(r.array.shape(d)));
    r.values = static_cast<const double*>(r.array.data());
    return r;
}

RealArray real_input(const char* name, int k, py::handle value)
{
    return read_input(probe_input(name, k, value));
}

py::array new_array(const std::vector<std::size_t>& shape, double** data)
{
    std::vector<py::ssize_t> dims(shape.begin(), shape.end());
    std::vector<py::ssize_t> strides(dims.size());
    py::ssize_t stride = sizeof(double);
    for (std::size_t d = 0; d < dims.size(); ++d) {
        strides[d] = stride;
        stride *= dims[d] > 0 ? dims[d] : 1;
    }
    py::array_t<double> array(dims, strides);
    double* values = array.mutable_data();
    const std::size_t count = static_cast<std::size_t>(array.size());
    for (std::size_t i = 0; i < count; ++i) values[i] = std::numeric_limits<double>::quiet_NaN();
    *data = values;
    return std::move(array);
}

std::string text_input(const char* name, int k, py::handle value)
{
    if (!py::isinstance<py::str>(value))
        type_refusal("%s: Wrong type for input argument #%d: A string expected.", name, k + 1);
    return py::cast<std::string>(value);
}

std::vector<std::string> texts_input(const char* name, int k, py::handle value)
{
    std::vector<std::string> out;
    if (py::isinstance<py::str>(value)) {
        out.push_back(py::cast<std::string>(value));
        return out;
    }
    const bool sequence = py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value) ||
                          py::isinstance<py::array>(value);
    if (sequence) {
        for (py::handle item : value) {
            if (!py::isinstance<py::str>(item)) {
                out.clear();
                break;
            }
            out.push_back(py::cast<std::string>(item));
        }
        if (!out.empty() || py::len(value) == 0) return out;
    }
    type_refusal("%s: Wrong type for input argument #%d: A matrix of strings expected.", name, k + 1);
}

} // namespace orvalis::python
