// Global searches over the unit cube for the minimum of a cost, at most
// kMaxDimensions dimensions, without allocation. Both screen quasi-random
// points first. search() then polishes the best of them with a bounded
// quasi-Newton descent on finite-difference gradients, restarts from the
// next best that lie apart until a restart gains nothing (or several in a
// row), and may then hop from the best point to points near it.
// screening_and_simplex(), the
// earlier search kept for comparison, explores from several screening
// points with short Nelder-Mead descents and then descends from the best
// point reached, restarting the simplex until a restart gains nothing.
#ifndef ORVALIS_CALIBRATION_SEARCH_H
#define ORVALIS_CALIBRATION_SEARCH_H

#include <cstdint>

namespace orvalis::calibration {

constexpr int kMaxDimensions = 8;
constexpr int kMaxScreening = 128;

// Cost of a point u in [0, 1]^d; +infinity (or NaN) for a point without a
// defined cost. context is passed through.
using CostFunction = double (*)(const double* u, void* context);

struct SearchResult {
    double u[kMaxDimensions];
    double cost;
    int evaluations;
};

struct SearchOptions {
    int dimensions = 0;
    int max_evaluations = 500;
    int screening_points = 0;      // quasi-random points evaluated first (at most kMaxScreening)
    std::uint64_t seed = 0;        // shifts the quasi-random points
    double difference_step = 1e-6; // forward-difference step of the gradient (unit cube)
    double first_move = 0.05;      // longest move of a descent's first line search (unit cube)
    double cost_tolerance = 1e-9;  // relative gain under which a descent, or a restart, has converged
    double point_tolerance = 1e-7; // move under which a descent has converged (unit cube)
    double explore_tolerance = 1e-4; // the same for the loose descent of a restart
    int starts = 3;                  // screening points descended from, at most
    double start_separation = 0.2;   // least distance (largest coordinate gap) between starts
    double poll_step = 0.002;        // step of the poll around a converged point (unit cube)
    double basin_radius = 0.02;      // distance from the best point at which a restart has found its basin
    int patience = 1;                // restarts in a row that gain nothing before the restarts end
    int hops = 0;                    // hops in a row that gain nothing before the search ends (0: no hop)
    double hop_radius = 0.1;         // largest move of a hop from the best point, on each axis (unit cube)
};

// Screening, then bounded quasi-Newton descents from the best screening
// points until patience restarts in a row gain nothing, then hops: descents
// from quasi-random points near the best point until hops in a row gain
// nothing. The evaluations made are those of a
// search with a larger allowance, cut at max_evaluations.
SearchResult search(CostFunction cost, void* context, const SearchOptions& options);

struct SimplexSearchOptions {
    int dimensions = 0;
    int max_evaluations = 500;
    int screening_points = 0;   // quasi-random points evaluated first (at most kMaxScreening)
    int starts = 3;             // distinct screening points explored by a short descent
    int explore_runs = 60;      // evaluations allowed to each exploring descent
    std::uint64_t seed = 0;     // shifts the quasi-random points
    double initial_size = 0.15; // edge of the first simplex, in the unit cube
    double restart_size = 0.05; // edge of a restarted simplex
    double cost_tolerance = 1e-7;  // relative spread of the costs at which a simplex stops
    double point_tolerance = 1e-4; // spread of its vertices (unit cube)
    double explore_cost_tolerance = 1e-4;  // the same for the exploring descents
    double explore_point_tolerance = 1e-2;
    double start_separation = 0.2;         // least distance (largest coordinate gap) between starts
};

// Screening, short Nelder-Mead explorations from the best screening points
// that lie apart, then restarted descents from the best point reached.
SearchResult screening_and_simplex(CostFunction cost, void* context, const SimplexSearchOptions& options);

// Point k (from 0) of the d-dimensional Halton sequence (bases 2, 3, 5, 7,
// 11, 13) shifted modulo 1 by the shifts drawn from seed (Cranley-Patterson
// rotation); written to u.
void screening_point(int k, int d, std::uint64_t seed, double* u);

} // namespace orvalis::calibration

#endif
