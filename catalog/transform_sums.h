// The sums every criterion of one transform is scored from, for a simple
// transform or a composite of two, gathered over a series given in blocks
// in passes over the same steps: the sums of each part side by side, each
// part ending its passes when it needs no more. A criterion on a composite
// is the mean of its scores on the parts (orvalis_composite_score), as
// orvalis_criterion computes it over the whole series, to the bit.
#ifndef ORVALIS_CATALOG_TRANSFORM_SUMS_H
#define ORVALIS_CATALOG_TRANSFORM_SUMS_H

#include "orvalis.h"

namespace orvalis {

class TransformSums {
public:
    // transform: a simple or composite code known to orvalis_transform_parts.
    explicit TransformSums(int transform);

    // Adds n steps to the pass under way.
    void add(int n, const double* sim, const double* obs);
    // Ends the pass: true when another pass over the same steps is needed.
    bool next_pass();

    int transform() const { return transform_; }
    // 1 for a simple transform, 2 for a composite.
    int parts() const { return parts_; }
    // The sums of a part (0 or 1) and its simple transform.
    const orvalis_criteria_sums& part(int k) const { return part_[k]; }
    int part_transform(int k) const { return part_[k].transform; }

    // The criterion on the transform, and on one of its parts.
    orvalis_score score(int criterion) const;
    orvalis_score part_score(int k, int criterion) const;

private:
    int transform_;
    int parts_;
    orvalis_criteria_sums part_[2];
};

// Gathers the sums of transform over the n steps of sim and obs at once.
TransformSums transform_sums(int transform, int n, const double* sim, const double* obs);

} // namespace orvalis

#endif
