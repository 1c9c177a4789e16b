// The ensemble forecasts: FORECAST issues one from the model's state on a
// date, HINDCAST issues them over a period and scores them against the
// observed flows. The series are dated by date codes, one a day apart; the
// forecasts themselves are those of 'orvalis forecast' and 'orvalis
// hindcast', whose options the trailing inputs are.
#include "catalog/fitting_plan.h"

namespace orvalis {

namespace {

using V = VectorRule;
using W = ValueRule;

// The inputs both share, in order, then the issue date or the period.
constexpr InputDescription kModel = name_input("model").valued(W::model);
// Both input lists are read by position, counted from 0. These six inputs hold positions 0 to 5 in
// both functions, so a rule that names an input by number fits either one.
constexpr InputDescription kParameters = fitting_input("parameters", V::parameters_of, -1);
constexpr InputDescription kDates =
    fitting_input("date codes of the days, one a day apart, or the first day's", V::non_empty);
constexpr InputDescription kRainfall = fitting_input("rainfall series", V::non_empty);
// The 3 is the rainfall's position, not a length: 365 days of rainfall call for 365 PE values. An
// input put in before the rainfall would shift this number, the one for the observed flows and
// with_main_series.
constexpr InputDescription kPE = fitting_input("PE series", V::count_of, 3);
constexpr InputDescription kObserved = fitting_input("observed flows", V::count_of, 3);
constexpr InputDescription kMembers =
    fitting_input("ensemble members", V::scalar).valued(W::members).left_out_allowed();
constexpr InputDescription kLeads = fitting_input("lead times in days", V::scalar).valued(W::leads).left_out_allowed();
constexpr InputDescription kSeed =
    fitting_input("seed of the members' random numbers", V::scalar).valued(W::seed).left_out_allowed();
constexpr InputDescription kCorrect =
    fitting_input("error correction: 1 on, 0 off", V::scalar).left_out_allowed();
// Here the 2 is the number of values itself, since fixed_count points at no other input.
constexpr InputDescription kFill =
    fitting_input("initial fill fractions of the production and routing stores", V::fixed_count, 2)
        .valued(W::fill)
        .left_out_allowed();

// The required issue date sits at 6, ahead of the inputs that may be left out (7 to 11), so a
// short call drops inputs from the end without moving the required ones.
const InputDescription kForecastInputs[] = {
    kModel, kParameters, kDates, kRainfall, kPE, kObserved,
    fitting_input("issue date: a date code of the dates or the day after the last", V::scalar),
    kMembers, kLeads, kSeed, kCorrect, kFill,
};

// Lead times and members are given as values, not as shapes, so these row counts wait for the
// input values. The quantile tables always have five columns, one per level.
const ResultDescription kForecastResults[] = {
    result("quantiles", "quantiles 5, 25, 50, 75 and 95 % of the members per lead (corrected with the correction)",
           from_values(), exactly(5)),
    result("climatology", "the same quantiles of the climatology members", from_values(), exactly(5)),
    result("persistence", "the last observed flow", exactly(1), exactly(1)),
    result("members", "every member, one row per member and one column per lead", from_values(), from_values()),
    result("raw", "the quantiles of the members before the correction", from_values(), exactly(5)),
};
const int kForecastOrder[] = {0, 1, 2, 3, 4};

// The spacing of the issue dates at 7 pushes the shared trailing inputs one place on: the members
// are input 8 here but 7 in FORECAST, the fill fractions 12 instead of 11. Code that reads them by
// position needs different numbers for each function.
const InputDescription kHindcastInputs[] = {
    kModel, kParameters, kDates, kRainfall, kPE, kObserved,
    fitting_input("first and last issue dates, two date codes of the dates", V::fixed_count, 2),
    fitting_input("days between issue dates", V::scalar).valued(W::every).left_out_allowed(),
    kMembers, kLeads, kSeed, kCorrect, kFill,
};

const ResultDescription kHindcastResults[] = {
    result("scores", "per lead: the lead, the forecasts scored, CRPS raw, corrected, of climatology and of "
                     "persistence, the skills, the spread-skill ratios",
           from_values(), exactly(12)),
    result("rows", "per issue date and lead: the issue, the lead, the date, the observation, the quantiles, "
                   "the climatology median, persistence, the CRPS and the rank",
           from_values(), exactly(16)),
    result("summary", "the command line's summary line (JSON)", exactly(1), exactly(1)),
};
const int kHindcastOrder[] = {0, 1, 2};

} // namespace

// Both numbers are positions in the input list: 3 is the rainfall, 4 the PE. HINDCAST can use the
// same ones because its list differs only after the observed flows.
const FunctionDescription FORECAST_function = describe(0, "FORECAST", "orvalis_forecast")
                                                  .with_inputs(kForecastInputs)
                                                  .with_results(kForecastResults, kForecastOrder)
                                                  .with_main_series(3)
                                                  .with_series_sized_by(4);
const FunctionDescription HINDCAST_function = describe(0, "HINDCAST", "orvalis_hindcast")
                                                  .with_inputs(kHindcastInputs)
                                                  .with_results(kHindcastResults, kHindcastOrder)
                                                  .with_main_series(3)
                                                  .with_series_sized_by(4);

} // namespace orvalis
