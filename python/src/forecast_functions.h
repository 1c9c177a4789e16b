// Ensemble forecasts and hindcasts of series given as arrays, through the
// steps 'orvalis forecast' and 'orvalis hindcast' take (io/forecast_run.h):
// the same options read, the same routines, the same numbers; a refused
// option named as the argument of orvalis.forecast or orvalis.hindcast.
#ifndef ORVALIS_PYTHON_FORECAST_FUNCTIONS_H
#define ORVALIS_PYTHON_FORECAST_FUNCTIONS_H

#include <pybind11/pybind11.h>

#include <string>

namespace orvalis::python {

namespace py = pybind11;

// The options as the command line takes them, in text.
struct ForecastArguments {
    std::string model, params, fill, from, period;
    int members = 0, leads = 0, every = 1, threads = 0;
    unsigned long long seed = 0;
    bool correct = false;
    bool fill_gaps = false;
};

// A dict: "dates" (the lead days), "quantiles", "raw_quantiles" (correct),
// "climatology" (leads-by-5 arrays), "persistence", and with members_out
// "members" (members-by-leads).
py::dict forecast(py::handle dates, py::handle P, py::handle E, py::handle Qobs, const ForecastArguments& a,
                  bool members_out);

// (rows, summary text): rows a dict of arrays, one element per issue date
// and lead; the summary as the command line's last line holds it.
py::tuple hindcast(py::handle dates, py::handle P, py::handle E, py::handle Qobs, const ForecastArguments& a);

// The hindcast of the file at path as 'orvalis hindcast' makes it, in one
// JSON line: the summary line's object with "file" the name given. Throws
// io::Error with the command line's message (the file named as name).
std::string hindcast_file_summary(const std::string& path, const std::string& name, const ForecastArguments& a);

} // namespace orvalis::python

#endif
