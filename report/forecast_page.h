// The report pages of an ensemble forecast and of a hindcast: one HTML file
// each that needs nothing beside itself, charts drawn in the browser by the
// embedded charting library from the data written into the page as JSON,
// tables written as HTML. Every text is escaped as on the run's page.
//   forecast  the fan chart of the quantiles (5, 25, 50, 75, 95 %) over the
//             observed past, the issue date marked; the ensemble beside
//             its references (climatology's median and 5-95 % band,
//             persistence); the quantiles per lead.
//   hindcast  CRPS skill by lead against climatology and persistence (raw
//             and, when corrected, corrected members), the rank histogram,
//             the reliability diagrams of the low-flow and high-flow
//             events, the spread-skill ratio by lead, the scores per lead.
#ifndef ORVALIS_REPORT_FORECAST_PAGE_H
#define ORVALIS_REPORT_FORECAST_PAGE_H

#include "report/report_page.h"

#include <array>
#include <string>
#include <vector>

namespace orvalis::report {

// Quantiles 5, 25, 50, 75, 95 % of one ensemble, a series over the leads each.
using LeadQuantiles = std::array<std::vector<double>, 5>;

struct ForecastPageContent {
    std::string title, subtitle;
    std::string unit = "mm"; // depth unit of the flows (per day)
    // The observed past drawn before the issue date: times (seconds since
    // 1970-01-01, UTC), observed flows (NaN where missing) and the model's
    // flows on those days.
    std::vector<double> past_t, past_observed, past_simulated;
    double issue_t = 0.0; // the issue date, the first day forecast
    // The lead days: times, dates as written, the quantiles of the members
    // shown (corrected ones when corrected), of the raw members when
    // corrected (empty otherwise), of climatology (empty without past
    // years), and persistence's flow (NaN without an observed flow).
    std::vector<double> lead_t;
    std::vector<std::string> lead_dates;
    LeadQuantiles quantiles, raw, climatology;
    bool corrected = false;
    double persistence = 0.0;
    std::vector<Fact> facts; // file, model, parameters, members, seed...
};

std::string forecast_page(const ForecastPageContent& content);

struct HindcastPageContent {
    std::string title, subtitle;
    int leads = 0, members = 0;
    bool corrected = false;
    // By lead (leads values each): rows with an observation, mean CRPS of
    // the raw and corrected members, of climatology and persistence, the
    // skills against each reference, Brier scores, spread-skill ratios;
    // corrected series empty when not corrected.
    std::vector<int> count;
    std::vector<double> crps_raw, crps_corrected, crps_climatology, crps_persistence;
    std::vector<double> skill_raw_climatology, skill_raw_persistence, skill_corrected_climatology,
        skill_corrected_persistence;
    std::vector<double> brier_raw_low, brier_raw_high, brier_corrected_low, brier_corrected_high;
    std::vector<double> spread_raw, spread_corrected;
    // Rank histograms pooled over the leads, members + 1 counts each.
    std::vector<double> ranks_raw, ranks_corrected;
    // Reliability tables of the low and high events, 10 bins of forecast
    // probability each: rows, mean forecast probability, observed
    // frequency (3 values a bin).
    std::vector<double> reliability_raw_low, reliability_raw_high, reliability_corrected_low,
        reliability_corrected_high;
    double low = 0.0, high = 0.0; // the thresholds of the events
    std::vector<Fact> facts;
};

std::string hindcast_page(const HindcastPageContent& content);

// What the rank histogram draws: each count as a share of all the ranks
// (NaN for every bin when there is none).
std::vector<double> rank_shares(const std::vector<double>& counts);

} // namespace orvalis::report

#endif
