// Series utilities: gap filling, row statistics and the forecast table.
#include "orvalis.h"
#include "tests/support/synthetic_forcing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Values = std::vector<double>;

// Prefilling y with 12345 makes an unwritten entry show up as a mismatch. The input is checked for
// changes with ==, so x must not contain NaN, which would fail against its own copy.
Values corrected(const Values& x, double mode)
{
    Values y(x.size(), 12345.0);
    const Values before = x;
    c_CORRIGE(static_cast<int>(x.size()), x.data(), &mode, y.data());
    EXPECT_EQ(x, before);
    return y;
}

TEST(GapFilling, CarryForwardAndInterpolation)
{
    struct Case { Values x; double mode; Values y; };
    // In mode 2 a leading gap starts at 0 in row 0 and rises to the first valid value: for -1, -1,
    // 4 that gives 0, 2, 4. The gap from 4 to 10 spans three steps of 2, giving 6 and 8. Mode 1
    // repeats the last valid value, or 0 before there is one. The mode must equal 1 or 2 exactly;
    // 1.0000001 just copies.
    const Case cases[] = {
        {{3, -1, -1, 5, -2}, 1, {3, 3, 3, 5, 5}},
        {{-1, -1, 4}, 1, {0, 0, 4}},
        {{-1, -1, 4, -5, -5, 10}, 2, {0, 2, 4, 6, 8, 10}},
        {{2, -1, 5}, 2, {2, 3.5, 5}},
        {{0, -1, 0, 2}, 1, {0, 0, 0, 2}},          // 0 is a valid value
        {{0, -1, 0, 2}, 2, {0, 0, 0, 2}},
        {{1, 2, 3}, 1, {1, 2, 3}},
        {{1, 2, 3}, 2, {1, 2, 3}},
        {{7}, 1, {7}}, {{7}, 2, {7}}, {{-7}, 1, {0}}, {{-7}, 2, {0}},
        {{4, -1, 6, -2, -3}, 2, {4, 5, 6, -2, -3}}, // a trailing gap stays missing
        {{4, -1, 6}, 1.5, {4, -1, 6}},              // no method: unchanged
        {{4, -1, 6}, 0, {4, -1, 6}},
        {{4, -1, 6}, 1.0000001, {4, -1, 6}},
    };
    for (const Case& c : cases) EXPECT_EQ(corrected(c.x, c.mode), c.y) << "mode " << c.mode;
    EXPECT_TRUE(corrected({}, 1).empty());
}

bool same_bits(const Values& a, const Values& b)
{
    // The empty test keeps memcmp away from the pointers of empty vectors, which may be null.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The rows of x fed to orvalis_corrige_run in blocks ending at cuts (the last
// at x.size()), the rows left unsettled passed again at the head of the next
// block, as a reader of a long series does.
Values corrected_in_blocks(const Values& x, double mode, const std::vector<std::size_t>& cuts)
{
    // The first entry says whether a valid value has been seen and the second holds it. Zeros mean
    // the start of the series, and the same array must go through all the blocks in order.
    double state[ORVALIS_CORRIGE_STATE_LENGTH] = {0.0, 0.0};
    Values held, y;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        // Rows left open by the previous call come first, so the routine sees the whole gap again
        // along with the rows that may close it.
        Values block = held;
        block.insert(block.end(), x.begin() + from, x.begin() + cut);
        Values out(block.size(), 12345.0);
        int settled = -1;
        // The end flag is set once the cut reaches the end of x; only then may a trailing gap be
        // settled without a later valid value.
        EXPECT_EQ(orvalis_corrige_run(static_cast<int>(block.size()), mode, block.data(), cut == x.size(), state,
                                      out.data(), &settled),
                  ORVALIS_OK);
        // A refused call leaves settled at -1, which would make the ranges below invalid. The
        // empty result then fails the caller's comparison, as every series there has at least one
        // row.
        if (settled < 0) return {};
        y.insert(y.end(), out.begin(), out.begin() + settled);
        // If 3, -1, 5, -1, -1 settles three rows in mode 2, the last two are kept and passed again
        // with the next block.
        held.assign(block.begin() + settled, block.end());
        from = cut;
    }
    EXPECT_TRUE(held.empty());
    return y;
}

// Split runs are exact: cut at any row, or every few rows, the blocks give
// c_CORRIGE's values of the whole series to the bit (its -0 included), with
// gaps open across the cuts, a leading gap ramping from 0, a trailing gap
// copied, and values that are not numbers or infinite counted as missing.
TEST(GapFilling, BlocksEqualTheWholeSeriesToTheBit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Besides gaps of several lengths, these cover a series with no valid value, a single row, and
    // magnitudes near the top of the double range, where a different order of arithmetic could
    // change the result.
    const Values series[] = {
        {-1, -1, 4, -5, -5, 10, nan, 3, -inf, -0.0, -2, 7, 0.25, -1, -1, -1, -1, 9, inf, -3},
        {5, -1, -1, -1, -1, -1, -1, -1, -1, 2, 3, -4},
        {-1, -1, -1, -1, -1, -1},
        {-0.0, 1e300, -1, 1e308, -1, -1, 0.5},
        {8},
    };
    for (const Values& x : series)
        for (double mode : {1.0, 2.0}) {
            Values whole(x.size());
            c_CORRIGE(static_cast<int>(x.size()), x.data(), &mode, whole.data());
            // The cuts include 0 and x.size(), so an empty first block and an empty last block are
            // tried too.
            for (std::size_t k = 0; k <= x.size(); ++k)
                EXPECT_TRUE(same_bits(corrected_in_blocks(x, mode, {k, x.size()}), whole))
                    << "mode " << mode << " size " << x.size() << " cut at " << k;
            for (std::size_t block : {1, 2, 3, 5}) {
                std::vector<std::size_t> cuts;
                // Stepping past the end and clamping makes the last cut land on x.size() exactly
                // once: 20 rows in blocks of 3 give 3, 6, ..., 18, 20, and blocks of 5 give 5, 10,
                // 15, 20.
                for (std::size_t e = block; e < x.size() + block; e += block) cuts.push_back(std::min(e, x.size()));
                EXPECT_TRUE(same_bits(corrected_in_blocks(x, mode, cuts), whole))
                    << "mode " << mode << " size " << x.size() << " blocks of " << block;
            }
        }
}

TEST(GapFilling, BlocksSettleUpToTheLastValidValue)
{
    // The ends field is the last-block flag, and settled counts the leading rows whose values are
    // final. Both states are pairs of a seen flag and the last valid value.
    struct Case {
        Values x;
        double mode;
        int ends;
        Values state_before;
        int settled;
        Values y; // the settled rows
        Values state_after;
    };
    // Interpolation must wait for the value that closes a gap, while carrying forward settles
    // every row at once. A leading gap settles only its first row, as 0, and that row becomes the
    // anchor {1, 0}; if -1, 4 follows, the open rows become 2 and 4, as in the whole series.
    // Trailing missing values copied at the end do not replace the anchor 5.
    const Case cases[] = {
        {{3, -1, 5, -1, -1}, 2, 0, {0, 0}, 3, {3, 4, 5}, {1, 5}},
        {{3, -1, 5, -1, -1}, 2, 1, {0, 0}, 5, {3, 4, 5, -1, -1}, {1, 5}},
        {{-1, -1, 6}, 2, 0, {1, 3}, 3, {4, 5, 6}, {1, 6}},     // from the anchor one row before
        {{-1, -1}, 2, 0, {1, 3}, 0, {}, {1, 3}},              // the gap stays open
        {{-1, -1}, 2, 0, {0, 0}, 1, {0}, {1, 0}},             // a leading gap ramps from 0
        {{-1, 2, -1}, 1, 0, {1, 7}, 3, {7, 2, 2}, {1, 2}},    // carried from the anchor
        {{-1, 2, -1}, 1, 0, {0, 0}, 3, {0, 2, 2}, {1, 2}},
        {{}, 2, 1, {1, 4}, 0, {}, {1, 4}},
    };
    for (const Case& c : cases) {
        Values state = c.state_before;
        // The spare slot gives even the empty block a real output buffer.
        Values y(c.x.size() + 1, 12345.0);
        int settled = -1;
        ASSERT_EQ(orvalis_corrige_run(static_cast<int>(c.x.size()), c.mode, c.x.data(), c.ends, state.data(),
                                      y.data(), &settled),
                  ORVALIS_OK);
        EXPECT_EQ(settled, c.settled);
        // Only the settled rows are compared; what the routine leaves in y beyond them is not part
        // of this check.
        EXPECT_EQ(Values(y.begin(), y.begin() + settled), c.y);
        EXPECT_EQ(state, c.state_after);
    }
    // Refused: another mode (c_CORRIGE's copy has no block form), a bad
    // state; nothing is written.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Refused {
        double mode;
        Values state;
        int n, status;
    };
    // The flag in the state must be 0 or 1, so 0.5 is refused, and a set flag needs a valid value
    // beside it, so -1 and NaN are refused as well.
    const Refused refused[] = {
        {1.5, {0, 0}, 2, ORVALIS_E_ARGUMENT}, {0, {0, 0}, 2, ORVALIS_E_ARGUMENT},
        {2, {0, 0}, -1, ORVALIS_E_ARGUMENT},  {2, {0.5, 0}, 2, ORVALIS_E_STATE},
        {2, {1, -1}, 2, ORVALIS_E_STATE},     {1, {1, nan}, 2, ORVALIS_E_STATE},
    };
    for (const Refused& r : refused) {
        Values state = r.state;
        const Values x = {1, -1};
        double y[2] = {12345.0, 12345.0};
        int settled = -7;
        EXPECT_EQ(orvalis_corrige_run(r.n, r.mode, x.data(), 1, state.data(), y, &settled), r.status) << r.mode;
        // Bits are compared because one of the refused states holds NaN, which == would report as
        // changed.
        EXPECT_TRUE(same_bits(state, r.state)) << r.mode;
        EXPECT_EQ(y[0], 12345.0);
        EXPECT_EQ(settled, -7);
    }
}

TEST(RowStatistics, MeanAndRootMeanSquareSkippingTheCode)
{
    // Rows: (1, -999, 3), (3, 4, 2.5), (-2, 2, -999), (-999, -999, -999).
    const Values matrix = {1, 3, -2, -999, -999, 4, 2, -999, 3, 2.5, -999, -999};
    Values mean(4), rms(4);
    const double code = -999;
    // The matrix is stored by columns, so its first four entries are column 0. Row 0 keeps 1 and
    // 3: the mean is 2 and the root mean square is sqrt((1 + 9) / 2) = sqrt(5). Row 3 has nothing
    // left to average and returns the code in both results.
    c_AVRG(4, 3, &code, matrix.data(), mean.data(), rms.data());
    EXPECT_EQ(mean[0], 2.0);
    EXPECT_NEAR(rms[0], std::sqrt(5.0), 1e-15);
    EXPECT_NEAR(mean[1], 9.5 / 3, 1e-15);
    EXPECT_EQ(mean[2], 0.0);
    EXPECT_EQ(rms[2], 2.0);
    EXPECT_EQ(mean[3], -999.0);
    EXPECT_EQ(rms[3], -999.0);

    const Values two = {3, 4};
    Values m1(1), r1(1);
    c_AVRG(1, 2, &code, two.data(), m1.data(), r1.data());
    EXPECT_EQ(m1[0], 3.5);
    EXPECT_EQ(r1[0], std::sqrt(12.5));
}

TEST(RowStatistics, CodeZeroSkipsBothZeros)
{
    // Zeros of either sign match a zero code, leaving 5 and -3: the mean is 1 and the root mean
    // square is sqrt((25 + 9) / 2) = sqrt(17).
    const Values matrix = {0.0, -0.0, 5.0, -3.0};
    for (double code : {0.0, -0.0}) {
        Values mean(1), rms(1);
        c_AVRG(1, 4, &code, matrix.data(), mean.data(), rms.data());
        EXPECT_EQ(mean[0], 1.0) << code;
        EXPECT_EQ(rms[0], std::sqrt(17.0)) << code;
    }
    // One column: the column itself, and its absolute values.
    const Values column = {2, -3, 0, 4};
    Values mean(4), rms(4);
    const double zero = 0.0;
    c_AVRG(4, 1, &zero, column.data(), mean.data(), rms.data());
    EXPECT_EQ(mean, (Values{2, -3, 0, 4}));
    EXPECT_EQ(rms, (Values{2, 3, 0, 4}));
}

// Cells are stored by columns: row t is the step a forecast is made from and column k the lead,
// with the observation itself in column 0.
struct Forecast {
    int rows, cols;
    Values cells;
    double at(int t, int k) const { return cells[t + k * rows]; }
};

// The table's width is never passed to c_AREG, so cols must be the lead count as the routine reads
// it, truncated and at least 1, plus one. A smaller value would let it write past cells.
Forecast forecast(Values coefficients, double leads, const Values& x, int cols)
{
    Forecast f{static_cast<int>(x.size()), cols, Values(x.size() * cols, 12345.0)};
    c_AREG(f.rows, coefficients.data(), &leads, x.data(), f.cells.data());
    return f;
}

const Values kSeries = {5, 7, 10, 12, 13, 9};

TEST(Forecast, NoDynamicsRepeatsTheObservation)
{
    // Rows 0 and 1 and the last row hold no forecast and are filled with 0, which is why only rows
    // 2 to 4 repeat their observation.
    const Forecast f = forecast({0, 0, 0}, 2, kSeries, 3);
    const double expected[6][3] = {{0, 0, 0}, {0, 0, 0}, {10, 10, 10}, {12, 12, 12}, {13, 13, 13}, {0, 0, 0}};
    for (int t = 0; t < 6; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(f.at(t, k), expected[t][k]) << t << "," << k;
}

TEST(Forecast, AutoregressionOfTheDifferences)
{
    const Forecast f = forecast({0.5, 0, 0}, 3, kSeries, 4);
    // Each lead adds half of the previous change. Row 3 goes from 12 to 12 + 0.5 * (12 - 10) = 13,
    // then 13.5 and 13.75. Row 2 treats the value before it as 0, not 7, so its first step is 10 +
    // 0.5 * 10 = 15.
    const double expected[6][4] = {{0, 0, 0, 0},          {0, 0, 0, 0},
                                   {10, 15, 17.5, 18.75}, {12, 13, 13.5, 13.75},
                                   {13, 13.5, 13.75, 13.875}, {0, 0, 0, 0}};
    for (int t = 0; t < 6; ++t)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(f.at(t, k), expected[t][k]) << t << "," << k;
}

TEST(Forecast, MovingAverageTermsAndStartUpErrors)
{
    const Values x = {1, 2, 4, 7, 5, 6, 9, 8};
    const double phi = 0.3, t1 = 0.4, t2 = 0.2;
    const Forecast f = forecast({phi, t1, t2}, 2, x, 3);
    // Row 2 and 3 use start-up errors of 0; row 4 the error of row 4.
    EXPECT_EQ(f.at(2, 1), 4 + phi * (4 - 0.0));
    EXPECT_EQ(f.at(3, 1), 7 + phi * (7 - 4.0));
    // An error is the observation minus the one-step forecast made a row earlier: 5 - 7.9 = -2.9.
    // It feeds row 4's forecast as 5 - 0.6 + 1.16 = 5.56, so the next error is 0.44.
    const double e4 = 5 - f.at(3, 1);
    EXPECT_EQ(f.at(4, 1), 5 + phi * (5 - 7.0) - t1 * e4 - t2 * 0.0);
    const double e5 = 6 - f.at(4, 1);
    EXPECT_EQ(f.at(5, 1), 6 + phi * (6 - 5.0) - t1 * e5 - t2 * e4);
    // At the second lead the error of the coming step is unknown and counts as 0, so the t1 term
    // drops out and only t2 * e5 remains. The comparison is exact, so the terms must stay in this
    // order.
    EXPECT_EQ(f.at(5, 2), f.at(5, 1) + phi * (f.at(5, 1) - 6) - t2 * e5);
}

TEST(Forecast, LeadTimesAndShortSeries)
{
    // Column 2 does not depend on L.
    const Forecast two = forecast({0.5, 0.3, 0.1}, 2, kSeries, 3);
    const Forecast five = forecast({0.5, 0.3, 0.1}, 5, kSeries, 6);
    for (int t = 0; t < 6; ++t) EXPECT_EQ(two.at(t, 2), five.at(t, 2)) << t;
    // L truncated and raised to 1.
    for (double leads : {0.5, 0.0, -3.0, 1.9}) EXPECT_EQ(forecast({0.5, 0, 0}, leads, kSeries, 2).cells,
                                                         forecast({0.5, 0, 0}, 1, kSeries, 2).cells) << leads;
    EXPECT_EQ(forecast({0.5, 0, 0}, 2.9, kSeries, 3).cells, forecast({0.5, 0, 0}, 2, kSeries, 3).cells);

    // A single observation is a special case: the first cell is -9.99 and not the observed 42, and
    // the remaining leads are 0.
    const Forecast one = forecast({0.5, 0, 0}, 3, {42}, 4);
    EXPECT_EQ(one.cells, (Values{-9.99, 0, 0, 0}));
    // With two or three rows, every row is one of the first two or the last, so the whole table is
    // 0. Four rows are the fewest that give a forecast.
    for (const Values& x : {Values{4, 5}, Values{4, 5, 6}}) {
        const Forecast f = forecast({0.5, 0.2, 0.1}, 2, x, 3);
        for (double v : f.cells) EXPECT_EQ(v, 0.0) << x.size();
    }
    EXPECT_TRUE(forecast({0.5, 0, 0}, 3, {}, 4).cells.empty());
}

TEST(Forecast, FirstTwoAndLastValuesAreNotRead)
{
    Values other = kSeries;
    // If any of these were read, the NaN or the huge values would spread into the cells and break
    // the equality.
    other[0] = -1e9, other[1] = std::nan(""), other[5] = 1e300;
    EXPECT_EQ(forecast({0.5, 0.3, 0.1}, 3, kSeries, 4).cells, forecast({0.5, 0.3, 0.1}, 3, other, 4).cells);
}

TEST(Forecast, LongSeriesInConstantMemory)
{
    const int n = 200000;
    Values x(n);
    for (int t = 0; t < n; ++t) x[t] = 100.0 + 10.0 * std::sin(t * 0.01) + (t % 7) * 0.3;
    const Forecast f = forecast({0.6, 0.3, 0.1}, 3, x, 4);
    // Row n - 2 is the last one with a forecast; the final row is zeros, as in the short series.
    EXPECT_EQ(f.at(n - 2, 0), x[n - 2]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(f.at(n - 1, k), 0.0);
    for (int t = 2; t < n - 1; t += 997) EXPECT_TRUE(std::isfinite(f.at(t, 3))) << t;
    // The same rows from a series cut short agree: each row depends only on
    // what comes before it.
    const Values head(x.begin(), x.begin() + 150001);
    const Forecast g = forecast({0.6, 0.3, 0.1}, 3, head, 4);
    // Row 149999 is the last forecast row of the shortened series, so its errors have built up
    // over nearly all the rows and would show any dependence on later data.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g.at(149999, k), f.at(149999, k)) << k;
}

} // namespace

namespace {

// Row statistics read the matrix by blocks of rows in memory order; each
// row's sums still follow its columns in order: the results equal a walk
// along every row, for shapes across the block size.

// The table row by row, in any split, carrying the two-double state: the
// column-major table's values to the bit, rows 0, 1 and the last included.
TEST(Forecast, RowsInAnySplitEqualTheWholeTable)
{
    std::vector<double> x;
    for (int t = 0; t < 40; ++t) x.push_back(std::sin(t * 0.7) * 10.0 + t * 0.3);
    const Values coefficients = {0.7, 0.35, -0.2};
    for (int n : {1, 2, 3, 4, 5, 6, 40})
        for (double leads : {1.0, 2.0, 3.0, 7.5}) {
            const Values series(x.begin(), x.begin() + n);
            // Must match the lead count the routine derives by truncation: 7.5 leads give 7
            // forecasts and the observation, 8 columns.
            const int width = static_cast<int>(leads) + 1;
            const Forecast whole = forecast(coefficients, leads, series, width);
            for (int block : {1, 2, 3, 7, n}) {
                // Every split starts from a zero state and passes it from block to block, so the
                // blocks have to be requested in row order.
                double state[ORVALIS_AREG_STATE_LENGTH] = {0.0, 0.0};
                for (int first = 0; first < n; first += block) {
                    const int count = std::min(block, n - first);
                    Values rows(static_cast<std::size_t>(count * width), 12345.0);
                    ASSERT_EQ(orvalis_areg_rows(n, coefficients.data(), &leads, series.data(), first, count, state,
                                                rows.data()),
                              ORVALIS_OK);
                    for (int i = 0; i < count; ++i)
                        for (int k = 0; k < width; ++k)
                            ASSERT_EQ(std::memcmp(&rows[i * width + k], &whole.cells[first + i + k * n], 8), 0)
                                << "n " << n << " leads " << leads << " block " << block << " row " << first + i
                                << " lead " << k;
                }
            }
        }
    double state[2] = {0.0, 0.0}, row[2] = {7.0, 7.0};
    const double leads = 1.0;
    struct Refused {
        int n, first, count;
    };
    // In order: no rows at all, a negative first row, a negative count, and a range that ends at
    // row 6 of a 5-row series. The 7.0 in row shows that nothing was written.
    for (const Refused bad : {Refused{0, 0, 1}, Refused{5, -1, 1}, Refused{5, 0, -1}, Refused{5, 3, 3}})
        EXPECT_EQ(orvalis_areg_rows(bad.n, coefficients.data(), &leads, x.data(), bad.first, bad.count, state, row),
                  ORVALIS_E_ARGUMENT);
    EXPECT_EQ(row[0], 7.0);
}

TEST(RowStatistics, BlockWalkEqualsAWalkAlongEachRow)
{
    for (const auto& shape : {std::pair<int, int>{1, 700}, {255, 3}, {256, 9}, {257, 9}, {600, 7}, {3000, 1}}) {
        const int m = shape.first, n = shape.second;
        std::vector<double> a(static_cast<std::size_t>(m) * n);
        synthetic_forcing::Uniforms numbers(5u);
        for (double& v : a) {
            const std::uint32_t x = numbers.next_bits();
            // The top eight bits, 0 to 255, choose the kind of cell: below 20 the code, 20 to 29
            // NaN, and the rest ordinary values. Rows thus mix both kinds of skipped cell with
            // data.
            const unsigned r = x >> 24;
            v = r < 20 ? -99.0 : (r < 30 ? std::nan("") : synthetic_forcing::Uniforms::to_unit(x) * 1e3);
        }
        std::vector<double> mean(m), rms(m);
        const double code = -99.0;
        c_AVRG(m, n, &code, a.data(), mean.data(), rms.data());
        for (int i = 0; i < m; ++i) {
            double sum = 0.0, squares = 0.0;
            int count = 0;
            for (int j = 0; j < n; ++j) {
                const double v = a[i + static_cast<std::size_t>(j) * m];
                // NaN is unequal to itself, so v == v drops it, and the reference skips it just
                // like the code.
                if (v != code && v == v) sum += v, squares += v * v, ++count;
            }
            // Multiplying by the reciprocal can differ from dividing by count in the last bit. The
            // comparison is exact, so this reference has to round as the routine does; the same
            // holds for the mean of the squares.
            const double want_mean = count ? sum * (1.0 / count) : code;
            const double want_rms = count ? std::sqrt((1.0 / count) * squares) : code;
            ASSERT_EQ(mean[i], want_mean) << m << "x" << n << " row " << i;
            ASSERT_EQ(rms[i], want_rms) << m << "x" << n << " row " << i;
        }
    }
}

} // namespace
