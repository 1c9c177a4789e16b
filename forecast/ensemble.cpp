// The ensemble forecast from a model state: members driven by the rain
// generator fitted to the record, the climatology of ensemble streamflow
// prediction from the same state, persistence, and the error correction.
#include "forecast/error_model.h"

#include "internal/date_code.h"
#include "numerics/deterministic_math.h"
#include "orvalis.h"

#include <climits>
#include <cmath>

namespace {

// Day slots of the calendar means: the days of a leap year, 1 January 0
// ... 31 December 365.
constexpr int kSlots = 366;
constexpr int kFebruary29 = 59;
constexpr int kFebruary28 = 58;
constexpr int kMonthStart[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

int slot_of(const CalendarDate& d) { return kMonthStart[d.month - 1] + d.day - 1; }

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

void next_day(CalendarDate& d) { DEMAIN(&d.day, &d.month, &d.year); }

double date_code(const CalendarDate& d)
{
    return static_cast<double>(d.year) * 1e8 + static_cast<double>(d.month) * 1e6 + static_cast<double>(d.day) * 1e4;
}

bool present(double x) { return std::isfinite(x) && x >= 0.0; }

// The scratch space of one forecast.
struct Work {
    double* table;   // 56: the rain generator's table
    double* pe_sum;  // kSlots
    double* pe_days; // kSlots
    double* pe;      // leads: calendar PE of the lead days
    double* rain;    // leads: one member's rainfall
    double* U;       // leads
    double* V;       // leads
    double* state;   // state_length
    double* errors;  // n + 1
    double* scratch; // n
    double* row;     // leads + 1
};

Work carve(const orvalis_forecast_problem& p, double* w)
{
    Work k;
    k.table = w;
    w += 56;
    k.pe_sum = w;
    w += kSlots;
    k.pe_days = w;
    w += kSlots;
    k.pe = w;
    w += p.leads;
    k.rain = w;
    w += p.leads;
    k.U = w;
    w += p.leads;
    k.V = w;
    w += p.leads;
    k.state = w;
    w += p.state_length;
    k.errors = w;
    w += p.n + 1;
    k.scratch = w;
    w += p.n;
    k.row = w;
    return k;
}

bool problem_ok(const orvalis_forecast_problem* p)
{
    return p && p->run && p->state_length > 0 && p->params && p->P && p->E && p->Qobs && p->state && p->n >= 1
           && p->members >= 1 && p->leads >= 1 && p->warmup >= 0 && p->warmup < p->n && (!p->correct || p->Qsim)
           && p->members <= INT_MAX / p->leads;
}

// The offset of the log transform: a hundredth of the mean observed flow
// over days first .. n-1, 1 when it is not positive.
double log_offset(const orvalis_forecast_problem& p)
{
    double sum = 0.0;
    int count = 0;
    for (int i = p.warmup; i < p.n; ++i)
        if (present(p.Qobs[i])) {
            sum += p.Qobs[i];
            ++count;
        }
    const double mean = count > 0 ? sum / count : 0.0;
    return mean > 0.0 ? mean / 100.0 : 1.0;
}

// The model's errors in log flows over days warmup .. n-1, forecast over
// the leads into out.
void error_forecast(const orvalis_forecast_problem& p, const Work& k, double c, double* coefficients, double* out)
{
    const int m = p.n - p.warmup;
    double before = 0.0;
    for (int i = 0; i < m; ++i) {
        const double obs = p.Qobs[p.warmup + i], sim = p.Qsim[p.warmup + i];
        if (present(obs) && present(sim))
            before = orvalis::math::log(obs + c) - orvalis::math::log(sim + c);
        k.errors[i] = before;
    }
    k.errors[m] = 0.0;
    for (int h = 0; h < p.leads; ++h) out[h] = 0.0;
    coefficients[0] = coefficients[1] = coefficients[2] = 0.0;
    if (m < kFewestErrorDays) return;
    fit_error_model(m, k.errors, k.scratch, coefficients);
    forecast_errors(m, k.errors, coefficients, p.leads, k.row, out);
}

} // namespace

extern "C" int orvalis_forecast_years(int n) { return n < 0 ? 1 : n / 365 + 1; }

extern "C" long long orvalis_forecast_work_size(const orvalis_forecast_problem* p)
{
    if (!p || p->n < 0 || p->leads < 0 || p->state_length < 0) return 0;
    return 56LL + 2LL * kSlots + 5LL * p->leads + 1 + p->state_length + 2LL * p->n + 1;
}

extern "C" int orvalis_forecast(const orvalis_forecast_problem* problem, double* work, orvalis_forecast_result* r)
{
    if (!problem_ok(problem) || !work || !r || !r->members || !r->climatology || (problem->correct && !r->corrected))
        return ORVALIS_E_ARGUMENT;
    const orvalis_forecast_problem& p = *problem;
    CalendarDate day0;
    if (!start_date(p.start, &day0)) return ORVALIS_E_ARGUMENT;
    if (p.n < 365) return ORVALIS_E_RECORD;
    const Work k = carve(p, work);

    // The rain generator's table of the record.
    c_GENEPAR(p.n, &p.start, p.P, k.table);
    if (orvalis_rain_table_unestimated(k.table) >= 0) return ORVALIS_E_RECORD;

    // One pass over the record's dates: the calendar PE sums, the date of
    // day n-1 and of the issue day.
    for (int s = 0; s < kSlots; ++s) k.pe_sum[s] = k.pe_days[s] = 0.0;
    CalendarDate d = day0, last = day0;
    for (int i = 0; i < p.n; ++i) {
        if (present(p.E[i])) {
            k.pe_sum[slot_of(d)] += p.E[i];
            k.pe_days[slot_of(d)] += 1.0;
        }
        last = d;
        next_day(d);
    }
    const CalendarDate issue = d;
    for (int h = 0; h < p.leads; ++h) {
        int s = slot_of(d);
        if (s == kFebruary29 && k.pe_days[s] == 0.0) s = kFebruary28;
        k.pe[h] = k.pe_days[s] > 0.0 ? k.pe_sum[s] / k.pe_days[s] : 0.0;
        next_day(d);
    }

    // Members from the generator: each its own stream, the chain from the
    // class of the last day's rainfall.
    const long long issue_day = static_cast<long long>(DATE2DOUBLE(issue.year, issue.month, issue.day));
    double chain0[ORVALIS_GENEPLUIE_STATE_LENGTH];
    if (orvalis_genepluie_initial_state(date_code(last), p.P[p.n - 1], k.table, chain0) != ORVALIS_OK)
        return ORVALIS_E_RECORD;
    for (int m = 0; m < p.members; ++m) {
        for (int h = 0; h < p.leads; ++h) {
            k.U[h] = orvalis_forecast_uniform(p.seed, issue_day, m, 2LL * h);
            k.V[h] = orvalis_forecast_uniform(p.seed, issue_day, m, 2LL * h + 1);
        }
        double chain[ORVALIS_GENEPLUIE_STATE_LENGTH];
        for (int j = 0; j < ORVALIS_GENEPLUIE_STATE_LENGTH; ++j) chain[j] = chain0[j];
        orvalis_genepluie_run(p.leads, k.table, k.U, k.V, chain, k.rain);
        for (int j = 0; j < p.state_length; ++j) k.state[j] = p.state[j];
        const int status = p.run(p.model, p.leads, p.step, p.params, k.rain, k.pe, k.state,
                                 r->members + static_cast<long long>(m) * p.leads);
        if (status != ORVALIS_OK) return status;
    }

    // Climatology: the record's forcing of every past year from the issue's
    // month and day, its window wholly before the issue day.
    const bool issue_29 = issue.month == 2 && issue.day == 29;
    int years = 0;
    d = day0;
    for (int i = 0; i + p.leads <= p.n; ++i) {
        const bool same = (d.month == issue.month && d.day == issue.day)
                          || (issue_29 && d.month == 2 && d.day == 28 && !leap(d.year));
        if (same && years < orvalis_forecast_years(p.n)) {
            for (int j = 0; j < p.state_length; ++j) k.state[j] = p.state[j];
            const int status = p.run(p.model, p.leads, p.step, p.params, p.P + i, p.E + i, k.state,
                                     r->climatology + static_cast<long long>(years) * p.leads);
            if (status != ORVALIS_OK) return status;
            ++years;
        }
        next_day(d);
    }
    r->years = years;

    // Persistence: the last observed flow.
    r->persistence = NAN;
    for (int i = p.n - 1; i >= 0; --i)
        if (present(p.Qobs[i])) {
            r->persistence = p.Qobs[i];
            break;
        }

    // The error correction, in log flows.
    r->offset = log_offset(p);
    double* error = r->error ? r->error : k.pe; // k.pe no longer needed once the members ran
    if (p.correct) {
        error_forecast(p, k, r->offset, r->coefficients, error);
        const double c = r->offset;
        for (int m = 0; m < p.members; ++m)
            for (int h = 0; h < p.leads; ++h) {
                const long long at = static_cast<long long>(m) * p.leads + h;
                const double q = (r->members[at] + c) * orvalis::math::exp(error[h]) - c;
                r->corrected[at] = q > 0.0 ? q : 0.0;
            }
    } else {
        r->coefficients[0] = r->coefficients[1] = r->coefficients[2] = 0.0;
        for (int h = 0; h < p.leads; ++h) error[h] = 0.0;
        if (r->corrected)
            for (long long at = 0; at < static_cast<long long>(p.members) * p.leads; ++at)
                r->corrected[at] = r->members[at];
    }
    return ORVALIS_OK;
}
