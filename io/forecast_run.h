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

// A forecast of a file: its CSV of quantiles and, when members_out, the CSV
// of every member.
struct ForecastTables {
    std::string quantiles, members;
};
ForecastTables forecast_file(const std::string& file, const PeOptions& pe, const ForecastSettings& s,
                             bool members_out);

// A hindcast of a file: JSON Lines, one object per issue date and lead,
// then the summary line.
std::string hindcast_file(const std::string& file, const PeOptions& pe, const ForecastSettings& s);

// A forecast made, what its tables and its report page show.
struct ForecastMade {
    ObservedSeries series;
    std::size_t issue = 0;          // row of the issue date (the rows' count for the day after the last)
    std::vector<double> simulated;  // the model's flows on the rows before the issue date
    std::vector<std::string> dates; // the lead days
    std::vector<double> members, corrected, climatology; // member k, lead h at [k * leads + h]
    int years = 0;                  // climatology members
    double persistence = 0.0;
    // Quantiles 5, 25, 50, 75, 95 % per lead (lead h at [5 h + q]) of the
    // members shown (the corrected ones with --correct), of the raw ones,
    // and of climatology (NaN without past years).
    std::vector<double> quantiles, raw_quantiles, climatology_quantiles;
};
ForecastMade make_forecast(const std::string& file, const PeOptions& pe, const ForecastSettings& s);
// The same of a series already read (series_of_arrays).
ForecastMade make_forecast(ObservedSeries series, const ForecastSettings& s);
ForecastTables forecast_tables(const ForecastMade& f, const ForecastSettings& s, bool members_out);

// A hindcast made: its rows, thresholds and the summary by lead (laid out
// as orvalis_hindcast_summarise writes it).
struct HindcastMade {
    ObservedSeries series;
    std::string first_text, last_text;
    int first = 0, issues = 0;
    std::vector<orvalis_hindcast_row> rows;
    double low = 0.0, high = 0.0;
    std::vector<double> crps, brier, spread, ranks, reliability;
    std::vector<int> count;
};
HindcastMade make_hindcast(const std::string& file, const PeOptions& pe, const ForecastSettings& s);
HindcastMade make_hindcast(ObservedSeries series, const ForecastSettings& s);
std::string hindcast_lines(const HindcastMade& h, const ForecastSettings& s);
// The object of the summary line hindcast_lines ends with.
Json hindcast_summary(const HindcastMade& h, const ForecastSettings& s);
// The day of issue i (0-based) of a hindcast made, and the day each of its
// rows forecasts (row i * leads + h - 1: lead h of issue i).
std::string hindcast_issue_day(const HindcastMade& h, const ForecastSettings& s, int i);
std::vector<std::string> hindcast_row_days(const HindcastMade& h, const ForecastSettings& s);

// A series given as arrays by a host (Python, Scilab) rather than read
// from a file: one row per day, dated in minutes (minutes_of) and written
// as date codes (code_form) or days; an observed flow that is negative or
// not a finite number is missing, as in a file. Throws Error (naming the
// dates as dates_name) for dates that are not one day apart.
ObservedSeries series_of_arrays(const std::string& source, const std::vector<std::int64_t>& minutes,
                                const std::vector<bool>& code_form, const double* P, const double* E,
                                const double* Qobs, const std::string& dates_name);
// The same from dates already checked (coded_dates).
ObservedSeries series_of_arrays(const std::string& source, RowDates dates, const double* P, const double* E,
                                const double* Qobs);

// The skill of a score against a reference's: 1 - score / reference.
double crps_skill(double score, double reference);

} // namespace orvalis::io

#endif
