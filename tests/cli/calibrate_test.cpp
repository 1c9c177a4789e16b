// orvalis calibrate: one JSON line per file in the order given, results
// that do not depend on the thread count, values that 'orvalis evaluate'
// gives again at the parameters found, bounds, and the errors of both
// fitting subcommands.
#include "orvalis.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/observed_data.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace cli_fixture;
using namespace observed_data;

namespace {

// Reads the program's JSON Lines output, one object per line. A line that is not JSON makes parse
// throw, which fails the test. The ordered type keeps the keys as they were printed, and the check
// of key order relies on that.
std::vector<nlohmann::ordered_json> json_lines(const std::string& text)
{
    std::vector<nlohmann::ordered_json> lines;
    for (const std::string& line : split(text, '\n'))
        lines.push_back(nlohmann::ordered_json::parse(line));
    return lines;
}

// Turns the params array back into the comma list that --params takes. The bit-for-bit checks
// against evaluate hold only if join writes each double so that it reads back unchanged; any
// rounding here would shift the value evaluated.
std::string params_text(const nlohmann::ordered_json& params)
{
    std::vector<double> v;
    for (const auto& p : params)
        v.push_back(p.get<double>());
    return join(v);
}

// Calibrates two files in one command under five sets of options, then hands the parameters of
// each line to a separate evaluate run with the same transform, warm-up and period. The score must
// come out again from the printed text alone, so the output has to carry the parameters to the
// last bit.
TEST_F(CliTest, CalibrateWritesOneLinePerFileThatEvaluateConfirms)
{
    // Both files run from 2001-01-01 to 2002-12-31, 730 rows, so the date options below name rows
    // that exist, and the default warm-up of 365 rows leaves the second year to score.
    write_file(dir / "a.csv", csv(example_series(730)));
    write_file(dir / "b.csv", csv(example_series(730, 0.2, 1.0)));
    // The options are pairs of flag and value. The loop that builds the evaluate command walks
    // them by twos, so a flag without a value would make it read past the end. The two names are
    // those expected in the output, where the criterion is in upper case although the option gives
    // it in lower case.
    const struct {
        std::vector<std::string> options;
        const char* criterion;
        const char* transform;
    } cases[] = {
        {{}, "NSE", "none"},
        {{"--criterion", "kge", "--transform", "sqrt"}, "KGE", "sqrt"},
        {{"--criterion", "kge2", "--transform", "log", "--warmup", "2001-03-01:2001-12-31"}, "KGE2", "log"},
        {{"--criterion", "rmse", "--transform", "inv", "--period", "2001-07-01:2002-12-31"}, "RMSE", "inv"},
        // The mean of NSE on flows and on log flows.
        {{"--transform", "none+log"}, "NSE", "none+log"},
    };
    // The bounds are asked for at 24 hours because the commands below give no --step and gr4j then
    // runs at 24.
    double lower[4], upper[4];
    orvalis_default_bounds(ORVALIS_MODEL_GR4J, 24.0, lower, upper);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.criterion);
        // b.csv is named before a.csv so that a program that sorted its files would fail: the
        // first line must be for b.csv.
        std::vector<std::string> args = {"calibrate", "gr4j", "b.csv", "a.csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = orvalis(args);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        const std::vector<nlohmann::ordered_json> lines = json_lines(o.out);
        ASSERT_EQ(lines.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            const nlohmann::ordered_json& j = lines[k];
            std::vector<std::string> keys;
            for (const auto& item : j.items())
                keys.push_back(item.key());
            // KGE2 on log flows carries the warning of the log-flow pitfall.
            std::vector<std::string> expected_keys = {"file",  "model", "params", "criterion", "transform",
                                                      "value", "steps", "runs",   "warmup",    "period"};
            // The whole name is compared, so the none+log case expects no warning although log
            // flows are part of its score.
            if (std::string(c.transform) == "log")
                expected_keys.push_back("warning");
            EXPECT_EQ(keys, expected_keys);
            EXPECT_EQ(j.at("file"), k == 0 ? "b.csv" : "a.csv");
            EXPECT_EQ(j.at("model"), "gr4j");
            EXPECT_EQ(j.at("criterion"), c.criterion);
            EXPECT_EQ(j.at("transform"), c.transform);
            // This must stop the test before the loop: indexing a const JSON array past its end is
            // undefined behaviour, not a failed check.
            ASSERT_EQ(j.at("params").size(), 4u);
            for (int p = 0; p < 4; ++p) {
                EXPECT_GE(j.at("params")[p].get<double>(), lower[p]);
                EXPECT_LE(j.at("params")[p].get<double>(), upper[p]);
            }
            // The search may end one run above the default limit of 500, hence 501. The lower
            // limit catches a search that gives up almost at once.
            EXPECT_GT(j.at("runs").get<int>(), 60);
            EXPECT_LE(j.at("runs").get<int>(), 501);

            // The same rows and options in evaluate give the value again, to the bit.
            std::vector<std::string> eval = {"evaluate", "gr4j", j.at("file"), "--params", params_text(j.at("params"))};
            // The result is looked up by criterion name in evaluate's output, so --criterion is
            // left out. For the kge case only --transform sqrt is passed on.
            for (std::size_t i = 0; i < c.options.size(); i += 2)
                if (c.options[i] != "--criterion")
                    eval.insert(eval.end(), {c.options[i], c.options[i + 1]});
            const Outcome e = orvalis(eval);
            ASSERT_EQ(e.status, 0) << e.err;
            const nlohmann::ordered_json ej = nlohmann::ordered_json::parse(e.out);
            // Comparing bits fails on a difference in the last digit, which a tolerance would
            // hide. Equal step counts show in addition that both commands scored the same number
            // of observed rows.
            EXPECT_EQ(bits(ej.at(c.criterion).at("value").get<double>()), bits(j.at("value").get<double>()));
            EXPECT_EQ(ej.at(c.criterion).at("steps"), j.at("steps"));
            EXPECT_EQ(ej.at("warmup"), j.at("warmup"));
            EXPECT_EQ(ej.at("period"), j.at("period"));
        }
        // The perturbed flows of the known parameters fit well.
        if (std::string(c.criterion) == "NSE") {
            // Index 1 is a.csv, since b.csv was given first. The condition holds for two cases,
            // plain NSE and the mean over none+log, so both must pass 0.95.
            EXPECT_GT(lines[1].at("value").get<double>(), 0.95);
        }
    }
}

// Calls orvalis_calibrate directly on the rows that the command should have picked and asks for
// the same bits. A date mapped to the wrong row, or an option put in the wrong field, changes the
// data or the search and so shows up here.
TEST_F(CliTest, CalibrateEqualsTheRoutineOnTheRowsRunAndTheOptionsGiven)
{
    const Series s = example_series(700, 0.15, 2.0);
    write_file(dir / "in.csv", csv(s));
    const struct {
        const char* label;
        std::vector<std::string> options;
        // These are indexes into the series, and last is included. In the third case the warm-up
        // covers rows 40 to 199 and the period rows 260 to 650. Rows 200 to 259 lie in neither
        // range but are still run, so 611 rows go to the routine.
        std::size_t first, period_first, last; // rows run, evaluated from period_first
        // A 0 here or in max_runs stands for an option not given. The routine must then do what
        // the command does by default, although the command itself refuses --max-runs 0.
        unsigned long long seed;
        int max_runs;
        std::vector<double> fill, lower, upper;
        int criterion;
    } cases[] = {
        {"defaults", {}, 0, 365, 699, 0, 0, {0.6, 0.7}, {}, {}, ORVALIS_NSE},
        {"seed, runs and fill", {"--seed", "12345", "--max-runs", "120", "--fill", "0.3,0.9"}, 0, 365, 699, 12345, 120,
         {0.3, 0.9}, {}, {}, ORVALIS_NSE},
        {"bounds and a gap after the warm-up",
         {"--bounds", "50:900,-3:1,10:300,1:4", "--warmup", s.dates[40] + ":" + s.dates[199], "--period",
          s.dates[260] + ":" + s.dates[650], "--criterion", "kge2"},
         40, 260, 650, 0, 0, {0.6, 0.7}, {50, -3, 10, 1}, {900, 1, 300, 4}, ORVALIS_KGE2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = {"calibrate", "gr4j", "in.csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = orvalis(args);
        ASSERT_EQ(o.status, 0) << o.err;
        const nlohmann::ordered_json j = nlohmann::ordered_json::parse(o.out);

        // The + 1 turns the inclusive last row into the end iterator. All three series need the
        // same slice, or rainfall, PE and flow would no longer belong to the same day.
        const std::vector<double> P(s.P.begin() + c.first, s.P.begin() + c.last + 1);
        const std::vector<double> E(s.E.begin() + c.first, s.E.begin() + c.last + 1);
        const std::vector<double> Q(s.Q.begin() + c.first, s.Q.begin() + c.last + 1);
        // The braces zero the whole structure, so a field that is not set below holds 0 or null
        // instead of an indeterminate value.
        orvalis_calibration pb{};
        pb.model = ORVALIS_MODEL_GR4J;
        pb.step = 24.0;
        pb.n = static_cast<int>(P.size());
        pb.P = P.data();
        pb.E = E.data();
        pb.Qobs = Q.data();
        pb.fill[0] = c.fill[0];
        pb.fill[1] = c.fill[1];
        // Counts every row before the period, the gap included: 260 - 40 = 220 in the third case,
        // not the 160 rows of its --warmup. The default cases give 365 - 0 = 365.
        pb.warmup = static_cast<int>(c.period_first - c.first);
        pb.end = pb.n;
        pb.criterion = c.criterion;
        pb.transform = ORVALIS_TRANSFORM_NONE;
        // Null pointers stand for the default bounds, as when --bounds is absent. The test for
        // empty is needed because data() of an empty vector need not be null.
        pb.lower = c.lower.empty() ? nullptr : c.lower.data();
        pb.upper = c.upper.empty() ? nullptr : c.upper.data();
        pb.seed = c.seed;
        pb.max_runs = c.max_runs;
        // The routine gets a work array with one double per row run, so its size follows the slice
        // and not the full series.
        std::vector<double> work(P.size());
        orvalis_calibration_result r;
        ASSERT_EQ(orvalis_calibrate(&pb, work.data(), &r), ORVALIS_OK);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(bits(j.at("params")[p].get<double>()), bits(r.params[p])) << p;
        EXPECT_EQ(bits(j.at("value").get<double>()), bits(r.score.value));
        EXPECT_EQ(j.at("runs").get<int>(), r.runs);
        EXPECT_EQ(j.at("steps").get<int>(), r.score.steps);
    }
}

// Runs the same five files with 1, 2 and 0 threads and compares the whole text, so the order of
// the lines is checked together with the numbers. Then each file is run alone and must give its
// own line again.
TEST_F(CliTest, CalibrationResultsDoNotDependOnTheThreadCount)
{
    std::vector<std::string> files;
    // The files hold 400, 490, 580, 670 and 760 rows. Unequal amounts of work let files finish out
    // of order when threads share them, which would expose lines written in order of completion.
    for (int k = 0; k < 5; ++k) {
        const std::string name = "c" + std::to_string(k) + ".csv";
        write_file(dir / name, csv(example_series(400 + 90 * k, 0.05 * (k + 1), k)));
        files.push_back(name);
    }
    std::vector<std::string> args = {"calibrate", "gr4j", "--criterion", "kge", "--max-runs", "150", "--seed", "7"};
    args.insert(args.end(), files.begin(), files.end());
    std::string outputs[3];
    // 0 is the default and stands for every core. The run on one thread comes first because it is
    // the reference for the other two.
    const char* threads[3] = {"1", "2", "0"};
    for (int t = 0; t < 3; ++t) {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"--threads", threads[t]});
        const Outcome o = orvalis(a);
        ASSERT_EQ(o.status, 0) << o.err;
        outputs[t] = o.out;
    }
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(outputs[2], outputs[0]);
    // Each line is what the file alone gives.
    const std::vector<std::string> lines = split(outputs[0], '\n');
    ASSERT_EQ(lines.size(), files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        // The 8 is the length of the command without files: calibrate, gr4j and three pairs of
        // options. It must be changed whenever an option is added to or taken from args.
        std::vector<std::string> a(args.begin(), args.begin() + 8);
        a.push_back(files[k]);
        const Outcome alone = orvalis(a);
        ASSERT_EQ(alone.status, 0) << alone.err;
        // Equality here means that neither the other files nor the place in the list affects a
        // result. A seed that depended on the position, for example, would fail from the second
        // file on.
        EXPECT_EQ(alone.out, lines[k] + "\n");
        // One run above the --max-runs of 150 is allowed, as with the default limit.
        EXPECT_LE(nlohmann::ordered_json::parse(lines[k]).at("runs").get<int>(), 151);
    }
}

// The first half gives X2 equal bounds, which must hold it fixed while the other three are
// searched. The second half fits GR2M to a series whose parameters are known and checks that the
// search finds them again.
TEST_F(CliTest, CalibrationKeepsWithinTheBoundsGivenAndHoldsEqualBoundsFixed)
{
    write_file(dir / "in.csv", csv(example_series(600)));
    const Outcome o = orvalis({"calibrate", "gr4j", "in.csv", "--bounds", "100:400,-0.5:-0.5,20:60,1.2:2.5"});
    ASSERT_EQ(o.status, 0) << o.err;
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(o.out);
    // The same bounds as in the --bounds text, in the order X1 to X4; the two must be changed
    // together.
    const double lo[4] = {100, -0.5, 20, 1.2}, hi[4] = {400, -0.5, 60, 2.5};
    for (int p = 0; p < 4; ++p) {
        EXPECT_GE(j.at("params")[p].get<double>(), lo[p]) << p;
        EXPECT_LE(j.at("params")[p].get<double>(), hi[p]) << p;
    }
    // An exact comparison is right here: -0.5 has an exact binary form, and a fixed parameter must
    // come back as given, without any rounding from the search.
    EXPECT_EQ(j.at("params")[1].get<double>(), -0.5);

    // GR2M, monthly: the flows of known parameters give them back closely.
    write_file(dir / "monthly.csv", csv(monthly_series()));
    const Outcome m = orvalis({"calibrate", "gr2m", "monthly.csv", "--bounds", "10:2000,0.1:3"});
    ASSERT_EQ(m.status, 0) << m.err;
    const nlohmann::ordered_json mj = nlohmann::ordered_json::parse(m.out);
    // The default warm-up is round(8760 / step) rows. At the GR2M default of 720 hours that is
    // 8760 / 720 = 12.17, so 12 rows, the months of 2001.
    EXPECT_EQ(mj.at("warmup"), (nlohmann::ordered_json{{"first", "2001-01-01"}, {"last", "2001-12-01"}}));
    EXPECT_GT(mj.at("value").get<double>(), 0.999);
    // The tolerances accept X1 from 360 to 400 and X2 from 0.80 to 0.90, since a search of limited
    // length comes close to the known values without hitting them.
    EXPECT_NEAR(mj.at("params")[0].get<double>(), 380, 20);
    EXPECT_NEAR(mj.at("params")[1].get<double>(), 0.85, 0.05);
}

// Needs data kept outside the test; without them the series is empty and the test is skipped, not
// failed. With them, the default warm-up takes the first 365 of 730 rows and the rest is scored.
TEST_F(CliTest, CalibrationOfTheSharedCatchmentFitsAndEvaluatesAlike)
{
    const Series s = catchment_series(2 * 365);
    if (s.dates.empty())
        GTEST_SKIP() << "shared catchment data not on this machine";
    write_file(dir / "catchment.csv", csv(s));
    const Outcome o = orvalis({"calibrate", "gr4j", "catchment.csv"});
    ASSERT_EQ(o.status, 0) << o.err;
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(o.out);
    EXPECT_GT(j.at("value").get<double>(), 0.7);
    EXPECT_EQ(j.at("period"), (nlohmann::ordered_json{{"first", s.dates[365]}, {"last", s.dates[729]}}));
    // Counts the flows present in the scored year. Missing ones are NaN and must not be counted as
    // steps, so the expected number comes from the data and not from the 365 rows.
    int observed = 0;
    for (std::size_t i = 365; i < 730; ++i)
        observed += std::isnan(s.Q[i]) ? 0 : 1;
    EXPECT_EQ(j.at("steps").get<int>(), observed);
    const Outcome e = orvalis({"evaluate", "gr4j", "catchment.csv", "--params", params_text(j.at("params"))});
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(bits(nlohmann::ordered_json::parse(e.out).at("NSE").at("value").get<double>()),
              bits(j.at("value").get<double>()));
}

// ---- errors of evaluate and calibrate ------------------------------------------------

TEST_F(CliTest, BadFittingInputGivesOneLineNamingTheFileStatusTwoAndNoOutput)
{
    // 400 rows from 2001-01-01 reach 2002-02-04. After the default warm-up of 365 rows, 35 are
    // left, from 2002-01-01 on, and those dates appear in the messages below.
    const Series s = example_series(400);
    write_file(dir / "good.csv", csv(s));
    // Exactly as long as the default warm-up, round(8760 / 24) = 365 rows, the longest daily file
    // that leaves nothing to evaluate.
    write_file(dir / "short.csv", csv(example_series(365)));
    write_file(dir / "rain.csv", csv(s, false));
    // Dates, rainfall and PE stay as they are, so the lack of observed flows is the one thing
    // wrong with this file.
    Series none = s;
    none.Q.assign(none.Q.size(), kNaN);
    write_file(dir / "unobserved.csv", csv(none));
    const std::string temps = "1.5,2.6,6.4,9.9,14.3,17.9,20.3,19.6,15.6,10.9,5.4,2.4";
    // Each message is the whole line on standard error without its newline, so rewording an error
    // means changing it here too. Cases on good.csv leave the input empty. Where good.csv comes
    // before a bad file, the good one must give no output either.
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string input; // in.csv
        std::string message;
    } cases[] = {
        {"observed flow not a number", {"evaluate", "gr4j", "--params", "350,0,90,1.7", "in.csv"},
         "date,P,E,Q\n2001-01-01,1,2,3\n2001-01-02,1,2,abc\n", "orvalis evaluate: in.csv:3: cannot read observed flow 'abc'"},
        {"observed flow infinite", {"calibrate", "gr4j", "in.csv"}, "2001-01-01,1,2,inf\n",
         "orvalis calibrate: in.csv:1: cannot read observed flow 'inf'"},
        {"observed column missing", {"calibrate", "gr4j", "in.csv"}, "2001-01-01,1,2\n",
         "orvalis calibrate: in.csv:1: expected 4 columns date,rainfall,PE,observed, found 3"},
        {"PE column with PE from a file", {"evaluate", "gr4j", "--params", "350,0,90,1.7", "--pe-from", "good.csv", "in.csv"},
         "2001-01-01,1,2,3\n", "orvalis evaluate: in.csv:1: expected 3 columns date,rainfall,observed, found 4"},
        {"bad rainfall, line numbers kept", {"evaluate", "gr4j", "--params", "350,0,90,1.7", "in.csv"},
         "date,P,E,Q\n\n2001-01-01,x,2,3\n", "orvalis evaluate: in.csv:3: cannot read rainfall 'x'"},
        {"too short for the default warm-up", {"calibrate", "gr4j", "short.csv"}, "",
         "orvalis calibrate: short.csv: 365 rows: the default warm-up of one year (365 rows) leaves no row to "
         "evaluate; give --warmup or --period"},
        {"warm-up to the last row", {"evaluate", "gr4j", "--params", "350,0,90,1.7", "--warmup", "2001-01-01:2002-02-04", "good.csv"}, "",
         "orvalis evaluate: good.csv: --warmup 2001-01-01:2002-02-04 ends on the last row and leaves no row to evaluate"},
        {"unknown date in the warm-up", {"calibrate", "gr4j", "good.csv", "--warmup", "2000-01-01:2001-12-31"}, "",
         "orvalis calibrate: good.csv: --warmup 2000-01-01:2001-12-31: no row dated 2000-01-01"},
        {"unknown last date of the period", {"calibrate", "gr4j", "good.csv", "--period", "2001-06-01:2003-01-01"}, "",
         "orvalis calibrate: good.csv: --period 2001-06-01:2003-01-01: no row dated 2003-01-01"},
        {"period ending before it starts", {"calibrate", "gr4j", "good.csv", "--period", "2001-06-01:2001-05-01"}, "",
         "orvalis calibrate: good.csv: --period 2001-06-01:2001-05-01: 2001-05-01 (line 122) comes before 2001-06-01 "
         "(line 153)"},
        {"period inside the warm-up", {"calibrate", "gr4j", "good.csv", "--warmup", "2001-01-01:2001-03-31", "--period", "2001-03-01:2001-12-31"}, "",
         "orvalis calibrate: good.csv: --period 2001-03-01:2001-12-31 starts on 2001-03-01, before the warm-up ends on "
         "2001-03-31; the period must follow the warm-up"},
        {"warm-up not a range", {"calibrate", "gr4j", "good.csv", "--warmup", "2001-01-01"}, "",
         "orvalis calibrate: --warmup: expected FIRST:LAST, two dates YYYY-MM-DD or YYYYMMDDhhmm (or none), got "
         "'2001-01-01'"},
        {"period with an invalid date", {"evaluate", "gr4j", "--params", "350,0,90,1.7", "good.csv", "--period", "2001-02-30:2001-12-31"}, "",
         "orvalis evaluate: --period: expected FIRST:LAST, two dates YYYY-MM-DD or YYYYMMDDhhmm, got "
         "'2001-02-30:2001-12-31'"},
        {"no observed flow in the period", {"calibrate", "gr4j", "good.csv", "unobserved.csv"}, "",
         "orvalis calibrate: unobserved.csv: the period 2002-01-01:2002-02-04 holds 0 observed flows; calibration "
         "needs 2 or more"},
        {"second file unreadable", {"calibrate", "gr4j", "good.csv", "absent.csv"}, "",
         "orvalis calibrate: absent.csv: cannot open: No such file or directory"},
        {"PE computed before 1900 names the file", {"calibrate", "gr4j", "--lat-deg", "46", "--temps", temps, "in.csv"},
         "1899-12-31,1,1\n", "orvalis calibrate: in.csv: start 189912310000: the evapotranspiration calendar starts "
                             "on 1900-01-01"},
        {"bounds of the wrong count", {"calibrate", "gr4j", "good.csv", "--bounds", "10:100,1:2"}, "",
         "orvalis calibrate: --bounds: expected 4 pairs lo:hi for X1,X2,X3,X4, got 2 pairs"},
        {"bounds not a pair", {"calibrate", "gr2m", "good.csv", "--bounds", "10:100,0.5"}, "",
         "orvalis calibrate: --bounds: '0.5' is not a pair lo:hi (expected 2 pairs lo:hi for X1,X2)"},
        {"bounds reversed", {"calibrate", "gr2m", "good.csv", "--bounds", "10:100,2:1"}, "",
         "orvalis calibrate: --bounds: the lower bound of X2, 2, is above its upper bound 1"},
        {"bounds not numbers", {"calibrate", "gr2m", "good.csv", "--bounds", "10:x,1:2"}, "",
         "orvalis calibrate: --bounds: cannot read 'x' as a number (expected an upper bound of X1)"},
        {"gr4j step not dividing the day", {"calibrate", "gr4j", "good.csv", "--step", "5"}, "",
         "orvalis calibrate: --step 5: a time step below 24 hours must divide the day into whole steps"},
        {"standard input twice", {"calibrate", "gr4j", "-", "-"}, "",
         "orvalis calibrate: FILE: standard input ('-') can be read once only"},
        {"parameters of the other model", {"evaluate", "gr2m", "--params", "350,0,90,1.7", "good.csv"}, "",
         "orvalis evaluate: --params: expected 2 numbers X1,X2, got 4"},
        {"gr4j step below a minute", {"calibrate", "gr4j", "good.csv", "--step", "1e-300"}, "",
         "orvalis calibrate: --step 1e-300: a time step must be from one minute to one year (1/60 to 8784 hours)"},
        {"gr2m step below a minute", {"evaluate", "gr2m", "--params", "400,1", "good.csv", "--step", "0.0166"}, "",
         "orvalis evaluate: --step 0.0166: a time step must be from one minute to one year (1/60 to 8784 hours)"},
        {"gr2m step beyond a year", {"evaluate", "gr2m", "--params", "400,1", "good.csv", "--step", "8785"}, "",
         "orvalis evaluate: --step 8785: a time step must be from one minute to one year (1/60 to 8784 hours)"},
        {"a negative thread count", {"calibrate", "gr4j", "good.csv", "--threads", "-1"}, "",
         "orvalis calibrate: --threads: expected a whole number from 0 to 2147483647, got '-1'"},
        {"a thread count not whole", {"calibrate", "gr4j", "good.csv", "--threads", "1.5"}, "",
         "orvalis calibrate: --threads: expected a whole number from 0 to 2147483647, got '1.5'"},
        {"a negative seed", {"calibrate", "gr4j", "good.csv", "--seed", "-1"}, "",
         "orvalis calibrate: --seed: expected a whole number from 0 to 18446744073709551615, got '-1'"},
        {"no model run allowed", {"calibrate", "gr4j", "good.csv", "--max-runs", "0"}, "",
         "orvalis calibrate: --max-runs: expected a whole number from 1 to 2147483647, got '0'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // in.csv is written again for each case, so no case sees the content of the one before.
        write_file(dir / "in.csv", c.input);
        std::vector<std::string> args = c.args;
        // With --output, a failure must leave no file behind. out.json is not removed between
        // cases, so one case that wrote it would make the later ones fail as well.
        args.insert(args.end(), {"--output", "out.json"});
        const Outcome o = orvalis(args, c.input);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.message + "\n");
        EXPECT_FALSE(fs::exists(dir / "out.json"));
    }
    // Option values refused by the option parser: one line, status 2.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"calibrate", "gr7j", "good.csv"},
                                                 {"calibrate", "gr4j", "good.csv", "--criterion", "bias"},
                                                 {"calibrate", "gr4j", "good.csv", "--transform", "cube"},
                                                 {"calibrate", "gr4j", "good.csv", "--threads", "-1"},
                                                 {"calibrate", "gr4j", "good.csv", "--seed", "-1"},
                                                 {"calibrate", "gr4j", "good.csv", "--max-runs", "0"},
                                                 {"calibrate", "gr4j"},
                                                 {"evaluate", "gr4j", "good.csv"}}) {
        // Here the wording is left open; the status, the empty output and the single line are what
        // count.
        const Outcome o = orvalis(args);
        EXPECT_EQ(o.status, 2) << args[1];
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
}

// Data that leave nothing to fit are refused, each in its own words, as
// every surface refuses them (the rule is the catalog's).
TEST_F(CliTest, CalibrationRefusesDataThatLeaveNothingToFit)
{
    const Series s = example_series(400);
    // Gives a copy of the series with the change applied to each row. The copy is needed because
    // several cases start from the same s.
    const auto with = [&s](auto change) {
        Series t = s;
        for (std::size_t i = 0; i < t.Q.size(); ++i)
            change(t, i);
        return t;
    };
    // The rows left after the default warm-up, 365 to 399 of the series. The case with a warm-up
    // of its own spells out its one-day period instead.
    const std::string period = "the period 2002-01-01:2002-02-04";
    // The messages lack the prefix with command and file, which the loop adds. In the rainfall
    // case the values alternate between 0 and -1, and a negative value counts as missing, so no
    // row has rain.
    const struct {
        const char* label;
        Series series;
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {"every flow missing", with([](Series& t, std::size_t i) { t.Q[i] = kNaN; }), {},
         period + " holds 0 observed flows; calibration needs 2 or more"},
        {"a warm-up to the last row but one", s, {"--warmup", "2001-01-01:2002-02-03"},
         "the period 2002-02-04:2002-02-04 holds 1 observed flow; calibration needs 2 or more"},
        {"constant flows", with([](Series& t, std::size_t i) { t.Q[i] = 1.5; }), {},
         "every observed flow of " + period + " is 1.5: flows without variance leave no criterion to calibrate on"},
        {"flows whose squares overflow", with([](Series& t, std::size_t i) { t.Q[i] *= 1e300; }), {},
         "the observed flows of " + period + " or their squares are beyond the range of doubles: give the flows in "
                                             "other units"},
        {"no rainfall at all", with([](Series& t, std::size_t i) { t.P[i] = i % 2 ? -1.0 : 0.0; }), {},
         "the run 2001-01-01:2002-02-04 holds no rainfall (every value is missing or 0): nothing for the model to "
         "fit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write_file(dir / "in.csv", csv(c.series));
        std::vector<std::string> args = {"calibrate", "gr4j", "in.csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = orvalis(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "orvalis calibrate: in.csv: " + c.message + "\n");
    }
    // GR4J at monthly steps on its default bounds: X4 would lie under one
    // step; bounds of the caller's are searched.
    std::string monthly = "date,rainfall,pe,observed\n";
    // Builds four years of months from 2001-01 on, with values that vary by remainders and so are
    // the same in each run. For m = 13 the row is 2002-02-01 with rainfall 40 + 31 = 71, PE 20 +
    // 23 = 43 and flow 10 + 49 = 59.
    for (int m = 0; m < 48; ++m)
        monthly += std::to_string(2001 + m / 12) + "-" + (m % 12 < 9 ? "0" : "") + std::to_string(m % 12 + 1) +
                   "-01," + std::to_string(40 + (m * 37) % 90) + "," + std::to_string(20 + (m * 11) % 60) + "," +
                   std::to_string(10 + (m * 23) % 50) + "\n";
    write_file(dir / "in.csv", monthly);
    // A step of 720 hours is 30 days, so the upper limit of 20 days for X4 is 20 / 30 = 0.666667
    // steps, as the message says.
    const Outcome collapsed = orvalis({"calibrate", "gr4j", "--step", "720", "in.csv"});
    EXPECT_EQ(collapsed.status, 2);
    EXPECT_EQ(collapsed.err,
              "orvalis calibrate: in.csv: at a step of 720 h the default bounds of X4 are 0.5 to 0.666667 steps, "
              "under one step (X4 is at most 20 days): the unit hydrographs' time base cannot be fitted; give "
              "bounds of your own, or calibrate GR2M at monthly steps\n");
    // The same file is accepted once X4 may go up to 3 steps. Just the status is checked, so 40
    // runs are enough.
    const Outcome bounded = orvalis(
        {"calibrate", "gr4j", "--step", "720", "--bounds", "10:5000,-20:20,1:2000,0.5:3", "--max-runs", "40", "in.csv"});
    EXPECT_EQ(bounded.status, 0) << bounded.err;

    // On log flows the transform is named; a criterion on flows that vary
    // is calibrated.
    write_file(dir / "in.csv", csv(with([](Series& t, std::size_t i) { t.Q[i] = 1e300 / (1.0 + i % 3); })));
    // The flows are 1e300, 5e299 and 3.3e299 in turn. Their squares overflow, but their logarithms
    // are near 690, so the range has to be judged on the transformed flows.
    const Outcome log = orvalis({"calibrate", "gr4j", "--transform", "log", "in.csv"});
    EXPECT_EQ(log.status, 0) << log.err;
    // The square root brings the flows down to at most 1e150, whose square of 1e300 still fits in
    // a double.
    const Outcome raw = orvalis({"calibrate", "gr4j", "--transform", "sqrt", "--criterion", "kge", "in.csv"});
    EXPECT_EQ(raw.status, 0) << raw.err;
}

// Looks for fixed pieces of text in each help page, so a change of a default or a format that is
// not carried into the help, or a reworded help, fails here.
TEST_F(CliTest, FittingHelpGivesTheFormatsDefaultsAndAnExample)
{
    const struct {
        const char* command;
        std::vector<const char*> words;
    } pages[] = {
        {"evaluate", {"date,rainfall,PE,observed", "date,rainfall,observed", "NA", "negative", "round(8760 / step)",
                      "default 24 for gr4j, 720 for gr2m", "default 0.6,0.7", "\"reason\"", "KGE2", "Example"}},
        {"calibrate", {"date,rainfall,PE,observed", "JSON Lines", "lo:hi,lo:hi", "default 0", "every core",
                       "default 500 for gr4j", "--warmup none", "Example", "--threads"}},
        {"gr4j", {"--state-in", "--state-out", "uh1", "missing_count", "to the bit"}},
        {"gr2m", {"--state-in", "--state-out", "routing_store"}},
    };
    for (const auto& page : pages) {
        const Outcome o = orvalis({page.command, "--help"});
        EXPECT_EQ(o.status, 0);
        for (const char* word : page.words)
            EXPECT_NE(o.out.find(word), std::string::npos) << page.command << ": " << word;
    }
    const Outcome top = orvalis({"--help"});
    EXPECT_NE(top.out.find("evaluate"), std::string::npos);
    EXPECT_NE(top.out.find("calibrate"), std::string::npos);
}

} // namespace
