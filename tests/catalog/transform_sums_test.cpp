// The sums of a simple or composite transform gathered in blocks score
// every criterion as orvalis_criterion does over the whole series, to the
// bit, the composite's parts included.
#include "catalog/transform_sums.h"
#include "orvalis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(TransformSums, BlocksScoreAsTheWholeSeriesForEveryTransform)
{
    // A flow series with missing observations, zero flows and a peak.
    std::vector<double> sim, obs;
    for (int i = 0; i < 1000; ++i) {
        const double q = 2.0 + 1.5 * std::sin(i * 0.05) + (i % 97 == 0 ? 40.0 : 0.0);
        obs.push_back(i % 13 == 5 ? std::nan("") : i % 31 == 0 ? 0.0 : q);
        sim.push_back(q * (0.9 + 0.2 * std::cos(i * 0.3)));
    }
    const int n = static_cast<int>(sim.size());
    for (int t = 0; t < ORVALIS_TRANSFORM_CODES; ++t) {
        SCOPED_TRACE(orvalis_transform_name(t));
        orvalis::TransformSums sums(t);
        do
            for (int at = 0; at < n; at += 128) sums.add(std::min(128, n - at), sim.data() + at, obs.data() + at);
        while (sums.next_pass());
        int first = -1, second = -1;
        const int parts = orvalis_transform_parts(t, &first, &second);
        ASSERT_EQ(sums.parts(), parts);
        for (int c = 0; c < ORVALIS_CRITERIA; ++c) {
            orvalis_score whole;
            ASSERT_EQ(orvalis_criterion(c, t, n, sim.data(), obs.data(), &whole), ORVALIS_OK);
            const orvalis_score s = sums.score(c);
            EXPECT_EQ(s.value, whole.value) << orvalis_criterion_name(c);
            EXPECT_EQ(s.steps, whole.steps);
            if (parts == 2) {
                orvalis_score a, b;
                orvalis_criterion(c, first, n, sim.data(), obs.data(), &a);
                orvalis_criterion(c, second, n, sim.data(), obs.data(), &b);
                EXPECT_EQ(sums.part_transform(0), first);
                EXPECT_EQ(sums.part_transform(1), second);
                EXPECT_EQ(sums.part_score(0, c).value, a.value);
                EXPECT_EQ(sums.part_score(1, c).value, b.value);
                const double r = sums.part_score(1, c).r;
                EXPECT_TRUE(r == b.r || (std::isnan(r) && std::isnan(b.r)));
            }
        }
    }
}

} // namespace
