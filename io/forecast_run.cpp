/*
 * Turns forecast options and a daily series into an ensemble forecast from one issue date, or a
 * hindcast over a range of them, and writes the outcome as CSV or JSON Lines. Options are read
 * into settings, their dates are looked up as rows of the series, the model state starts from the
 * fill fractions, and the orvalis_ library calls do the numerical work through pointers into
 * vectors owned here. The make_ functions gather the results in one struct; the writers index it
 * with the member count, leads and interval of the settings, so they need the same settings it was
 * made with. Refusals leave as Error exceptions.
 */
#include "io/forecast_run.h"

#include "io/dates.h"
#include "io/error.h"
#include "io/json_values.h"
#include "io/series_io.h"
#include "io/text_io.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvalis::io {

namespace {

// The step in hours, given both to the model and to the library's problem.
constexpr double kDay = 24.0;
// The order fixes the layout [5 h + q] of every quantile vector and pairs each level with its name
// in kQuantileNames. The loops below count to a literal 5, so a level added here needs changes
// there too.
constexpr double kQuantiles[5] = {0.05, 0.25, 0.50, 0.75, 0.95};
const char* const kQuantileNames[5] = {"q05", "q25", "q50", "q75", "q95"};

// A model of the table run from a state, its flows into Q and its other
// results left out.
int run_table_model(const void* model, int n, double step, const double* params, const double* P, const double* E,
                    double* state, double* Q)
{
    // Only the first pointer is set; the initialiser makes the rest null, so no other result has
    // anywhere to go.
    double* series[kMaxColumns] = {Q};
    // The library carries the model as an untyped pointer, so this cast holds only because the
    // callers here pass a ModelInfo.
    return static_cast<const ModelInfo*>(model)->run(n, step, params, P, E, state, series);
}

// The row of the series dated as the option says, or one past the last row
// for the day after it (allow_after). Throws Error naming the option.
std::size_t row_of(const ObservedSeries& series, const std::string& text, const std::string& option, bool allow_after)
{
    const std::int64_t minutes = minutes_of(parse_date_option(text, option));
    std::size_t row = 0;
    if (series.dates.find(minutes, 0, &row))
        return row;
    // The next day lies 1440 minutes after the last row. The result is then one past the arrays:
    // with 400 rows, numbered 0 to 399, it is 400, and the caller must not read that row. The
    // empty test comes first because size() - 1 would wrap round on an empty series.
    if (allow_after && !series.dates.empty() && minutes == series.dates.minutes(series.size() - 1) + 24 * 60)
        return series.size();
    throw Error(series.source + ": " + option + " " + text + " is no row of the file"
                + (allow_after ? " nor the day after its last" : ""));
}

// A row's index is also the number of rows before it, so it is compared with the warm-up directly:
// row 365 is the first accepted, and row 364 is refused as leaving 364 rows.
void check_record(const ObservedSeries& series, std::size_t issue, const std::string& option, const std::string& text)
{
    if (issue < static_cast<std::size_t>(kForecastWarmup))
        throw Error(series.source + ": " + option + " " + text + " leaves " + std::to_string(issue)
                    + " rows before it; a forecast needs a year of record (" + std::to_string(kForecastWarmup)
                    + " rows) before its issue date");
}

// The forecast problem of the series' first n rows; Qsim and state filled
// by the caller.
orvalis_forecast_problem problem_of(const ObservedSeries& series, const ForecastSettings& s, int n)
{
    // Starts with every field zero, so the pointers left to the caller are null until set. Those
    // set here point into the series and the settings, which must both outlive the problem.
    orvalis_forecast_problem f{};
    f.run = run_table_model;
    f.model = s.model;
    f.state_length = s.model->state_length;
    f.params = s.params.data();
    f.step = kDay;
    // A forecast passes the number of rows before its issue date, a hindcast the whole series,
    // although the array pointers are the same in both cases.
    f.n = n;
    // Needs at least one row; both callers have looked up their dates with row_of before this,
    // which throws when it finds none.
    f.start = date_code(instant_at(series.dates.minutes(0)));
    f.P = series.rainfall.data();
    f.E = series.pe.data();
    f.Qobs = series.observed.data();
    f.warmup = kForecastWarmup;
    f.members = s.members;
    f.leads = s.leads;
    f.seed = s.seed;
    f.correct = s.correct ? 1 : 0;
    return f;
}

// The state's length comes from the model, and its values from the parameters and the two fill
// fractions. Each call returns a fresh vector, which matters to make_forecast because its model
// run overwrites the state.
std::vector<double> initial_state(const ForecastSettings& s)
{
    std::vector<double> state(static_cast<std::size_t>(s.model->state_length));
    const int status = starting_state(*s.model, s.params.data(), s.fill.data(), 2, state.data());
    if (status != ORVALIS_OK)
        throw Error(std::string("--params: ") + orvalis_status_message(status));
    return state;
}

// Never returns normally, so callers do not need a return after it. Running out of memory is
// reported as failed output, any other status as bad input.
void refuse_status(const std::string& source, int status)
{
    throw Error(source + ": forecast refused: " + orvalis_status_message(status),
                status == ORVALIS_E_MEMORY ? Error::output_failed : Error::bad_input);
}

// Quantiles 5, 25, 50, 75, 95 % of count values taken every stride from
// values.
void quantiles_of(const double* values, int count, int stride, std::vector<double>& sorted, double* out)
{
    // The scratch vector belongs to the caller, so a loop over leads can reuse its storage.
    sorted.resize(static_cast<std::size_t>(count));
    // The index is widened before the product, which could pass the range of int with many members
    // and leads.
    for (int i = 0; i < count; ++i) sorted[i] = values[static_cast<long long>(i) * stride];
    std::sort(sorted.begin(), sorted.end());
    // The quantile function takes its values in ascending order, hence the sort before it.
    for (int q = 0; q < 5; ++q) out[q] = orvalis_sorted_quantile(count, sorted.data(), kQuantiles[q]);
}

// A value that is not finite becomes an empty CSV field, so the columns after it keep their
// places.
std::string number_field(double value) { return std::isfinite(value) ? format_number(value) : std::string(); }

Json quantile_array(const double* q) { return number_array(std::vector<double>(q, q + 5)); }

} // namespace

// The model is looked up first because it decides how many parameters are expected and what they
// are called. Dates are only checked for their form here; whether they are rows of the series is
// settled once it is read. The first option that fails throws.
ForecastSettings read_forecast_settings(const ForecastOptions& o, bool hindcast)
{
    ForecastSettings s;
    s.model = &model_info(o.model);
    // Both conditions must hold: a model with another default step is refused even if it would
    // accept 24 hours.
    if (!(s.model->default_step == kDay && accepts_step(*s.model, kDay)))
        throw Error("MODEL: " + std::string(s.model->name) + " is not a daily model; forecasts are daily");
    s.params = parse_number_list(o.params, static_cast<std::size_t>(s.model->parameters), "--params",
                                 s.model->param_names);
    s.fill = parse_number_list(o.fill, 2, "--fill", "S,R");
    if (hindcast) {
        // The first colon splits the period, so FIRST cannot contain one itself.
        const std::size_t colon = o.period.find(':');
        if (colon == std::string::npos)
            throw Error("--period: expected FIRST:LAST, got " + quote_field(o.period));
        // The parsed dates are dropped; these calls are made for the error they throw. The text is
        // kept whole and make_hindcast splits it again.
        parse_date_option(o.period.substr(0, colon), "--period");
        parse_date_option(o.period.substr(colon + 1), "--period");
        s.period = o.period;
    } else {
        parse_date_option(o.from, "--from");
        s.from = o.from;
    }
    s.members = o.members;
    s.leads = o.leads;
    s.every = o.every;
    s.seed = o.seed;
    s.correct = o.correct;
    s.fill_gaps = o.fill_gaps;
    s.threads = o.threads;
    return s;
}

double crps_skill(double score, double reference) { return 1.0 - score / reference; }

ForecastMade make_forecast(const std::string& file, const PeOptions& pe, const ForecastSettings& s)
{
    return make_forecast(read_observed_series(file, pe, kDay, s.fill_gaps), s);
}

// Finds the issue row, runs the model up to it, passes the simulated flows and the end state to
// the library, then dates the leads and takes quantiles. Each step needs the one before it.
ForecastMade make_forecast(ObservedSeries read, const ForecastSettings& s)
{
    ForecastMade made;
    made.series = std::move(read);
    // Refers to the moved series inside the result, since the parameter has been emptied by then.
    const ObservedSeries& series = made.series;
    // The day after the last row is allowed, because the model run and the error model use only
    // rows before the issue date.
    const std::size_t issue = row_of(series, s.from, "--from", true);
    check_record(series, issue, "--from", s.from);
    made.issue = issue;
    const int n = static_cast<int>(issue);

    // The model over the record up to the issue day, from the fill
    // fractions: its flows for the error model and its state at the end.
    std::vector<double> state = initial_state(s);
    std::vector<double>& Qsim = made.simulated;
    Qsim.resize(issue);
    // The state is both input and output: it goes in as the starting state and comes back advanced
    // by n days, ready for the first lead day.
    const int run = run_table_model(s.model, n, kDay, s.params.data(), series.rainfall.data(), series.pe.data(),
                                    state.data(), Qsim.data());
    if (run != ORVALIS_OK)
        refuse_status(series.source, run);

    orvalis_forecast_problem f = problem_of(series, s, n);
    f.Qsim = Qsim.data();
    f.state = state.data();
    const std::size_t cells = static_cast<std::size_t>(s.members) * static_cast<std::size_t>(s.leads);
    // The work size is asked of the filled problem, so its fields must be set before this line.
    std::vector<double> work(static_cast<std::size_t>(orvalis_forecast_work_size(&f)));
    made.members.resize(cells);
    made.corrected.resize(cells);
    // Sized from the library's count of years for n rows; the quantiles further down use the count
    // returned in r.years.
    made.climatology.resize(static_cast<std::size_t>(orvalis_forecast_years(n)) * s.leads);
    orvalis_forecast_result r{};
    r.members = made.members.data();
    r.corrected = made.corrected.data();
    r.climatology = made.climatology.data();
    const int status = orvalis_forecast(&f, work.data(), &r);
    if (status != ORVALIS_OK)
        refuse_status(series.source, status);
    made.years = r.years;
    made.persistence = r.persistence;

    // The lead days' dates.
    Instant day = issue < series.size() ? instant_at(series.dates.minutes(issue))
                                        : next_day(instant_at(series.dates.minutes(issue - 1)));
    // Lead 1 is the issue date itself: three leads from 10 March are dated 10, 11 and 12 March.
    for (int h = 0; h < s.leads; ++h) {
        made.dates.push_back(day_text(day));
        day = next_day(day);
    }

    // The quantiles of the forecast's members (the corrected ones with
    // --correct), of the raw ones and of climatology.
    const std::vector<double>& shown = s.correct ? made.corrected : made.members;
    const std::size_t five = 5 * static_cast<std::size_t>(s.leads);
    made.quantiles.resize(five);
    made.raw_quantiles.resize(five);
    // Without past years nothing overwrites these, so they stay NaN rather than becoming quantiles
    // of no values.
    made.climatology_quantiles.assign(five, NAN);
    std::vector<double> sorted;
    for (int h = 0; h < s.leads; ++h) {
        const std::size_t at = 5 * static_cast<std::size_t>(h);
        // Starting at h and stepping by the number of leads picks one lead from every member. With
        // 10 leads, h = 2 gathers values 2, 12, 22 and so on, and writes its quantiles at 10 to
        // 14.
        quantiles_of(shown.data() + h, s.members, s.leads, sorted, made.quantiles.data() + at);
        quantiles_of(made.members.data() + h, s.members, s.leads, sorted, made.raw_quantiles.data() + at);
        if (r.years > 0)
            quantiles_of(made.climatology.data() + h, r.years, s.leads, sorted, made.climatology_quantiles.data() + at);
    }
    return made;
}

// The header and the rows are built by separate loops under the same conditions, so a column
// changed in one must change in the other. Each line has 13 fields, or 18 with the correction on.
ForecastTables forecast_tables(const ForecastMade& made, const ForecastSettings& s, bool members_out)
{
    const std::vector<double>& shown = s.correct ? made.corrected : made.members;
    ForecastTables out;
    std::string& q = out.quantiles;
    q = "date,lead";
    for (const char* name : kQuantileNames) q += std::string(",") + name;
    if (s.correct)
        for (const char* name : kQuantileNames) q += std::string(",raw_") + name;
    for (const char* name : kQuantileNames) q += std::string(",climatology_") + name;
    q += ",persistence\n";
    for (int h = 0; h < s.leads; ++h) {
        const std::size_t at = 5 * static_cast<std::size_t>(h);
        q += made.dates[h] + "," + std::to_string(h + 1);
        for (int k = 0; k < 5; ++k) q += "," + format_number(made.quantiles[at + k]);
        if (s.correct)
            for (int k = 0; k < 5; ++k) q += "," + format_number(made.raw_quantiles[at + k]);
        // Without climatology, five commas stand for five empty fields and keep persistence under
        // its heading.
        if (made.years > 0)
            for (int k = 0; k < 5; ++k) q += "," + format_number(made.climatology_quantiles[at + k]);
        else
            q += ",,,,,";
        // Persistence is a single value for the whole forecast, so it repeats on every lead.
        q += "," + number_field(made.persistence) + "\n";
    }
    // Without members_out the second table stays an empty string.
    if (members_out) {
        std::string& m = out.members;
        m = "date,lead";
        for (int k = 1; k <= s.members; ++k) m += ",m" + std::to_string(k);
        m += "\n";
        for (int h = 0; h < s.leads; ++h) {
            m += made.dates[h] + "," + std::to_string(h + 1);
            // Storage runs member by member but the table runs lead by lead, so this reads across
            // members. With 10 leads, m3 at lead 2 is element 2 * 10 + 1 = 21.
            for (int k = 0; k < s.members; ++k)
                m += "," + format_number(shown[static_cast<std::size_t>(k) * s.leads + h]);
            m += "\n";
        }
    }
    return out;
}

ForecastTables forecast_file(const std::string& file, const PeOptions& pe, const ForecastSettings& s,
                             bool members_out)
{
    return forecast_tables(make_forecast(file, pe, s), s, members_out);
}

HindcastMade make_hindcast(const std::string& file, const PeOptions& pe, const ForecastSettings& s)
{
    return make_hindcast(read_observed_series(file, pe, kDay, s.fill_gaps), s);
}

HindcastMade make_hindcast(ObservedSeries read, const ForecastSettings& s)
{
    HindcastMade made;
    made.series = std::move(read);
    const ObservedSeries& series = made.series;
    // Relies on the colon that read_forecast_settings checked for. Without one, colon + 1 would
    // wrap to 0 and both texts would be the whole period.
    const std::size_t colon = s.period.find(':');
    made.first_text = s.period.substr(0, colon);
    made.last_text = s.period.substr(colon + 1);
    // Both ends must be rows of the file; the day after the last is not accepted here as it is for
    // a forecast.
    const std::size_t first = row_of(series, made.first_text, "--period", false);
    const std::size_t last = row_of(series, made.last_text, "--period", false);
    if (first > last)
        throw Error(series.source + ": --period " + s.period + ": FIRST is after LAST");
    // Checking the first issue date is enough, since later ones have more rows before them.
    check_record(series, first, "--period", made.first_text);

    // No model run happens here, unlike in make_forecast: the library gets the starting state, and
    // the inner problem's Qsim and state stay null.
    const std::vector<double> state = initial_state(s);
    orvalis_hindcast_problem h{};
    h.forecast = problem_of(series, s, static_cast<int>(series.size()));
    h.initial_state = state.data();
    h.first = static_cast<int>(first);
    h.last = static_cast<int>(last);
    h.every = s.every;
    h.low = h.high = NAN;
    h.threads = s.threads;
    // Together with s.every, these two let the writers find each issue row again as first + i *
    // every.
    made.first = h.first;
    made.issues = orvalis_hindcast_issues(&h);
    // Sized for the same thread count that is passed to the run, so the two arguments must stay
    // equal.
    std::vector<double> work(static_cast<std::size_t>(orvalis_hindcast_work_size(&h, s.threads)));
    made.rows.resize(static_cast<std::size_t>(made.issues) * s.leads);
    made.low = made.high = NAN;
    const int status = orvalis_hindcast(&h, work.data(), s.threads, made.rows.data(), &made.low, &made.high);
    if (status != ORVALIS_OK)
        refuse_status(series.source, status);

    const int M = s.members, H = s.leads;
    // Per lead, crps holds raw, corrected, climatology and persistence, brier holds low and high
    // for raw and then corrected, and spread holds raw and corrected. An observation can fall in M
    // + 1 places among M members, hence the ranks. Reliability has four tables (raw low, raw high,
    // corrected low, corrected high) of 10 bins with 3 values each.
    made.crps.resize(4 * H);
    made.brier.resize(4 * H);
    made.spread.resize(2 * H);
    made.ranks.resize(2 * (M + 1));
    made.reliability.resize(4 * 10 * 3);
    made.count.resize(H);
    // The members are set by position, so this order must follow the struct's declaration.
    orvalis_hindcast_summary sum{made.crps.data(), made.count.data(), made.brier.data(), made.spread.data(),
                                 made.ranks.data(), made.reliability.data()};
    orvalis_hindcast_summarise(made.issues, H, M, made.rows.data(), &sum);
    return made;
}

std::string hindcast_lines(const HindcastMade& made, const ForecastSettings& s)
{
    const ObservedSeries& series = made.series;
    const std::vector<orvalis_hindcast_row>& rows = made.rows;
    const int issues = made.issues;
    std::string out;
    for (int i = 0; i < issues; ++i) {
        // Issues lie s.every rows apart: with first = 400 and every = 7, issue 3 is row 421.
        const int issue = made.first + i * s.every;
        const std::string issue_text = day_text(instant_at(series.dates.minutes(static_cast<std::size_t>(issue))));
        // Later lead days are stepped from the issue day instead of being looked up, because the
        // leads of a late issue can run past the last row.
        Instant day = instant_at(series.dates.minutes(static_cast<std::size_t>(issue)));
        for (int lead = 1; lead <= s.leads; ++lead) {
            const orvalis_hindcast_row& r = rows[static_cast<std::size_t>(i) * s.leads + lead - 1];
            Json j = Json::object();
            j["issue"] = issue_text;
            j["lead"] = lead;
            j["date"] = day_text(day);
            j["observed"] = number_or_null(r.observed);
            j["quantiles"] = quantile_array(s.correct ? r.corrected_quantiles : r.quantiles);
            if (s.correct)
                j["raw_quantiles"] = quantile_array(r.quantiles);
            j["climatology_median"] = number_or_null(r.climatology_median);
            j["persistence"] = number_or_null(r.persistence);
            Json crps = Json::object();
            crps["raw"] = number_or_null(r.crps[0]);
            if (s.correct)
                crps["corrected"] = number_or_null(r.crps[1]);
            crps["climatology"] = number_or_null(r.crps[2]);
            crps["persistence"] = number_or_null(r.crps[3]);
            j["crps"] = crps;
            // Chooses the rank of the same ensemble whose quantiles are shown. A negative rank
            // means there is none and is written as null.
            const int shown = s.correct ? 1 : 0;
            j["rank"] = r.rank[shown] >= 0 ? Json(r.rank[shown]) : Json(nullptr);
            out += json_line(j);
            day = next_day(day);
        }
    }

    // The last line has the single key "summary", which tells it apart from the rows before it.
    Json line = Json::object();
    line["summary"] = hindcast_summary(made, s);
    out += json_line(line);
    return out;
}

std::string hindcast_issue_day(const HindcastMade& made, const ForecastSettings& s, int i)
{
    const std::size_t issue = static_cast<std::size_t>(made.first + i * s.every);
    return day_text(instant_at(made.series.dates.minutes(issue)));
}

// Gives one day per element of made.rows in the same order, so the two can be read side by side.
std::vector<std::string> hindcast_row_days(const HindcastMade& made, const ForecastSettings& s)
{
    std::vector<std::string> days;
    days.reserve(made.rows.size());
    for (int i = 0; i < made.issues; ++i) {
        Instant day = instant_at(made.series.dates.minutes(static_cast<std::size_t>(made.first + i * s.every)));
        for (int lead = 1; lead <= s.leads; ++lead) {
            days.push_back(day_text(day));
            day = next_day(day);
        }
    }
    return days;
}

Json hindcast_summary(const HindcastMade& made, const ForecastSettings& s)
{
    const ObservedSeries& series = made.series;
    const int issues = made.issues;
    const std::string& first_text = made.first_text;
    const std::string& last_text = made.last_text;
    const double low = made.low, high = made.high;
    const int M = s.members, H = s.leads;
    const std::vector<double>& crps = made.crps;
    const std::vector<double>& brier = made.brier;
    const std::vector<double>& spread = made.spread;
    const std::vector<double>& ranks = made.ranks;
    const std::vector<double>& reliability = made.reliability;
    const std::vector<int>& count = made.count;
    const char* const sets[2] = {"raw", "corrected"};
    // With the correction off, only the raw set is visited and no corrected keys appear in the
    // summary.
    const int kinds = s.correct ? 2 : 1;
    Json by_lead = Json::array();
    for (int lead = 0; lead < H; ++lead) {
        Json l = Json::object();
        l["lead"] = lead + 1;
        l["count"] = count[lead];
        // Points at this lead's four scores; c[2] and c[3] are the references that the skills are
        // measured against.
        const double* c = crps.data() + 4 * lead;
        Json scores = Json::object(), skills = Json::object(), briers = Json::object(), ratios = Json::object();
        for (int e = 0; e < kinds; ++e) {
            scores[sets[e]] = number_or_null(c[e]);
            skills[std::string(sets[e]) + "_climatology"] = number_or_null(crps_skill(c[e], c[2]));
            skills[std::string(sets[e]) + "_persistence"] = number_or_null(crps_skill(c[e], c[3]));
            briers[std::string(sets[e]) + "_low"] = number_or_null(brier[4 * lead + 2 * e]);
            briers[std::string(sets[e]) + "_high"] = number_or_null(brier[4 * lead + 2 * e + 1]);
            ratios[sets[e]] = number_or_null(spread[2 * lead + e]);
        }
        scores["climatology"] = number_or_null(c[2]);
        scores["persistence"] = number_or_null(c[3]);
        l["crps"] = scores;
        l["skill"] = skills;
        l["brier"] = briers;
        l["spread_skill"] = ratios;
        by_lead.push_back(l);
    }
    Json histogram = Json::object(), table = Json::object();
    const char* const events[2] = {"low", "high"};
    for (int e = 0; e < kinds; ++e) {
        // Each set takes M + 1 consecutive counts: with 50 members, raw is elements 0 to 50 and
        // corrected 51 to 101.
        histogram[sets[e]] = number_array(std::vector<double>(ranks.begin() + e * (M + 1), ranks.begin() + (e + 1) * (M + 1)));
        for (int t = 0; t < 2; ++t) {
            Json bins = Json::array();
            for (int b = 0; b < 10; ++b) {
                // The index runs over set, event, bin and value. For the corrected set, low event
                // and bin 4 it is ((2 + 0) * 10 + 4) * 3 = 72.
                const double* cell = reliability.data() + ((2 * e + t) * 10 + b) * 3;
                Json bin = Json::object();
                bin["from"] = b / 10.0;
                bin["to"] = (b + 1) / 10.0;
                bin["rows"] = cell[0];
                bin["forecast"] = number_or_null(cell[1]);
                bin["observed"] = number_or_null(cell[2]);
                bins.push_back(bin);
            }
            table[std::string(sets[e]) + "_" + events[t]] = bins;
        }
    }
    Json summary = Json::object();
    summary["file"] = series.source;
    summary["model"] = s.model->name;
    summary["params"] = number_array(s.params);
    summary["period"] = {{"first", first_text}, {"last", last_text}};
    summary["every"] = s.every;
    summary["issues"] = issues;
    summary["members"] = M;
    summary["leads"] = H;
    summary["seed"] = s.seed;
    summary["correct"] = s.correct;
    summary["thresholds"] = {{"low", number_or_null(low)}, {"high", number_or_null(high)}};
    summary["by_lead"] = by_lead;
    summary["rank_histogram"] = histogram;
    summary["reliability"] = table;
    return summary;
}

ObservedSeries series_of_arrays(const std::string& source, const std::vector<std::int64_t>& minutes,
                                const std::vector<bool>& code_form, const double* P, const double* E,
                                const double* Qobs, const std::string& dates_name)
{
    RowDates dates;
    const std::size_t n = minutes.size();
    dates.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Comparing with exactly 1440 minutes also refuses repeated dates, gaps and dates that run
        // backwards. The message counts dates from 1.
        if (i > 0 && minutes[i] != minutes[i - 1] + 24 * 60)
            throw Error(dates_name + ": the dates must follow one another a day apart; date "
                        + std::to_string(i + 1) + " (" + day_text(instant_at(minutes[i])) + ") follows "
                        + day_text(instant_at(minutes[i - 1])));
        dates.push(minutes[i], code_form[i], 0);
    }
    return series_of_arrays(source, std::move(dates), P, E, Qobs);
}

// Each array must hold at least as many values as there are dates. They are copied, so the host's
// arrays are not needed afterwards.
ObservedSeries series_of_arrays(const std::string& source, RowDates dates, const double* P, const double* E,
                                const double* Qobs)
{
    ObservedSeries series;
    series.source = source;
    series.dates = std::move(dates);
    // Counted from the stored dates, because the parameter has been moved from.
    const std::size_t n = series.dates.size();
    series.rainfall.assign(P, P + n);
    series.pe.assign(E, E + n);
    series.observed.resize(n);
    // Only the observed flows are screened: 0 is kept, while -1 or infinity becomes NaN. Rainfall
    // and evaporation are copied as given.
    for (std::size_t i = 0; i < n; ++i)
        series.observed[i] = std::isfinite(Qobs[i]) && Qobs[i] >= 0.0 ? Qobs[i] : NAN;
    return series;
}

std::string hindcast_file(const std::string& file, const PeOptions& pe, const ForecastSettings& s)
{
    return hindcast_lines(make_hindcast(file, pe, s), s);
}

} // namespace orvalis::io
