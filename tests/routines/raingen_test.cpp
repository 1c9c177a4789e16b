// Rain generator: table completion, shape inversion, estimation and
// generation, and a round trip on an observed daily series.
#include "orvalis.h"
#include "raingen/parameter_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double M = kUnestimated;
using Table = std::vector<double>;

double& at(Table& t, int row, int column) { return t[cell(row, column)]; }

// A complete table: cell (r, c) = 10 c + r, row 7 = 100 + c.
Table full_table()
{
    Table t(kTableCells);
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 7; ++r) at(t, r, c) = r == 7 ? 100.0 + c : 10.0 * c + r;
    return t;
}

TEST(Completion, IsolatedGroupsTakeTheMeanOfTheirRingNeighbours)
{
    Table t = full_table();
    at(t, 1, 1) = M;  // group 0: groups 5 and 1
    at(t, 6, 2) = M;  // group 5: groups 4 and 0
    at(t, 1, 3) = M;  // groups 0 and 2, not neighbours
    at(t, 3, 3) = M;
    Table expected = full_table();
    at(expected, 1, 1) = (16.0 + 12.0) * 0.5;
    at(expected, 6, 2) = (25.0 + 21.0) * 0.5;
    at(expected, 1, 3) = (36.0 + 32.0) * 0.5;
    at(expected, 3, 3) = (32.0 + 34.0) * 0.5;
    COMP(t.data());
    EXPECT_EQ(t, expected);
}

TEST(Completion, NeighbouringGroupsMissingStopTheCompletion)
{
    Table t = full_table();
    at(t, 2, 1) = M;                   // completed: column 1 comes first
    at(t, 4, 3) = M;                   // completed
    at(t, 6, 4) = M, at(t, 1, 4) = M;  // groups 5 and 0: stop here
    at(t, 3, 6) = M;                   // isolated, left as it is
    Table expected = t;
    at(expected, 2, 1) = (11.0 + 13.0) * 0.5;
    at(expected, 4, 3) = (33.0 + 35.0) * 0.5;
    COMP(t.data());
    EXPECT_EQ(t, expected);

    Table all(kTableCells, M);
    const Table before = all;
    COMP(all.data());
    EXPECT_EQ(all, before);
}

TEST(ShapeInversion, StartValuePlusOneNewtonStep)
{
    struct Case { double mean, shape, tolerance; };
    const Case cases[] = {{0.5, 0.0, 0.0},        {0.25, -3.5528, 5e-5},     {0.75, 3.5528, 5e-5},
                          {0.1, -9.9734, 5e-5},   {0.01, -99.99997, 5e-6}};
    for (const Case& c : cases) EXPECT_NEAR(TRONC(c.mean), c.shape, c.tolerance) << c.mean;
    EXPECT_EQ(TRONC(0.5 + 1e-9), ((0.5 + 1e-9) - 0.5) * 12.0);
    for (double y = 0.5005; y < 0.999; y += 0.0137) EXPECT_EQ(TRONC(y), -TRONC(1.0 - y)) << y;
}

TEST(ShapeInversion, MeansAtTheEndsGiveAFiniteShape)
{
    EXPECT_EQ(TRONC(1.0), 700.0);
    EXPECT_EQ(TRONC(0.0), -700.0);
    EXPECT_EQ(TRONC(1.0 + 2e-16), 700.0);
    EXPECT_EQ(TRONC(-1e-17), -700.0);
    for (double x : {1e-300, 1e-9, 0.0005, 0.9995, 1.0 - 1e-16}) {
        EXPECT_TRUE(std::isfinite(TRONC(x))) << x;
        EXPECT_LE(std::fabs(TRONC(x)), 700.0) << x;
    }
}

Table estimate(double start, const std::vector<double>& x)
{
    Table t(kTableCells, 12345.0);
    c_GENEPAR(static_cast<int>(x.size()), &start, x.data(), t.data());
    return t;
}

TEST(Estimation, AClassNeedsMoreThanFiveDays)
{
    // All days dry in January: n - 1 pairs, each a dry first day. With no
    // positive value S is the marker, and the large-rain class is missing
    // everywhere, so the completion stops at once.
    const Table five = estimate(200101010000.0, std::vector<double>(6, 0.0));
    const Table six = estimate(200101010000.0, std::vector<double>(7, 0.0));
    EXPECT_EQ(five[cell(1, 2)], M);
    EXPECT_EQ(five[cell(1, 3)], M);
    EXPECT_EQ(six[cell(1, 2)], 1.0);
    EXPECT_EQ(six[cell(7, 1)], M); // no positive value, so no day is "at most S"
    EXPECT_EQ(six[cell(1, 3)], 0.0);
    EXPECT_EQ(six[cell(7, 2)], 0.0);
}

TEST(Estimation, PairsAreFiledUnderTheMonthOfTheirSecondDay)
{
    struct Case { double start; int n; int estimated_row; int marked_row; };
    const Case cases[] = {
        {200101310000.0, 7, 1, 2},   // 31 January: pairs end 1-6 February, group 0
        {200102280000.0, 7, 2, 1},   // 28 February 2001: first pair ends on 1 March
        {200402280000.0, 8, 2, 1},   // 2004: the first pair ends on 29 February
    };
    for (const Case& c : cases) {
        const Table t = estimate(c.start, std::vector<double>(c.n, 0.0));
        EXPECT_EQ(t[cell(c.estimated_row, 2)], 1.0) << std::to_string(c.start);
        EXPECT_EQ(t[cell(c.marked_row, 2)], M) << std::to_string(c.start);
    }
}

TEST(Estimation, SkippedPairsStillAdvanceTheCalendar)
{
    // From 25 February 2001; the pairs around the negative day (ending 28
    // February and 1 March) are skipped, the next six end 2-7 March.
    std::vector<double> x(11, 0.0);
    x[3] = -1.0;
    const Table t = estimate(200102250000.0, x);
    EXPECT_EQ(t[cell(2, 2)], 1.0);
    x[3] = 0.0;
    x[5] = -1.0; // now only four pairs of March remain
    EXPECT_EQ(estimate(200102250000.0, x)[cell(2, 2)], M);
}

TEST(Estimation, ShortSeriesAndTheLastValue)
{
    for (int n : {0, 1}) {
        const Table t = estimate(200101010000.0, std::vector<double>(n, 3.0));
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 8; ++c) EXPECT_EQ(t[cell(r, c)], M) << n;
        const double row7[8] = {M, M, 0, 0, 0, 0, 0, 0};
        for (int c = 1; c <= 8; ++c) EXPECT_EQ(t[cell(7, c)], row7[c - 1]) << n;
    }
    // The last value enters only as the second day of the last pair.
    const std::vector<double> a = {0, 4, 0, 0, 10, 2, 0, 1};
    std::vector<double> b = a;
    b.back() = 500.0;
    const Table ta = estimate(200101010000.0, a), tb = estimate(200101010000.0, b);
    EXPECT_EQ(ta[cell(7, 1)], tb[cell(7, 1)]);
    EXPECT_EQ(ta[cell(7, 2)], tb[cell(7, 2)]);
    EXPECT_EQ(ta[cell(7, 1)], std::log(2.0) * ((4.0 + 10.0 + 2.0) / 3.0));
}

TEST(Estimation, InvalidStartDatesEstimateNothing)
{
    for (double start : {0.0, -5.0, 200113010000.0, 200102300000.0, std::nan("")}) {
        const Table t = estimate(start, std::vector<double>(50, 1.0));
        for (double v : t) EXPECT_EQ(v, M) << std::to_string(start);
    }
}

// Random numbers strictly inside (0, 1) from a standard engine whose output
// sequence is fixed by the C++ standard.
std::vector<double> uniform_pairs(int m, uint32_t seed)
{
    std::mt19937 engine(seed);
    std::vector<double> u(2 * static_cast<size_t>(m));
    for (double& v : u) v = (static_cast<double>(engine()) + 0.5) / 4294967296.0;
    return u;
}

// A table with the given transition probabilities, shape and excess in
// every group.
Table uniform_table(double S, double p_dry, double p_small, double shape, double excess)
{
    Table t(kTableCells, 0.0);
    for (int r = 1; r <= 6; ++r) {
        at(t, r, 1) = excess;
        for (int c : {2, 4, 6}) at(t, r, c) = p_dry;
        for (int c : {3, 5, 7}) at(t, r, c) = p_small;
        at(t, r, 8) = shape;
    }
    at(t, 7, 1) = S;
    at(t, 7, 2) = 1.0;
    return t;
}

std::vector<double> generate(double start, const std::vector<double>& U, const Table& t, double first)
{
    const int m = static_cast<int>(U.size() / 2);
    std::vector<double> out(m > 0 ? m : 1, 12345.0);
    c_GENEPLUIE(m, &start, U.data(), t.data(), &first, out.data());
    return out;
}

TEST(Generation, MarkersAndLength)
{
    const Table good = uniform_table(4.0, 0.5, 0.8, -1.0, 3.0);
    const std::vector<double> U = uniform_pairs(10, 1);
    EXPECT_EQ(generate(200101010000.0, std::vector<double>{0.3, 0.7}, good, 2.5), std::vector<double>{2.5});

    Table ignored = good;
    at(ignored, 7, 8) = M;
    EXPECT_EQ(generate(200101010000.0, U, ignored, 2.5), generate(200101010000.0, U, good, 2.5));

    Table stopped = good;
    at(stopped, 7, 2) = M;
    const std::vector<double> out = generate(200101010000.0, U, stopped, 2.5);
    EXPECT_EQ(out[0], 2.5);
    for (size_t i = 1; i < out.size(); ++i) EXPECT_EQ(out[i], M);
}

TEST(Generation, ClassBoundariesAndAmounts)
{
    const double S = 4.0;
    const Table t = uniform_table(S, 0.5, 0.8, 1e-8, 3.0);
    // Columns: U[i] (class), U[m + i] (amount); m = 5, row 1 unread.
    const std::vector<double> U = {9.0, 0.5, 0.8, 0.9, 0.9, 9.0, 0.7, 0.25, 1.0, 0.5};
    const std::vector<double> out = generate(200101010000.0, U, t, 0.0);
    EXPECT_EQ(out[1], 0.0);                           // u equal to the dry probability: dry
    EXPECT_EQ(out[2], 0.25 * S);                      // u equal to the at-most-S one: small, |k| < 3e-8
    EXPECT_EQ(out[3], S);                             // large rain with v = 1: exactly S
    EXPECT_EQ(out[4], S - std::log(0.5) * 3.0);       // after "exactly S" the state is small rain
    // With a shape, small amounts follow the truncated exponential law.
    const Table shaped = uniform_table(S, 0.5, 0.8, -2.0, 3.0);
    const std::vector<double> s = generate(200101010000.0, {0.0, 0.6, 0.0, 0.3}, shaped, 0.0);
    EXPECT_EQ(s[1], std::log(1.0 + 0.3 * (std::exp(-2.0) - 1.0)) * (S / -2.0));
}

TEST(Generation, AnAmountNumberOfZeroGivesTheLargestFiniteExcess)
{
    // Large rain every day (class number above both probabilities); the
    // amount's number 0 stands for the smallest positive double, -0 too,
    // and numbers above it keep their amounts.
    const double S = 4.0, excess = 3.0;
    const Table t = uniform_table(S, 0.1, 0.2, -1.0, excess);
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case { double v; double amount; };
    const Case cases[] = {
        {0.0, S - std::log(tiny) * excess},
        {-0.0, S - std::log(tiny) * excess},
        {tiny, S - std::log(tiny) * excess},
        {1e-300, S - std::log(1e-300) * excess},
        {1.0, S},
    };
    for (const Case& c : cases) {
        const std::vector<double> out = generate(200101010000.0, {0.0, 0.9, 0.0, c.v}, t, 0.0);
        EXPECT_TRUE(std::isfinite(out[1])) << c.v;
        EXPECT_EQ(out[1], c.amount) << c.v;
    }
    EXPECT_NEAR(S - std::log(tiny) * excess, S + 744.44 * excess, 0.01 * excess);
}

TEST(Generation, TheFirstAmountSetsTheStateOfDayOne)
{
    // Dry probability 0.4 after a small-rain day, 0.9 after a large one.
    const double S = 4.0;
    Table t = uniform_table(S, 0.1, 0.95, -1.0, 3.0);
    for (int r = 1; r <= 6; ++r) at(t, r, 4) = 0.4, at(t, r, 6) = 0.9;
    const std::vector<double> U = {0.0, 0.5, 0.0, 0.5};
    EXPECT_EQ(generate(200101010000.0, U, t, S)[1] > 0.0, true);                  // small: 0.5 > 0.4
    EXPECT_EQ(generate(200101010000.0, U, t, std::nextafter(S, 10.0))[1], 0.0);  // large: 0.5 <= 0.9
    // A first amount that is negative or not a number counts as dry: 0.5 > 0.1.
    for (double first : {-1.0, std::nan("")}) {
        const std::vector<double> out = generate(200101010000.0, U, t, first);
        EXPECT_EQ(out[1], generate(200101010000.0, U, t, 0.0)[1]);
    }
}

TEST(Generation, FirstGeneratedDayIsTheDayAfterTheStart)
{
    // Group 0 always dry, group 1 always large rain.
    Table t = uniform_table(4.0, 1.0, 1.0, -1.0, 3.0);
    for (int c : {2, 3, 4, 5, 6, 7}) at(t, 2, c) = 0.0;
    const std::vector<double> U = {0.0, 0.5, 0.0, 0.5};
    EXPECT_GT(generate(200102280000.0, U, t, 0.0)[1], 4.0);  // 1 March 2001: group 1
    EXPECT_EQ(generate(200402280000.0, U, t, 0.0)[1], 0.0);  // 29 February 2004: group 0
}

TEST(Generation, CallerNumbersOutsideTheUnitIntervalStayDefined)
{
    const Table t = uniform_table(4.0, 0.3, 0.7, -1.5, 3.0);
    const std::vector<double> U = {0, -0.5, 2.0, std::nan(""), 0.5, 1e300, 0, 0.5, -3.0, 0.5, 7.0, std::nan(""), 0, -1e300};
    const std::vector<double> out = generate(200101010000.0, U, t, 1.0);
    EXPECT_EQ(out.size(), 7u); // values may be NaN; nothing crashes or reads past the numbers
    EXPECT_EQ(generate(0.0, U, t, 1.0)[3], M); // no valid start date: nothing generated
}

// A table whose groups differ, so that the dates of a run matter: dry
// probabilities 0.2 .. 0.45 by group and class, small amounts up to S = 4.
Table seasonal_table()
{
    Table t = uniform_table(4.0, 0.3, 0.7, -1.5, 3.0);
    for (int r = 1; r <= 6; ++r) {
        at(t, r, 1) = 2.0 + r;
        at(t, r, 2) = 0.2 + 0.05 * r, at(t, r, 4) = 0.3 + 0.02 * r, at(t, r, 6) = 0.1 * r;
        at(t, r, 3) = 0.6 + 0.05 * r, at(t, r, 5) = 0.7, at(t, r, 7) = 0.65 + 0.04 * r;
    }
    return t;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Days 1 .. m-1 of c_GENEPLUIE's series from orvalis_genepluie_run in pieces
// ending at cuts (days counted from day 1), the state carried along.
std::vector<double> generated_in_pieces(double start, const std::vector<double>& U, const Table& t, double first,
                                        const std::vector<int>& cuts)
{
    const int m = static_cast<int>(U.size() / 2);
    std::vector<double> out(m - 1, 12345.0);
    double state[ORVALIS_GENEPLUIE_STATE_LENGTH];
    EXPECT_EQ(orvalis_genepluie_initial_state(start, first, t.data(), state), ORVALIS_OK);
    int from = 0;
    for (int cut : cuts) {
        EXPECT_EQ(orvalis_genepluie_run(cut - from, t.data(), U.data() + 1 + from, U.data() + m + 1 + from, state,
                                        out.data() + from),
                  ORVALIS_OK);
        from = cut;
    }
    return out;
}

// Split runs are exact: cut at any day, or every few days, the days follow
// one c_GENEPLUIE run to the bit, across the turn of the year, 29 February
// and the two-month groups, from every class of the first amount, and past
// amounts that are not numbers (numbers outside [0, 1]), which name no class.
TEST(Generation, SplitRunsEqualTheWholeRunToTheBit)
{
    const Table t = seasonal_table();
    const int m = 800;
    std::mt19937 g(2024u);
    std::vector<double> U(2 * m);
    for (double& u : U) u = (static_cast<double>(g()) + 0.5) / 4294967296.0;
    for (int i = 37; i < m; i += 101) U[m + i] = 2.0; // a small amount of no number
    for (int i = 60; i < m; i += 97) U[m + i] = -0.5; // a large amount of no number
    for (double first : {0.0, 2.0, 50.0, -1.0, std::nan("")})
        for (double start : {199912250000.0, 200002270000.0, 199906300000.0}) {
            const std::vector<double> whole = generate(start, U, t, first);
            const std::vector<double> days(whole.begin() + 1, whole.end());
            int no_number = 0;
            for (double v : days) no_number += std::isnan(v);
            ASSERT_GT(no_number, 0);
            for (int k = 0; k < m; k += 13)
                ASSERT_TRUE(same_bits(generated_in_pieces(start, U, t, first, {k, m - 1}), days))
                    << "first " << first << " start " << start << " cut at " << k;
            for (int piece : {1, 2, 31, 64}) {
                std::vector<int> cuts;
                for (int e = piece; e < m - 1 + piece; e += piece) cuts.push_back(std::min(e, m - 1));
                EXPECT_TRUE(same_bits(generated_in_pieces(start, U, t, first, cuts), days))
                    << "first " << first << " start " << start << " pieces of " << piece;
            }
        }
}

TEST(Generation, RefusedStatesAndTablesWriteNothing)
{
    Table t = seasonal_table();
    EXPECT_EQ(orvalis_rain_table_unestimated(t.data()), -1);
    at(t, 7, 8) = M; // never read
    EXPECT_EQ(orvalis_rain_table_unestimated(t.data()), -1);
    Table unestimated = t;
    at(unestimated, 3, 5) = M;
    EXPECT_EQ(orvalis_rain_table_unestimated(unestimated.data()), cell(3, 5));

    struct Start {
        double start;
        const Table* table;
        int status;
    };
    for (const Start& s : {Start{200002300000.0, &t, ORVALIS_E_ARGUMENT}, Start{0.0, &t, ORVALIS_E_ARGUMENT},
                           Start{200001010000.0, &unestimated, ORVALIS_E_PARAMS}}) {
        double state[4] = {7, 7, 7, 7};
        EXPECT_EQ(orvalis_genepluie_initial_state(s.start, 0.0, s.table->data(), state), s.status) << s.start;
        EXPECT_EQ(state[0], 7.0);
    }

    const double U[2] = {0.5, 0.5};
    struct Run {
        std::vector<double> state;
        const Table* table;
        int n, status;
    };
    const Run runs[] = {
        {{2001, 2, 29, 1}, &t, 2, ORVALIS_E_STATE}, // no such day
        {{2000, 13, 1, 1}, &t, 2, ORVALIS_E_STATE}, {{2000, 1, 0, 1}, &t, 2, ORVALIS_E_STATE},
        {{2000, 1, 1.5, 1}, &t, 2, ORVALIS_E_STATE}, {{0, 1, 1, 1}, &t, 2, ORVALIS_E_STATE},
        {{2000, 1, 1, 0}, &t, 2, ORVALIS_E_STATE},   {{2000, 1, 1, 4}, &t, 2, ORVALIS_E_STATE},
        {{2000, 1, 1, 1}, &unestimated, 2, ORVALIS_E_PARAMS}, {{2000, 1, 1, 1}, &t, -1, ORVALIS_E_ARGUMENT},
    };
    for (const Run& r : runs) {
        std::vector<double> state = r.state;
        double out[2] = {12345.0, 12345.0};
        EXPECT_EQ(orvalis_genepluie_run(r.n, r.table->data(), U, U, state.data(), out), r.status) << r.state[1];
        EXPECT_EQ(state, r.state);
        EXPECT_EQ(out[0], 12345.0);
    }
    // 29 February of a leap year is a day, and the run steps on to 1 March.
    double state[4] = {2004, 2, 29, 1}, out[1];
    ASSERT_EQ(orvalis_genepluie_run(1, t.data(), U, U, state, out), ORVALIS_OK);
    EXPECT_EQ(std::vector<double>(state, state + 3), (std::vector<double>{2004, 3, 1}));
}

TEST(RoundTrip, SmallAmountsAllAtTheThresholdStillGenerateFiniteAmounts)
{
    // Find amounts a, b for which a equals the threshold S computed from
    // the series, so every small-rain day has amount exactly S and the mean
    // small amount divided by S is 1.
    std::vector<double> x;
    bool found = false;
    for (double b = 10.0; b < 11.0 && !found; b += 0.001) {
        // One b, three a per four positive days: S = ln2 (3a + b) / 4 = a.
        const double a = std::log(2.0) * b / (4.0 - 3.0 * std::log(2.0));
        x.clear();
        for (int year_day = 0; year_day < 400; ++year_day) {
            const int k = year_day % 8;
            x.push_back(k == 0 ? b : (k % 2 == 1 ? 0.0 : a));
        }
        x.push_back(0.0);
        const Table t = estimate(200101010000.0, x);
        found = t[cell(7, 1)] == a;
        if (found) {
            for (int r = 1; r <= 6; ++r) EXPECT_EQ(t[cell(r, 8)], 700.0) << r;
            const std::vector<double> U = uniform_pairs(3000, 5);
            std::vector<double> edges = U;
            for (size_t i = 3000; i < 3100; ++i) edges[i] = (i % 2) ? 1.0 : 1e-300;
            for (const std::vector<double>* numbers : {&U, static_cast<const std::vector<double>*>(&edges)})
                for (double v : generate(200101010000.0, *numbers, t, 0.0)) ASSERT_TRUE(std::isfinite(v));
        }
    }
    EXPECT_TRUE(found);
}

std::vector<double> observed_rainfall()
{
    std::ifstream in(ORVALIS_SHARED_DATA "/catchment-L0123001/daily.csv");
    std::vector<double> p;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream row(line);
        std::string date, value;
        std::getline(row, date, ',');
        std::getline(row, value, ',');
        p.push_back(std::stod(value));
    }
    return p;
}

TEST(RoundTrip, GeneratedSeriesReproducesTheSeasonsOfTheObservedOne)
{
    const std::vector<double> observed = observed_rainfall();
    if (observed.empty()) GTEST_SKIP() << "observed series not available";
    ASSERT_EQ(observed.size(), 10593u); // 1984-01-01 to 2012-12-31
    const Table t = estimate(198401010000.0, observed);
    for (int i = 0; i < kTableCells - 1; ++i) ASSERT_NE(t[i], M) << i;
    for (int r = 1; r <= 6; ++r)
        for (int c : {3, 5, 7}) EXPECT_GE(t[cell(r, c)], t[cell(r, c - 1)]) << r << " " << c;

    const int m = 36525; // 100 years
    const std::vector<double> generated = generate(190101010000.0, uniform_pairs(m, 20261222u), t, 0.0);

    // Wet-day frequency and mean wet-day amount by two-month group.
    struct Season { double days = 0, wet = 0, amount = 0; };
    auto seasons = [](const std::vector<double>& x, int year, int month, int day) {
        std::vector<Season> s(6);
        for (double v : x) {
            Season& g = s[two_month_group(month)];
            g.days += 1;
            if (v > 0) g.wet += 1, g.amount += v;
            DEMAIN(&day, &month, &year);
        }
        return s;
    };
    const std::vector<Season> obs = seasons(observed, 1984, 1, 1);
    const std::vector<Season> gen = seasons(generated, 1901, 1, 1);
    for (int g = 0; g < 6; ++g) {
        const double f_obs = obs[g].wet / obs[g].days, f_gen = gen[g].wet / gen[g].days;
        const double a_obs = obs[g].amount / obs[g].wet, a_gen = gen[g].amount / gen[g].wet;
        // Sampling error of 29 observed years of a season (about 1,770 days,
        // strongly correlated from day to day) is about 0.02 on the wet-day
        // frequency and 5 % on the mean wet-day amount; the generated 100
        // years add less. Bounds of twice that leave room for the shape of
        // the small-rain law, which the fit matches by its mean only.
        EXPECT_NEAR(f_gen, f_obs, 0.04) << "group " << g;
        EXPECT_NEAR(a_gen / a_obs, 1.0, 0.10) << "group " << g;
    }
}

} // namespace
