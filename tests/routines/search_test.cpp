// The calibration searches on costs of known minimum: a smooth valley in 2
// to 6 dimensions with its least inside the cube or on a face, a narrow
// basin beside a wide one that more restarts and hops find, the run
// allowance cutting a search without changing its runs, and a cost that is
// nowhere defined.
#include "calibration/search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace orvalis::calibration;

// A rotated, badly scaled quadratic valley plus a quartic term, least
// value 0 at centre (coordinates beyond the cube put the least on a face).
struct Valley {
    int d;
    double centre[kMaxDimensions];
    std::vector<std::vector<double>> points; // every point evaluated

    static double cost(const double* u, void* context)
    {
        Valley& v = *static_cast<Valley*>(context);
        v.points.emplace_back(u, u + v.d);
        double c = 0.0;
        for (int i = 0; i < v.d; ++i) {
            const double a = u[i] - v.centre[i];
            const double b = i + 1 < v.d ? u[i + 1] - v.centre[i + 1] : 0.0;
            const double along = a + b, across = a - b;
            c += (i + 1.0) * along * along + 30.0 * across * across + 5.0 * a * a * a * a;
        }
        return c;
    }
};

TEST(Search, ReachesTheLeastOfASmoothValleyInsideTheCubeAndOnAFace)
{
    struct Case {
        int d;
        double centre[kMaxDimensions];
        double least; // 0: the least is the centre; -1: on a face, compared with the simplex search
    };
    const Case cases[] = {
        {2, {0.3, 0.7}, 0.0},
        {4, {0.62, 0.41, 0.55, 0.2}, 0.0},
        {5, {0.5, 0.35, 0.8, 0.66, 0.27}, 0.0},
        {6, {0.45, 0.7, 0.3, 0.52, 0.61, 0.38}, 0.0},
        {4, {0.4, 0.6, 1.05, 0.5}, -1.0}, // the least on the face u3 = 1
    };
    for (const Case& k : cases) {
        Valley v{k.d, {}, {}};
        for (int i = 0; i < k.d; ++i) v.centre[i] = k.centre[i];
        SearchOptions o;
        o.dimensions = k.d;
        o.max_evaluations = 5000;
        o.screening_points = 15 * k.d;
        const SearchResult r = search(Valley::cost, &v, o);
        double reference = k.least;
        if (reference < 0.0) {
            // On a face: no worse than the simplex search given ten times
            // the runs, and on the face.
            Valley w{k.d, {}, {}};
            for (int i = 0; i < k.d; ++i) w.centre[i] = k.centre[i];
            SimplexSearchOptions so;
            so.dimensions = k.d;
            so.max_evaluations = 10 * r.evaluations;
            so.screening_points = 15 * k.d;
            reference = screening_and_simplex(Valley::cost, &w, so).cost;
            EXPECT_EQ(r.u[2], 1.0) << "the face is held";
        }
        EXPECT_LT(r.cost - reference, 1e-9) << k.d << " dimensions";
        EXPECT_LT(r.evaluations, 60 * k.d + 15 * k.d) << k.d << " dimensions";
        for (int i = 0; i < k.d; ++i) {
            EXPECT_GE(r.u[i], 0.0);
            EXPECT_LE(r.u[i], 1.0);
        }
        if (k.least == 0.0) {
            for (int i = 0; i < k.d; ++i) EXPECT_NEAR(r.u[i], k.centre[i], 1e-3) << k.d << " dimensions, axis " << i;
        }
    }
}

// Two basins side by side: a wide one of least 0.1 at centre and a narrow
// one of least 0 at centre + offset, too small for the screening to land in.
struct TwoBasins {
    int d;
    double centre[kMaxDimensions];
    double offset[kMaxDimensions];

    static double cost(const double* u, void* context)
    {
        const TwoBasins& b = *static_cast<const TwoBasins*>(context);
        double wide = 0.0, narrow = 0.0;
        for (int i = 0; i < b.d; ++i) {
            const double a = u[i] - b.centre[i], n = u[i] - b.centre[i] - b.offset[i];
            wide += a * a;
            narrow += 25.0 * n * n;
        }
        return std::fmin(0.1 + wide, narrow);
    }
};

TEST(Search, MoreRestartsAndHopsFindANarrowBasinBesideTheBestPoint)
{
    TwoBasins b{2, {0.4, 0.55}, {0.07, -0.06}};
    SearchOptions o;
    o.dimensions = 2;
    o.max_evaluations = 5000;
    o.screening_points = 10;
    // Seed 3's screening misses the narrow basin: a search that ends at its
    // first restart gaining nothing stays in the wide one.
    o.seed = 3;
    EXPECT_NEAR(search(TwoBasins::cost, &b, o).cost, 0.1, 1e-9);
    o.starts = 8;
    o.patience = 3;
    o.hops = 4;
    for (std::uint64_t seed = 0; seed < 30; ++seed) {
        o.seed = seed;
        const SearchResult r = search(TwoBasins::cost, &b, o);
        EXPECT_LT(r.cost, 1e-9) << "seed " << seed;
        EXPECT_LT(r.evaluations, 250) << "seed " << seed;
    }
}

TEST(Search, AnAllowanceCutsTheSearchWithoutChangingItsRuns)
{
    // The quasi-Newton search as it stops at its first restart gaining
    // nothing, and with patience and hops; the simplex search.
    for (int variant : {0, 1, 2}) {
        const bool simplex = variant == 2;
        Valley whole{4, {0.62, 0.41, 0.55, 0.2}, {}};
        SearchOptions o;
        o.dimensions = 4;
        o.max_evaluations = 5000;
        o.screening_points = 60;
        o.seed = 99;
        if (variant == 1) {
            o.starts = 8;
            o.patience = 3;
            o.hops = 4;
        }
        SimplexSearchOptions so;
        so.dimensions = 4;
        so.max_evaluations = 5000;
        so.screening_points = 60;
        so.seed = 99;
        const SearchResult full = simplex ? screening_and_simplex(Valley::cost, &whole, so)
                                          : search(Valley::cost, &whole, o);
        ASSERT_EQ(static_cast<int>(whole.points.size()), full.evaluations);
        for (int cut : {1, 59, 60, 61, full.evaluations / 2, full.evaluations - 1}) {
            Valley part{4, {0.62, 0.41, 0.55, 0.2}, {}};
            o.max_evaluations = so.max_evaluations = cut;
            const SearchResult r =
                simplex ? screening_and_simplex(Valley::cost, &part, so) : search(Valley::cost, &part, o);
            EXPECT_EQ(r.evaluations, cut) << "variant " << variant << ", " << cut;
            ASSERT_EQ(part.points.size(), static_cast<std::size_t>(cut));
            for (int k = 0; k < cut; ++k) EXPECT_EQ(part.points[k], whole.points[k]) << cut << ", run " << k;
        }
    }
}

TEST(Search, ACostNowhereDefinedReturnsTheFirstPointRun)
{
    int runs = 0;
    const auto undefined = [](const double*, void* context) {
        ++*static_cast<int*>(context);
        return std::numeric_limits<double>::quiet_NaN();
    };
    SearchOptions o;
    o.dimensions = 3;
    o.max_evaluations = 200;
    o.screening_points = 20;
    const SearchResult r = search(undefined, &runs, o);
    EXPECT_EQ(r.evaluations, runs);
    EXPECT_LE(runs, 200);
    EXPECT_TRUE(std::isinf(r.cost));
    double first[kMaxDimensions];
    screening_point(0, 3, 0, first);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.u[i], first[i]);
}

} // namespace
