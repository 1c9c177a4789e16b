// Fitting and judging the models for Python: the criteria, the calibration
// of one series and the runs from a state, and the forcing routines (PE
// from daily temperatures, snow), checked by the call plan of
// their descriptions (catalog/fitting_plan.h) and worded as the Scilab 6
// functions CRITERIA, CALIBRATE, GR4JSTATE, GR2MSTATE, PEOUDIN and SNOW word
// them.
// Inputs are given in order, None for one left to its default.
#ifndef ORVALIS_PYTHON_FITTING_FUNCTIONS_H
#define ORVALIS_PYTHON_FITTING_FUNCTIONS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>

namespace orvalis::python {

namespace py = pybind11;

// (values, components, reasons): one value per criterion, a k-by-5 array
// of r, alpha, beta, gamma and steps, and why each NaN value is undefined.
py::tuple criteria(py::handle sim, py::handle obs, py::handle names, py::handle transform, py::handle warmup);

// (X, value, runs, Q): the best parameters, the criterion there, the model
// runs made and the flows of the calibrated run over the whole series.
py::tuple calibrate(py::handle model, py::handle step, py::handle P, py::handle E, py::handle Qobs,
                    py::handle warmup, py::handle criterion, py::handle transform, py::handle fill,
                    py::handle seed, py::handle max_runs, py::handle lower, py::handle upper, py::handle T,
                    py::handle Z, py::handle Zref, py::handle gradient, py::handle lapse);

// (Q, S, R, F, Pr, state): a run of "GR4JSTATE" or "GR2MSTATE" from fill
// fractions or a state, and the state at its end.
py::tuple state_run(const char* function, py::handle step, py::handle X, py::handle P, py::handle E,
                    py::handle start);

// (Q, S, R, F, Pr, Psnow, liquid, snowpack, packs, state): a run of a
// model fed by the snow routine ("GR4JSNOW", "GR5JSNOW", "GR6JSNOW") from
// fill fractions or a state, the packs of its layers an n-by-N array;
// gradient and lapse None for the snow routine's defaults.
py::tuple snow_state_run(const char* function, py::handle step, py::handle X, py::handle Z, py::handle Zref,
                         py::handle P, py::handle E, py::handle T, py::handle start, py::handle gradient,
                         py::handle lapse);

// The report page of a run (REPORT), written to the file page whole or not
// at all: the model run with parameters X over P, E and the dates' codes
// (one per step or the first step's), against Qobs; T and the layers for a
// model fed by the snow routine; warmup and period None, a window text or a
// count of steps; fill 'S,R'; title "" for the model and source. Returns
// the page's file.
std::string report(py::handle page, py::handle model, py::handle step, py::handle X, py::handle P, py::handle E,
                   py::handle Qobs, py::handle dates, py::handle T, py::handle Z, py::handle Zref,
                   py::handle gradient, py::handle lapse, py::handle warmup, py::handle period,
                   const std::string& fill, const std::string& title, const std::string& source);

// PE of Oudin et al. from daily temperatures (PEOUDIN), shaped like T.
py::array pe_oudin(py::handle lat, py::handle T, py::handle start);

// (liquid, packs, state): the snow routine (SNOW) from thresholds or a
// state (None: the thresholds of the series), the packs an n-by-N array.
py::tuple snow(py::handle C1, py::handle C2, py::handle Z, py::handle Zref, py::handle P, py::handle T, py::handle step,
               py::handle start, py::handle gradient, py::handle lapse);

} // namespace orvalis::python

#endif
