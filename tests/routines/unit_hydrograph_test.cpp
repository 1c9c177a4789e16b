// Unit hydrograph ordinates: S-curves, the three ordinate routines and the
// block layout they write.
#include "internal/gr4j_steps.h"
#include "orvalis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Checks the routines that turn a time base or a lag into per-step weights. The ordinate routines
// share one array: index leading entries, count entries for UH1, then 2 * count entries that UH2
// and UHDEC both write. The S-curves SS1 and SS2 are pinned first, since the ordinates are their
// increments from one whole step to the next. Arrays are prefilled with a sentinel, so a stray
// write shows up as a changed value. The last test compares the two ways gr4j_setup can build its
// ordinates.
constexpr double kUntouched = -12345.0;

// An array of index + 3 * count entries plus a guard after it, all set to a
// value no routine writes.
std::vector<double> block_array(int index, int count)
{
    // With index 4 and count 4 this gives 20 entries: 0-3 leading, 4-7 for UH1, 8-15 for UH2 or
    // UHDEC, and 16-19 as guard.
    return std::vector<double>(index + 3 * count + 4, kUntouched);
}

TEST(SCurves, BranchBoundaries)
{
    struct Case { double t, d, ss1, ss2; };
    // Comparison is exact, so the expected values follow the same arithmetic: 4.0 / 2.5 = 1.6 lies
    // past d, hence 1 - 0.5 * (2 - 1.6)^2.5.
    const Case cases[] = {
        {-1.0, 2.5, 0.0, 0.0},
        {-1e-300, 1.0, 0.0, 0.0},
        {0.0, 2.5, 0.0, 0.0},
        {2.5, 2.5, 1.0, 0.5},          // SS1 tests t < d, SS2 tests t <= d
        {5.0, 2.5, 1.0, 1.0},          // t = 2d
        {7.0, 2.5, 1.0, 1.0},
        {1.0, 2.5, std::pow(0.4, 2.5), 0.5 * std::pow(0.4, 2.5)},
        {4.0, 2.5, 1.0, 1.0 - 0.5 * std::pow(2.0 - 1.6, 2.5)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SS1(c.t, c.d), c.ss1) << "SS1(" << c.t << ", " << c.d << ")";
        EXPECT_EQ(SS2(c.t, c.d), c.ss2) << "SS2(" << c.t << ", " << c.d << ")";
    }
}

TEST(SCurves, VanishingTimeBaseIsTheLimitFromAbove)
{
    EXPECT_EQ(SS2(0.0, 0.0), 0.0);
    EXPECT_EQ(SS2(1.0, 0.0), 1.0);
    EXPECT_EQ(SS2(-1.0, 0.0), 0.0);
    // SS1 differs from SS2 here: 0 < 0 is false, so SS1 is already 1, while SS2 still takes its t
    // <= d side and gives 0.
    EXPECT_EQ(SS1(0.0, 0.0), 1.0);
    EXPECT_EQ(SS1(-0.5, 0.0), 0.0);
    // UH2 with a time base of 0 passes everything through in the first step.
    std::vector<double> v = block_array(0, 3);
    // The first ordinate is SS2(1, 0) - SS2(0, 0) = 1 - 0; were SS2 already 1 at time 0, the whole
    // weight would be lost.
    UH2(0, 3, v.data(), 0.0);
    const double expected[] = {1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[3 + i], expected[i]) << i;
}

TEST(UnitHydrographs, OrdinatesForTimeBases)
{
    struct Case {
        double d;
        std::vector<double> uh1, uh2;
    };
    // For d = 2.5, UH1 starts with 0.4^2.5 = 0.10119, then 0.8^2.5 - 0.4^2.5 = 0.47124, and the
    // rest up to 1 is 0.42757. The table has five decimals, hence the tolerance of 5e-6.
    const Case cases[] = {
        {1.0, {1, 0, 0, 0}, {0.5, 0.5, 0, 0, 0, 0, 0, 0}},
        {2.5,
         {0.10119, 0.47124, 0.42757, 0},
         {0.05060, 0.23562, 0.42757, 0.23562, 0.05060, 0, 0, 0}},
    };
    const int index = 4, count = 4;
    for (const Case& c : cases) {
        std::vector<double> v = block_array(index, count);
        UH1(index, count, v.data(), c.d);
        UH2(index, count, v.data(), c.d);
        for (int i = 0; i < index; ++i) EXPECT_EQ(v[i], kUntouched);
        for (int i = 0; i < count; ++i) EXPECT_NEAR(v[index + i], c.uh1[i], 5e-6) << "d " << c.d << " UH1 " << i;
        for (int i = 0; i < 2 * count; ++i)
            EXPECT_NEAR(v[index + count + i], c.uh2[i], 5e-6) << "d " << c.d << " UH2 " << i;
        for (size_t i = index + 3 * count; i < v.size(); ++i) EXPECT_EQ(v[i], kUntouched);
    }
}

TEST(UnitHydrographs, EachRoutineWritesOnlyItsBlock)
{
    const int index = 2, count = 5;
    std::vector<double> v = block_array(index, count);
    UH1(index, count, v.data(), 3.0);
    for (int i = 0; i < index; ++i) EXPECT_EQ(v[i], kUntouched);
    for (int i = index + count; i < static_cast<int>(v.size()); ++i) EXPECT_EQ(v[i], kUntouched);

    // A fresh array is needed per routine, or the previous one's ordinates would count as stray
    // writes.
    v = block_array(index, count);
    UH2(index, count, v.data(), 3.0);
    for (int i = 0; i < index + count; ++i) EXPECT_EQ(v[i], kUntouched);
    for (int i = index + 3 * count; i < static_cast<int>(v.size()); ++i) EXPECT_EQ(v[i], kUntouched);

    v = block_array(index, count);
    UHDEC(index, count, v.data(), 1.5);
    for (int i = 0; i < index + count; ++i) EXPECT_EQ(v[i], kUntouched);
    for (int i = index + 3 * count; i < static_cast<int>(v.size()); ++i) EXPECT_EQ(v[i], kUntouched);

    // count <= 0 writes nothing at all.
    for (int c : {0, -3}) {
        // The array is sized with the positive count; only the routines receive c, as c = -3 would
        // make the size negative.
        v = block_array(index, count);
        UH1(index, c, v.data(), 2.0);
        UH2(index, c, v.data(), 2.0);
        UHDEC(index, c, v.data(), 0.0);
        for (double x : v) EXPECT_EQ(x, kUntouched);
    }
}

TEST(UnitHydrographs, TimeBaseBeyondTheBlockLosesTheTail)
{
    const int count = 4;
    std::vector<double> v = block_array(0, count);
    const double d = 10.0;
    UH2(0, count, v.data(), d);
    double sum = 0.0;
    for (int i = 0; i < 2 * count; ++i) sum += v[count + i];
    // The increments telescope to the curve's value at the last step: SS2(8, 10) = 0.5 * 0.8^2.5,
    // about 0.286. The tail is dropped, not rescaled to sum to 1.
    EXPECT_NEAR(sum, SS2(2 * count, d), 1e-15);
    EXPECT_LT(sum, 1.0);
}

TEST(UnitHydrographs, OrdinatesSumToOneWhenTheBaseFits)
{
    // 495 is the largest base that fits: UH1 ends at d = 495 steps and UH2 at 2d = 990, exactly
    // their block lengths.
    for (double d : {0.5, 1.0, 1.7, 2.5, 13.25, 100.0, 495.0}) {
        std::vector<double> v = block_array(4, 495);
        UH1(4, 495, v.data(), d);
        UH2(4, 495, v.data(), d);
        double s1 = 0, s2 = 0;
        for (int i = 0; i < 495; ++i) s1 += v[4 + i];
        for (int i = 0; i < 990; ++i) s2 += v[499 + i];
        EXPECT_NEAR(s1, 1.0, 1e-12) << d;
        EXPECT_NEAR(s2, 1.0, 1e-12) << d;
    }
}

TEST(Lag, WeightsOnTheTwoStepsAroundTheLag)
{
    struct Case {
        double x;
        std::vector<double> block; // 2 * count entries
    };
    const int count = 3;
    // A lag of 2.25 puts 0.75 on step 2 and 0.25 on step 3. At 5.5 the half meant for step 6 falls
    // outside the six entries and is lost. 1e12 is beyond a 32-bit int.
    const Case cases[] = {
        {2.25, {0, 0, 0.75, 0.25, 0, 0}},
        {0.0, {1, 0, 0, 0, 0, 0}},
        {3.0, {0, 0, 0, 1, 0, 0}},
        {5.5, {0, 0, 0, 0, 0, 0.5}},   // 2 count - 1 <= x < 2 count: last entry only
        {6.0, {0, 0, 0, 0, 0, 0}},     // x >= 2 count: zeros only
        {1e12, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<double> v = block_array(0, count);
        UHDEC(0, count, v.data(), c.x);
        for (int i = 0; i < 2 * count; ++i) EXPECT_EQ(v[count + i], c.block[i]) << "x " << c.x << " step " << i;
        for (int i = 0; i < count; ++i) EXPECT_EQ(v[i], kUntouched);
    }
}

} // namespace

namespace {

// The ordinates GR4J builds for a run: only the positions that can be
// non-zero are computed, and they equal those of the build of every
// position, which are 0 beyond them.
TEST(Gr4jOrdinates, ActiveBuildEqualsTheBuildOfEveryPosition)
{
    // Neighbouring values straddle points where the number of non-zero ordinates changes: SS2
    // reaches 1 at 2d, so a base of 0.5 needs one step and 0.51 needs two.
    for (double x4 : {0.2, 0.5, 0.51, 0.99, 1.0, 1.7, 2.0, 2.5, 3.0000001, 7.3, 40.0, 99.5, 123.456, 247.5, 247.6,
                      494.0, 494.6, 495.0, 600.0}) {
        const double params[4] = {350.0, 0.5, 90.0, x4};
        for (double hours : {24.0, 1.0}) {
            Gr4jSetup active, every;
            gr4j_setup(hours, params, active, OrdinateBuild::active);
            gr4j_setup(hours, params, every, OrdinateBuild::every_position);
            // A bytewise comparison is stricter than ==, as it tells 0.0 from -0.0. It spans the
            // four leading entries and all three ordinate blocks, so positions the active build
            // skips must still hold zeros.
            EXPECT_EQ(std::memcmp(active.work, every.work, sizeof(double) * (4 + 3 * kGr4jOrdinates)), 0) << x4;
            EXPECT_EQ(active.n1, every.n1) << x4;
            EXPECT_EQ(active.n2, every.n2) << x4;
            EXPECT_EQ(active.c, every.c);
        }
    }
}

} // namespace
