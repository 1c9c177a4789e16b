// The ten toolbox functions for Python: one frame driven by the catalog's
// descriptions, as the Scilab 6 gateway is. It checks the types and shapes
// of the inputs, then their values (the description's checks and the
// strict ones the Scilab 6 gateway and the command line make), creates the
// results as new NaN-filled arrays and runs the routine without the GIL.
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
#include "python/src/toolbox_functions.h"

#include "catalog/catalog.h"
#include "catalog/input_shapes.h"
#include "catalog/input_values.h"
#include "catalog/model_table.h"
#include "catalog/result_cap.h"
#include "python/src/arrays.h"

#include <cstring>
#include <string>
#include <vector>

namespace orvalis::python {

namespace {

constexpr int kMaxArguments = 16;

struct Convention {
    const char* name;
    int main_series;    // 0-based input whose shape series results take, -1: none
    bool whole_array;   // the main series is converted element by element
    int default_input;  // input with a default, -1: none
    int default_count;
    double default_values[2];
};

const Convention kConventions[] = {
    {"GR4J", 2, false, 4, 2, {kDefaultFill[0], kDefaultFill[1]}},
    {"GR2M", 2, false, 4, 2, {kDefaultFill[0], kDefaultFill[1]}},
    {"PROPAG", 2, false, -1, 0, {}},
    {"CORRIGE", 0, false, -1, 0, {}},
    {"CONVDATE", 1, true, -1, 0, {}},
    {"ETP", -1, false, 4, 1, {0.0, 0.0}},
};
const Convention kNone = {"", -1, false, -1, 0, {}};

const Convention& convention_of(const FunctionSpec& f)
{
    for (const Convention& c : kConventions)
        if (std::strcmp(c.name, f.name) == 0) return c;
    return kNone;
}

struct Input {
    bool defaulted = false;
    bool read = false;
    ArrayProbe probe; // the value given, its type checked, not yet read
    RealArray real;
    int rows = 0;
    int cols = 0;
    std::vector<double> copy; // a written input, or a default
    std::vector<int> ints;    // an integer input
    void* data = nullptr;
};

// Rows and columns of an input as the description sees it, from its
// shape alone; -1 when no shape of the rules can fit (more than two
// dimensions, too many elements).
void shape_of(const FunctionSpec& f, const Convention& c, int k, Input& in)
{
    const ArrayProbe& a = in.probe;
    const std::size_t n = a.count();
    in.rows = in.cols = -1;
    if (n > 2147483647u) return;
    if (c.whole_array && k == c.main_series) {
        in.rows = static_cast<int>(n);
        in.cols = 1;
    } else if (a.ndim <= 1) {
        in.rows = static_cast<int>(n);
        in.cols = 1;
    } else if (a.ndim == 2) {
        in.rows = static_cast<int>(a.shape[0]);
        in.cols = static_cast<int>(a.shape[1]);
        if (column_vector(f, k) && in.rows == 1 && in.cols != 1) {
            in.rows = in.cols;
            in.cols = 1;
        }
    }
}

void read(const FunctionSpec& f, int k, Input& in);
[[noreturn]] void over_cap(const FunctionSpec& f, int input, const char* what, long long rows, long long cols);

// Input k's type and shape, a real input not read yet; an integer input
// read at once, its values checked as a type (as the Scilab 6 gateway
// does), its copy within the cap first; a default where the input has one
// and None is given.
void probe(const FunctionSpec& f, const Convention& c, int k, py::handle value, Input& in)
{
    if (k == c.default_input && !given(value)) {
        in.defaulted = true;
        in.copy.assign(c.default_values, c.default_values + c.default_count);
        in.data = in.copy.data();
        in.rows = c.default_count;
        in.cols = 1;
        in.real.ndim = 1;
        in.real.shape = {static_cast<std::size_t>(c.default_count)};
        return;
    }
    const bool integer = f.inputs[k].type == ElementType::int32;
    try {
        in.probe = probe_input(f.name, k, value);
    } catch (const py::type_error&) {
        type_refusal("%s: Wrong type for input argument #%d: %s", f.name, k + 1,
                     integer ? "An int32 or real matrix expected." : "A real matrix expected.");
    }
    shape_of(f, c, k, in);
    if (integer) {
        const long long count = static_cast<long long>(in.probe.count());
        if (!within_result_cap(count, 1)) over_cap(f, k + 1, "a copy of the input", count, 1);
        read(f, k, in);
    }
}

// Whether reading input k makes a copy of it: converted or reordered to
// float64 in Fortran order, integers, or an input the routine writes.
bool copied(const FunctionSpec& f, int k, const Input& in)
{
    return !in.defaulted && !in.read && (in.probe.needs_copy() || f.inputs[k].written);
}

// Input k's values, read once its shape and the sizes it sets are known.
void read(const FunctionSpec& f, int k, Input& in)
{
    if (in.defaulted || in.read) return;
    in.read = true;
    in.real = read_input(in.probe);
    const std::size_t count = in.real.count();
    if (f.inputs[k].type == ElementType::int32) {
        in.ints.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const double v = in.real.values[i];
            if (!whole_int32(v))
                value_refusal("%s: Wrong value for input argument #%d: Integer values expected.", f.name, k + 1);
            in.ints[i] = static_cast<int>(v);
        }
        in.data = in.ints.data();
    } else if (f.inputs[k].written) {
        in.copy.assign(in.real.values, in.real.values + count);
        in.data = in.copy.data();
    } else {
        in.data = const_cast<double*>(in.real.values);
    }
}

[[noreturn]] void over_cap(const FunctionSpec& f, int input, const char* what, long long rows, long long cols)
{
    value_refusal("%s", over_cap_refusal(f.name, input, what, rows, cols, kRaiseResultCap).c_str());
}

} // namespace

py::object call_toolbox_function(const std::string& name, const py::tuple& values)
{
    const FunctionSpec* found = function_by_name(name.c_str());
    if (found == nullptr) value_refusal("%s: This function is not available in this build.", name.c_str());
    const FunctionSpec& f = *found;
    const Convention& c = convention_of(f);
    if (f.n_inputs > kMaxArguments || f.n_results > kMaxArguments ||
        static_cast<int>(py::len(values)) != f.n_inputs)
        type_refusal("%s: Wrong number of input arguments: %d expected.", f.name, f.n_inputs);

    // Types first, for every input in order, then the shapes.
    Input inputs[kMaxArguments];
    int rows[kMaxArguments];
    int cols[kMaxArguments];
    for (int k = 0; k < f.n_inputs; ++k) {
        probe(f, c, k, values[static_cast<std::size_t>(k)], inputs[k]);
        rows[k] = inputs[k].rows;
        cols[k] = inputs[k].cols;
    }
    // An array converted element by element gives a result of as many
    // elements, of any shape: within the cap, checked from its shape.
    if (c.whole_array && !inputs[c.main_series].defaulted) {
        const long long n = static_cast<long long>(inputs[c.main_series].probe.count());
        if (!within_result_cap(n, 1)) over_cap(f, c.main_series + 1, "a result", n, 1);
    }
    for (int k = 0; k < f.n_inputs; ++k)
        if (rows[k] < 0 || !input_shape_ok(f, k, rows, cols))
            value_refusal("%s: Wrong size for input argument #%d: %s", f.name, k + 1,
                          expected_shape(f, k, rows).c_str());

    // The sizes the shapes alone set, within the cap before any input is
    // read or copied: the results sized from the shapes, then each copy.
    for (int r = 0; r < f.n_results; ++r) {
        if (f.creation != Creation::before_shape_check && f.size_from_values != nullptr) continue;
        int result_rows = 0, result_cols = 0;
        result_size(f, r, rows, cols, &result_rows, &result_cols);
        if (!within_result_cap(result_rows, result_cols))
            over_cap(f, size_argument(f, r), "a result", result_rows, result_cols);
    }
    for (int k = 0; k < f.n_inputs; ++k)
        if (copied(f, k, inputs[k]) && !within_result_cap(rows[k], cols[k]))
            over_cap(f, k + 1, "a copy of the input", rows[k], cols[k]);
    for (int k = 0; k < f.n_inputs; ++k) read(f, k, inputs[k]);

    alignas(double) static unsigned char no_data[sizeof(double)];
    Arg args[kMaxArguments];
    for (int k = 0; k < f.n_inputs; ++k)
        args[k] = Arg{inputs[k].data ? inputs[k].data : no_data, rows[k], cols[k]};
    const char* expected = "";
    if (const int refused = refused_input(f, args, &expected))
        value_refusal("%s: Wrong value for input argument #%d: %s", f.name, refused, expected);

    // Results: sizes from the input shapes or values, shapes for Python.
    py::list created;
    Arg results[kMaxArguments];
    for (int r = 0; r < f.n_results; ++r) {
        int result_rows = 0, result_cols = 0;
        if (!result_size_of(f, r, args, rows, cols, &result_rows, &result_cols))
            value_refusal("%s: Wrong value for the input arguments: no valid size for result #%d.", f.name, r + 1);
        if (!within_result_cap(result_rows, result_cols))
            over_cap(f, size_argument(f, r), "a result", result_rows, result_cols);
        std::vector<std::size_t> shape;
        const Input& main = inputs[c.main_series >= 0 ? c.main_series : 0];
        if (follows_main_series(f, c.main_series, r) && (c.whole_array || result_cols == 1))
            shape = main.real.shape;
        else if (result_cols == 1)
            shape = {static_cast<std::size_t>(result_rows)};
        else
            shape = {static_cast<std::size_t>(result_rows), static_cast<std::size_t>(result_cols)};
        double* data = nullptr;
        created.append(new_array(shape, &data));
        const bool empty = static_cast<long long>(result_rows) * result_cols == 0;
        results[r] = Arg{empty ? static_cast<void*>(no_data) : data, result_rows, result_cols};
    }

    {
        py::gil_scoped_release release;
        f.run(args, results);
    }

    if (f.max_outputs == 1) return created[static_cast<std::size_t>(f.designations[0])];
    py::tuple out(static_cast<std::size_t>(f.n_results));
    for (int p = 0; p < f.n_results; ++p)
        out[static_cast<std::size_t>(p)] = created[static_cast<std::size_t>(f.designations[p])];
    return std::move(out);
}

} // namespace orvalis::python
