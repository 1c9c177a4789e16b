// Potential evapotranspiration for the rainfall-runoff subcommands: a PE
// column of the input, a separate PE file (the output of 'orvalis etp'), or
// computed by ETP from a latitude and twelve monthly temperatures.
#ifndef ORVALIS_IO_PE_SOURCE_H
#define ORVALIS_IO_PE_SOURCE_H

#include "io/dates.h"
#include "io/function_call.h"
#include "io/series_io.h"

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

// The refusals of run_etp, for callers that run ETP themselves: a step
// that is not a positive number, a start before 1900 (before the run), and
// a step ETP refused, which it marks in its first value (after it).
void check_etp_arguments(double step_hours, const Instant& start);
void check_etp_step_accepted(double first_value, double step_hours);

// Runs ETP: count values at a step of step_hours from start. Throws Error
// when the step is refused or the start is before 1900.
std::vector<double> run_etp(std::size_t count, double step_hours, double latitude,
                            const std::vector<double>& temperatures, const Instant& start, TraceSink sink);

// Where a run of ETP can be cut into runs that give the same values. ETP
// places stamp i at s0 + i x S on a grid of U units a day (for a step below
// a day 1440 n units with n steps a day, a step being 1440 units; else
// minutes), and a value depends on the stamps before it only through the
// daily value of the last stamp at 00:00. A run restarted on a stamp at
// 00:00 therefore continues the whole run exactly; so does one restarted a
// whole number of days after the start when no stamp ever falls on 00:00.
// Such stamps recur every p = U / gcd(S, U) values. ETP's day numbers count
// 29 February 1900 and 2100, which the calendar of the stamps does not: a
// run over either of those day numbers is not cut.
struct EtpRuns {
    bool cut = false;
    std::size_t lead = 0;  // values before the first stamp at 00:00
    std::size_t block = 0; // values of each later run, a multiple of p
    std::int64_t units_per_day = 1, step_units = 1, start_units = 0;
    std::int64_t start_day_minutes = 0; // the start's day at 00:00
    double first_day = 0.0;             // ETP's day number of the start
    // Start of the run from value first (0, lead, lead + block, ...).
    Instant start_of(std::size_t first) const;
    // Values of the run from value first.
    std::size_t length_from(std::size_t first) const { return first == 0 && lead > 0 ? lead : block; }
    // Whether the first count values span ETP's day number 60 or 73110.
    bool cross_uncounted_day(std::size_t count) const;
};

// The runs of a series at step_hours from start; cut is false when the step
// puts the stamps on no grid of whole units.
EtpRuns etp_runs(double step_hours, const Instant& start);

// PE of consecutive values at step_hours from start, computed by ETP run by
// run as they are asked for, in order, the trace off: the values of one
// whole run in constant memory.
class PeRuns {
public:
    PeRuns(double step_hours, double latitude, const std::vector<double>& temperatures, const Instant& start);
    // Whether the step allows runs at all; else the series is run whole.
    bool cut() const { return runs_.cut; }
    // Writes values first .. first + n - 1 to E, first being where the last
    // call ended; returns how many it wrote, fewer than n when the next run
    // would span one of ETP's uncounted day numbers: the values from there
    // on then come from rest().
    std::size_t next(std::size_t first, std::size_t n, double* E);
    // Values first .. count - 1 from one run, first where next() stopped
    // and count the length of the whole series.
    std::vector<double> rest(std::size_t first, std::size_t count);

private:
    std::vector<double> run(std::size_t first, std::size_t n) const;

    double step_, latitude_;
    std::vector<double> temperatures_;
    Instant start_;
    EtpRuns runs_;
    std::size_t run_first_ = 0;
    std::vector<double> values_;
};

struct PeOptions {
    SiteOptions site;
    std::string pe_from; // --pe-from FILE
    bool trace = false;  // --trace
};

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
