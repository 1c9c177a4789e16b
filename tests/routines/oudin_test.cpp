// PE of Oudin et al. (2005) from daily temperatures: values worked by hand
// from the radiation formula, the day of the year along the calendar, the
// cold cut-off, refusals, and the yearly mean on an observed catchment.
#include "orvalis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kDegree = 3.141592653589793 / 180.0;

double pe_of(double lat_deg, double start, double T)
{
    double pe = -1.0;
    EXPECT_EQ(orvalis_pe_oudin(1, lat_deg * kDegree, start, &T, &pe), ORVALIS_OK);
    return pe;
}

// Re in MJ m-2 day-1 from the sunset hour angle, declination and
// Earth-Sun distance of the day (the toolbox's year constants), divided by
// 2.45 and times (T + 5) / 100, worked out beside the test.
TEST(PeOudin, HandWorkedValuesAtThreeLatitudesAndSeasons)
{
    const struct {
        double lat_deg, start, T, pe;
    } cases[] = {
        {46.2, 200106210000.0, 20.0, 4.274373518828085},   // mid-latitude summer solstice
        {46.2, 200101150000.0, -4.0, 0.04525687067983417}, // mid-latitude winter, just above the cut-off
        {0.0, 200103220000.0, 27.0, 4.937903826892936},    // equinox on the equator
        {-33.9, 200112210000.0, 22.0, 4.88860610968772},   // southern summer
    };
    for (const auto& c : cases)
        EXPECT_NEAR(pe_of(c.lat_deg, c.start, c.T), c.pe, 1e-9 * (1.0 + c.pe)) << c.lat_deg << " " << c.start;
    // Polar night: the radiation term keeps only its floor, a trace of PE.
    const double polar = pe_of(69.0, 200112210000.0, 10.0);
    EXPECT_GE(polar, 0.0);
    EXPECT_LT(polar, 1e-3);
}

TEST(PeOudin, NothingAtOrBelowMinusFiveAndNaNForMissingTemperatures)
{
    const double T[5] = {-5.0, -12.0, NAN, INFINITY, -4.999};
    double pe[5];
    ASSERT_EQ(orvalis_pe_oudin(5, 46.2 * kDegree, 200107010000.0, T, pe), ORVALIS_OK);
    EXPECT_EQ(pe[0], 0.0);
    EXPECT_EQ(pe[1], 0.0);
    EXPECT_TRUE(std::isnan(pe[2]));
    EXPECT_TRUE(std::isnan(pe[3]));
    EXPECT_GT(pe[4], 0.0);
}

// The days follow the Gregorian calendar: 31 December of a leap year is day
// 366, the day after is day 1; a series split anywhere and started on the
// next date equals the whole.
TEST(PeOudin, DaysFollowTheCalendarAndSplitsEqualTheWhole)
{
    const int n = 800;
    std::vector<double> T(n), whole(n), parts(n);
    for (int i = 0; i < n; ++i) T[i] = 12.0 + 10.0 * std::sin(i * 0.0172);
    const double lat = 46.2 * kDegree;
    ASSERT_EQ(orvalis_pe_oudin(n, lat, 199912300000.0, T.data(), whole.data()), ORVALIS_OK);
    // 30 and 31 December 1999, 1 January 2000 ... 31 December 2000 is index 367.
    EXPECT_EQ(whole[0], pe_of(46.2, 199912300000.0, T[0]));
    EXPECT_EQ(whole[367], pe_of(46.2, 200012310000.0, T[367]));
    EXPECT_EQ(whole[368], pe_of(46.2, 200101010000.0, T[368]));
    EXPECT_NE(pe_of(46.2, 200012310000.0, 10.0), pe_of(46.2, 200101010000.0, 10.0));
    ASSERT_EQ(orvalis_pe_oudin(60, lat, 199912300000.0, T.data(), parts.data()), ORVALIS_OK);
    // Day 60 of the series is 28 February 2000, then the leap day.
    ASSERT_EQ(orvalis_pe_oudin(n - 60, lat, 200002280000.0, T.data() + 60, parts.data() + 60), ORVALIS_OK);
    for (int i = 0; i < n; ++i) ASSERT_EQ(parts[i], whole[i]) << i;
}

TEST(PeOudin, RefusalsWriteNothing)
{
    const double T[3] = {10, 11, 12};
    const struct {
        int n;
        double lat, start;
        int status;
    } cases[] = {
        {3, 46.2, 0.0, ORVALIS_E_PARAMS}, // degrees given for radians
        {3, NAN, 0.0, ORVALIS_E_PARAMS},
        {3, 0.8, 200102300000.0, ORVALIS_E_ARGUMENT}, // 30 February
        {3, 0.8, 189912310000.0, ORVALIS_E_ARGUMENT}, // before the day numbers
        {3, 0.8, 999912300000.0, ORVALIS_E_ARGUMENT}, // runs past 9999
        {-1, 0.8, 0.0, ORVALIS_E_ARGUMENT},
    };
    for (const auto& c : cases) {
        double pe[3] = {7, 7, 7};
        EXPECT_EQ(orvalis_pe_oudin(c.n, c.lat, c.start, T, pe), c.status) << c.lat << " " << c.start;
        for (double v : pe) EXPECT_EQ(v, 7.0);
    }
    double pe[2];
    EXPECT_EQ(orvalis_pe_oudin(2, 0.8, 999912300000.0, T, pe), ORVALIS_OK); // the last two days
    EXPECT_EQ(orvalis_pe_oudin(0, 0.8, 0.0, nullptr, nullptr), ORVALIS_OK);
}

// The shared catchment's daily temperatures at 46 degrees N: the yearly
// mean PE lies within a few percent of the series' own PE column.
TEST(PeOudin, YearlyMeanOnTheObservedCatchmentMatchesItsPeColumn)
{
    std::ifstream in(ORVALIS_SHARED_DATA "/catchment-L0123001/daily.csv");
    if (!in) GTEST_SKIP() << "observed series not available";
    std::string line;
    std::getline(in, line);
    std::vector<double> T, E;
    std::string first;
    while (std::getline(in, line)) {
        std::stringstream row(line);
        std::string date, p, t, e;
        std::getline(row, date, ',');
        std::getline(row, p, ',');
        std::getline(row, t, ',');
        std::getline(row, e, ',');
        if (first.empty()) first = date;
        T.push_back(std::stod(t));
        E.push_back(std::stod(e));
    }
    ASSERT_EQ(first, "1984-01-01");
    std::vector<double> pe(T.size());
    ASSERT_EQ(orvalis_pe_oudin(static_cast<int>(T.size()), 46.0 * kDegree, 198401010000.0, T.data(), pe.data()),
              ORVALIS_OK);
    double sum_pe = 0.0, sum_e = 0.0;
    for (std::size_t i = 0; i < T.size(); ++i) {
        sum_pe += pe[i];
        sum_e += E[i];
    }
    const double ratio = sum_pe / sum_e;
    std::printf("yearly mean PE %.1f mm against the series' %.1f mm (ratio %.4f)\n", sum_pe / T.size() * 365.25,
                sum_e / T.size() * 365.25, ratio);
    EXPECT_NEAR(ratio, 1.0, 0.03);
}

} // namespace
