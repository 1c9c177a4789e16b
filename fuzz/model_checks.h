// Pieces shared by the model harnesses: the domain of a store level and of
// a missing-value count, state damage that reaches the refusals, result
// columns with guards on both sides, and a run split at a fuzzed step that
// must continue the whole run to the bit.
#ifndef ORVALIS_FUZZ_MODEL_CHECKS_H
#define ORVALIS_FUZZ_MODEL_CHECKS_H

#include "fuzz/fuzz_support.h"
#include "orvalis.h"

#include <functional>
#include <vector>

namespace fuzz {

// Whether a state lies in a model's domain. Levels within 1e-12 of the
// capacity are accepted; the boundary band itself is left to the routine.
enum class Domain { inside, outside, boundary };

inline Domain level_domain(double level, double capacity)
{
    if (!std::isfinite(level) || level < 0.0) return Domain::outside;
    if (level <= capacity * (1.0 + 0.5e-12)) return Domain::inside;
    if (level > capacity * (1.0 + 2e-12)) return Domain::outside;
    return Domain::boundary;
}

inline Domain combine(Domain a, Domain b)
{
    if (a == Domain::outside || b == Domain::outside) return Domain::outside;
    if (a == Domain::boundary || b == Domain::boundary) return Domain::boundary;
    return Domain::inside;
}

// A count of missing values replaced since the last dry step: 0 .. 5.
inline Domain count_domain(double c)
{
    return c >= 0.0 && c <= 5.0 && c == std::floor(c) ? Domain::inside : Domain::outside;
}

// Finite depths >= 0 (unit hydrograph contents, snowpacks).
inline Domain depths_domain(const double* v, long count)
{
    for (long i = 0; i < count; ++i)
        if (!(std::isfinite(v[i]) && v[i] >= 0.0)) return Domain::outside;
    return Domain::inside;
}

// Changes one entry of a state now and then, to reach the refusals: one of
// the entries named in hot, or any; whether the bits changed.
inline bool perhaps_damage(FuzzedDataProvider& in, Guarded& state, long length, const std::vector<long>& hot)
{
    if (in.ConsumeIntegralInRange<int>(0, 7) != 0) return false;
    const long at = in.ConsumeBool() ? hot[in.ConsumeIntegralInRange<size_t>(0, hot.size() - 1)]
                                     : in.ConsumeIntegralInRange<long>(0, length - 1);
    const double old = state[at];
    state[at] = in.ConsumeBool() ? special(in) : number(in, -10.0, 6000.0);
    return !same_bits(old, state[at]);
}

inline bool finite_all(const std::vector<double>& v)
{
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

inline bool any_nan(const std::vector<double>& v)
{
    for (double x : v)
        if (std::isnan(x)) return true;
    return false;
}

// Whether every value lies in [lo, hi] (so not NaN either).
inline bool within(const std::vector<double>& v, const std::vector<double>& lo, const std::vector<double>& hi)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (!(v[i] >= lo[i] && v[i] <= hi[i])) return false;
    return true;
}

// Whether every value is a depth the models take as given: finite, >= 0.
inline bool no_missing(const std::vector<double>& v)
{
    for (double x : v)
        if (!(std::isfinite(x) && x >= 0.0)) return false;
    return true;
}

// The result columns of a run of n steps: column c holds widths[c] blocks
// of n values (block b of a column at b x n, as the snow routine lays out
// its packs), each column between guards.
class Columns {
public:
    Columns(long n, const std::vector<long>& widths) : n_(n > 0 ? n : 0), widths_(widths)
    {
        for (long w : widths_) g_.emplace_back(n_ * w);
    }
    size_t count() const { return g_.size(); }
    long steps() const { return n_; }
    Guarded& operator[](size_t c) { return g_[c]; }
    const Guarded& operator[](size_t c) const { return g_[c]; }
    // The columns asked for (bit c of asked for column c), NULL for the others.
    std::vector<double*> pointers(unsigned asked)
    {
        std::vector<double*> p;
        for (size_t c = 0; c < g_.size(); ++c) p.push_back(asked & (1u << c) ? g_[c].data() : nullptr);
        return p;
    }
    bool guards_intact() const
    {
        for (const Guarded& g : g_)
            if (!g.guards_intact()) return false;
        return true;
    }
    bool untouched() const
    {
        for (const Guarded& g : g_)
            if (!g.guards_intact() || !g.untouched_from(0)) return false;
        return true;
    }
    bool same_as(const Columns& o) const
    {
        for (size_t c = 0; c < g_.size(); ++c)
            if (!same_bits(g_[c].data(), o.g_[c].data(), g_[c].size())) return false;
        return true;
    }
    // This run continues whole from step first: the columns asked for hold
    // whole's values from there on, block by block; the others are untouched.
    bool piece_of(const Columns& whole, long first, unsigned asked) const
    {
        for (size_t c = 0; c < g_.size(); ++c) {
            if (!g_[c].guards_intact()) return false;
            if (!(asked & (1u << c))) {
                if (!g_[c].untouched_from(0)) return false;
                continue;
            }
            for (long b = 0; b < widths_[c]; ++b)
                if (!same_bits(g_[c].data() + b * n_, whole.g_[c].data() + b * whole.n_ + first, n_)) return false;
        }
        return true;
    }

private:
    long n_;
    std::vector<long> widths_;
    std::vector<Guarded> g_;
};

// A model's run from a state over n steps of the forcing series given
// (each n values long), writing the columns that are not NULL.
using ModelRun = std::function<int(int n, const std::vector<const double*>& forcing, double* state,
                                   const std::vector<double*>& columns)>;
using DomainOf = std::function<Domain(const std::vector<double>&)>;

// Runs steps first .. first + count - 1 of the forcing from state, on
// exact-size copies of the series; checks the guards and that the forcing
// kept its bits. Returns the run's status.
inline int run_slice(const ModelRun& run, const std::vector<std::vector<double>>& forcing, long first, long count,
                     Guarded& state, Columns& out, unsigned asked)
{
    std::vector<std::vector<double>> parts;
    std::vector<Exact> slices;
    std::vector<const double*> p;
    for (const std::vector<double>& f : forcing) parts.emplace_back(f.begin() + first, f.begin() + first + count);
    for (const std::vector<double>& part : parts) slices.emplace_back(part);
    for (const Exact& s : slices) p.push_back(s.data());
    const int status = run(static_cast<int>(count), p, state.data(), out.pointers(asked));
    FUZZ_CHECK(state.guards_intact() && out.guards_intact());
    for (size_t i = 0; i < slices.size(); ++i) FUZZ_CHECK(slices[i].unchanged_from(parts[i]));
    return status;
}

// The whole run of n steps from initial, every column asked for.
struct WholeRun {
    Columns columns;
    Guarded state;
};

inline WholeRun whole_run(const ModelRun& run, const std::vector<std::vector<double>>& forcing, long n,
                          const std::vector<long>& widths, const std::vector<double>& initial)
{
    WholeRun w{Columns(n, widths), Guarded(initial)};
    FUZZ_CHECK(run_slice(run, forcing, 0, n, w.state, w.columns, ~0u) == ORVALIS_OK);
    return w;
}

// The same run split at a fuzzed step, some columns not asked for (those
// in required always are), the state perhaps damaged in between: the first
// part is the start of the whole run; the second is refused exactly when
// the state it gets lies outside the domain, writing nothing then, and
// otherwise is the rest of the whole run and ends in its state. A state
// left by a run in which sound holds (the forcing and parameters in the
// ranges where the model's arithmetic is exact enough) is never refused.
// refuses_part_way: the run checks its state again as it goes, and may
// refuse part way a damaged state that lies in the domain.
inline void split_runs(FuzzedDataProvider& in, const ModelRun& run, const std::vector<std::vector<double>>& forcing,
                       long n, const std::vector<long>& widths, const std::vector<double>& initial,
                       const WholeRun& whole, unsigned required, const DomainOf& domain_of,
                       const std::vector<long>& hot, bool sound, bool refuses_part_way = false)
{
    const long length = static_cast<long>(initial.size());
    const long k = in.ConsumeIntegralInRange<long>(0, n);
    const unsigned asked1 = in.ConsumeIntegral<std::uint16_t>() | required;
    const unsigned asked2 = in.ConsumeIntegral<std::uint16_t>() | required;

    Guarded state(initial);
    Columns first(k, widths), second(n - k, widths);
    FUZZ_CHECK(run_slice(run, forcing, 0, k, state, first, asked1) == ORVALIS_OK);
    FUZZ_CHECK(first.piece_of(whole.columns, 0, asked1));

    const bool damaged = perhaps_damage(in, state, length, hot);
    const std::vector<double> before = state.values();
    const Domain domain = domain_of(before);
    const int st = run_slice(run, forcing, k, n - k, state, second, asked2);
    if (domain == Domain::inside && st == ORVALIS_E_STATE && refuses_part_way) {
        // A run that checks its state again as it goes (the snow-coupled
        // runs, at each block of steps) refuses part way a state that a
        // damage put at the edge of the domain, whose run then leaves it.
        FUZZ_CHECK(damaged);
        return;
    }
    if (domain == Domain::inside) FUZZ_CHECK(st == ORVALIS_OK);
    if (domain == Domain::outside) FUZZ_CHECK(st == ORVALIS_E_STATE);
    if (st != ORVALIS_OK) {
        FUZZ_CHECK(st == ORVALIS_E_STATE);
        FUZZ_CHECK(same_bits(state.data(), before.data(), length));
        FUZZ_CHECK(second.untouched());
        FUZZ_CHECK(damaged || !sound);
        return;
    }
    if (damaged) return;
    FUZZ_CHECK(second.piece_of(whole.columns, k, asked2));
    FUZZ_CHECK(same_bits(state.data(), whole.state.data(), length));
}

// A run refused before anything is written: the status expected, the
// state and every column as they were.
inline void refused(const ModelRun& run, const std::vector<std::vector<double>>& forcing, long n,
                    const std::vector<long>& widths, const std::vector<double>& state0, int expected)
{
    Guarded state(state0);
    Columns out(n, widths);
    FUZZ_CHECK(run_slice(run, forcing, 0, n, state, out, ~0u) == expected);
    FUZZ_CHECK(out.untouched());
    FUZZ_CHECK(same_bits(state.data(), state0.data(), static_cast<long>(state0.size())));
}

// A run of a negative number of steps: refused as an invalid count, the
// state and the results as they were.
inline void negative_count(const ModelRun& run, int n, size_t series, const std::vector<long>& widths,
                           const std::vector<double>& state0)
{
    Guarded state(state0);
    Columns out(0, widths);
    const std::vector<const double*> none(series, nullptr);
    FUZZ_CHECK(run(n, none, state.data(), out.pointers(~0u)) == ORVALIS_E_ARGUMENT);
    FUZZ_CHECK(out.untouched());
    FUZZ_CHECK(same_bits(state.data(), state0.data(), static_cast<long>(state0.size())));
}

inline double sum(const Guarded& g, long first = 0, long count = -1)
{
    const long end = count < 0 ? g.size() : first + count;
    double s = 0.0;
    for (long i = first; i < end; ++i) s += g[i];
    return s;
}

inline double sum_abs(const Guarded& g)
{
    double s = 0.0;
    for (long i = 0; i < g.size(); ++i) s += std::fabs(g[i]);
    return s;
}

inline double sum(const std::vector<double>& v, long first = 0, long count = -1)
{
    const long end = count < 0 ? static_cast<long>(v.size()) : first + count;
    double s = 0.0;
    for (long i = first; i < end; ++i) s += v[static_cast<size_t>(i)];
    return s;
}

inline bool all_finite(const Guarded& g)
{
    for (long i = 0; i < g.size(); ++i)
        if (!std::isfinite(g[i])) return false;
    return true;
}

} // namespace fuzz

#endif
