// The missing-value rule of the GR models: a negative rainfall or PE, or
// one that is not a number or infinite (as gaps arrive from files read into
// Scilab), is replaced by 0 and counted; the step on which the count passes
// five runs with rainfall and PE both 0, and the count starts again from 0.
#ifndef ORVALIS_INTERNAL_MISSING_VALUES_H
#define ORVALIS_INTERNAL_MISSING_VALUES_H

#include <limits>

constexpr int kMissingTolerated = 5; // replaced values allowed before a dry step

// Whether a depth or a flow is a value: a finite number >= 0 (-0
// included). Negative values, values that are not numbers and infinities
// are missing, for the GR models, the routing and the gap filling alike.
inline bool is_depth(double v)
{
    return v >= 0.0 && v <= std::numeric_limits<double>::max();
}

// Applies the rule to the rainfall p and PE e of one step, in place;
// count is the number of values replaced since the last dry step.
inline void replace_missing(double& p, double& e, int& count)
{
    if (!is_depth(p) && count <= kMissingTolerated) {
        p = 0.0;
        ++count;
    }
    if (!is_depth(e) && count <= kMissingTolerated) {
        e = 0.0;
        ++count;
    }
    if (count > kMissingTolerated) {
        count = 0;
        p = 0.0;
        e = 0.0;
    }
}

#endif
