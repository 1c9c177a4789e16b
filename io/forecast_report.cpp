/*
 * Turns finished forecasts and hindcasts into the content of their report pages, without running a
 * model. Both builders first call a shared helper for the subtitle and the common facts, then add
 * facts of their own and rearrange flat result arrays into one series per curve. The helper must
 * come first and must put the input first, since both titles quote that fact and both builders
 * insert another right after it. Series for corrected flows are filled only when error correction
 * is on.
 */
#include "io/forecast_report.h"

#include "io/dates.h"
#include "io/series_io.h"

#include <algorithm>
#include <cmath>

namespace orvalis::io {

namespace {

const Instant kEpoch = {1970, 1, 1, 0, 0};

// Page times count seconds from the start of 1970: 1970-01-02 00:00 is 1440 minutes later, so
// 86400.
double seconds_of(std::int64_t minutes) { return static_cast<double>(minutes - minutes_of(kEpoch)) * 60.0; }

std::string params_text(const ForecastSettings& s)
{
    std::string text;
    // Parameters are numbered from 1, as in X1, X2; an empty list gives an empty text.
    for (std::size_t p = 0; p < s.params.size(); ++p)
        text += (p ? ", X" : "X") + std::to_string(p + 1) + " " + format_number(s.params[p]);
    return text;
}

// What both pages say of the run behind them.
void describe(const ObservedSeries& series, const ForecastSettings& s, std::vector<report::Fact>& facts,
              std::string& subtitle)
{
    // Needs at least one row in the series, for its first and last dates, and at least two fill
    // fractions.
    const std::string model = s.model->function;
    subtitle = model + ", " + series.dates.text(0) + " to " + series.dates.text(series.size() - 1) + ", daily";
    facts.push_back({"input", series.source.empty() || series.source == "-" ? "<stdin>" : series.source});
    facts.push_back({"model", model + ", run from fill fractions " + format_number(s.fill[0]) + ", "
                                  + format_number(s.fill[1]) + " on the first row"});
    facts.push_back({"parameters", params_text(s)});
    facts.push_back({"members", std::to_string(s.members) + ", seed " + std::to_string(s.seed)});
    facts.push_back({"leads", std::to_string(s.leads) + " days"});
    facts.push_back({"error correction", s.correct ? "log flows, ARIMA(1,1,2) fitted on the rows before the issue date"
                                                   : "none"});
}

} // namespace

report::ForecastPageContent forecast_page_content(const ForecastMade& f, const ForecastSettings& s)
{
    report::ForecastPageContent c;
    const ObservedSeries& series = f.series;
    describe(series, s, c.facts, c.subtitle);
    c.title = "Forecast from " + (f.dates.empty() ? std::string() : f.dates[0]) + ": " + c.facts[0].second;
    // Inserted after the title is made; the input stays at index 0 and the issue date follows it.
    c.facts.insert(c.facts.begin() + 1, {"issue date", f.dates.empty() ? std::string() : f.dates[0]});
    c.facts.push_back({"climatology", std::to_string(f.years) + " past years"});
    c.facts.push_back({"persistence", std::isfinite(f.persistence) ? format_number(f.persistence) : "no flow observed"});
    c.corrected = s.correct;
    // The comparison keeps the unsigned subtraction from wrapping when fewer past days exist than
    // the page shows; the curve then starts at row 0.
    const std::size_t from = f.issue > kForecastPastDays ? f.issue - kForecastPastDays : 0;
    for (std::size_t i = from; i < f.issue; ++i) {
        c.past_t.push_back(seconds_of(series.dates.minutes(i)));
        const double q = series.observed[i];
        // A missing or negative observation becomes NaN, which keeps past_observed the same length
        // as past_t.
        c.past_observed.push_back(std::isfinite(q) && q >= 0.0 ? q : NAN);
        c.past_simulated.push_back(f.simulated[i]);
    }
    // The lead days follow the issue day by whole days.
    const std::int64_t issue_minutes = f.issue < series.size() ? series.dates.minutes(f.issue)
                                                               : series.dates.minutes(f.issue - 1) + 24 * 60;
    // An issue index equal to the series size means the day after the last row, which has no stamp
    // of its own, so its time is the last stamp plus 1440 minutes.
    c.issue_t = seconds_of(issue_minutes);
    const std::size_t leads = f.dates.size();
    for (std::size_t h = 0; h < leads; ++h) {
        c.lead_t.push_back(seconds_of(minutes_of(instant_of(f.dates[h]))));
        c.lead_dates.push_back(f.dates[h]);
    }
    for (std::size_t q = 0; q < 5; ++q)
        for (std::size_t h = 0; h < leads; ++h) {
            // The source holds five quantiles for each lead in turn, while the page wants one
            // series per quantile: h = 2 and q = 4 read element 14.
            c.quantiles[q].push_back(f.quantiles[5 * h + q]);
            // Without correction, raw stays empty and the main quantiles stand alone.
            if (s.correct)
                c.raw[q].push_back(f.raw_quantiles[5 * h + q]);
            // With no past years the climatology series stay empty and their source array is not
            // read.
            if (f.years > 0)
                c.climatology[q].push_back(f.climatology_quantiles[5 * h + q]);
        }
    c.persistence = f.persistence;
    return c;
}

report::HindcastPageContent hindcast_page_content(const HindcastMade& h, const ForecastSettings& s)
{
    report::HindcastPageContent c;
    describe(h.series, s, c.facts, c.subtitle);
    c.title = "Hindcast " + h.first_text + " to " + h.last_text + ": " + c.facts[0].second;
    c.facts.insert(c.facts.begin() + 1, {"issue dates", h.first_text + " to " + h.last_text + ", every "
                                                            + std::to_string(s.every) + " days: "
                                                            + std::to_string(h.issues)});
    c.facts.push_back({"thresholds", "low flow " + format_number(h.low) + ", high flow " + format_number(h.high)});
    c.leads = s.leads;
    c.members = s.members;
    c.corrected = s.correct;
    c.low = h.low;
    c.high = h.high;
    c.count = h.count;
    for (int lead = 0; lead < s.leads; ++lead) {
        // Four scores for each lead, in the order raw, corrected, climatology, persistence; lead
        // index 2 starts at element 8.
        const double* crps = h.crps.data() + 4 * lead;
        // The order differs from that of crps: raw low, raw high, corrected low, corrected high.
        const double* brier = h.brier.data() + 4 * lead;
        c.crps_raw.push_back(crps[0]);
        c.crps_climatology.push_back(crps[2]);
        c.crps_persistence.push_back(crps[3]);
        c.skill_raw_climatology.push_back(crps_skill(crps[0], crps[2]));
        c.skill_raw_persistence.push_back(crps_skill(crps[0], crps[3]));
        c.brier_raw_low.push_back(brier[0]);
        c.brier_raw_high.push_back(brier[1]);
        // Spreads come in pairs for each lead, raw then corrected.
        c.spread_raw.push_back(h.spread[2 * lead]);
        if (s.correct) {
            c.crps_corrected.push_back(crps[1]);
            c.skill_corrected_climatology.push_back(crps_skill(crps[1], crps[2]));
            c.skill_corrected_persistence.push_back(crps_skill(crps[1], crps[3]));
            c.brier_corrected_low.push_back(brier[2]);
            c.brier_corrected_high.push_back(brier[3]);
            c.spread_corrected.push_back(h.spread[2 * lead + 1]);
        }
    }
    // Copies count values starting at from; the source must hold at least from + count of them, as
    // no bound is checked.
    const auto slice = [](const std::vector<double>& v, std::size_t from, std::size_t count) {
        return std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(from),
                                   v.begin() + static_cast<std::ptrdiff_t>(from + count));
    };
    // An observation can fall below, between or above the sorted members, so 20 members give 21
    // ranks.
    const std::size_t bins = static_cast<std::size_t>(s.members) + 1;
    c.ranks_raw = slice(h.ranks, 0, bins);
    // The reliability array is four runs of 30 values: raw low at 0, raw high at 30, corrected low
    // at 60, corrected high at 90.
    c.reliability_raw_low = slice(h.reliability, 0, 30);
    c.reliability_raw_high = slice(h.reliability, 30, 30);
    if (s.correct) {
        // The corrected ranks follow the raw ones directly, so they start at bins.
        c.ranks_corrected = slice(h.ranks, bins, bins);
        c.reliability_corrected_low = slice(h.reliability, 60, 30);
        c.reliability_corrected_high = slice(h.reliability, 90, 30);
    }
    return c;
}

} // namespace orvalis::io
