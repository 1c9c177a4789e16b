// Potential evapotranspiration for the rainfall-runoff subcommands: a PE
// column of the input, a separate PE file (the output of 'orvalis etp'), or
// computed by ETP from a latitude and twelve monthly temperatures.
#ifndef ORVALIS_IO_PE_SOURCE_H
#define ORVALIS_IO_PE_SOURCE_H

#include "io/dates.h"
#include "io/function_call.h"
#include "io/series_io.h"
#include "orvalis.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvalis::io {

// Latitude and monthly temperatures as given on the command line
// (registered by the command line as --lat, --lat-deg and --temps).
struct SiteOptions {
    std::string lat;     // --lat, radians
    std::string lat_deg; // --lat-deg, degrees
    std::string temps;   // --temps, twelve values
};

// Whether any of the three was given.
bool site_given(const SiteOptions& site);

// The latitude in radians (from --lat, or --lat-deg converted with
// pi / 180) and the twelve temperatures. Throws Error naming the option.
double site_latitude(const SiteOptions& site);
std::vector<double> site_temperatures(const SiteOptions& site);

// The refusals of run_etp before the run, for callers that run ETP
// themselves: a step that is not a positive number, a start before 1900.
void check_etp_arguments(double step_hours, const Instant& start);

// Runs ETP: count values at a step of step_hours from start. Throws Error
// when the step is refused or the start is before 1900.
std::vector<double> run_etp(std::size_t count, double step_hours, double latitude,
                            const std::vector<double>& temperatures, const Instant& start, TraceSink sink);

// PE of consecutive values at step_hours from start, computed by ETP block
// by block as they are asked for, in order, the trace off: ETP's state
// carried from block to block gives the values of one whole run in
// constant memory.
class PeRuns {
public:
    PeRuns(double step_hours, double latitude, const std::vector<double>& temperatures, const Instant& start);
    // Writes the next n values to E. Throws Error when the step is refused.
    void next(std::size_t n, double* E);

private:
    double step_, latitude_;
    std::vector<double> temperatures_;
    double start_code_;
    double state_[ORVALIS_ETP_STATE_LENGTH] = {0.0, 0.0, 0.0, 0.0};
};

struct PeOptions {
    SiteOptions site;
    std::string pe_from; // --pe-from FILE
    bool trace = false;  // --trace
    bool oudin = false;  // --pe-oudin: PE of Oudin et al. from the temperature column and the latitude
};

// The latitude in radians of --pe-oudin (--lat or --lat-deg, without
// --temps or --pe-from). Throws Error naming the options.
double oudin_latitude(const PeOptions& options);

// Daily PE of Oudin et al. (orvalis_pe_oudin) of the temperatures T, the
// first on the day of first (minutes_of its instant). Throws Error when the
// step is not 24 hours or the series runs past the routine's calendar.
std::vector<double> oudin_pe(const std::vector<double>& T, std::int64_t first_minutes, double latitude,
                             double step_hours);

// Reads the input CSV and returns its rainfall (column 0) and PE (column 1)
// as the options say; step_hours is the model's time step, which the dates
// keep (gaps filled with missing rows when fill_gaps holds).
DatedSeries read_rainfall_and_pe(const std::string& input_file, const PeOptions& options, double step_hours,
                                 bool fill_gaps);

// The same for an input already read (its source "<stdin>" for standard
// input), such as the forcing columns of a series with observed flows.
DatedSeries read_rainfall_and_pe(const InputText& input, const PeOptions& options, double step_hours,
                                 bool fill_gaps);

} // namespace orvalis::io

#endif
