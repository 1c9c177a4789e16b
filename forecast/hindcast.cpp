// Hindcasts: forecasts issued on every k-th day of a record, each from the
// state one model run over the record had on its issue day and with only
// the days before it, verified against what was observed. The issue dates
// are shared out among threads; each is computed alone, into its own rows,
// so the results do not depend on the number of threads.
#include "orvalis.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace {

bool problem_ok(const orvalis_hindcast_problem* h)
{
    if (!h || !h->initial_state) return false;
    const orvalis_forecast_problem& f = h->forecast;
    return f.run && f.params && f.P && f.E && f.Qobs && f.state_length > 0 && f.members >= 1 && f.leads >= 1
           && h->every >= 1 && h->first >= 1 && h->first <= h->last && h->last < f.n && f.warmup >= 0
           && f.warmup < h->first;
}

// Doubles one thread's forecasts need.
long long thread_size(const orvalis_hindcast_problem& h)
{
    orvalis_forecast_problem f = h.forecast;
    f.n = h.last;
    const long long M = f.members, H = f.leads, Y = orvalis_forecast_years(h.last);
    return orvalis_forecast_work_size(&f) + 2 * M * H + Y * H + H + 2 * M + Y + std::max(M, Y);
}

// The threads a hindcast runs on: 0 is every core; never more than the
// issue dates.
int threads_used(int threads, int issues)
{
    if (threads == 0) threads = static_cast<int>(std::thread::hardware_concurrency());
    if (threads > issues) threads = issues;
    return threads < 1 ? 1 : threads;
}

} // namespace

extern "C" int orvalis_hindcast_issues(const orvalis_hindcast_problem* h)
{
    if (!h || h->every < 1 || h->last < h->first) return 0;
    return (h->last - h->first) / h->every + 1;
}

extern "C" long long orvalis_hindcast_work_size(const orvalis_hindcast_problem* h, int threads)
{
    if (!problem_ok(h) || threads < 0) return 0;
    threads = threads_used(threads, orvalis_hindcast_issues(h));
    const long long issues = orvalis_hindcast_issues(h), L = h->forecast.state_length, n = h->forecast.n;
    return issues * L + L + n + threads * thread_size(*h);
}

extern "C" int orvalis_hindcast(const orvalis_hindcast_problem* problem, double* work, int threads,
                                orvalis_hindcast_row* rows, double* low_out, double* high_out)
{
    if (!problem_ok(problem) || !work || !rows || threads < 0) return ORVALIS_E_ARGUMENT;
    const orvalis_hindcast_problem& h = *problem;
    const orvalis_forecast_problem& base = h.forecast;
    const int issues = orvalis_hindcast_issues(&h);
    const int L = base.state_length, M = base.members, H = base.leads;
    threads = threads_used(threads, issues);

    double* states = work;
    double* state = states + static_cast<long long>(issues) * L;
    double* Qsim = state + L;
    double* thread_work = Qsim + base.n;

    // The thresholds of the events: flows of the record before the first
    // issue day, sorted in the first thread's space.
    double low = h.low, high = h.high;
    if (std::isnan(low) || std::isnan(high)) {
        int count = 0;
        for (int i = 0; i < h.first; ++i)
            if (std::isfinite(base.Qobs[i]) && base.Qobs[i] >= 0.0) thread_work[count++] = base.Qobs[i];
        if (count < 1) return ORVALIS_E_RECORD;
        std::sort(thread_work, thread_work + count);
        if (std::isnan(low)) low = orvalis_sorted_quantile(count, thread_work, 0.05);
        if (std::isnan(high)) high = orvalis_sorted_quantile(count, thread_work, 0.90);
    }
    if (low_out) *low_out = low;
    if (high_out) *high_out = high;

    // One run over the record, split at the issue days: a run continued
    // from a state equals the unsplit run to the bit.
    for (int j = 0; j < L; ++j) state[j] = h.initial_state[j];
    int done = 0;
    for (int i = 0; i < issues; ++i) {
        const int issue = h.first + i * h.every;
        const int status = base.run(base.model, issue - done, base.step, base.params, base.P + done, base.E + done, state,
                                    Qsim + done);
        if (status != ORVALIS_OK) return status;
        done = issue;
        for (int j = 0; j < L; ++j) states[static_cast<long long>(i) * L + j] = state[j];
    }

    const long long per_thread = thread_size(h);
    const int years_max = orvalis_forecast_years(h.last);
    orvalis_forecast_problem longest = base;
    longest.n = h.last;
    const long long forecast_size = orvalis_forecast_work_size(&longest);
    std::atomic<int> next{0};
    // The refusal of the earliest issue refused, whichever thread met it.
    std::mutex refusal;
    int failed = issues, failure = ORVALIS_OK;
    auto worker = [&](int t) {
        double* p = thread_work + t * per_thread;
        double* forecast_work = p;
        p += forecast_size;
        orvalis_forecast_result r{};
        r.members = p;
        p += static_cast<long long>(M) * H;
        r.corrected = p;
        p += static_cast<long long>(M) * H;
        r.climatology = p;
        p += static_cast<long long>(years_max) * H;
        r.error = p;
        p += H;
        double* raw_column = p;
        p += M;
        double* corrected_column = p;
        p += M;
        double* climatology_column = p;
        p += years_max;
        double* scratch = p;
        orvalis_forecast_problem f = base;
        f.Qsim = Qsim;
        for (int i = next++; i < issues; i = next++) {
            const int issue = h.first + i * h.every;
            f.n = issue;
            f.state = states + static_cast<long long>(i) * L;
            const int status = orvalis_forecast(&f, forecast_work, &r);
            if (status != ORVALIS_OK) {
                const std::lock_guard<std::mutex> lock(refusal);
                if (i < failed) {
                    failed = i;
                    failure = status;
                }
                continue;
            }
            for (int lead = 1; lead <= H; ++lead) {
                for (int m = 0; m < M; ++m) {
                    raw_column[m] = r.members[static_cast<long long>(m) * H + lead - 1];
                    corrected_column[m] = r.corrected[static_cast<long long>(m) * H + lead - 1];
                }
                for (int y = 0; y < r.years; ++y)
                    climatology_column[y] = r.climatology[static_cast<long long>(y) * H + lead - 1];
                const int day = issue + lead - 1;
                const double obs = day < base.n ? base.Qobs[day] : NAN;
                const double y = std::isfinite(obs) && obs >= 0.0 ? obs : NAN;
                orvalis_hindcast_row& row = rows[static_cast<long long>(i) * H + lead - 1];
                row.issue = issue;
                row.lead = lead;
                // Ties of the observation with members are broken by the
                // stream of (seed, issue day index, -1).
                orvalis_verify_lead(M, raw_column, base.correct ? corrected_column : nullptr, r.years,
                                    climatology_column, r.persistence, y, low, high,
                                    orvalis_forecast_uniform(base.seed, issue, -1, lead), scratch, &row);
            }
        }
    };
    // Threads that cannot be started leave their share to the others; the
    // calling thread works too.
    std::unique_ptr<std::thread[]> pool(new (std::nothrow) std::thread[threads > 1 ? threads - 1 : 1]);
    int started = 0;
    for (int t = 0; pool && t < threads - 1; ++t) {
        try {
            pool[t] = std::thread(worker, t + 1);
            started = t + 1;
        } catch (const std::exception&) {
            break;
        }
    }
    worker(0);
    for (int t = 0; t < started; ++t) pool[t].join();
    return failure;
}
