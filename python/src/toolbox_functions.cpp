// The ten toolbox functions for Python: one frame driven by the catalog's
// descriptions and call plan (catalog/call_plan.h), as the Scilab 6 gateway
// is. It fetches the inputs as arrays, runs the plan's checks of their
// types, shapes and values (the description's checks and the strict ones)
// and its result sizes, raises its refusals as TypeError or ValueError,
// creates the results as new NaN-filled arrays and runs the routine without
// the GIL.
//
// Conventions for Python users:
// - a series or parameter vector is a 1-d array (a 2-d column or row is
//   taken too); a 1-by-1 input a number; a matrix a 2-d array;
// - results shaped like the main series take its shape; other vectors are
//   1-d arrays, tables 2-d arrays (column-major, as the routines write them);
// - CONVDATE converts an array of any shape element by element;
// - an input the routine writes into (GR4J's fill fractions, clamped in
//   place) is copied first: inputs are never written;
// - every result, and every copy of an input, within the cap on result
//   sizes (catalog/result_cap.h), checked from the shapes before any input
//   is read or copied, and from the values before any result is created;
// - a masked array with masked elements is refused: the routines would
//   read the values under the mask;
// - None for a trailing input with a default (the fill fractions 0.6, 0.7;
//   ETP's start 0, 1 January 1900) gives the default.
//
// Each function is bound once, at import, to its description: a call goes
// from the interpreter straight to the frame (no look-up by name, no
// argument conversion by pybind11), holds its inputs' copies, defaults and
// integers in place for the short vectors the toolbox functions take, and
// allocates nothing but the results and the copies of longer inputs.
#include "python/src/toolbox_functions.h"

#include "catalog/call_plan.h"
#include "catalog/catalog.h"
#include "python/src/arrays.h"

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvalis::python {

namespace {

constexpr int kMaxArguments = kMaxCallArguments;

// The Python wording of a refusal of the call plan: counts and types raise
// TypeError, the rest ValueError.
[[noreturn]] void refuse(const Refusal& refusal)
{
    const ToolboxWording python{"math.pi", kRaiseResultCap};
    const std::string text = worded_refusal(refusal, python);
    if (refusal.kind == Refusal::input_count || refusal.kind == Refusal::input_type)
        type_refusal("%s", text.c_str());
    value_refusal("%s", text.c_str());
}

// Values an input holds in place of the array given: its default, a copy
// the routine writes into, its integers. Short ones (the fill fractions, a
// mode) sit in the frame; longer ones in a vector.
template <typename T>
class Held {
public:
    T* assign(const double* values, std::size_t count)
    {
        T* to = in_place_;
        if (count > kInPlace) {
            heap_.resize(count);
            to = heap_.data();
        }
        for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<T>(values[i]);
        return to;
    }

private:
    static constexpr std::size_t kInPlace = 16;
    T in_place_[kInPlace];
    std::vector<T> heap_;
};

struct Input {
    bool defaulted = false;
    bool read = false;
    ArrayProbe probe; // the value given, its type checked, not yet read
    RealArray real;
    int rows = 0;
    int cols = 0;
    Held<double> copy; // a written input, or a default
    Held<int> ints;    // an integer input
    void* data = nullptr;
};

// Rows and columns of an input as the description sees it, from its
// shape alone; -1 when no shape of the rules can fit (more than two
// dimensions, too many elements).
void shape_of(const FunctionDescription& f, int k, Input& in)
{
    const ArrayProbe& a = in.probe;
    const std::size_t n = a.count();
    in.rows = in.cols = -1;
    if (n > 2147483647u) return;
    if ((f.element_wise && k == f.main_series) || a.ndim <= 1)
        described_shape(f, k, static_cast<int>(n), 1, &in.rows, &in.cols);
    else if (a.ndim == 2)
        described_shape(f, k, static_cast<int>(a.shape[0]), static_cast<int>(a.shape[1]), &in.rows, &in.cols);
}

void read(const FunctionDescription& f, int k, Input& in);

// Input k's type and shape, a real input not read yet; an integer input
// read at once, its values checked as a type (as the Scilab 6 gateway
// does), its copy within the cap first; a default where the input has one
// and None is given.
void probe(const FunctionDescription& f, int k, py::handle value, Input& in)
{
    const InputDescription& wanted = f.inputs[k];
    if (wanted.default_count > 0 && !given(value)) {
        in.defaulted = true;
        in.data = in.copy.assign(wanted.default_values, static_cast<std::size_t>(wanted.default_count));
        in.rows = wanted.default_count;
        in.cols = 1;
        in.real.ndim = 1;
        in.real.shape = {static_cast<std::size_t>(wanted.default_count)};
        return;
    }
    try {
        in.probe = probe_input(f.name, k, value);
    } catch (const py::type_error&) {
        refuse(wrong_type(f, k));
    }
    shape_of(f, k, in);
    if (wanted.type == ElementType::int32) {
        const long long count = static_cast<long long>(in.probe.count());
        if (const Refusal refused = copy_within_cap(f, k, count, 1)) refuse(refused);
        read(f, k, in);
    }
}

// Whether reading input k makes a copy of it: converted or reordered to
// float64 in Fortran order, integers, or an input the routine writes.
bool copied(const FunctionDescription& f, int k, const Input& in)
{
    return !in.defaulted && !in.read && (in.probe.needs_copy() || f.inputs[k].written);
}

// Input k's values, read once its shape and the sizes it sets are known.
void read(const FunctionDescription& f, int k, Input& in)
{
    if (in.defaulted || in.read) return;
    in.read = true;
    in.real = read_input(in.probe);
    const std::size_t count = in.real.count();
    if (f.inputs[k].type == ElementType::int32) {
        if (const Refusal refused = whole_values(f, k, in.real.values, static_cast<long long>(count)))
            refuse(refused);
        in.data = in.ints.assign(in.real.values, count);
    } else if (f.inputs[k].written) {
        in.data = in.copy.assign(in.real.values, count);
    } else {
        in.data = const_cast<double*>(in.real.values);
    }
}

// The call of function f on its inputs in order: the results in the order
// the function returns them (one array, or a tuple).
py::object call(const FunctionDescription& f, PyObject* const* values, Py_ssize_t count)
{
    if (const Refusal refused = check_input_count(f, static_cast<int>(count))) refuse(refused);

    // Types first, for every input in order, then the shapes.
    Input inputs[kMaxArguments];
    int rows[kMaxArguments];
    int cols[kMaxArguments];
    for (int k = 0; k < f.n_inputs; ++k) {
        probe(f, k, values[k], inputs[k]);
        rows[k] = inputs[k].rows;
        cols[k] = inputs[k].cols;
    }
    // An array converted element by element gives a result of as many
    // elements, of any shape: within the cap, checked from its shape.
    if (f.element_wise && !inputs[f.main_series].defaulted)
        if (const Refusal refused =
                element_wise_within_cap(f, static_cast<long long>(inputs[f.main_series].probe.count())))
            refuse(refused);
    if (const Refusal refused = check_shapes(f, rows, cols)) refuse(refused);

    // The sizes the shapes alone set, within the cap before any input is
    // read or copied: the results sized from the shapes, then each copy.
    if (const Refusal refused = shape_sized_results_within_cap(f, rows, cols)) refuse(refused);
    for (int k = 0; k < f.n_inputs; ++k)
        if (copied(f, k, inputs[k]))
            if (const Refusal refused = copy_within_cap(f, k, rows[k], cols[k])) refuse(refused);
    for (int k = 0; k < f.n_inputs; ++k) read(f, k, inputs[k]);

    alignas(double) static unsigned char no_data[sizeof(double)];
    Arg args[kMaxArguments];
    for (int k = 0; k < f.n_inputs; ++k)
        args[k] = Arg{inputs[k].data ? inputs[k].data : no_data, rows[k], cols[k]};
    if (const Refusal refused = check_values(f, args)) refuse(refused);

    // Results: sizes from the input shapes or values, shapes for Python.
    int result_rows[kMaxArguments];
    int result_cols[kMaxArguments];
    if (const Refusal refused = size_results(f, args, rows, cols, result_rows, result_cols)) refuse(refused);
    py::object created[kMaxArguments];
    Arg results[kMaxArguments];
    const Input& main = inputs[f.main_series >= 0 ? f.main_series : 0];
    for (int r = 0; r < f.n_results; ++r) {
        const int m = result_rows[r], n = result_cols[r];
        // A series result takes the main series' own shape (1-d, a 2-d
        // column or row, any shape for an element-wise one); other vectors
        // are 1-d, tables 2-d.
        Dims shape;
        if (shaped_like_main_series(f, r, n))
            shape = main.real.shape;
        else if (n == 1)
            shape = {static_cast<std::size_t>(m)};
        else
            shape = {static_cast<std::size_t>(m), static_cast<std::size_t>(n)};
        double* data = nullptr;
        created[r] = new_array(shape, &data, Filled::by_caller);
        const bool empty = static_cast<long long>(m) * n == 0;
        results[r] = Arg{empty ? static_cast<void*>(no_data) : data, m, n};
        fill_unwritten(results[r]);
    }

    {
        py::gil_scoped_release release;
        f.run(args, results);
    }

    if (f.max_outputs == 1) return std::move(created[f.designations[0]]);
    PyObject* out = PyTuple_New(f.n_results);
    if (out == nullptr) throw py::error_already_set();
    for (int p = 0; p < f.n_results; ++p) PyTuple_SET_ITEM(out, p, created[f.designations[p]].release().ptr());
    return py::reinterpret_steal<py::object>(out);
}

// A C++ exception of the frame as the Python exception pybind11 would
// raise for it.
void raise_in_python()
{
    try {
        throw;
    } catch (py::error_already_set& e) {
        e.restore();
    } catch (const py::builtin_exception& e) {
        e.set_error();
    } catch (const std::bad_alloc&) {
        PyErr_SetString(PyExc_MemoryError, "std::bad_alloc");
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "Caught an unknown exception!");
    }
}

// A toolbox function bound to its description (none when this build has no
// such function), and the method the interpreter calls it through.
struct Bound {
    const FunctionDescription* f;
    std::string name;
    PyMethodDef method;
};

PyObject* call_bound(PyObject* self, PyObject* const* args, Py_ssize_t nargs)
{
    const Bound* bound = static_cast<const Bound*>(PyCapsule_GetPointer(self, nullptr));
    if (bound == nullptr) return nullptr;
    try {
        if (bound->f == nullptr)
            value_refusal("%s: This function is not available in this build.", bound->name.c_str());
        return call(*bound->f, args, nargs).release().ptr();
    } catch (...) {
        raise_in_python();
        return nullptr;
    }
}

void release_bound(PyObject* capsule)
{
    delete static_cast<Bound*>(PyCapsule_GetPointer(capsule, nullptr));
}

} // namespace

py::object toolbox_function(const std::string& name)
{
    Bound* bound = new Bound{function_by_name(name.c_str()), name, {}};
    bound->method = PyMethodDef{bound->name.c_str(), reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(call_bound)),
                                METH_FASTCALL, nullptr};
    py::object holder = py::reinterpret_steal<py::object>(PyCapsule_New(bound, nullptr, release_bound));
    if (!holder) {
        delete bound;
        throw py::error_already_set();
    }
    PyObject* function = PyCFunction_New(&bound->method, holder.ptr());
    if (function == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(function);
}

} // namespace orvalis::python
