// The baseline of the Python call benchmark: the computation routines called
// from Python with no argument handling at all. prepare_NAME(...) copies the
// inputs once into buffers of this module (not timed); NAME() then runs the
// routine on them into preallocated results, as a C caller would, and
// returns None. What a call of NAME() costs beyond the routine is the
// interpreter's dispatch of a function without arguments.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "orvalis.h"

#include <vector>

namespace {

struct Inputs {
    double step = 0.0;
    double mode = 0.0;
    std::vector<double> params, P, E, fill, temps;
    double nval = 0.0, lat = 0.0, start = 0.0;
    std::vector<double> out[5];
};

Inputs gr4j, gr2m, etp, propag;

// A Python sequence of numbers as a vector (the set-up only).
bool read_values(PyObject* sequence, std::vector<double>& values)
{
    PyObject* fast = PySequence_Fast(sequence, "a sequence of numbers expected");
    if (fast == nullptr) return false;
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(fast);
    values.resize(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) values[i] = PyFloat_AsDouble(PySequence_Fast_GET_ITEM(fast, i));
    Py_DECREF(fast);
    return !PyErr_Occurred();
}

void size_results(Inputs& in, std::size_t n, int count)
{
    for (int r = 0; r < count; ++r) in.out[r].assign(n, 0.0);
}

bool prepare_model(Inputs& in, PyObject* args)
{
    PyObject *X, *P, *E;
    if (!PyArg_ParseTuple(args, "dOOO", &in.step, &X, &P, &E)) return false;
    if (!read_values(X, in.params) || !read_values(P, in.P) || !read_values(E, in.E)) return false;
    size_results(in, in.P.size(), 5);
    return true;
}

PyObject* prepare_gr4j(PyObject*, PyObject* args)
{
    if (!prepare_model(gr4j, args)) return nullptr;
    Py_RETURN_NONE;
}

PyObject* prepare_gr2m(PyObject*, PyObject* args)
{
    if (!prepare_model(gr2m, args)) return nullptr;
    Py_RETURN_NONE;
}

PyObject* prepare_etp(PyObject*, PyObject* args)
{
    PyObject* temps;
    if (!PyArg_ParseTuple(args, "dddOd", &etp.nval, &etp.step, &etp.lat, &temps, &etp.start)) return nullptr;
    if (!read_values(temps, etp.temps)) return nullptr;
    size_results(etp, static_cast<std::size_t>(etp.nval), 1);
    Py_RETURN_NONE;
}

PyObject* prepare_propag(PyObject*, PyObject* args)
{
    PyObject *params, *inflow;
    if (!PyArg_ParseTuple(args, "dOO", &propag.mode, &params, &inflow)) return nullptr;
    if (!read_values(params, propag.params) || !read_values(inflow, propag.P)) return nullptr;
    size_results(propag, propag.P.size(), 2);
    Py_RETURN_NONE;
}

// The rainfall-runoff routines clamp their fill fractions in place: each
// call starts from the default fill, as the package's call does.
template <void (*routine)(int, const double*, const double*, const double*, const double*, double*, double*,
                          double*, double*, double*, double*)>
PyObject* run_model(Inputs& in)
{
    double fill[2] = {0.6, 0.7};
    std::vector<double>* o = in.out;
    routine(static_cast<int>(in.P.size()), &in.step, in.params.data(), in.P.data(), in.E.data(), o[0].data(),
            o[1].data(), o[2].data(), fill, o[3].data(), o[4].data());
    Py_RETURN_NONE;
}

PyObject* run_gr4j(PyObject*, PyObject*) { return run_model<c_GR4J>(gr4j); }
PyObject* run_gr2m(PyObject*, PyObject*) { return run_model<c_GR2M>(gr2m); }

PyObject* run_etp(PyObject*, PyObject*)
{
    c_ETP(static_cast<int>(etp.nval), &etp.step, &etp.lat, etp.temps.data(), &etp.start, etp.out[0].data());
    Py_RETURN_NONE;
}

PyObject* run_propag(PyObject*, PyObject*)
{
    c_PROPAG(static_cast<int>(propag.P.size()), &propag.mode, propag.params.data(), propag.P.data(),
             propag.out[0].data(), propag.out[1].data());
    Py_RETURN_NONE;
}

PyMethodDef methods[] = {
    {"prepare_gr4j", prepare_gr4j, METH_VARARGS, "prepare_gr4j(step, X, P, E)"},
    {"prepare_gr2m", prepare_gr2m, METH_VARARGS, "prepare_gr2m(step, X, P, E)"},
    {"prepare_etp", prepare_etp, METH_VARARGS, "prepare_etp(nval, step, lat, temps, start)"},
    {"prepare_propag", prepare_propag, METH_VARARGS, "prepare_propag(mode, params, inflow)"},
    {"GR4J", run_gr4j, METH_NOARGS, "c_GR4J on the prepared inputs"},
    {"GR2M", run_gr2m, METH_NOARGS, "c_GR2M on the prepared inputs"},
    {"ETP", run_etp, METH_NOARGS, "c_ETP on the prepared inputs"},
    {"PROPAG", run_propag, METH_NOARGS, "c_PROPAG on the prepared inputs"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module = {PyModuleDef_HEAD_INIT, "orvalis_routine_entry",
                      "The routines on prepared inputs, the baseline of the Python call benchmark.", -1, methods,
                      nullptr, nullptr, nullptr, nullptr};

} // namespace

PyMODINIT_FUNC PyInit_orvalis_routine_entry()
{
    // This module holds its own copy of the routines: their trace lines
    // are off, as the package keeps them until trace(True).
    orvalis_set_trace(ORVALIS_TRACE_OFF, nullptr, nullptr);
    return PyModule_Create(&module);
}
