/*
 * Keeps one or two sets of criteria sums over the same series and turns them into scores. A caller
 * adds every block, ends the pass with next_pass and repeats both while it returns true, then
 * reads the scores. transform_sums runs that loop for a series held whole.
 */
#include "catalog/transform_sums.h"

namespace orvalis {

TransformSums::TransformSums(int transform) : transform_(transform), parts_(0), part_{}
{
    int first = ORVALIS_TRANSFORM_NONE, second = -1;
    parts_ = orvalis_transform_parts(transform, &first, &second);
    orvalis_criteria_start(first, &part_[0]);
    if (parts_ == 2) orvalis_criteria_start(second, &part_[1]);
    // Part 0 has been started whatever the count, so at least one part is summed and scored.
    if (parts_ == 0) parts_ = 1;
}

void TransformSums::add(int n, const double* sim, const double* obs)
{
    for (int k = 0; k < parts_; ++k) orvalis_criteria_add(&part_[k], n, sim, obs);
}

bool TransformSums::next_pass()
{
    // A part whose sums are complete stays so: its further passes add
    // nothing.
    bool more = false;
    // The call stands left of the || so that it runs for each part; the other way round, a true
    // from part 0 would skip part 1.
    for (int k = 0; k < parts_; ++k) more = orvalis_criteria_next_pass(&part_[k]) != 0 || more;
    return more;
}

orvalis_score TransformSums::part_score(int k, int criterion) const
{
    orvalis_score s{};
    orvalis_criteria_score(&part_[k], criterion, &s);
    return s;
}

orvalis_score TransformSums::score(int criterion) const
{
    if (parts_ == 1) return part_score(0, criterion);
    const orvalis_score a = part_score(0, criterion), b = part_score(1, criterion);
    orvalis_score s{};
    orvalis_composite_score(&a, &b, &s);
    return s;
}

TransformSums transform_sums(int transform, int n, const double* sim, const double* obs)
{
    TransformSums sums(transform);
    do sums.add(n, sim, obs);
    while (sums.next_pass());
    return sums;
}

} // namespace orvalis
