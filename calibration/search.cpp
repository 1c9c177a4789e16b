// The search behind the calibration. Screening: points of the Halton
// sequence (Halton, 1960) under a random shift modulo 1 (Cranley and
// Patterson, 1976) drawn from the seed by SplitMix64. Local search: the
// simplex method of Nelder and Mead (1965) with the usual coefficients
// (reflection 1, expansion 2, contraction 1/2, shrink 1/2) and the
// ordering rules of Lagarias et al. (1998), its trial points projected onto
// the unit cube, from the best screening point and restarted on a fresh
// simplex around the best point until a restart brings no improvement;
// then, with the runs left, from the next best screening points that lie
// apart from each other.
#include "calibration/search.h"

#include <cmath>
#include <limits>

namespace orvalis::calibration {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kBases[kMaxDimensions] = {2, 3, 5, 7};

std::uint64_t splitmix64(std::uint64_t& x)
{
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double radical_inverse(int k, int base)
{
    double result = 0.0, scale = 1.0 / base;
    for (int i = k; i > 0; i /= base) {
        result += (i % base) * scale;
        scale /= base;
    }
    return result;
}

double clamp01(double x)
{
    if (!(x >= 0.0)) return 0.0; // NaN too
    if (x > 1.0) return 1.0;
    return x;
}

// Orders the vertices of a simplex of d + 1 points, best cost first
// (stable insertion sort: equal costs keep their order).
void order_vertices(double (*x)[kMaxDimensions], double* f, int d)
{
    for (int v = 1; v <= d; ++v) {
        for (int w = v; w > 0 && f[w] < f[w - 1]; --w) {
            for (int i = 0; i < d; ++i) {
                const double t = x[w][i];
                x[w][i] = x[w - 1][i];
                x[w - 1][i] = t;
            }
            const double t = f[w];
            f[w] = f[w - 1];
            f[w - 1] = t;
        }
    }
}

// Whether an ordered simplex has come together: its costs and vertices
// within the tolerances, or its vertices collapsed onto a face of the cube.
bool simplex_converged(const double (*x)[kMaxDimensions], const double* f, int d, double cost_tolerance,
                       double point_tolerance)
{
    double spread = 0.0;
    for (int v = 1; v <= d; ++v)
        for (int i = 0; i < d; ++i) spread = std::fmax(spread, std::fabs(x[v][i] - x[0][i]));
    const double cost_spread = f[d] - f[0];
    if (std::isfinite(f[d]) && cost_spread <= cost_tolerance * (1.0 + std::fabs(f[0])) &&
        spread <= point_tolerance)
        return true;
    return spread <= point_tolerance * 1e-3; // collapsed onto a face of the cube
}

// The centroid of the d best vertices of an ordered simplex.
void centroid(const double (*x)[kMaxDimensions], int d, double* c)
{
    for (int i = 0; i < d; ++i) {
        double s = 0.0;
        for (int v = 0; v < d; ++v) s += x[v][i];
        c[i] = s / d;
    }
}

// The search state: the budget and the best point seen.
class Search {
public:
    Search(CostFunction cost, void* context, const SearchOptions& o) : cost_(cost), context_(context), o_(o)
    {
        best_.cost = kInf;
        best_.evaluations = 0;
        for (double& v : best_.u) v = 0.5;
    }

    bool exhausted() const { return best_.evaluations >= o_.max_evaluations || best_.evaluations >= limit_; }
    // Caps the evaluations of what follows at count more (0: no cap).
    void cap(int count) { limit_ = count > 0 ? best_.evaluations + count : kNoLimit; }

    double evaluate(const double* u)
    {
        double c = cost_(u, context_);
        if (std::isnan(c)) c = kInf;
        ++best_.evaluations;
        // The first point stands as the best until one costs less, so that
        // a search without any finite cost still returns a point it ran.
        if (c < best_.cost || best_.evaluations == 1) {
            best_.cost = c;
            for (int i = 0; i < o_.dimensions; ++i) best_.u[i] = u[i];
        }
        return c;
    }

    // One Nelder-Mead descent from a simplex of edge size around start,
    // until the costs and vertices of the simplex come within the
    // tolerances; returns the best vertex in end.
    double descend(const double* start, double start_cost, double size, double cost_tolerance,
                   double point_tolerance, double* end);

    SearchResult result() const { return best_; }

private:
    CostFunction cost_;
    void* context_;
    const SearchOptions& o_;
    SearchResult best_;
    static constexpr int kNoLimit = 1 << 30;
    int limit_ = kNoLimit;
};

double Search::descend(const double* start, double start_cost, double size, double cost_tolerance,
                       double point_tolerance, double* end)
{
    const int d = o_.dimensions;
    double x[kMaxDimensions + 1][kMaxDimensions];
    double f[kMaxDimensions + 1];
    for (int i = 0; i < d; ++i) x[0][i] = start[i];
    f[0] = start_cost;
    // Axis vertices, stepping inward where the cube ends.
    for (int v = 1; v <= d && !exhausted(); ++v) {
        for (int i = 0; i < d; ++i) x[v][i] = start[i];
        const int axis = v - 1;
        x[v][axis] = start[axis] + size <= 1.0 ? start[axis] + size : start[axis] - size;
        x[v][axis] = clamp01(x[v][axis]);
        f[v] = evaluate(x[v]);
    }
    if (exhausted()) {
        for (int i = 0; i < d; ++i) end[i] = best_.u[i];
        return best_.cost;
    }

    double c[kMaxDimensions], xr[kMaxDimensions], xe[kMaxDimensions], xc[kMaxDimensions];
    while (!exhausted()) {
        order_vertices(x, f, d);
        // Stop when costs and vertices have come together.
        if (simplex_converged(x, f, d, cost_tolerance, point_tolerance)) break;
        centroid(x, d, c);
        for (int i = 0; i < d; ++i) xr[i] = clamp01(c[i] + (c[i] - x[d][i]));
        const double fr = evaluate(xr);
        if (fr < f[0]) {
            if (exhausted()) break;
            for (int i = 0; i < d; ++i) xe[i] = clamp01(c[i] + 2.0 * (c[i] - x[d][i]));
            const double fe = evaluate(xe);
            const double* keep = fe < fr ? xe : xr;
            for (int i = 0; i < d; ++i) x[d][i] = keep[i];
            f[d] = fe < fr ? fe : fr;
            continue;
        }
        if (fr < f[d - 1]) {
            for (int i = 0; i < d; ++i) x[d][i] = xr[i];
            f[d] = fr;
            continue;
        }
        if (exhausted()) break;
        const bool outside = fr < f[d];
        for (int i = 0; i < d; ++i)
            xc[i] = outside ? clamp01(c[i] + 0.5 * (xr[i] - c[i])) : clamp01(c[i] + 0.5 * (x[d][i] - c[i]));
        const double fc = evaluate(xc);
        if (outside ? fc <= fr : fc < f[d]) {
            for (int i = 0; i < d; ++i) x[d][i] = xc[i];
            f[d] = fc;
            continue;
        }
        // Shrink toward the best vertex.
        for (int v = 1; v <= d && !exhausted(); ++v) {
            for (int i = 0; i < d; ++i) x[v][i] = x[0][i] + 0.5 * (x[v][i] - x[0][i]);
            f[v] = evaluate(x[v]);
        }
    }
    int b = 0;
    for (int v = 1; v <= d; ++v)
        if (f[v] < f[b]) b = v;
    for (int i = 0; i < d; ++i) end[i] = x[b][i];
    return f[b];
}

} // namespace

void screening_point(int k, int d, std::uint64_t seed, double* u)
{
    std::uint64_t state = seed;
    for (int i = 0; i < d; ++i) {
        const double shift = static_cast<double>(splitmix64(state) >> 11) * 0x1.0p-53;
        double v = radical_inverse(k + 1, kBases[i]) + shift;
        if (v >= 1.0) v -= 1.0;
        u[i] = v;
    }
}

SearchResult search(CostFunction cost, void* context, const SearchOptions& options)
{
    Search s(cost, context, options);
    const int d = options.dimensions;
    if (d <= 0 || d > kMaxDimensions) return s.result();

    // Screening.
    const int screening = options.screening_points < kMaxScreening ? options.screening_points : kMaxScreening;
    double points[kMaxScreening][kMaxDimensions];
    double costs[kMaxScreening];
    int count = 0;
    for (int k = 0; k < screening && !s.exhausted(); ++k, ++count) {
        screening_point(k, d, options.seed, points[k]);
        costs[k] = s.evaluate(points[k]);
    }
    if (count == 0) {
        for (int i = 0; i < d; ++i) points[0][i] = 0.5;
        costs[0] = s.evaluate(points[0]);
        count = 1;
    }

    // Starts: the best screening points, each at least start_separation
    // from the starts chosen before it.
    int order[kMaxScreening];
    for (int k = 0; k < count; ++k) {
        int j = k;
        for (; j > 0 && costs[order[j - 1]] > costs[k]; --j) order[j] = order[j - 1];
        order[j] = k;
    }
    int starts[kMaxScreening];
    int start_count = 0;
    for (int k = 0; k < count && start_count < options.starts; ++k) {
        const double* p = points[order[k]];
        bool apart = true;
        for (int m = 0; m < start_count && apart; ++m) {
            double gap = 0.0;
            for (int i = 0; i < d; ++i) gap = std::fmax(gap, std::fabs(p[i] - points[starts[m]][i]));
            apart = gap >= options.start_separation;
        }
        if (apart) starts[start_count++] = order[k];
    }

    // Explore from each start with loose tolerances and a capped number
    // of runs, then descend from the best point found with the tight
    // tolerances, restarting around where it stops until a restart gains
    // no more than the tolerance.
    double end[kMaxDimensions];
    for (int m = 0; m < start_count && !s.exhausted(); ++m) {
        s.cap(options.explore_runs);
        s.descend(points[starts[m]], costs[starts[m]], options.initial_size, options.explore_cost_tolerance,
                  options.explore_point_tolerance, end);
        s.cap(0);
    }
    double size = options.restart_size;
    while (!s.exhausted()) {
        const SearchResult before = s.result();
        const double reached =
            s.descend(before.u, before.cost, size, options.cost_tolerance, options.point_tolerance, end);
        const double gain = before.cost - reached;
        if (!(gain > options.cost_tolerance * (1.0 + std::fabs(reached)))) break;
    }
    return s.result();
}

} // namespace orvalis::calibration
