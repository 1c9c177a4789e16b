// Writes reference values of the plain routines orvalis_criterion and
// orvalis_calibrate for the Scilab tests of CRITERIA and CALIBRATE: fixed
// inputs and the routine's results, one file per table in the given
// directory, 17 significant digits so that every double reads back exactly
// (NaN and infinities as nan and inf). Each file starts with one line naming
// its columns.
//
//   criteria_series.txt     case, sim, obs                       (one row a step)
//   criteria_values.txt     case, transform, warmup, criterion, value, r,
//                           alpha, beta, gamma, steps, reason     (one row a criterion)
//   calibration_series.txt  case, P, E, Qobs                     (one row a step)
//   calibration_results.txt case, model, step, warmup, warmup given, criterion,
//                           transform, fill1, fill2, X1 .. X4 (GR2M: X3, X4 NaN),
//                           value, runs
//   cli_series.csv          date, rainfall, PE, observed: the input of the
//                           command line's calibrate and evaluate subcommands
//                           (missing observations written -1 and NA)
//   cli_series.txt          P, E, Qobs: the same series for Scilab (NA as NaN)
//   model_table.txt         code, parameters, default step, default runs,
//                           state length, fill1, fill2 (one row a model of
//                           the catalog's model table)
//   model_names.txt         the toolbox function of each model, one a line
//   criterion_table.txt     code, calibrated (one row a criterion)
//   criterion_names.txt     the name of each criterion, one a line
//   transform_names.txt     the name of each flow transform, one a line
//
// Codes are those of include/orvalis.h (criterion 0 NSE .. 4 BIAS, transform
// 0 none .. 3 inv, model 0 GR4J, 1 GR2M). The calibrations use the default
// bounds, seed 0 and the default number of runs, over every step after the
// warm-up, as CALIBRATE does; a case whose warm-up is not given uses the
// default of one year, round(8760 / step) steps.
#include "catalog/fitting_plan.h"
#include "catalog/model_table.h"
#include "orvalis.h"
#include "reference_table.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using reference::Generator;
using reference::Table;

// Daily flows of GR4J from generated rainfall and a seasonal PE.
void gr4j_flows(Generator& g, int n, const double* params, std::vector<double>& P, std::vector<double>& E,
                std::vector<double>& Q)
{
    const double pi = 3.14159265358979323846;
    P.resize(n);
    E.resize(n);
    Q.resize(n);
    for (int i = 0; i < n; ++i) {
        P[i] = g.rain(9.0);
        E[i] = 3.0 + 2.5 * std::sin(2.0 * pi * (i - 80) / 365.25);
    }
    std::vector<double> S(n), R(n), F(n), Pr(n);
    const double step = 24.0;
    double fill[2] = {0.6, 0.7};
    c_GR4J(n, &step, params, P.data(), E.data(), R.data(), S.data(), Q.data(), fill, F.data(), Pr.data());
}

bool write_criteria(const std::string& dir, Generator& g)
{
    Table series(dir + "/criteria_series.txt", "case sim obs");
    Table values(dir + "/criteria_values.txt",
                 "case transform warmup criterion value r alpha beta gamma steps reason");

    struct Case {
        int id;
        std::vector<double> sim, obs;
        std::vector<int> warmups;
    };
    std::vector<Case> cases;

    // 1: two years of GR4J flows against noisy observations with missing
    // values of every kind (negative, NaN, infinite) and a simulated NaN.
    {
        const double params[4] = {420.0, -0.8, 110.0, 2.3};
        std::vector<double> P, E, Q;
        gr4j_flows(g, 730, params, P, E, Q);
        Case c{1, Q, Q, {0, 25, 365}};
        for (std::size_t i = 0; i < c.obs.size(); ++i) {
            c.obs[i] = Q[i] * (0.8 + 0.4 * g.uniform()) + 0.05 * g.uniform();
            if (i % 37 == 11) c.obs[i] = -1.0;
            if (i % 53 == 7) c.obs[i] = kNaN;
            if (i % 71 == 3) c.obs[i] = i % 2 ? kInf : -kInf;
        }
        c.sim[100] = kNaN;
        cases.push_back(c);
    }
    // 2: low flows with zeros in both series (the log and inverse
    // transforms shift both by a hundredth of the observed mean).
    {
        Case c{2, {}, {}, {0, 3}};
        for (int i = 0; i < 60; ++i) {
            const double q = std::floor(g.uniform() * 4.0) * 0.25;
            c.sim.push_back(i % 9 == 4 ? 0.0 : q + 0.1 * g.uniform());
            c.obs.push_back(i % 7 == 2 ? 0.0 : q);
        }
        cases.push_back(c);
    }
    // 3: a negative simulated flow (outside the square root's domain; a
    // number for the others) and large flows.
    {
        Case c{3, {}, {}, {0}};
        for (int i = 0; i < 40; ++i) {
            c.obs.push_back(1000.0 + 250.0 * std::sin(i * 0.3) + 10.0 * g.uniform());
            c.sim.push_back(c.obs.back() * (0.95 + 0.1 * g.uniform()));
        }
        c.sim[17] = -2.0;
        cases.push_back(c);
    }

    for (const Case& c : cases) {
        const int n = static_cast<int>(c.sim.size());
        for (int i = 0; i < n; ++i) series.row({static_cast<double>(c.id), c.sim[i], c.obs[i]});
        for (int transform = 0; transform < ORVALIS_TRANSFORM_CODES; ++transform)
            for (int warmup : c.warmups)
                for (int criterion = 0; criterion < ORVALIS_CRITERIA; ++criterion) {
                    orvalis_score s;
                    if (orvalis_criterion(criterion, transform, n - warmup, c.sim.data() + warmup,
                                          c.obs.data() + warmup, &s) != ORVALIS_OK)
                        return false;
                    values.row({static_cast<double>(c.id), static_cast<double>(transform),
                                static_cast<double>(warmup), static_cast<double>(criterion), s.value, s.r, s.alpha,
                                s.beta, s.gamma, static_cast<double>(s.steps), static_cast<double>(s.reason)});
                }
    }
    const bool ok_series = series.close();
    const bool ok_values = values.close();
    return ok_series && ok_values;
}

bool write_calibration(const std::string& dir, Generator& g)
{
    Table series(dir + "/calibration_series.txt", "case P E Qobs");
    Table results(dir + "/calibration_results.txt",
                  "case model step warmup given criterion transform fill1 fill2 X1 X2 X3 X4 value runs");

    struct Case {
        int id, model;
        double step;
        int n;
        int warmup;   // -1: the default of one year
        int criterion, transform;
        double fill1, fill2;
        double truth[4];
        double noise;  // relative noise on the observed flows
        int missing_every;
    };
    // 1 GR4J daily, defaults (NSE, one year of warm-up); 2 GR4J daily, KGE on
    // square roots, noisy observations with gaps, given warm-up and fill;
    // 3 GR2M monthly, KGE2 on logarithms, default warm-up; 4 GR2M monthly,
    // RMSE on inverse flows, no warm-up; 5 GR4J six-hourly, NSE on
    // logarithms; 6 GR4J daily, the mean of KGE on flows and on logarithms
    // (a composite transform).
    const Case cases[] = {
        {1,
         ORVALIS_MODEL_GR4J,
         24.0,
         1095,
         -1,
         ORVALIS_NSE,
         ORVALIS_TRANSFORM_NONE,
         0.6,
         0.7,
         {350.0, -0.5, 90.0, 1.7},
         0.0,
         0},
        {2,
         ORVALIS_MODEL_GR4J,
         24.0,
         900,
         120,
         ORVALIS_KGE,
         ORVALIS_TRANSFORM_SQRT,
         0.3,
         0.5,
         {800.0, 1.2, 40.0, 3.4},
         0.1,
         29},
        {3,
         ORVALIS_MODEL_GR2M,
         720.0,
         240,
         -1,
         ORVALIS_KGE2,
         ORVALIS_TRANSFORM_LOG,
         0.6,
         0.7,
         {420.0, 0.8, 0.0, 0.0},
         0.0,
         0},
        {4,
         ORVALIS_MODEL_GR2M,
         720.0,
         180,
         0,
         ORVALIS_RMSE,
         ORVALIS_TRANSFORM_INV,
         0.2,
         0.9,
         {260.0, 1.3, 0.0, 0.0},
         0.05,
         17},
        {5,
         ORVALIS_MODEL_GR4J,
         6.0,
         2000,
         400,
         ORVALIS_NSE,
         ORVALIS_TRANSFORM_LOG,
         0.6,
         0.7,
         {300.0, 0.0, 60.0, 6.0},
         0.0,
         0},
        {6,
         ORVALIS_MODEL_GR4J,
         24.0,
         900,
         200,
         ORVALIS_KGE,
         ORVALIS_TRANSFORM_NONE_LOG,
         0.6,
         0.7,
         {500.0, -1.0, 70.0, 2.2},
         0.05,
         0},
    };
    const double pi = 3.14159265358979323846;
    for (const Case& c : cases) {
        const int n = c.n;
        std::vector<double> P(n), E(n), Q(n), S(n), R(n), F(n), Pr(n);
        const bool monthly = c.step >= 240.0;
        for (int i = 0; i < n; ++i) {
            P[i] = monthly ? 20.0 + g.rain(160.0) : g.rain(9.0 * c.step / 24.0);
            const double season = std::sin(2.0 * pi * (monthly ? (i - 3) / 12.0 : (i * c.step / 24.0 - 80) / 365.25));
            E[i] = (monthly ? 60.0 : 3.0 * c.step / 24.0) * (1.0 + 0.8 * season);
        }
        double fill[2] = {c.fill1, c.fill2};
        if (c.model == ORVALIS_MODEL_GR4J)
            c_GR4J(n, &c.step, c.truth, P.data(), E.data(), R.data(), S.data(), Q.data(), fill, F.data(), Pr.data());
        else
            c_GR2M(n, &c.step, c.truth, P.data(), E.data(), R.data(), S.data(), Q.data(), fill, F.data(), Pr.data());
        std::vector<double> Qobs = Q;
        for (int i = 0; i < n; ++i) {
            if (c.noise > 0.0) Qobs[i] = Q[i] * (1.0 + c.noise * (2.0 * g.uniform() - 1.0));
            if (c.missing_every > 0 && i % c.missing_every == c.missing_every - 1) Qobs[i] = -1.0;
        }
        for (int i = 0; i < n; ++i) series.row({static_cast<double>(c.id), P[i], E[i], Qobs[i]});

        orvalis_calibration problem{};
        problem.model = c.model;
        problem.step = c.step;
        problem.n = n;
        problem.P = P.data();
        problem.E = E.data();
        problem.Qobs = Qobs.data();
        problem.fill[0] = c.fill1;
        problem.fill[1] = c.fill2;
        problem.warmup = c.warmup >= 0 ? c.warmup : static_cast<int>(std::round(8760.0 / c.step));
        problem.end = n;
        problem.criterion = c.criterion;
        problem.transform = c.transform;
        problem.seed = 0;
        problem.max_runs = 0;
        std::vector<double> work(n);
        orvalis_calibration_result result;
        if (orvalis_calibrate(&problem, work.data(), &result) != ORVALIS_OK) {
            std::fprintf(stderr, "calibration case %d: %s\n", c.id, orvalis_status_message(result.status));
            return false;
        }
        const bool gr4j = c.model == ORVALIS_MODEL_GR4J;
        results.row({static_cast<double>(c.id), static_cast<double>(c.model), c.step,
                     static_cast<double>(problem.warmup), c.warmup >= 0 ? 1.0 : 0.0,
                     static_cast<double>(c.criterion), static_cast<double>(c.transform), c.fill1, c.fill2,
                     result.params[0], result.params[1], gr4j ? result.params[2] : kNaN,
                     gr4j ? result.params[3] : kNaN, result.score.value, static_cast<double>(result.runs)});
    }
    const bool ok_series = series.close();
    const bool ok_results = results.close();
    return ok_series && ok_results;
}

// Five hundred days of GR4J flows with 10 % noise and missing observations,
// dated from 1 January 2001, for the command line and Scilab alike.
bool write_command_line_series(const std::string& dir, Generator& g)
{
    const double params[4] = {350.0, -0.5, 90.0, 1.7};
    std::vector<double> P, E, Q;
    gr4j_flows(g, 500, params, P, E, Q);
    std::FILE* csv = std::fopen((dir + "/cli_series.csv").c_str(), "w");
    if (csv == nullptr) {
        std::perror((dir + "/cli_series.csv").c_str());
        return false;
    }
    bool ok = std::fprintf(csv, "date,rainfall,PE,observed\n") > 0;
    Table table(dir + "/cli_series.txt", "P E Qobs");
    int day = 1, month = 1, year = 2001;
    for (std::size_t i = 0; i < P.size(); ++i) {
        double obs = Q[i] * (0.9 + 0.2 * g.uniform());
        if (i % 31 == 30) obs = -1.0;
        const bool absent = i % 47 == 20;
        if (absent)
            ok = ok && std::fprintf(csv, "%04d-%02d-%02d,%.17g,%.17g,NA\n", year, month, day, P[i], E[i]) > 0;
        else
            ok = ok && std::fprintf(csv, "%04d-%02d-%02d,%.17g,%.17g,%.17g\n", year, month, day, P[i], E[i], obs) > 0;
        table.row({P[i], E[i], absent ? kNaN : obs});
        DEMAIN(&day, &month, &year);
    }
    ok = std::fclose(csv) == 0 && ok;
    if (!ok) std::fprintf(stderr, "%s/cli_series.csv: write failed\n", dir.c_str());
    return table.close() && ok;
}

// One name a line.
bool write_names(const std::string& path, const std::vector<const char*>& names)
{
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    bool ok = true;
    for (const char* name : names) ok = ok && std::fprintf(out, "%s\n", name) > 0;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) std::fprintf(stderr, "%s: write failed\n", path.c_str());
    return ok;
}

// One run of each model of the table through its routine from the
// default fill fractions, for the Scilab state functions to give the same
// flows to the bit: model_run_params.txt one row per model (code, then the
// parameters, 0 past the model's), model_runs.txt one row per step (code,
// rainfall, PE, flow).
bool write_model_runs(const std::string& dir)
{
    Table params(dir + "/model_run_params.txt", "code X1 X2 X3 X4 X5 X6");
    Table runs(dir + "/model_runs.txt", "code P E Q");
    const double X[] = {320.0, -0.8, 75.0, 2.1, 0.4, 8.0};
    reference::Generator g{77};
    for (const orvalis::Model& m : orvalis::kModels) {
        std::vector<double> x(X, X + m.parameters);
        int n = 400;
        double scale = 1.0;
        if (m.code == ORVALIS_MODEL_GR2M) {
            x = {380.0, 0.85};
            n = 48;
            scale = 30.0;
        } else if (m.code == ORVALIS_MODEL_GR1A) {
            x = {0.7};
            n = 30;
            scale = 365.0;
        }
        std::vector<double> row = {static_cast<double>(m.code)};
        row.insert(row.end(), x.begin(), x.end());
        row.resize(1 + orvalis::kMaxParameters, 0.0);
        params.row(row);
        std::vector<double> P(n), E(n), Q(n);
        for (int t = 0; t < n; ++t) {
            P[t] = g.rain(9.0) * scale;
            E[t] = (3.0 + 2.5 * std::sin(2.0 * 3.141592653589793 * (t - 80) / 365.25)) * scale;
        }
        if (m.code == ORVALIS_MODEL_GR1A)
            for (double& p : P) p += 500.0; // every year has rainfall
        std::vector<double> state(static_cast<std::size_t>(m.state_length));
        double* series[orvalis::kMaxColumns] = {Q.data()};
        if (m.initial_state(x.data(), orvalis::kDefaultFill, state.data()) != ORVALIS_OK
            || m.run(n, m.default_step, x.data(), P.data(), E.data(), state.data(), series) != ORVALIS_OK) {
            std::fprintf(stderr, "%s: the reference run failed\n", m.name);
            return false;
        }
        for (int t = 0; t < n; ++t) runs.row({static_cast<double>(m.code), P[t], E[t], Q[t]});
    }
    const bool ok = params.close();
    return runs.close() && ok;
}

// The catalog's model, criterion and transform tables, which every surface
// reads, for the Scilab toolbox to check that it offers each entry.
bool write_tables(const std::string& dir)
{
    Table models(dir + "/model_table.txt",
                 "code parameters default_step default_runs state_length fill1 fill2 fills columns");
    std::vector<const char*> model_names, state_functions;
    for (const orvalis::Model& m : orvalis::kModels) {
        models.row({static_cast<double>(m.code), static_cast<double>(m.parameters), m.default_step,
                    static_cast<double>(orvalis::default_runs(m)), static_cast<double>(m.state_length),
                    orvalis::kDefaultFill[0], orvalis::kDefaultFill[1], static_cast<double>(m.fills),
                    static_cast<double>(m.columns)});
        model_names.push_back(m.function);
        state_functions.push_back(orvalis::state_function(m).name);
    }
    Table criteria(dir + "/criterion_table.txt", "code calibrated");
    std::vector<const char*> criterion_names;
    for (const orvalis::Criterion& c : orvalis::kCriteria) {
        criteria.row({static_cast<double>(c.code), c.calibrated ? 1.0 : 0.0});
        criterion_names.push_back(c.name);
    }
    std::vector<const char*> transform_names;
    for (const orvalis::Transform& t : orvalis::kTransforms) transform_names.push_back(t.name);
    bool ok = models.close();
    ok = criteria.close() && ok;
    ok = write_names(dir + "/model_names.txt", model_names) && ok;
    ok = write_names(dir + "/model_state_functions.txt", state_functions) && ok;
    ok = write_names(dir + "/criterion_names.txt", criterion_names) && ok;
    ok = write_model_runs(dir) && ok;
    return write_names(dir + "/transform_names.txt", transform_names) && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    Generator g{20240917u};
    bool ok = write_criteria(dir, g);
    ok = write_calibration(dir, g) && ok;
    ok = write_command_line_series(dir, g) && ok;
    ok = write_tables(dir) && ok;
    return ok ? 0 : 1;
}
