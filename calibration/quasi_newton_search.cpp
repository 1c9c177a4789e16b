// The search of the calibration: the best screening point polished by a
// bounded quasi-Newton descent, then restarts from the next best screening
// points until a restart gains nothing. The descent is BFGS on the inverse
// Hessian (Nocedal and Wright, 2006, chapter 6: the update 6.17, the first
// scaling 6.20) restricted to the free variables in the manner of the
// projected quasi-Newton methods (Bertsekas, 1982; the active set of
// L-BFGS-B, Byrd, Lu, Nocedal and Zhu, 1995): a variable on a face of the
// cube whose gradient points out of it is held there, the step follows the
// projected path, and a backtracking line search on it takes the first
// point of sufficient decrease (Armijo), doubling a full step that gained
// as a straight line would. Gradients are forward differences, stepping
// back from the face where the cube ends. Where a descent stops, a poll of
// the points a small step either side along each axis steps over the folds
// of the cost, as in pattern search.
#include "calibration/evaluations.h"

#include <cmath>
#include <initializer_list>

namespace orvalis::calibration {

namespace {

constexpr double kArmijo = 1e-4;    // sufficient decrease, a fraction of the linear model's
constexpr int kLineSearchTries = 12;
constexpr double kExpand = 0.8;     // share of the linear model's gain past which a step is doubled
constexpr int kExpansions = 8;

// The forward-difference gradient at x of cost fx, written to g; false
// when the allowance ran out first. A difference whose far point has no
// defined cost is taken on the other side, and counts 0 when neither has.
bool gradient(Evaluations& e, const double* x, double fx, double h, double* g)
{
    const int d = e.dimensions();
    double xt[kMaxDimensions];
    for (int i = 0; i < d; ++i) xt[i] = x[i];
    for (int i = 0; i < d; ++i) {
        double side = x[i] + h <= 1.0 ? h : -h;
        g[i] = 0.0;
        for (int attempt = 0; attempt < 2; ++attempt, side = -side) {
            if (e.exhausted()) return false;
            xt[i] = clamp01(x[i] + side);
            const double delta = xt[i] - x[i];
            if (delta == 0.0) continue;
            const double ft = e.evaluate(xt);
            if (std::isfinite(ft)) {
                g[i] = (ft - fx) / delta;
                break;
            }
        }
        xt[i] = x[i];
    }
    return true;
}

// The descent's inverse Hessian approximation and its update.
struct InverseHessian {
    double h[kMaxDimensions][kMaxDimensions];
    bool scaled; // updated at least once since the last reset

    void reset(int d)
    {
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j) h[i][j] = i == j ? 1.0 : 0.0;
        scaled = false;
    }

    // The BFGS update for the step s and gradient change y; skipped when
    // the curvature s'y is not safely positive.
    void update(int d, const double* s, const double* y)
    {
        double sy = 0.0, yy = 0.0, ss = 0.0;
        for (int i = 0; i < d; ++i) {
            sy += s[i] * y[i];
            yy += y[i] * y[i];
            ss += s[i] * s[i];
        }
        if (!(sy > 1e-12 * std::sqrt(ss * yy))) return;
        if (!scaled) {
            const double gamma = sy / yy;
            for (int i = 0; i < d; ++i) h[i][i] = gamma;
            scaled = true;
        }
        const double rho = 1.0 / sy;
        double hy[kMaxDimensions];
        double yhy = 0.0;
        for (int i = 0; i < d; ++i) {
            double v = 0.0;
            for (int j = 0; j < d; ++j) v += h[i][j] * y[j];
            hy[i] = v;
            yhy += y[i] * v;
        }
        // H + rho (1 + rho y'Hy) s s' - rho (H y s' + s y'H).
        const double c = rho * (1.0 + rho * yhy);
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j) h[i][j] += c * s[i] * s[j] - rho * (hy[i] * s[j] + s[i] * hy[j]);
    }
};

// Doubles the step alpha p along the projected path from x while the cost
// falls, leaving xt and ft at the best point.
void expand(Evaluations& e, const double* x, const double* p, double alpha, double* xt, double& ft)
{
    const int d = e.dimensions();
    double xe[kMaxDimensions];
    for (int k = 0; k < kExpansions && !e.exhausted(); ++k) {
        alpha *= 2.0;
        bool moved = false;
        for (int i = 0; i < d; ++i) {
            xe[i] = clamp01(x[i] + alpha * p[i]);
            moved = moved || xe[i] != xt[i];
        }
        if (!moved) return;
        const double fe = e.evaluate(xe);
        if (!(fe < ft)) return;
        ft = fe;
        for (int i = 0; i < d; ++i) xt[i] = xe[i];
    }
}

// The backtracking line search along the projected path x + alpha p from
// x (cost f, gradient g): the first point of sufficient decrease, written
// to xt with its cost in ft; false when none was found, the path came
// back to x or the allowance ran out.
bool line_search(Evaluations& e, const double* x, double f, const double* g, const double* p, double point_tolerance,
                 double* xt, double& ft)
{
    const int d = e.dimensions();
    double alpha = 1.0;
    for (int tries = 0; tries < kLineSearchTries && !e.exhausted(); ++tries) {
        double move = 0.0, decrease = 0.0;
        for (int i = 0; i < d; ++i) {
            xt[i] = clamp01(x[i] + alpha * p[i]);
            move = std::fmax(move, std::fabs(xt[i] - x[i]));
            decrease += g[i] * (xt[i] - x[i]);
        }
        if (move < point_tolerance || !(decrease < 0.0)) return false;
        ft = e.evaluate(xt);
        if (ft <= f + kArmijo * decrease) {
            // A full step that gained nearly what the linear model said
            // (a quadratic gains half at its least) falls short of the
            // least along the path: double it while the cost keeps falling.
            if (tries == 0 && f - ft > kExpand * -decrease) expand(e, x, p, alpha, xt, ft);
            return true;
        }
        // The least of the quadratic through f, the slope and ft, kept
        // within a tenth and a half of the step.
        double next = 0.1 * alpha;
        if (std::isfinite(ft)) {
            const double q = -decrease * alpha / (2.0 * (ft - f - decrease));
            next = std::fmin(std::fmax(q, 0.1 * alpha), 0.5 * alpha);
        }
        alpha = next;
    }
    return false;
}

// A descent in progress: its point, cost, gradient and curvature.
struct Descent {
    double x[kMaxDimensions];
    double f;
    double g[kMaxDimensions];
    InverseHessian hessian;
    bool over; // no further step possible (a failed line search, the allowance spent)

    // Starts at x (cost f) on a fresh curvature.
    void start(Evaluations& e, const double* x0, double f0, const SearchOptions& o)
    {
        const int d = e.dimensions();
        for (int i = 0; i < d; ++i) x[i] = x0[i];
        f = f0;
        hessian.reset(d);
        over = !std::isfinite(f) || !gradient(e, x, f, o.difference_step, g);
    }

    // The cost the curvature expects at the least of the current basin:
    // f - g'Hg / 2 over the free variables (f itself before any curvature).
    double expected_least(int d) const
    {
        if (!hessian.scaled) return f;
        double q = 0.0;
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j) q += g[i] * hessian.h[i][j] * g[j];
        return f - 0.5 * q;
    }

    // One quasi-Newton step; returns its gain, 0 when no step was possible
    // (over is then set).
    double step(Evaluations& e, const SearchOptions& o);

    // Steps until one gains no more than tolerance (relative), or no step
    // is possible.
    void run(Evaluations& e, const SearchOptions& o, double tolerance)
    {
        while (!over)
            if (!(step(e, o) > tolerance * (1.0 + std::fabs(f)))) return;
    }
};

double Descent::step(Evaluations& e, const SearchOptions& o)
{
    const int d = e.dimensions();
    double gt[kMaxDimensions], p[kMaxDimensions], xt[kMaxDimensions];
    double s[kMaxDimensions], y[kMaxDimensions];
    while (!over) {
        if (e.exhausted()) {
            over = true;
            return 0.0;
        }
        // Variables on a face with the gradient pointing out of the cube
        // are held; the direction is the quasi-Newton step of the others.
        bool held[kMaxDimensions];
        for (int i = 0; i < d; ++i) held[i] = (x[i] <= 0.0 && g[i] > 0.0) || (x[i] >= 1.0 && g[i] < 0.0);
        double slope = 0.0;
        for (int i = 0; i < d; ++i) {
            double v = 0.0;
            if (!held[i])
                for (int j = 0; j < d; ++j)
                    if (!held[j]) v -= hessian.h[i][j] * g[j];
            p[i] = v;
            slope += g[i] * v;
        }
        if (!(slope < 0.0)) {
            // Not a descent direction: steepest descent on a fresh start.
            hessian.reset(d);
            for (int i = 0; i < d; ++i) p[i] = held[i] ? 0.0 : -g[i];
        }
        if (!hessian.scaled) {
            // Before any curvature is known, the first move is bounded.
            double longest = 0.0;
            for (int i = 0; i < d; ++i) longest = std::fmax(longest, std::fabs(p[i]));
            if (!(longest > 0.0)) {
                over = true;
                return 0.0;
            }
            for (int i = 0; i < d; ++i) p[i] *= o.first_move / longest;
        }
        double ft;
        if (!line_search(e, x, f, g, p, o.point_tolerance, xt, ft)) {
            if (!hessian.scaled) {
                over = true;
                return 0.0;
            }
            hessian.reset(d); // the curvature misled: start again from steepest descent
            continue;
        }
        const bool measured = gradient(e, xt, ft, o.difference_step, gt);
        for (int i = 0; i < d; ++i) {
            s[i] = xt[i] - x[i];
            y[i] = gt[i] - g[i];
        }
        const double gain = f - ft;
        for (int i = 0; i < d; ++i) x[i] = xt[i];
        f = ft;
        if (!measured) over = true;
        else hessian.update(d, s, y);
        for (int i = 0; i < d; ++i) g[i] = gt[i];
        return gain;
    }
    return 0.0;
}

// Whether a point lies at least separation (largest coordinate gap) from
// each of count others.
bool apart(const double* u, const double (*others)[kMaxDimensions], int count, int d, double separation)
{
    for (int m = 0; m < count; ++m) {
        double gap = 0.0;
        for (int i = 0; i < d; ++i) gap = std::fmax(gap, std::fabs(u[i] - others[m][i]));
        if (gap < separation) return false;
    }
    return true;
}

// Polls the 2d points a step along each axis either side of the best
// point, the first lower by more than the tolerance written to x with its
// cost in f; false when none is. A descent stalls where the cost folds
// (its derivative jumps, as GR4J's does where X4 crosses a whole number of
// steps); the poll steps over the fold.
bool poll(Evaluations& e, const SearchOptions& o, double* x, double& f)
{
    const int d = e.dimensions();
    const SearchResult best = e.result();
    double xt[kMaxDimensions];
    for (int i = 0; i < d; ++i) xt[i] = best.u[i];
    for (int i = 0; i < d; ++i) {
        for (double side : {o.poll_step, -o.poll_step}) {
            if (e.exhausted()) return false;
            xt[i] = clamp01(best.u[i] + side);
            if (xt[i] == best.u[i]) continue;
            const double ft = e.evaluate(xt);
            if (best.cost - ft > o.cost_tolerance * (1.0 + std::fabs(ft))) {
                for (int j = 0; j < d; ++j) x[j] = xt[j];
                f = ft;
                return true;
            }
        }
        xt[i] = best.u[i];
    }
    return false;
}

// Descends from the descent's point to convergence, then from each poll
// point that gains, until a poll gains nothing.
void converge(Evaluations& e, const SearchOptions& o, Descent& descent)
{
    double x[kMaxDimensions], f;
    descent.run(e, o, o.cost_tolerance);
    while (!e.exhausted() && poll(e, o, x, f)) {
        descent.start(e, x, f, o);
        descent.run(e, o, o.cost_tolerance);
    }
}

// Whether the best cost fell from before to after by more than the
// tolerance.
bool gained(const SearchOptions& o, double before, double after)
{
    return before - after > o.cost_tolerance * (1.0 + std::fabs(after));
}

// What the loose descent of a restart found.
enum class Exploration { promising, known_basin, no_better };

// Descends loosely from the descent's point: a descent that comes near the
// best point without bettering it has found its basin again; one whose
// curvature expects no better than the best point is not worth converging.
Exploration explore(Evaluations& e, const SearchOptions& o, Descent& descent)
{
    const int d = e.dimensions();
    const SearchResult best = e.result();
    while (!descent.over) {
        const double gain = descent.step(e, o);
        if (descent.f >= best.cost && !apart(descent.x, &best.u, 1, d, o.basin_radius)) return Exploration::known_basin;
        if (!(gain > o.explore_tolerance * (1.0 + std::fabs(descent.f)))) break;
    }
    return descent.expected_least(d) < e.result().cost ? Exploration::promising : Exploration::no_better;
}

// Shifts the hops' quasi-random points away from the screening's.
constexpr std::uint64_t kHopSalt = 0x9e3779b97f4a7c15u;

} // namespace

SearchResult search(CostFunction cost, void* context, const SearchOptions& options)
{
    const int d = options.dimensions;
    Evaluations e(cost, context, d, options.max_evaluations);
    if (d <= 0 || d > kMaxDimensions) return e.result();
    Screening screening;
    screen(e, options.screening_points, options.seed, screening);

    // A descent from the best screening point to convergence, polled
    // across the folds of the cost. Then restarts from the next best
    // screening points that lie apart from the starts before them, at most
    // starts in all: a restart descends loosely and goes on to convergence
    // only when the basin it found promises better than the best point so
    // far; one that comes back near the best point gives way to the next.
    // The search ends after the first restart that gains nothing.
    double starts[kMaxScreening][kMaxDimensions];
    int start_count = 0;
    int idle = 0;
    Descent descent;
    for (int k = 0; k < screening.count && start_count < options.starts && !e.exhausted(); ++k) {
        const double* u = screening.points[screening.order[k]];
        if (!apart(u, starts, start_count, d, options.start_separation)) continue;
        for (int i = 0; i < d; ++i) starts[start_count][i] = u[i];
        ++start_count;
        const double before = e.result().cost;
        descent.start(e, u, screening.costs[screening.order[k]], options);
        if (start_count > 1) {
            const Exploration found = explore(e, options, descent);
            if (found == Exploration::known_basin) continue;
            if (found == Exploration::no_better) {
                if (++idle >= options.patience) break;
                continue;
            }
        }
        converge(e, options, descent);
        if (start_count > 1 && !gained(options, before, e.result().cost)) {
            if (++idle >= options.patience) break;
        } else idle = 0;
    }

    // Hops from the best point: a point drawn within hop_radius of it on
    // each axis, explored and converged as a restart, until hops in a row
    // gain nothing.
    int idle_hops = 0;
    for (int h = 0; idle_hops < options.hops && !e.exhausted(); ++h) {
        const SearchResult best = e.result();
        double u[kMaxDimensions];
        screening_point(h, d, options.seed ^ kHopSalt, u);
        for (int i = 0; i < d; ++i) u[i] = clamp01(best.u[i] + options.hop_radius * (2.0 * u[i] - 1.0));
        const double fu = e.evaluate(u);
        descent.start(e, u, fu, options);
        const Exploration found = explore(e, options, descent);
        if (found == Exploration::promising) converge(e, options, descent);
        if (gained(options, best.cost, e.result().cost)) idle_hops = 0;
        else ++idle_hops;
    }
    return e.result();
}

} // namespace orvalis::calibration
