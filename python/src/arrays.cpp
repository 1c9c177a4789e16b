/*
 * Turns Python values into column-major float64 data the routines can read, and creates the NumPy
 * arrays their results go into. An input passes through two stages: the probe settles its type and
 * shape without converting any value, then the read either borrows the caller's memory or makes a
 * converted copy, so a caller can weigh the cost of the copy in between. Both stages and the
 * creation of results rely on one set of cached NumPy objects, which has to be filled before they
 * run. Refusals leave as C++ exceptions that pybind11 turns into TypeError or ValueError.
 */
#include "python/src/arrays.h"

#include <cstdarg>
#include <cstdio>
#include <limits>

using namespace pybind11::literals;

namespace orvalis::python {

namespace {

std::string formatted(const char* format, va_list args)
{
    // A message longer than 511 characters is cut there, since vsnprintf stays within the size
    // given and ends the text with a zero.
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
    // va_end has to come before the throw, which leaves the function; the text is already in a
    // string of its own by then.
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

namespace {

// The NumPy objects the inputs are read with, looked up when the module is
// imported; held for the life of the process (never released, so that no
// reference is dropped after the interpreter has gone).
struct NumpyObjects {
    PyObject* asarray = nullptr;
    PyObject* asfortranarray = nullptr;
    PyObject* masked_array = nullptr; // the type numpy.ma.MaskedArray
    PyObject* is_masked = nullptr;
    PyObject* float64_keywords = nullptr; // {"dtype": "float64"}
    PyObject* float64 = nullptr;          // the descriptor of float64
};

// The pointers are null until cache_numpy_objects has run, and the functions below use them
// without a test. Being plain pointers, they have no destructor that would touch Python at exit.
NumpyObjects numpy_objects;

// release() hands over the pointer without lowering the reference count, so the object stays alive
// for good.
PyObject* kept(py::object object) { return object.release().ptr(); }

// Reads the object's memory as an ndarray header with no check of its type: a must already hold an
// ndarray.
py::detail::PyArray_Proxy* proxy(const py::object& a) { return py::detail::array_proxy(a.ptr()); }

} // namespace

void cache_numpy_objects()
{
    py::module_ numpy = py::module_::import("numpy");
    py::module_ masked = py::module_::import("numpy.ma");
    // Filled locally and published in one assignment at the end, so that a failed lookup, which
    // throws, leaves numpy_objects as it was.
    NumpyObjects o;
    o.asarray = kept(numpy.attr("asarray"));
    o.asfortranarray = kept(numpy.attr("asfortranarray"));
    o.masked_array = kept(masked.attr("MaskedArray"));
    o.is_masked = kept(masked.attr("is_masked"));
    o.float64_keywords = kept(py::dict(py::arg("dtype") = "float64"));
    o.float64 = kept(py::dtype::of<double>());
    numpy_objects = o;
}

Dims::Dims(std::initializer_list<std::size_t> list)
{
    // push_back does not test the capacity: a list longer than kCapacity would write past sizes_.
    for (std::size_t size : list) push_back(size);
}

Dims& Dims::operator=(const Dims& other)
{
    count_ = other.count_;
    // The entries from count_ on are uninitialized and are left out, which also keeps the copy of
    // a 1-d or 2-d shape short.
    for (int d = 0; d < count_; ++d) sizes_[d] = other.sizes_[d];
    return *this;
}

std::size_t Dims::product() const
{
    std::size_t n = 1;
    // One dimension of 0 makes the whole product 0: {3, 4} gives 12 and {3, 0} gives 0.
    for (int d = 0; d < count_; ++d) n *= sizes_[d];
    return n;
}

// Written out because values may point into the object itself. A memberwise copy would keep the
// address of other.number, which dangles once other is gone.
RealArray& RealArray::operator=(const RealArray& other)
{
    array = other.array;
    ndim = other.ndim;
    shape = other.shape;
    number = other.number;
    // A number's value is held by the array object itself.
    values = other.values == &other.number ? &number : other.values;
    return *this;
}

bool RealArray::vector() const
{
    if (ndim <= 1) return true;
    // Shapes 1 x 5, 5 x 1 and 0 x 3 pass, 2 x 3 does not; with three dimensions even 1 x 1 x 5 is
    // refused.
    return ndim == 2 && (shape[0] == 1 || shape[1] == 1 || count() == 0);
}

bool ArrayProbe::needs_copy() const
{
    if (number) return integral;
    const auto& api = py::detail::npy_api::get();
    // Equivalence covers the byte order too, so a byte-swapped float64 array counts as needing a
    // copy.
    const bool float64 = api.PyArray_EquivTypes_(proxy(array)->descr, numpy_objects.float64);
    // A contiguous 1-d array carries this flag whatever order it was made in; a slice such as
    // a[::2] does not and is copied.
    const bool in_order = (proxy(array)->flags & py::detail::npy_api::NPY_ARRAY_F_CONTIGUOUS_) != 0;
    return !(float64 && in_order);
}

namespace {

// A Python float, or an int numpy.asarray makes an int64 of (bool is not
// one): its value, as the routines read it.
bool python_number(py::handle value, ArrayProbe& p)
{
    // The exact type is asked for, so subclasses take the longer way through NumPy: numpy.float64
    // is accepted there, while bool, a subclass of int, ends as an array of kind 'b' and is
    // refused.
    if (PyFloat_CheckExact(value.ptr())) {
        p.value = PyFloat_AS_DOUBLE(value.ptr());
        p.number = true;
        return true;
    }
    if (PyLong_CheckExact(value.ptr())) {
        int overflow = 0;
        const long long whole = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
        // -1 is both a valid value and the error mark, so the pending error is looked at to tell
        // them apart. An int outside the 64-bit range sets overflow instead.
        if (overflow != 0 || (whole == -1 && PyErr_Occurred())) {
            PyErr_Clear();
            return false; // numpy.asarray makes another type of it
        }
        // Beyond 2^53 the value is rounded to a nearby double: 9007199254740993 becomes
        // 9007199254740992.
        p.value = static_cast<double>(whole);
        p.number = p.integral = true;
        return true;
    }
    return false;
}

void refuse_masked(const char* name, int k, py::handle value)
{
    // numpy.asarray drops a masked array's mask: refused where anything is
    // masked, as no routine could tell a masked value from a given one.
    const int masked_array = PyObject_IsInstance(value.ptr(), numpy_objects.masked_array);
    if (masked_array < 0) throw py::error_already_set();
    if (masked_array == 0) return;
    py::object masked = py::reinterpret_steal<py::object>(
        PyObject_CallOneArg(numpy_objects.is_masked, value.ptr()));
    // A null result means the call raised; the Python error is passed on as it stands.
    if (!masked) throw py::error_already_set();
    if (py::cast<bool>(masked))
        value_refusal("%s: Wrong value for input argument #%d: An array with no masked element expected "
                      "(fill the masked elements first, e.g. a.filled(numpy.nan)).",
                      name, k + 1);
}

} // namespace

ArrayProbe probe_input(const char* name, int k, py::handle value)
{
    ArrayProbe p;
    if (python_number(value, p)) return p;
    const auto& api = py::detail::npy_api::get();
    // Compares the exact type, so that subclasses of ndarray, MaskedArray among them, go through
    // the mask check below.
    if (Py_TYPE(value.ptr()) == api.PyArray_Type_) {
        // numpy.asarray gives an ndarray itself.
        p.array = py::reinterpret_borrow<py::object>(value);
    } else {
        refuse_masked(name, k, value);
        PyObject* a = PyObject_CallOneArg(numpy_objects.asarray, value.ptr());
        // Ragged nested sequences and objects numpy cannot read.
        if (a == nullptr) {
            PyErr_Clear();
            type_refusal("%s: Wrong type for input argument #%d: A real matrix expected.", name, k + 1);
        }
        p.array = py::reinterpret_steal<py::object>(a);
    }
    const py::detail::PyArray_Proxy* a = proxy(p.array);
    const char kind = py::detail::array_descriptor_proxy(a->descr)->kind;
    // Floats, signed and unsigned integers of whatever width pass; bool, complex, text and object
    // arrays are refused, None among them as it becomes an object array.
    if (kind != 'f' && kind != 'i' && kind != 'u')
        type_refusal("%s: Wrong type for input argument #%d: A real matrix expected.", name, k + 1);
    p.ndim = a->nd;
    for (int d = 0; d < p.ndim; ++d) p.shape.push_back(static_cast<std::size_t>(a->dimensions[d]));
    return p;
}

RealArray read_input(const ArrayProbe& probe)
{
    RealArray r;
    if (probe.number) {
        // The 1-element array numpy.asfortranarray makes of a number.
        r.number = probe.value;
        // Points into r itself; the assignment operator of RealArray redirects it when r is
        // copied.
        r.values = &r.number;
        r.ndim = 1;
        r.shape.push_back(1);
        return r;
    }
    if (!probe.needs_copy()) {
        // numpy.asfortranarray gives the array itself, a 0-d one as 1-d.
        r.array = probe.array;
        r.shape = probe.shape;
        if (probe.ndim == 0) r.shape.push_back(1);
        r.ndim = static_cast<int>(r.shape.size());
        // The data belongs to the ndarray, so the pointer is good for as long as r.array holds its
        // reference.
        r.values = reinterpret_cast<const double*>(proxy(r.array)->data);
        return r;
    }
    // A copy, float64 in Fortran order (the routines read columns).
    PyObject* args[] = {probe.array.ptr()};
    PyObject* converted =
        PyObject_VectorcallDict(numpy_objects.asfortranarray, args, 1, numpy_objects.float64_keywords);
    if (converted == nullptr) throw py::error_already_set();
    r.array = py::reinterpret_steal<py::object>(converted);
    const py::detail::PyArray_Proxy* a = proxy(r.array);
    // The shape is taken from the converted array, not from the probe, because NumPy returns at
    // least one dimension: a 0-d integer array arrives here as {1}.
    r.ndim = a->nd;
    for (int d = 0; d < r.ndim; ++d) r.shape.push_back(static_cast<std::size_t>(a->dimensions[d]));
    r.values = reinterpret_cast<const double*>(a->data);
    return r;
}

RealArray real_input(const char* name, int k, py::handle value)
{
    return read_input(probe_input(name, k, value));
}

py::array new_array(const Dims& shape, double** data, Filled filled)
{
    const int nd = static_cast<int>(shape.size());
    py::ssize_t dims[Dims::kCapacity];
    py::ssize_t strides[Dims::kCapacity];
    py::ssize_t stride = sizeof(double);
    for (int d = 0; d < nd; ++d) {
        dims[d] = static_cast<py::ssize_t>(shape[static_cast<std::size_t>(d)]);
        // Column-major strides in bytes: a 3 x 2 array gets 8 and 24. A dimension of 0 is counted
        // as 1 below, so that later strides do not collapse to 0.
        strides[d] = stride;
        stride *= dims[d] > 0 ? dims[d] : 1;
    }
    const auto& api = py::detail::npy_api::get();
    // The descriptor reference is taken over by the new array.
    Py_INCREF(numpy_objects.float64);
    PyObject* created =
        api.PyArray_NewFromDescr_(api.PyArray_Type_, numpy_objects.float64, nd, dims, strides, nullptr, 0, nullptr);
    if (created == nullptr) throw py::error_already_set();
    py::array array = py::reinterpret_steal<py::array>(created);
    double* values = reinterpret_cast<double*>(proxy(array)->data);
    // An element the routine leaves unwritten then reads as missing. With by_caller the memory is
    // uninitialized and the caller has to write the whole of it.
    if (filled == Filled::nan) {
        const std::size_t count = shape.product();
        for (std::size_t i = 0; i < count; ++i) values[i] = std::numeric_limits<double>::quiet_NaN();
    }
    *data = values;
    return array;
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
            // Elements of a NumPy text array are numpy.str_, a subclass of str, and pass. One
            // other item, as in ["a", 1], empties the list, which leads to the refusal below.
            if (!py::isinstance<py::str>(item)) {
                out.clear();
                break;
            }
            out.push_back(py::cast<std::string>(item));
        }
        // An empty result is accepted when the sequence itself was empty; otherwise it marks a
        // refused item.
        if (!out.empty() || py::len(value) == 0) return out;
    }
    type_refusal("%s: Wrong type for input argument #%d: A matrix of strings expected.", name, k + 1);
}

} // namespace orvalis::python
