// The missing-value rule of the GR models: a negative rainfall or PE is
// replaced by 0 and counted; the step on which the count passes five runs
// with rainfall and PE both 0, and the count starts again from 0.
#ifndef ORVALIS_MODELS_MISSING_VALUES_H
#define ORVALIS_MODELS_MISSING_VALUES_H

constexpr int kMissingTolerated = 5; // replaced values allowed before a dry step

// Applies the rule to the rainfall p and PE e of one step, in place;
// count is the number of values replaced since the last dry step.
inline void replace_missing(double& p, double& e, int& count)
{
    if (p < 0.0 && count <= kMissingTolerated) {
        p = 0.0;
        ++count;
    }
    if (e < 0.0 && count <= kMissingTolerated) {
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
