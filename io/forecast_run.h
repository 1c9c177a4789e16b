// Ensemble forecasts and hindcasts of a file as 'orvalis forecast' and
// 'orvalis hindcast' make them: the options read and checked, the file read
// as 'orvalis calibrate' reads it (date,rainfall,pe,observed), the model of
// the model table run over the record, and the outputs: a CSV of quantiles
// per lead (and every member), JSON Lines per issue date and lead with a
// summary line.
#ifndef ORVALIS_IO_FORECAST_RUN_H
#define ORVALIS_IO_FORECAST_RUN_H

#include "io/json_input.h"
#include "io/model_codes.h"
#include "io/observed_series.h"
#include "io/pe_source.h"
#include "orvalis.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvalis::io {

// The options of both subcommands as given ("" for an option not given).
struct ForecastOptions {
    std::string model = "gr4j";
    std::string params;
    std::string fill = default_fill_option();
    std::string from;   // forecast: the issue date
    std::string period; // hindcast: FIRST:LAST issue dates
    int every = 1;
    int members = ORVALIS_FORECAST_MEMBERS;
    int leads = ORVALIS_FORECAST_LEADS;
    unsigned long long seed = 0;
    bool correct = false;
    bool fill_gaps = false;
    int threads = 0;
};

// Those options read.
struct ForecastSettings {
    const ModelInfo* model = nullptr;
    std::vector<double> params, fill;
    int members = 0, leads = 0, every = 1, threads = 0;
    unsigned long long seed = 0;
    bool correct = false;
    bool fill_gaps = false;
    std::string from, period;
};

// Reads and checks the options: model (a daily model of the table), params,
// fill, --from or --period. Throws Error with the command line's message.
ForecastSettings read_forecast_settings(const ForecastOptions& o, bool hindcast);

// The rows of the record a forecast's error model leaves out: the first
// year, the model's warm-up from its fill fractions.
constexpr int kForecastWarmup = 365;

// A series given as arrays by a host (Python, Scilab) rather than read
// from a file: one row per day, dated in minutes (minutes_of) and written
// as date codes (code_form) or days; an observed flow that is negative or
// not a finite number is missing, as in a file. Throws Error (naming the
// dates as dates_name) for dates that are not one day apart or series of
// other lengths.
ObservedSeries series_of_arrays(const std::string& source, const std::vector<std::int64_t>& minutes,
                                const std::vector<bool>& code_form, const double* P, const double* E,
                                const double* Qobs, const std::string& dates_name);

// The same from dates already checked (coded_dates).
ObservedSeries series_of_arrays(const std::string& source, RowDates dates, const double* P, const double* E,
                                const double* Qobs);

// A forecast as numbers: per lead its day and the quantiles 5, 25, 50, 75,
// 95 % of the members shown (the corrected ones with correct), of the raw
// members (with correct), of the climatology members (NaN without a past
// year); the persistence flow; every member shown ([k * leads + h - 1]).
struct ForecastOutcome {
    int members = 0, leads = 0, years = 0;
    bool correct = false;
    std::vector<std::string> dates;
    std::vector<double> quantiles, raw_quantiles, climatology_quantiles; // leads x 5, row-major
    double persistence = 0.0;
    std::vector<double> shown;
};
ForecastOutcome forecast_series(const ObservedSeries& series, const ForecastSettings& s);

// The CSV of quantiles and, when members_out, the CSV of every member.
struct ForecastTables {
    std::string quantiles, members;
};
ForecastTables forecast_tables(const ForecastOutcome& f, bool members_out);

// A forecast of a file: forecast_series of its series, then its tables.
ForecastTables forecast_file(const std::string& file, const PeOptions& pe, const ForecastSettings& s,
                             bool members_out);

// A hindcast as numbers: its rows (issue i, lead h at [i * leads + h - 1]),
// the issue dates, the thresholds used and the summary object of the last
// line.
struct HindcastOutcome {
    int issues = 0;
    std::vector<orvalis_hindcast_row> rows;
    std::vector<std::string> issue_dates, dates; // per issue; per row
    double low = 0.0, high = 0.0;
    Json summary;
};
HindcastOutcome hindcast_series(const ObservedSeries& series, const ForecastSettings& s);

// JSON Lines, one object per issue date and lead, then the summary line.
std::string hindcast_lines(const HindcastOutcome& h, const ForecastSettings& s);

// A hindcast of a file: hindcast_series of its series, then its lines.
std::string hindcast_file(const std::string& file, const PeOptions& pe, const ForecastSettings& s);

} // namespace orvalis::io

#endif
