// What the searches share: the cost evaluations counted against the
// allowance, the best point seen, and the screening of quasi-random points.
#ifndef ORVALIS_CALIBRATION_EVALUATIONS_H
#define ORVALIS_CALIBRATION_EVALUATIONS_H

#include "calibration/search.h"

namespace orvalis::calibration {

// The allowance and the best point seen.
class Evaluations {
public:
    Evaluations(CostFunction cost, void* context, int dimensions, int max_evaluations);

    bool exhausted() const { return best_.evaluations >= max_ || best_.evaluations >= limit_; }
    // Caps the evaluations of what follows at count more (0: no cap).
    void cap(int count) { limit_ = count > 0 ? best_.evaluations + count : kNoLimit; }
    int dimensions() const { return d_; }

    // The cost at u (+infinity for NaN), keeping u when it is the best yet.
    double evaluate(const double* u);

    const SearchResult& result() const { return best_; }

private:
    CostFunction cost_;
    void* context_;
    int d_;
    int max_;
    SearchResult best_;
    static constexpr int kNoLimit = 1 << 30;
    int limit_ = kNoLimit;
};

// The screening points evaluated, and their order by cost.
struct Screening {
    double points[kMaxScreening][kMaxDimensions];
    double costs[kMaxScreening];
    int order[kMaxScreening]; // best first; equal costs in the order evaluated
    int count;
};

// Evaluates the first count (at most kMaxScreening) points of the shifted
// Halton sequence, or the centre of the cube when count is 0 or the
// allowance stops the screening before its first point.
void screen(Evaluations& e, int count, std::uint64_t seed, Screening& s);

// x clamped to [0, 1]; 0 for NaN.
inline double clamp01(double x)
{
    if (!(x >= 0.0)) return 0.0; // NaN too
    if (x > 1.0) return 1.0;
    return x;
}

} // namespace orvalis::calibration

#endif
