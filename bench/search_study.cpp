// How many model runs the calibration search needs on the observed
// catchment of the shared data: for 10 seeds and four criteria (NSE, KGE,
// NSE on log flows, KGE on square-root flows) over 1990-1999 after a
// warm-up of 1989, the runs until the criterion comes within 1e-6 of the
// best value known (the best any search of the study reached), and the
// runs at which the search stops by itself. GR4J (4 parameters) on the
// daily series, GR2M (2) on the monthly sums, and GR4J with a rainfall
// factor (5) and a PE factor (6) beside its parameters, for the
// dimensions of models still to come. The quasi-Newton search of
// orvalis calibrate against the earlier screening and simplex search.
//
//   orvalis_search_study [DATA_FOLDER [PROBLEM]]
//
// DATA_FOLDER defaults to the shared data folder ("" for it too); PROBLEM,
// one of gr4j, gr2m, 5 and 6, keeps that problem alone.
//
// Skipped, with a line saying so, when the data are not there.
#include "calibration/calibrate.h"
#include "calibration/search.h"
#include "orvalis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using orvalis::calibration::Method;

constexpr double kClose = 1e-6;      // within this of the best value known
constexpr int kSeeds = 10;
constexpr int kUnbounded = 100000;   // an allowance no search reaches: its natural stop

struct Series {
    std::vector<double> P, E, Q;
};

// Rows from the first date starting with first to the last starting with
// last, columns p, e and q of a CSV file with a header (NA: missing).
Series read_rows(const std::string& path, const std::string& first, const std::string& last, int p, int e, int q)
{
    Series s;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    bool inside = false;
    while (std::getline(in, line)) {
        std::vector<std::string> field;
        std::stringstream row(line);
        for (std::string f; std::getline(row, f, ',');) field.push_back(f);
        if (field.size() <= static_cast<std::size_t>(std::max(p, std::max(e, q)))) continue;
        if (field[0].compare(0, first.size(), first) == 0) inside = true;
        if (!inside) continue;
        s.P.push_back(std::stod(field[p]));
        s.E.push_back(std::stod(field[e]));
        const std::string& v = field[q];
        s.Q.push_back(v.empty() || v == "NA" ? std::numeric_limits<double>::quiet_NaN() : std::stod(v));
        if (field[0].compare(0, last.size(), last) == 0) break;
    }
    return s;
}

struct Case {
    const char* name;
    int criterion, transform;
};
const Case kCases[] = {
    {"NSE", ORVALIS_NSE, ORVALIS_TRANSFORM_NONE},
    {"KGE", ORVALIS_KGE, ORVALIS_TRANSFORM_NONE},
    {"NSE log", ORVALIS_NSE, ORVALIS_TRANSFORM_LOG},
    {"KGE sqrt", ORVALIS_KGE, ORVALIS_TRANSFORM_SQRT},
};

// The runs of one search from one seed: the value at each run count is
// that of the search cut there (a cut search makes the same runs first).
struct Trace {
    std::vector<double> best; // best value after each run
    int stop;                 // runs made when it stops by itself
};

int runs_to(const Trace& t, double target)
{
    for (std::size_t k = 0; k < t.best.size(); ++k)
        if (t.best[k] >= target) return static_cast<int>(k) + 1;
    return -1;
}

// ---- GR4J and GR2M through the calibration itself --------------------------

double calibrated_value(const orvalis_calibration& pb, std::vector<double>& work, Method method, int runs)
{
    orvalis_calibration cut = pb;
    cut.max_runs = runs;
    orvalis_calibration_result r;
    orvalis::calibration::calibrate(&cut, work.data(), &r, method);
    return r.score.value;
}

// The trace of a calibration, from the value of the calibration cut at
// each run count (found by bisection on the first count within kClose of
// target, the rest left at the final value).
Trace calibration_trace(const orvalis_calibration& pb, Method method, double& final_value)
{
    std::vector<double> work(static_cast<std::size_t>(pb.n));
    orvalis_calibration whole = pb;
    whole.max_runs = kUnbounded;
    orvalis_calibration_result r;
    orvalis::calibration::calibrate(&whole, work.data(), &r, method);
    Trace t;
    t.stop = r.runs;
    final_value = r.score.value;
    t.best.assign(static_cast<std::size_t>(r.runs), r.score.value);
    return t;
}

int first_within(const orvalis_calibration& pb, Method method, int stop, double target)
{
    std::vector<double> work(static_cast<std::size_t>(pb.n));
    if (!(calibrated_value(pb, work, method, stop) >= target)) return -1;
    int lo = 1, hi = stop; // the value at hi is within, and it only grows with the runs
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (calibrated_value(pb, work, method, mid) >= target) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

// ---- GR4J with a rainfall and a PE factor, through the search --------------

struct Extended {
    const Series* s;
    int d, warmup, criterion, transform;
    std::vector<double> P, E, Q, state;
    std::vector<double> trace; // best value after each run
};

double extended_cost(const double* u, void* context)
{
    Extended& x = *static_cast<Extended*>(context);
    // X1, X3, X4 and the factors on log scales, X2 on asinh, between the
    // default bounds (factors 0.7 to 1.4).
    const double lo[6] = {std::log(10.0), std::asinh(-20.0), std::log(1.0), std::log(0.5), std::log(0.7), std::log(0.7)};
    const double hi[6] = {std::log(5000.0), std::asinh(20.0), std::log(2000.0), std::log(20.0), std::log(1.4),
                          std::log(1.4)};
    double g[6];
    for (int k = 0; k < x.d; ++k) g[k] = lo[k] + u[k] * (hi[k] - lo[k]);
    const double params[4] = {std::exp(g[0]), std::sinh(g[1]), std::exp(g[2]), std::exp(g[3])};
    const double pf = x.d > 4 ? std::exp(g[4]) : 1.0, ef = x.d > 5 ? std::exp(g[5]) : 1.0;
    const std::size_t n = x.s->P.size();
    for (std::size_t t = 0; t < n; ++t) {
        x.P[t] = x.s->P[t] * pf;
        x.E[t] = x.s->E[t] * ef;
    }
    const double fill[2] = {0.6, 0.7};
    orvalis_gr4j_initial_state(params, fill, x.state.data());
    orvalis_gr4j_run(static_cast<int>(n), 24.0, params, x.P.data(), x.E.data(), x.state.data(), x.Q.data(), nullptr,
                     nullptr, nullptr, nullptr);
    orvalis_score score;
    orvalis_criterion(x.criterion, x.transform, static_cast<int>(n) - x.warmup, x.Q.data() + x.warmup,
                      x.s->Q.data() + x.warmup, &score);
    const double value = std::isnan(score.value) ? -std::numeric_limits<double>::infinity() : score.value;
    x.trace.push_back(x.trace.empty() ? value : std::max(x.trace.back(), value));
    return -value;
}

Trace extended_trace(const Series& s, int d, const Case& c, std::uint64_t seed, Method method)
{
    Extended x{&s, d, 365, c.criterion, c.transform, s.P, s.E, s.Q, std::vector<double>(ORVALIS_GR4J_STATE_LENGTH), {}};
    orvalis::calibration::SearchResult r;
    if (method == Method::quasi_newton) {
        orvalis::calibration::SearchOptions o;
        o.dimensions = d;
        o.max_evaluations = kUnbounded;
        o.screening_points = 60;
        o.seed = seed;
        r = orvalis::calibration::search(extended_cost, &x, o);
    } else {
        orvalis::calibration::SimplexSearchOptions o;
        o.dimensions = d;
        o.max_evaluations = kUnbounded;
        o.screening_points = 60;
        o.seed = seed;
        r = orvalis::calibration::screening_and_simplex(extended_cost, &x, o);
    }
    return Trace{x.trace, r.evaluations};
}

// ---- The table -------------------------------------------------------------

struct Row {
    std::vector<int> reach, stop; // per seed; reach -1 when never within
    double shortfall = 0.0;       // of the worst final value below the best
};

int median(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m] + 1) / 2;
}

void print_row(const char* problem, const char* criterion, const char* search, const Row& r, double best)
{
    std::vector<int> reached;
    for (int k : r.reach)
        if (k > 0) reached.push_back(k);
    const int misses = static_cast<int>(r.reach.size() - reached.size());
    std::printf("%-16s %-9s %-20s %11.8f  %4d/%-2d", problem, criterion, search, best,
                static_cast<int>(reached.size()), static_cast<int>(r.reach.size()));
    if (reached.empty()) std::printf("    -     -");
    else std::printf(" %5d %5d", median(reached), *std::max_element(reached.begin(), reached.end()));
    std::printf(" %6d %5d", median(r.stop), *std::max_element(r.stop.begin(), r.stop.end()));
    if (misses > 0) std::printf("   worst %.2g below", r.shortfall);
    std::printf("\n");
}

const char* method_name(Method m) { return m == Method::quasi_newton ? "quasi-Newton" : "screening+simplex"; }

} // namespace

int main(int argc, char** argv)
{
    const std::string given = argc > 1 ? argv[1] : "";
    const std::string folder = (given.empty() ? std::string(ORVALIS_SHARED_DATA) : given) + "/catchment-L0123001/";
    const std::string only = argc > 2 ? argv[2] : "";
    // Daily rows from 1989 (the warm-up) to 1999; monthly sums likewise.
    const Series daily = read_rows(folder + "daily.csv", "1989-01-01", "1999-12-31", 1, 3, 5);
    const Series monthly = read_rows(folder + "monthly.csv", "1989-01", "1999-12", 2, 3, 5);
    if (daily.P.size() != 4017 || monthly.P.size() != 132) {
        std::printf("search study skipped: no catchment series in %s\n", folder.c_str());
        return 0;
    }
    std::printf("Runs of the calibration search, %d seeds: seeds within %g of the best value known, median and\n"
                "worst runs until then, median and worst runs at the natural stop (no allowance).\n\n",
                kSeeds, kClose);
    std::printf("%-16s %-9s %-20s %11s  %7s %5s %5s %6s %5s\n", "problem", "criterion", "search", "best", "within",
                "med", "worst", "stop", "worst");
    const Method methods[2] = {Method::quasi_newton, Method::screening_and_simplex};
    for (int model : {ORVALIS_MODEL_GR4J, ORVALIS_MODEL_GR2M}) {
        if (!only.empty() && only != (model == ORVALIS_MODEL_GR4J ? "gr4j" : "gr2m")) continue;
        const Series& s = model == ORVALIS_MODEL_GR4J ? daily : monthly;
        for (const Case& c : kCases) {
            orvalis_calibration pb{};
            pb.model = model;
            pb.step = model == ORVALIS_MODEL_GR4J ? 24.0 : 720.0;
            pb.n = static_cast<int>(s.P.size());
            pb.P = s.P.data();
            pb.E = s.E.data();
            pb.Qobs = s.Q.data();
            pb.fill[0] = 0.6;
            pb.fill[1] = 0.7;
            pb.warmup = model == ORVALIS_MODEL_GR4J ? 365 : 12;
            pb.end = pb.n;
            pb.criterion = c.criterion;
            pb.transform = c.transform;
            double best = -std::numeric_limits<double>::infinity();
            int stops[2][kSeeds];
            double finals[2][kSeeds];
            for (int m = 0; m < 2; ++m)
                for (int seed = 0; seed < kSeeds; ++seed) {
                    orvalis_calibration one = pb;
                    one.seed = static_cast<unsigned long long>(seed);
                    double value;
                    stops[m][seed] = calibration_trace(one, methods[m], value).stop;
                    finals[m][seed] = value;
                    best = std::fmax(best, value);
                }
            for (int m = 0; m < 2; ++m) {
                Row row;
                for (int seed = 0; seed < kSeeds; ++seed) {
                    orvalis_calibration one = pb;
                    one.seed = static_cast<unsigned long long>(seed);
                    row.reach.push_back(first_within(one, methods[m], stops[m][seed], best - kClose));
                    row.stop.push_back(stops[m][seed]);
                    row.shortfall = std::fmax(row.shortfall, best - finals[m][seed]);
                }
                print_row(model == ORVALIS_MODEL_GR4J ? "GR4J (4)" : "GR2M (2)", c.name, method_name(methods[m]),
                          row, best);
            }
        }
    }
    for (int d : {5, 6}) {
        if (!only.empty() && only != std::to_string(d)) continue;
        for (const Case& c : kCases) {
            std::vector<Trace> traces[2];
            double best = -std::numeric_limits<double>::infinity();
            for (int m = 0; m < 2; ++m)
                for (int seed = 0; seed < kSeeds; ++seed) {
                    traces[m].push_back(extended_trace(daily, d, c, static_cast<std::uint64_t>(seed), methods[m]));
                    best = std::fmax(best, traces[m].back().best.back());
                }
            for (int m = 0; m < 2; ++m) {
                Row row;
                for (const Trace& t : traces[m]) {
                    row.reach.push_back(runs_to(t, best - kClose));
                    row.stop.push_back(t.stop);
                    row.shortfall = std::fmax(row.shortfall, best - t.best.back());
                }
                print_row(d == 5 ? "GR4J+P (5)" : "GR4J+P,E (6)", c.name, method_name(methods[m]), row,
                          best);
            }
        }
    }
    return 0;
}
