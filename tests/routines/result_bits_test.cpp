// Every bit of the results of the routines built on elementary functions
// (GR2M, PE, routing, the rain generator, the criteria on log flows and a
// calibration), folded into one FNV-1a hash per routine and compared with
// the hash recorded: the results are those of numerics/deterministic_math.h,
// the same on every x86-64 CPU, and a change of compiler flags or of the
// order of operations shows here. (GR4J has its own hash, Gr4jBits.)
// The test runs a second time with the C library's FMA and AVX2 variants
// masked (result_bits_without_fma in CMakeLists.txt), as on an older CPU.
#include "orvalis.h"
#include "tests/support/fitting_data.h"
#include "tests/support/synthetic_forcing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

struct Hash {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t size)
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < size; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    void add(const std::vector<double>& v) { bytes(v.data(), v.size() * sizeof(double)); }
    void add(double x) { bytes(&x, sizeof x); }
    void add(int x) { bytes(&x, sizeof x); }
};

// Twelve monthly mean temperatures of a temperate site, January first.
const double kTemps[12] = {3.1, 4.0, 7.2, 10.1, 13.9, 17.2, 19.4, 19.0, 15.9, 11.8, 6.9, 3.9};

std::uint64_t gr2m_bits()
{
    Hash h;
    for (double step : {720.0, 24.0, 6.0})
        for (double x2 : {0.4, 1.0, 2.7}) {
            const fitting_data::Catchment c = fitting_data::synthetic(600, step, 11u);
            const int n = static_cast<int>(c.P.size());
            std::vector<double> Q(n), S(n), R(n), F(n), Pr(n);
            const double p[2] = {420.0, x2};
            double fill[2] = {0.4, 0.6};
            c_GR2M(n, &step, p, c.P.data(), c.E.data(), R.data(), S.data(), Q.data(), fill, F.data(), Pr.data());
            for (const std::vector<double>* v : {&Q, &S, &R, &F, &Pr}) h.add(*v);
        }
    return h.h;
}

std::uint64_t etp_bits()
{
    Hash h;
    for (double step : {24.0, 1.0, 3.0})
        for (double lat : {0.85, -0.6, 1.4}) {
            const int n = step == 24.0 ? 3 * 366 : 24 * 60;
            std::vector<double> out(n), state(ORVALIS_ETP_STATE_LENGTH, 0.0);
            EXPECT_EQ(orvalis_etp_run(n, step, lat, kTemps, 200302280000.0, state.data(), out.data()), ORVALIS_OK);
            h.add(out);
        }
    return h.h;
}

std::uint64_t propag_bits()
{
    Hash h;
    const fitting_data::Catchment c = fitting_data::synthetic(1500, 24.0, 5u);
    const int n = static_cast<int>(c.P.size());
    for (double mode : {11.0, 12.0, 21.0, 22.0})
        for (double lag : {0.0, 2.6, 37.4}) {
            std::vector<double> out(n), level(n);
            const double p[2] = {lag, 25.0};
            c_PROPAG(n, &mode, p, c.P.data(), out.data(), level.data());
            h.add(out);
            h.add(level);
        }
    return h.h;
}

std::uint64_t rain_generator_bits()
{
    Hash h;
    // The table estimated from 12 years of showers, then 20 years generated
    // from it with fixed uniform numbers.
    const fitting_data::Catchment c = fitting_data::synthetic(4383, 24.0, 3u);
    const double start = 199001010000.0;
    std::vector<double> table(56);
    c_GENEPAR(static_cast<int>(c.P.size()), &start, c.P.data(), table.data());
    h.add(table);
    const int m = 7305;
    std::vector<double> U(2 * m), out(m);
    std::uint32_t x = 2463534242u;
    for (double& u : U) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        u = (x >> 8) * (1.0 / 16777216.0);
    }
    const double first = 0.0;
    c_GENEPLUIE(m, &start, U.data(), table.data(), &first, out.data());
    h.add(out);
    return h.h;
}

std::uint64_t criteria_log_bits()
{
    Hash h;
    const fitting_data::Catchment c = fitting_data::synthetic(3000, 24.0, 9u);
    const int n = static_cast<int>(c.P.size());
    std::vector<double> obs(n), sim(n), S(n), R(n), F(n), Pr(n);
    const double p_obs[4] = {280.0, -0.6, 70.0, 2.2}, p_sim[4] = {330.0, 0.3, 95.0, 1.6};
    const double step = 24.0;
    double fill[2] = {0.6, 0.7};
    c_GR4J(n, &step, p_obs, c.P.data(), c.E.data(), R.data(), S.data(), obs.data(), fill, F.data(), Pr.data());
    fill[0] = 0.6;
    fill[1] = 0.7;
    c_GR4J(n, &step, p_sim, c.P.data(), c.E.data(), R.data(), S.data(), sim.data(), fill, F.data(), Pr.data());
    for (int criterion = 0; criterion < ORVALIS_CRITERIA; ++criterion) {
        orvalis_score s;
        EXPECT_EQ(orvalis_criterion(criterion, ORVALIS_TRANSFORM_LOG, n, sim.data(), obs.data(), &s), ORVALIS_OK);
        for (double v : {s.value, s.r, s.alpha, s.beta, s.gamma}) h.add(v);
        h.add(s.steps);
    }
    return h.h;
}

std::uint64_t calibration_bits()
{
    // GR4J on four years of showers, the observations made by the model;
    // KGE on log flows, a short budget of runs.
    fitting_data::Catchment c = fitting_data::synthetic(1461, 24.0, 21u);
    const int n = static_cast<int>(c.P.size());
    c.Q.assign(n, 0.0);
    std::vector<double> S(n), R(n), F(n), Pr(n);
    const double truth[4] = {410.0, -1.1, 60.0, 2.9}, step = 24.0;
    double fill[2] = {0.6, 0.7};
    c_GR4J(n, &step, truth, c.P.data(), c.E.data(), R.data(), S.data(), c.Q.data(), fill, F.data(), Pr.data());
    orvalis_calibration pb{};
    pb.model = ORVALIS_MODEL_GR4J;
    pb.step = step;
    pb.n = n;
    pb.P = c.P.data();
    pb.E = c.E.data();
    pb.Qobs = c.Q.data();
    pb.fill[0] = 0.6;
    pb.fill[1] = 0.7;
    pb.warmup = 365;
    pb.end = n;
    pb.criterion = ORVALIS_KGE;
    pb.transform = ORVALIS_TRANSFORM_LOG;
    pb.seed = 7;
    pb.max_runs = 120;
    std::vector<double> work(n);
    orvalis_calibration_result r;
    EXPECT_EQ(orvalis_calibrate(&pb, work.data(), &r), ORVALIS_OK);
    Hash h;
    // GR4J's four parameters (the entries past them, NaN, are not results).
    for (int p = 0; p < orvalis_model_parameters(pb.model); ++p) h.add(r.params[p]);
    h.add(r.score.value);
    h.add(r.runs);
    return h.h;
}

TEST(ResultBits, EachRoutineHashAsRecorded)
{
    struct Case {
        const char* routine;
        std::function<std::uint64_t()> hash;
        std::uint64_t recorded;
    };
    const Case cases[] = {
        {"GR2M, monthly, daily and 6-hourly", gr2m_bits, 0x16b45e3987a02321ull},
        {"ETP, daily and sub-daily, three latitudes", etp_bits, 0xa8296d9e648b22e4ull},
        {"PROPAG, lag and GR4J shape, linear and quadratic store", propag_bits, 0x8b208a51790b1373ull},
        {"GENEPAR then GENEPLUIE", rain_generator_bits, 0x2f7a6d329f6227acull},
        {"criteria on log flows", criteria_log_bits, 0xe786c6fe822e54c8ull},
        {"GR4J calibration, KGE on log flows", calibration_bits, 0xb5ac6dd16edd0a9eull},
    };
    for (const Case& c : cases) {
        const std::uint64_t h = c.hash();
        EXPECT_EQ(h, c.recorded) << c.routine << ": 0x" << std::hex << h;
    }
}

} // namespace
