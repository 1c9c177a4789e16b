// The earlier search of the calibration, kept for comparison with the
// quasi-Newton search. Local search: the simplex method of Nelder and Mead
// (1965) with the usual coefficients (reflection 1, expansion 2,
// contraction 1/2, shrink 1/2) and the ordering rules of Lagarias et al.
// (1998), its trial points projected onto the unit cube: short
// explorations with loose tolerances from the best screening points that
// lie apart, then descents from the best point reached, restarted on a
// fresh simplex around it until a restart brings no improvement.
#include "calibration/evaluations.h"

#include <cmath>
#include <limits>

namespace orvalis::calibration {

namespace {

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

// One Nelder-Mead descent from a simplex of edge size around start, until
// the costs and vertices of the simplex come within the tolerances; returns
// the best vertex in end.
double descend(Evaluations& e, const double* start, double start_cost, double size, double cost_tolerance,
               double point_tolerance, double* end)
{
    const int d = e.dimensions();
    double x[kMaxDimensions + 1][kMaxDimensions];
    double f[kMaxDimensions + 1];
    for (int i = 0; i < d; ++i) x[0][i] = start[i];
    f[0] = start_cost;
    // Axis vertices, stepping inward where the cube ends.
    for (int v = 1; v <= d && !e.exhausted(); ++v) {
        for (int i = 0; i < d; ++i) x[v][i] = start[i];
        const int axis = v - 1;
        x[v][axis] = start[axis] + size <= 1.0 ? start[axis] + size : start[axis] - size;
        x[v][axis] = clamp01(x[v][axis]);
        f[v] = e.evaluate(x[v]);
    }
    if (e.exhausted()) {
        for (int i = 0; i < d; ++i) end[i] = e.result().u[i];
        return e.result().cost;
    }

    double c[kMaxDimensions], xr[kMaxDimensions], xe[kMaxDimensions], xc[kMaxDimensions];
    while (!e.exhausted()) {
        order_vertices(x, f, d);
        // Stop when costs and vertices have come together.
        if (simplex_converged(x, f, d, cost_tolerance, point_tolerance)) break;
        centroid(x, d, c);
        for (int i = 0; i < d; ++i) xr[i] = clamp01(c[i] + (c[i] - x[d][i]));
        const double fr = e.evaluate(xr);
        if (fr < f[0]) {
            if (e.exhausted()) break;
            for (int i = 0; i < d; ++i) xe[i] = clamp01(c[i] + 2.0 * (c[i] - x[d][i]));
            const double fe = e.evaluate(xe);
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
        if (e.exhausted()) break;
        const bool outside = fr < f[d];
        for (int i = 0; i < d; ++i)
            xc[i] = outside ? clamp01(c[i] + 0.5 * (xr[i] - c[i])) : clamp01(c[i] + 0.5 * (x[d][i] - c[i]));
        const double fc = e.evaluate(xc);
        if (outside ? fc <= fr : fc < f[d]) {
            for (int i = 0; i < d; ++i) x[d][i] = xc[i];
            f[d] = fc;
            continue;
        }
        // Shrink toward the best vertex.
        for (int v = 1; v <= d && !e.exhausted(); ++v) {
            for (int i = 0; i < d; ++i) x[v][i] = x[0][i] + 0.5 * (x[v][i] - x[0][i]);
            f[v] = e.evaluate(x[v]);
        }
    }
    int b = 0;
    for (int v = 1; v <= d; ++v)
        if (f[v] < f[b]) b = v;
    for (int i = 0; i < d; ++i) end[i] = x[b][i];
    return f[b];
}

} // namespace

SearchResult screening_and_simplex(CostFunction cost, void* context, const SimplexSearchOptions& options)
{
    const int d = options.dimensions;
    Evaluations e(cost, context, d, options.max_evaluations);
    if (d <= 0 || d > kMaxDimensions) return e.result();
    Screening screening;
    screen(e, options.screening_points, options.seed, screening);
    const int count = screening.count;
    const int* order = screening.order;
    double (*points)[kMaxDimensions] = screening.points;
    const double* costs = screening.costs;

    // Starts: the best screening points, each at least start_separation
    // from the starts chosen before it.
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
    for (int m = 0; m < start_count && !e.exhausted(); ++m) {
        e.cap(options.explore_runs);
        descend(e, points[starts[m]], costs[starts[m]], options.initial_size, options.explore_cost_tolerance,
                options.explore_point_tolerance, end);
        e.cap(0);
    }
    double size = options.restart_size;
    while (!e.exhausted()) {
        const SearchResult before = e.result();
        const double reached =
            descend(e, before.u, before.cost, size, options.cost_tolerance, options.point_tolerance, end);
        const double gain = before.cost - reached;
        if (!(gain > options.cost_tolerance * (1.0 + std::fabs(reached)))) break;
    }
    return e.result();
}

} // namespace orvalis::calibration
