// The model, criterion and transform tables against the core routines they
// name, and against the command line, which offers every model, criterion
// and transform of the tables with the tables' defaults: the run, evaluate,
// calibrate and report subcommands, their help and the state files.
#include "catalog/model_table.h"
#include "orvalis.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/observed_data.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>

using namespace cli_fixture;
using namespace observed_data;

namespace {

// Works on a copy of the argument, so a table name passed in stays as it is.
std::string upper(std::string s)
{
    // The cast to unsigned char is needed because std::toupper is undefined for a negative value,
    // which a char above 127 has where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Returns a reference to a static vector, so the data() pointers the tests take from it stay valid
// after the call. A code without a case falls through to GR4J's four values, so a model with other
// parameters needs its own vector and case here.
const std::vector<double>& params_of(const orvalis::Model& m)
{
    static const std::vector<double> gr4j = {320, -0.8, 75, 2.1}, gr2m = {380, 0.85}, gr5j = {320, -0.8, 75, 2.1, 0.4},
                                     gr6j = {320, -0.8, 75, 2.1, 0.4, 8.0}, gr1a = {0.7};
    switch (m.code) {
    case ORVALIS_MODEL_GR2M: return gr2m;
    case ORVALIS_MODEL_GR5J: return gr5j;
    case ORVALIS_MODEL_GR6J: return gr6j;
    case ORVALIS_MODEL_GR1A: return gr1a;
    }
    return gr4j;
}

// A series the model runs on at its default step, with observed flows.
Series series_of(const orvalis::Model& m)
{
    if (m.code == ORVALIS_MODEL_GR2M)
        return monthly_series();
    if (m.code == ORVALIS_MODEL_GR1A)
        return annual_series();
    // GR4J, GR5J and GR6J share this series; only the monthly and the annual model need one of
    // their own.
    return example_series(730);
}

// The lengths come from the public constants and not from the table, so that the first test
// compares two independent sources. An unknown code gives -1, which no real length equals, so a
// model left out here fails that comparison.
int state_length_of(int code)
{
    switch (code) {
    case ORVALIS_MODEL_GR4J: return ORVALIS_GR4J_STATE_LENGTH;
    case ORVALIS_MODEL_GR2M: return ORVALIS_GR2M_STATE_LENGTH;
    case ORVALIS_MODEL_GR5J: return ORVALIS_GR5J_STATE_LENGTH;
    case ORVALIS_MODEL_GR6J: return ORVALIS_GR6J_STATE_LENGTH;
    case ORVALIS_MODEL_GR1A: return ORVALIS_GR1A_STATE_LENGTH;
    }
    return -1;
}

// Joins the two default fills with a comma, the form --fill takes on the command line and the help
// prints. Using format_number on both sides lets the help test search for the exact text.
std::string fill_text()
{
    return format_number(orvalis::kDefaultFill[0]) + "," + format_number(orvalis::kDefaultFill[1]);
}

TEST(ModelTable, EachModelIsTheCoreModelOfItsCode)
{
    // A sixth model stops the test here, as a reminder that params_of, series_of and
    // state_length_of choose by model code and need a look too.
    ASSERT_EQ(std::size(orvalis::kModels), 5u);
    for (const orvalis::Model& m : orvalis::kModels) {
        SCOPED_TRACE(m.name);
        // The lookups are compared by address: they must return the table's own entry, not an
        // equal copy of it.
        EXPECT_EQ(orvalis::model_named(m.name), &m);
        EXPECT_EQ(orvalis::model_named(m.function), &m);
        // Tries a name in mixed case: the first two letters in upper case and the rest as the
        // table has them, so "gr4j" is looked up as "GR4j".
        EXPECT_EQ(orvalis::model_named(upper(m.name).substr(0, 2) + (m.name + 2)), &m);
        EXPECT_EQ(upper(m.name), m.function);
        EXPECT_EQ(orvalis_model_parameters(m.code), m.parameters);
        // Rebuilds the comma-separated list from the single parameter names. The first one gets no
        // comma in front, so the result has no spaces and no comma at either end, as param_names
        // must.
        std::string names;
        for (int p = 0; p < m.parameters; ++p)
            names += (p ? "," : "") + std::string(m.parameter[p].name);
        EXPECT_EQ(names, m.param_names);
        EXPECT_EQ(orvalis::model_of_code(m.code), &m);
        EXPECT_EQ(m.state_length, state_length_of(m.code));
        // The state file's fields cover the state.
        int fields = 0;
        // A field counts one for a single number and its length for an array. In a gr4j state that
        // is three single numbers and the arrays uh1 of 495 and uh2 of 990, 1488 values together.
        for (int k = 0; k < m.state_fields; ++k)
            fields += m.state_field[k].count;
        EXPECT_EQ(fields, m.state_length);
        // The flow must stay the first column: the command line tests read it as value 0 of an
        // output row.
        EXPECT_STREQ(m.column[0].name, "flow");
        std::vector<double> lower_bounds, upper_bounds;
        orvalis::default_bounds(m, m.default_step, lower_bounds, upper_bounds);
        EXPECT_EQ(lower_bounds.size(), static_cast<std::size_t>(m.parameters));
        EXPECT_EQ(upper_bounds.size(), static_cast<std::size_t>(m.parameters));
    }
    // Near misses: the lookup ignores case but not length or blanks, so a name cut short, one
    // letter too long or followed by a space finds nothing, and neither does the empty name.
    for (const char* name : {"", "gr4", "gr4jx", "GR2M ", "gr7j", "gr1"})
        EXPECT_EQ(orvalis::model_named(name), nullptr) << "'" << name << "'";
}

TEST(ModelTable, TheStepRuleIsTheRunsRule)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // GR5J and GR6J take GR4J's steps.
    const struct {
        // A step in hours, then whether each model takes it. Below a day GR4J needs a whole number
        // of steps in 24 hours: 6 gives 4 and passes, 5 and 7 do not. From a day up it takes even
        // 36.5. GR2M refuses only zero and the negative step, and lets NaN through. GR1A takes
        // 8760 (365 times 24) and 8784 (366 times 24), but neither 8759 nor 8785.
        double step;
        bool gr4j, gr2m, gr1a;
    } cases[] = {
        {nan, false, true, false},       {-24.0, false, false, false}, {0.0, false, false, false},
        {1.0 / 60.0, true, true, false}, {0.25, true, true, false},    {5.0, false, true, false},
        {6.0, true, true, false},        {7.0, false, true, false},    {24.0, true, true, false},
        {36.5, true, true, false},       {720.0, true, true, false},   {8759.0, true, true, false},
        {8760.0, true, true, true},      {8784.0, true, true, true},   {8785.0, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        for (const orvalis::Model& m : orvalis::kModels) {
            // The models without a branch of their own, GR5J and GR6J among them, fall to the GR4J
            // column of the case.
            const bool expected = m.code == ORVALIS_MODEL_GR2M   ? c.gr2m
                                  : m.code == ORVALIS_MODEL_GR1A ? c.gr1a
                                                                 : c.gr4j;
            EXPECT_EQ(orvalis::accepts_step(m, c.step), expected) << m.name;
            // One step of the model's run refuses exactly the steps the
            // table refuses.
            std::vector<double> state(static_cast<std::size_t>(m.state_length));
            // The state has to be a valid one before the run, so that a refusal below can be put
            // down to the step.
            ASSERT_EQ(m.initial_state(params_of(m).data(), orvalis::kDefaultFill, state.data()), ORVALIS_OK);
            const double P = 3.0, E = 1.0;
            double Q = 0.0;
            // Only the first column gets a buffer. The other pointers are null, which the run has
            // to accept as columns nobody wants.
            double* const series[orvalis::kMaxColumns] = {&Q};
            const int status = m.run(1, c.step, params_of(m).data(), &P, &E, state.data(), series);
            // Only ORVALIS_E_STEP counts as a refusal here. For a step of 5 hours GR4J's table
            // entry is false and the run must return that code, so both sides are false; any other
            // status counts as the step being accepted.
            EXPECT_EQ(status != ORVALIS_E_STEP, expected) << m.name;
        }
    }
}

TEST(ModelTable, TheRunAllowanceIsTheCalibrationsOwn)
{
    for (const orvalis::Model& m : orvalis::kModels) {
        SCOPED_TRACE(m.name);
        const Series s = series_of(m);
        // The braces zero the whole structure, so the fields not set below, the criterion among
        // them, keep the value 0.
        orvalis_calibration pb{};
        pb.model = m.code;
        pb.step = m.default_step;
        pb.n = static_cast<int>(s.P.size());
        pb.P = s.P.data();
        pb.E = s.E.data();
        pb.Qobs = s.Q.data();
        pb.fill[0] = orvalis::kDefaultFill[0];
        pb.fill[1] = orvalis::kDefaultFill[1];
        pb.warmup = static_cast<int>(orvalis::first_year_steps(m.default_step));
        pb.end = pb.n;
        std::vector<double> work(s.P.size());
        // Captures the problem by reference and changes nothing in it but max_runs, so two calls
        // differ in the allowance alone. The work buffer is reused from one call to the next.
        const auto calibrated = [&](int max_runs) {
            pb.max_runs = max_runs;
            orvalis_calibration_result r{};
            EXPECT_EQ(orvalis_calibrate(&pb, work.data(), &r), ORVALIS_OK);
            return r;
        };
        // A calibration given no number of runs is the one given the
        // table's number, to the bit.
        const int allowance = orvalis::default_runs(m);
        // A max_runs of 0 stands for "not given" and makes the routine choose its own allowance.
        const orvalis_calibration_result unset = calibrated(0), given = calibrated(allowance);
        // A search may stop before its allowance is used up, so the count is bounded and not
        // fixed.
        EXPECT_LE(unset.runs, allowance);
        EXPECT_EQ(unset.runs, given.runs);
        for (int p = 0; p < m.parameters; ++p)
            EXPECT_EQ(bits(unset.params[p]), bits(given.params[p])) << p;
        EXPECT_EQ(bits(unset.score.value), bits(given.score.value));
        // GR2M's search on its series uses the whole allowance.
        if (m.code == ORVALIS_MODEL_GR2M) {
            // This keeps the comparison above meaningful. If every search stopped early, a table
            // allowance different from the routine's could still give equal results; a search cut
            // off by the allowance shows the difference.
            EXPECT_EQ(unset.runs, allowance);
        }
    }
}

TEST(ModelTable, CriteriaAndTransformsAreTheCoreOnesInAnyCase)
{
    ASSERT_EQ(std::size(orvalis::kCriteria), static_cast<std::size_t>(ORVALIS_CRITERIA));
    ASSERT_EQ(std::size(orvalis::kTransforms), static_cast<std::size_t>(ORVALIS_TRANSFORM_CODES));
    const Series s = example_series(400);
    std::vector<double> work(s.P.size());
    for (const orvalis::Criterion& c : orvalis::kCriteria) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.name, orvalis_criterion_name(c.code));
        EXPECT_EQ(orvalis::criterion_named(lower(c.name)), &c);
        // With true as second argument the lookup finds only criteria a calibration can use and
        // gives null for the others, while the plain lookup above finds them all.
        EXPECT_EQ(orvalis::criterion_named(c.name, true), c.calibrated ? &c : nullptr);
        // A criterion is calibrated when the calibration routine takes it.
        orvalis_calibration pb{};
        pb.model = ORVALIS_MODEL_GR4J;
        pb.step = 24.0;
        pb.n = static_cast<int>(s.P.size());
        pb.P = s.P.data();
        pb.E = s.E.data();
        pb.Qobs = s.Q.data();
        pb.fill[0] = orvalis::kDefaultFill[0];
        pb.fill[1] = orvalis::kDefaultFill[1];
        pb.warmup = 30;
        pb.end = pb.n;
        pb.criterion = c.code;
        // One run is enough, since only the check of the arguments matters here and not how good
        // the fit is.
        pb.max_runs = 1;
        orvalis_calibration_result r{};
        // Any status but ORVALIS_E_ARGUMENT counts as the criterion being taken. The rest of the
        // problem is the same for each criterion, so a difference in this status comes from the
        // criterion.
        EXPECT_EQ(orvalis_calibrate(&pb, work.data(), &r) != ORVALIS_E_ARGUMENT, c.calibrated);
    }
    for (const orvalis::Transform& t : orvalis::kTransforms) {
        SCOPED_TRACE(t.name);
        EXPECT_STREQ(t.name, orvalis_transform_name(t.code));
        EXPECT_EQ(orvalis::transform_named(upper(t.name)), &t);
    }
    EXPECT_EQ(orvalis::criterion_named("nse2"), nullptr);
    EXPECT_EQ(orvalis::transform_named("exp"), nullptr);
}

// For each model the test writes the same series twice, with observed flows for evaluate, report
// and calibrate and without them for the run. It then compares each command given no options with
// the same command given the table's defaults. The files are overwritten from model to model.
TEST_F(CliTest, TheCommandLineOffersEveryModelWithTheTablesDefaults)
{
    for (const orvalis::Model& m : orvalis::kModels) {
        SCOPED_TRACE(m.name);
        const Series s = series_of(m);
        write_file(dir / "observed.csv", csv(s));
        std::string run_input = "date,rainfall,pe\n";
        for (std::size_t i = 0; i < s.dates.size(); ++i)
            run_input += s.dates[i] + "," + format_number(s.P[i]) + "," + format_number(s.E[i]) + "\n";
        // The numbers are written with format_number so that they read back as the same doubles;
        // the comparison to the bit further down depends on it.
        write_file(dir / "forcing.csv", run_input);
        const std::string params = join(params_of(m));
        const std::string step = format_number(m.default_step);

        // The run subcommand: the default step and fill are the table's,
        // the state file has the model's name and state length.
        const Outcome run = orvalis({m.name, "--params", params, "forcing.csv", "--state-out", "state.json"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> explicit_args = {m.name, "--params", params, "forcing.csv", "--step", step};
        // The run subcommand has --fill only for models with stores to fill, so it is left out for
        // the others.
        if (m.fills > 0) {
            explicit_args.push_back("--fill");
            explicit_args.push_back(fill_text());
        }
        const Outcome explicit_run = orvalis(explicit_args);
        EXPECT_EQ(run.out, explicit_run.out);
        // Every column of the run, and the state, are the model's routine's
        // to the bit, under the table's column names.
        const Table table = parse_output(run.out);
        // The header of the output counts the date column but the parsed rows do not: header entry
        // k + 1 names value k of a row.
        std::vector<std::string> header = {"date"};
        for (int k = 0; k < m.columns; ++k)
            header.emplace_back(m.column[k].name);
        EXPECT_EQ(table.header, header);
        const std::size_t n = s.P.size();
        std::vector<double> routine_state(static_cast<std::size_t>(m.state_length));
        ASSERT_EQ(m.initial_state(params_of(m).data(), orvalis::kDefaultFill, routine_state.data()), ORVALIS_OK);
        std::vector<std::vector<double>> columns(static_cast<std::size_t>(m.columns), std::vector<double>(n));
        // The vectors in columns own the buffers and series only points into them, so columns must
        // not be resized from here on. Slots past the model's columns stay null.
        double* series[orvalis::kMaxColumns] = {};
        for (int k = 0; k < m.columns; ++k)
            series[k] = columns[static_cast<std::size_t>(k)].data();
        // The run moves routine_state on in place, from the initial state to the state after the
        // last step, which is what the state file is compared with below.
        ASSERT_EQ(m.run(static_cast<int>(n), m.default_step, params_of(m).data(), s.P.data(), s.E.data(),
                        routine_state.data(), series),
                  ORVALIS_OK);
        ASSERT_EQ(table.rows.size(), n);
        for (std::size_t t = 0; t < n; ++t)
            for (std::size_t k = 0; k < columns.size(); ++k)
                ASSERT_EQ(bits(table.rows[t][k]), bits(columns[k][t])) << "row " << t << " " << m.column[k].name;

        // An ordered_json keeps the fields in the order of the file. The plain json type sorts
        // them by name, and the values collected below would no longer line up with the routine's
        // state.
        const nlohmann::ordered_json state = nlohmann::ordered_json::parse(read_file(dir / "state.json"));
        EXPECT_EQ(state.at("model"), m.name);
        std::vector<double> written;
        // Flattens the file into one list: a single number adds one value and an array all of its
        // entries, in file order. The model's name is skipped because it is not part of the state.
        for (const auto& [key, value] : state.items()) {
            if (key == "model")
                continue;
            if (value.is_array())
                for (const auto& v : value)
                    written.push_back(v.get<double>());
            else
                written.push_back(value.get<double>());
        }
        ASSERT_EQ(written.size(), routine_state.size());
        for (std::size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(bits(written[i]), bits(routine_state[i])) << i;
        std::size_t values = 0;
        for (const auto& [key, value] : state.items())
            values += key == "model" ? 0 : value.is_array() ? value.size() : 1;
        EXPECT_EQ(values, static_cast<std::size_t>(m.state_length));

        // evaluate and report: every transform by its name, the defaults
        // of the table.
        for (const orvalis::Transform& t : orvalis::kTransforms) {
            // Evaluate, unlike the run subcommand, is given --fill for every model in the second
            // call below.
            const Outcome e = orvalis({"evaluate", m.name, "observed.csv", "--params", params, "--transform", t.name});
            ASSERT_EQ(e.status, 0) << e.err;
            const nlohmann::json j = nlohmann::json::parse(e.out);
            EXPECT_EQ(j.at("model"), m.name);
            EXPECT_EQ(j.at("transform"), t.name);
            for (const orvalis::Criterion& c : orvalis::kCriteria)
                EXPECT_TRUE(j.contains(c.name)) << e.out;
            const Outcome given = orvalis({"evaluate", m.name, "observed.csv", "--params", params, "--transform",
                                           t.name, "--step", step, "--fill", fill_text()});
            EXPECT_EQ(e.out, given.out);
        }
        const Outcome report = orvalis({"report", m.name, "observed.csv", "--params", params, "--output", "page.html"});
        EXPECT_EQ(report.status, 0) << report.err;

        // calibrate: each criterion a calibration uses, in lower case, with
        // the table's run allowance; the others refused.
        for (const orvalis::Criterion& c : orvalis::kCriteria) {
            // The criterion is asked for in lower case, but the answer must carry the table's own
            // spelling.
            const Outcome o = orvalis({"calibrate", m.name, "observed.csv", "--criterion", lower(c.name)});
            if (!c.calibrated) {
                // A refusal is exit status 2 with nothing on standard output.
                EXPECT_EQ(o.status, 2) << c.name;
                EXPECT_EQ(o.out, "");
                continue;
            }
            ASSERT_EQ(o.status, 0) << o.err;
            const nlohmann::json j = nlohmann::json::parse(o.out);
            EXPECT_EQ(j.at("model"), m.name);
            EXPECT_EQ(j.at("criterion"), c.name);
            EXPECT_EQ(j.at("params").size(), static_cast<std::size_t>(m.parameters));
            EXPECT_LE(j.at("runs").get<int>(), orvalis::default_runs(m));
            // The whole output is compared, so the parameters, the score and the run count must
            // all agree between the default and the explicit allowance.
            const Outcome allowed = orvalis({"calibrate", m.name, "observed.csv", "--criterion", lower(c.name),
                                             "--max-runs", std::to_string(orvalis::default_runs(m))});
            EXPECT_EQ(o.out, allowed.out);
        }

        // Help: every subcommand taking a model names it and its defaults
        // ("default 24 for gr4j, 720 for gr2m"); the run subcommand offers
        // --fill to models with stores to fill.
        const std::string defaults = step + " for " + m.name;
        // A model without fills has no such default to show, so its entry repeats the search for
        // the step and the page list keeps one shape for all models.
        const std::string fill_words = m.fills > 0 ? "(default " + fill_text() + ")" : "(default " + step;
        const struct {
            const char* command;
            std::vector<std::string> words;
        } pages[] = {
            {"evaluate", {m.name, defaults, "default " + fill_text()}},
            {"report", {m.name, defaults, "default " + fill_text()}},
            {"calibrate",
             {m.name, defaults, "default " + fill_text(), std::to_string(orvalis::default_runs(m)) + " for " + m.name}},
            {m.name, {"(default " + step, fill_words}},
        };
        // The last page is the model's own: its name is itself the subcommand for a run.
        for (const auto& page : pages) {
            const Outcome o = orvalis({page.command, "--help"});
            EXPECT_EQ(o.status, 0);
            for (const std::string& word : page.words)
                EXPECT_NE(o.out.find(word), std::string::npos) << page.command << ": " << word << "\n" << o.out;
        }
    }
    // Names the command line spells otherwise are refused.
    for (const char* name : {"GR4J", "Gr2m", "GR6J", "gr7j"}) {
        // The command line takes model names in lower case only, although the table's lookup
        // ignores case. The file observed.csv is still there from the last model, so the refusal
        // is about the name and not about a missing file.
        const Outcome o = orvalis({"calibrate", name, "observed.csv"});
        EXPECT_EQ(o.status, 2) << name;
        EXPECT_EQ(o.out, "");
    }
}

} // namespace
