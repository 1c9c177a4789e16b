// Global search over the unit cube for the minimum of a cost: screening of
// quasi-random points, short bounded Nelder-Mead descents from the best of
// them that lie apart, then descents from the best point reached, restarted
// where they stop. At most kMaxDimensions dimensions; no allocation.
#ifndef ORVALIS_CALIBRATION_SEARCH_H
#define ORVALIS_CALIBRATION_SEARCH_H

#include <cstdint>

namespace orvalis::calibration {

constexpr int kMaxDimensions = 4;
constexpr int kMaxScreening = 128;

// Cost of a point u in [0, 1]^d; +infinity (or NaN) for a point without a
// defined cost. context is passed through.
using CostFunction = double (*)(const double* u, void* context);

struct SearchOptions {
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

struct SearchResult {
    double u[kMaxDimensions];
    double cost;
    int evaluations;
};

SearchResult search(CostFunction cost, void* context, const SearchOptions& options);

// Point k (from 0) of the d-dimensional Halton sequence (bases 2, 3, 5, 7)
// shifted modulo 1 by the shifts drawn from seed (Cranley-Patterson
// rotation); written to u.
void screening_point(int k, int d, std::uint64_t seed, double* u);

} // namespace orvalis::calibration

#endif
