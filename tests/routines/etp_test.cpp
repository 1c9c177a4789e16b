// Evapotranspiration: harmonic fit, extraterrestrial radiation, and the PE
// series with its step shares, calendar table, stamps and trace lines.
#include "evapotranspiration/harmonics.h"
#include "orvalis.h"
#include "tests/support/stdout_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

const double kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const double kTemps[12] = {2, 3, 6, 9, 13, 16, 19, 19, 16, 12, 6, 3};

TEST(Radiation, TableOfValues)
{
    const double J[4] = {1, 81, 172, 355};
    const double lat[5] = {0, 0.5, 0.8, 1.2, -0.8};
    const double expected[4][5] = {{14.452, 8.394, 4.120, 0.001, 17.984},
                                   {15.289, 13.366, 10.575, 5.441, 10.729},
                                   {13.488, 16.576, 16.943, 17.130, 3.759},
                                   {14.402, 8.291, 4.013, 0.001, 18.093}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(RAYONEXT(J[i], lat[k]), expected[i][k], 5e-4) << "J " << J[i] << " lat " << lat[k];
}

TEST(Radiation, PolarNightAndThePole)
{
    EXPECT_NEAR(RAYONEXT(1, 1.2), 0.0012, 5e-5);
    EXPECT_NEAR(RAYONEXT(1, 1.4), 0.0018, 5e-5);
    EXPECT_GT(RAYONEXT(1, 1.4), 0.0);
    const double pole = 1.5707963267948966;
    EXPECT_NEAR(RAYONEXT(172, pole), 18.379, 5e-4);
    EXPECT_NEAR(RAYONEXT(1, pole), 0.049, 5e-4);
    for (double J = 1; J <= 365; J += 1) {
        const double r = RAYONEXT(J, -1.45);
        EXPECT_TRUE(std::isfinite(r) && r >= 0.0) << J;
    }
    EXPECT_NE(RAYONEXT(10, 0.8), RAYONEXT(375, 0.8)); // a cycle lasts 365.05 days
}

TEST(HarmonicFit, ValuesProportionalToLengthsGiveTheConstant)
{
    double v[12], c[9];
    for (int k = 0; k < 12; ++k) v[k] = 4.5 * kLengths[k];
    FOUR(kLengths, v, c);
    EXPECT_NEAR(c[0], 4.5, 1e-12);
    for (int r = 1; r < 9; ++r) EXPECT_NEAR(c[r], 0.0, 1e-9) << r;
}

TEST(HarmonicFit, ZeroLengthsLeaveTheCoefficients)
{
    const double zero[12] = {};
    double c[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    FOUR(zero, kTemps, c);
    for (int r = 0; r < 9; ++r) EXPECT_EQ(c[r], r + 1.0);
}

TEST(HarmonicFit, IsALeastSquaresFitNotAnInterpolation)
{
    double totals[12], c[9];
    for (int k = 0; k < 12; ++k) totals[k] = kLengths[k] * kTemps[k];
    FOUR(kLengths, totals, c);
    double start = 0.0, fitted[12];
    for (int k = 0; k < 12; ++k) {
        fitted[k] = annual_integral(c, start, start + kLengths[k]);
        start += kLengths[k];
    }
    EXPECT_NEAR(fitted[0], 64.07, 5e-3);
    EXPECT_NEAR(fitted[6], 587.19, 5e-3);
    EXPECT_NEAR(fitted[11], 86.45, 5e-3);
}

struct Series {
    std::vector<double> values;
    std::string trace;
};

constexpr double kUnwritten = -777.0;

Series etp(int nval, double npas, double lat, double start, const double* temps = kTemps)
{
    Series s;
    s.values.assign(nval > 0 ? nval + 1 : 1, kUnwritten);
    s.trace = capture_stdout([&] { c_ETP(nval, &npas, &lat, temps, &start, s.values.data()); });
    s.values.resize(nval > 0 ? nval : 0);
    return s;
}

// Daily values of 2000 (a leap year) at latitude 0.8.
const std::vector<double>& daily2000()
{
    static const std::vector<double> v = etp(366, 24, 0.8, 200001010000.0).values;
    return v;
}

TEST(EtpSeries, WorkedDailyValues)
{
    const std::vector<double>& d = daily2000();
    EXPECT_NEAR(d[0], 0.2894, 5e-5);    // 1 January
    EXPECT_NEAR(d[58], 0.7342, 5e-5);   // 28 February
    EXPECT_NEAR(d[59], 0.7427, 5e-5);   // 29 February
    EXPECT_EQ(d[59], (d[58] + d[60]) * 0.5);
    EXPECT_NEAR(d[60], 0.7513, 5e-5);   // 1 March
    EXPECT_NEAR(d[182], 3.8660, 5e-5);  // 1 July
    EXPECT_NEAR(d[365], 0.2887, 5e-5);  // 31 December
    // The same dates take the same values in other years.
    const std::vector<double> y2001 = etp(365, 24, 0.8, 200101010000.0).values;
    EXPECT_EQ(y2001[59], d[60]);        // 1 March
    EXPECT_EQ(y2001[0], d[0]);
    EXPECT_EQ(y2001[364], d[365]);
}

TEST(EtpSeries, StepSharesFollowTheDailyCycle)
{
    struct Case { double npas; std::vector<double> shares; };
    const Case cases[] = {
        {12, {0.5, 0.5}},
        {6, {0.090845, 0.409155, 0.409155, 0.090845}},
        {3, {0.012460, 0.078385, 0.171615, 0.237540, 0.237540, 0.171615, 0.078385, 0.012460}},
    };
    const double day = daily2000()[0];
    for (const Case& c : cases) {
        const Series s = etp(static_cast<int>(c.shares.size()), c.npas, 0.8, 200001010000.0);
        for (size_t i = 0; i < c.shares.size(); ++i) EXPECT_NEAR(s.values[i] / day, c.shares[i], 5e-7) << c.npas;
    }
    const Series hourly = etp(24, 1, 0.8, 200001010000.0);
    EXPECT_NEAR(hourly.values[0] / day, 0.000474, 5e-7);
    EXPECT_NEAR(hourly.values[11] / day, 0.082859, 5e-7);
    EXPECT_NEAR(hourly.values[12] / day, 0.082859, 5e-7);
    double sum = 0.0;
    for (double v : hourly.values) sum += v;
    EXPECT_NEAR(sum / day, 1.0000000001877, 1e-12);
}

TEST(EtpSeries, StepsOfADayOrMore)
{
    const std::vector<double>& d = daily2000();
    const Series two_days = etp(100, 48, 0.8, 200001010000.0);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(two_days.values[i], d[2 * i]) << i;
    // 36 h: stamps alternate between 00:00 and 12:00; 12:00 repeats.
    const Series s36 = etp(20, 36, 0.8, 200001010000.0);
    for (int i = 0; i < 20; i += 2) {
        EXPECT_EQ(s36.values[i], d[3 * i / 2]) << i;
        EXPECT_EQ(s36.values[i + 1], s36.values[i]) << i;
    }
}

TEST(EtpSeries, RefusedSteps)
{
    for (double npas : {5.0, 7.0, 0.0, -24.0, 0.01, std::numeric_limits<double>::quiet_NaN()}) {
        const Series s = etp(3, npas, 0.8, 200001010000.0);
        EXPECT_EQ(s.values[0], -9.999) << npas;
        EXPECT_EQ(s.values[1], kUnwritten) << npas;
        EXPECT_EQ(s.values[2], kUnwritten) << npas;
        EXPECT_EQ(s.trace, "") << npas;
    }
    // With no value asked the step is not refused: the trace is printed.
    const Series none = etp(0, 5.0, 0.8, 200001010000.0);
    EXPECT_NE(none.trace.find("nval=    0 npas= 5.00"), std::string::npos);
    // One minute is the shortest step.
    const Series minutes = etp(1440, 1.0 / 60.0, 0.8, 200001010000.0);
    double sum = 0.0;
    for (double v : minutes.values) sum += v;
    EXPECT_NEAR(sum, daily2000()[0], 1e-9);
}

TEST(EtpSeries, TraceLines)
{
    const Series s = etp(2, 24, 0.8, 200601010000.0);
    std::string expected =
        "i=  0 DATES[i]=200601010000.000000 CONV[i]=        38718.000 remday=         0.000000 "
        "year=2006 mon= 1 mday= 1 hour= 0 min= 0\n"
        "\nnval=    2 npas=24.00 lat= 0.80 dateDep=38718.00\n"
        "TEMPinteg[ 0]=   62.00\nTEMPinteg[ 1]=   84.00\nTEMPinteg[ 2]=  186.00\nTEMPinteg[ 3]=  270.00\n"
        "TEMPinteg[ 4]=  403.00\nTEMPinteg[ 5]=  480.00\nTEMPinteg[ 6]=  589.00\nTEMPinteg[ 7]=  589.00\n"
        "TEMPinteg[ 8]=  480.00\nTEMPinteg[ 9]=  372.00\nTEMPinteg[10]=  180.00\nTEMPinteg[11]=   93.00\n"
        "i=  0 DATES[i]=     38718.000000 CONV[i]= 200601010000.000 remday=       732.000000 "
        "year=2006 mon= 1 mday= 1 hour= 0 min= 0\n"
        "i=  0 DATES[i]=     38719.000000 CONV[i]= 200601020000.000 remday=       733.000000 "
        "year=2006 mon= 1 mday= 2 hour= 0 min= 0\n";
    EXPECT_EQ(s.trace, expected);
    // No start conversion for a code of 0 or less.
    const Series zero = etp(1, 24, 0.8, 0.0);
    EXPECT_EQ(zero.trace.rfind("\nnval=    1 npas=24.00 lat= 0.80 dateDep= 1.00\n", 0), 0u);
}

// Number of stamps that fell on 00:00: one date conversion trace line each,
// after the twelve TEMPinteg lines.
int midnight_conversions(const std::string& trace)
{
    const size_t tail = trace.rfind("TEMPinteg[11]");
    int n = 0;
    for (size_t p = trace.find("i=  0", tail); p != std::string::npos; p = trace.find("i=  0", p + 1)) ++n;
    return n;
}

TEST(EtpSeries, SubDailyStampsStayOnTheirDaysOverYears)
{
    // Five years at 1 h and at 3 h: every day's values sum to its daily
    // value, so no 00:00 stamp slipped off its whole day.
    struct Case { double npas; double start; int first_step; };
    const Case cases[] = {{1, 200001010000.0, 0}, {3, 200001010000.0, 0}, {0.5, 200001010030.0, 1}};
    for (const Case& c : cases) {
        const int per_day = static_cast<int>(24 / c.npas);
        const int days = 1826;
        const Series s = etp(days * per_day - c.first_step, c.npas, 0.8, c.start);
        const Series daily = etp(days, 24, 0.8, 200001010000.0);
        EXPECT_EQ(midnight_conversions(s.trace), days - (c.first_step > 0 ? 1 : 0)) << c.npas;
        for (int d = 1; d < days; ++d) {
            double sum = 0.0;
            for (int k = 0; k < per_day; ++k) sum += s.values[d * per_day + k - c.first_step];
            ASSERT_NEAR(sum, daily.values[d] * 1.0000000001877, 1e-12) << c.npas << " day " << d;
        }
    }
}

TEST(EtpSeries, StampsBeforeTheFirstMidnight)
{
    const std::vector<double>& d = daily2000();
    // Hourly from 06:00: the first 18 values are the shares 7..24 of 1 January.
    const Series from6 = etp(30, 1, 0.8, 200001010600.0);
    const Series from0 = etp(48, 1, 0.8, 200001010000.0);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(from6.values[i], from0.values[i + 6]) << i;
    // A 24 h step from noon never meets 00:00: each stamp takes its own day.
    const Series noon = etp(400, 24, 0.8, 200001011200.0);
    EXPECT_EQ(midnight_conversions(noon.trace), 0);
    for (int i = 0; i < 366; ++i) EXPECT_EQ(noon.values[i], d[i]) << i;
    // An hourly series off the hour (from 00:10) never meets 00:00 either.
    const Series off = etp(48, 1, 0.8, 200001010010.0);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(off.values[i], from0.values[i]) << i;
}

TEST(EtpSeries, StartDateAndLatitude)
{
    // A start that is no date, or has no day number, and a latitude beyond a
    // pole (47.5 is in degrees) are refused with the failure marker, and
    // nothing is printed; a start of 0 or less is 1 January 1900.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Refused { double lat, start; };
    for (const Refused& r : {Refused{0.8, 200013010000.0}, Refused{0.8, 200102290000.0}, Refused{0.8, 185006010000.0},
                             Refused{47.5, 200001010000.0}, Refused{-1.5708, 200001010000.0}, Refused{nan, 200001010000.0}}) {
        const Series bad = etp(3, 24, r.lat, r.start);
        EXPECT_EQ(bad.values[0], -9.999) << r.lat << " " << r.start;
        EXPECT_EQ(bad.values[1], -777.0) << r.lat << " " << r.start;
        EXPECT_EQ(bad.trace, "") << r.lat << " " << r.start;
    }
    EXPECT_EQ(etp(3, 24, 0.8, 0.0).values, etp(3, 24, 0.8, 190001010000.0).values);
    EXPECT_EQ(etp(3, 24, 0.8, -5.0).values, etp(3, 24, 0.8, 190001010000.0).values);
    for (double pole : {1.5707963267948966, -1.5707963267948966})
        for (double v : etp(3, 24, pole, 200006210000.0).values) EXPECT_TRUE(std::isfinite(v)) << pole;
    // Southern latitudes are used as given.
    const Series south = etp(1, 24, -0.8, 200001010000.0);
    EXPECT_NEAR(south.values[0] / daily2000()[0], RAYONEXT(1, -0.8) / RAYONEXT(1, 0.8), 1e-12);
    // Cold days give 0.
    double cold[12];
    for (int k = 0; k < 12; ++k) cold[k] = -8.0;
    for (double v : etp(30, 24, 0.8, 200001010000.0, cold).values) EXPECT_EQ(v, 0.0);
}

TEST(EtpSeries, PhantomLeapDaysOfTheDayScale)
{
    // Day 73110 is the 29 February 2100 of the day-number scale: it takes the
    // 29 February entry and the series goes on with 1 March.
    const Series s = etp(3, 24, 0.8, 210002280000.0);
    const std::vector<double>& d = daily2000();
    EXPECT_EQ(s.values[0], d[58]);
    EXPECT_EQ(s.values[1], d[59]);
    EXPECT_EQ(s.values[2], d[60]);
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The series of one c_ETP run computed by orvalis_etp_run in pieces ending
// at cuts (increasing, within 0 .. n), the state carried from piece to piece.
std::vector<double> etp_in_pieces(int n, double step, double lat, double start, const std::vector<int>& cuts)
{
    std::vector<double> out(n, kUnwritten);
    double state[ORVALIS_ETP_STATE_LENGTH] = {0.0, 0.0, 0.0, 0.0};
    int from = 0;
    for (int cut : cuts) {
        EXPECT_EQ(orvalis_etp_run(cut - from, step, lat, kTemps, start, state, out.data() + from), ORVALIS_OK);
        EXPECT_EQ(state[0], cut);
        from = cut;
    }
    return out;
}

// Split runs are exact: cut anywhere, once or at every few values, the run
// restarted from the state gives the values of the whole series to the bit,
// for stamps on the exact grid (sub-daily, whole minutes), in doubles (a step
// that is no whole number of minutes), with or without stamps at 00:00, and
// across the day numbers 60 and 73110 that belong to no date.
TEST(EtpRun, SplitRunsEqualTheWholeSeriesToTheBit)
{
    struct Case {
        double step, start;
        int n;
    };
    const Case cases[] = {
        {24, 200001010000.0, 400},  // daily, across 29 February 2000
        {24, 199912311730.0, 80},   // daily stamps at 17:30, none at 00:00
        {1, 199912311730.0, 100},   // hourly at half past: none at 00:00
        {3, 200002271500.0, 200},   // the first 00:00 after three stamps
        {0.5, 199002280000.0, 150},
        {36, 200001011200.0, 120},  // 00:00 every other stamp
        {24.0001, 200001010000.0, 90}, // stamps in doubles
        {24, 0.0, 120},             // from 1 January 1900, across day 60
        {6, 190002270000.0, 40},
        {24, 210002250000.0, 10},   // across day 73110
    };
    for (const Case& c : cases) {
        const Series whole = etp(c.n, c.step, 0.8, c.start);
        ASSERT_NE(whole.values[0], -9.999) << c.step;
        for (int k = 0; k <= c.n; ++k)
            ASSERT_TRUE(same_bits(etp_in_pieces(c.n, c.step, 0.8, c.start, {k, c.n}), whole.values))
                << "step " << c.step << " start " << c.start << " cut at " << k;
        for (int piece : {1, 2, 7, 24}) {
            std::vector<int> cuts;
            for (int e = piece; e < c.n + piece; e += piece) cuts.push_back(std::min(e, c.n));
            EXPECT_TRUE(same_bits(etp_in_pieces(c.n, c.step, 0.8, c.start, cuts), whole.values))
                << "step " << c.step << " start " << c.start << " pieces of " << piece;
        }
    }
    // No trace line, whatever the switch says.
    double state[ORVALIS_ETP_STATE_LENGTH] = {0.0, 0.0, 0.0, 0.0};
    double out[30];
    EXPECT_EQ(capture_stdout([&] { orvalis_etp_run(30, 24, 0.8, kTemps, 200001010000.0, state, out); }), "");
}

TEST(EtpRun, RefusalsWriteNothing)
{
    struct Case {
        double step, lat, start;
        std::vector<double> state;
        int n, status;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {5, 0.8, 200001010000.0, {0, 0, 0, 0}, 3, ORVALIS_E_STEP},   // does not divide the day
        {nan, 0.8, 200001010000.0, {0, 0, 0, 0}, 3, ORVALIS_E_STEP},
        {0.001, 0.8, 200001010000.0, {0, 0, 0, 0}, 3, ORVALIS_E_STEP}, // under a minute
        {24, 45.0, 200001010000.0, {0, 0, 0, 0}, 3, ORVALIS_E_PARAMS}, // degrees
        {24, nan, 200001010000.0, {0, 0, 0, 0}, 3, ORVALIS_E_PARAMS},
        {24, 0.8, 200002300000.0, {0, 0, 0, 0}, 3, ORVALIS_E_ARGUMENT}, // 30 February
        {24, 0.8, 185001010000.0, {0, 0, 0, 0}, 3, ORVALIS_E_ARGUMENT}, // before 1900
        {24, 0.8, 200001010000.0, {0, 0, 0, 0}, -1, ORVALIS_E_ARGUMENT},
        {24, 0.8, 200001010000.0, {-1, 0, 0, 0}, 3, ORVALIS_E_STATE},
        {24, 0.8, 200001010000.0, {2.5, 0, 0, 0}, 3, ORVALIS_E_STATE},
        {24, 0.8, 200001010000.0, {5, 0.5, 0, 0}, 3, ORVALIS_E_STATE},
        {24, 0.8, 200001010000.0, {5, 1, inf, 0}, 3, ORVALIS_E_STATE},
        {24, 0.8, 200001010000.0, {5, 1, 0, 6}, 3, ORVALIS_E_STATE},  // more steps since 00:00 than values
        {1, 0.8, 200001010000.0, {50, 1, 0, 24}, 3, ORVALIS_E_STATE}, // a day holds 24 hourly steps
        {24, 0.8, 200001010000.0, {2147483646, 0, 0, 0}, 3, ORVALIS_E_STATE}, // past 2^31 - 1 values
    };
    for (const Case& c : cases) {
        std::vector<double> state = c.state;
        double out[3] = {kUnwritten, kUnwritten, kUnwritten};
        EXPECT_EQ(orvalis_etp_run(c.n, c.step, c.lat, kTemps, c.start, state.data(), out), c.status)
            << c.step << " " << c.lat << " " << c.start << " " << c.state[0];
        EXPECT_EQ(state, c.state);
        for (double v : out) EXPECT_EQ(v, kUnwritten);
    }
}

} // namespace
