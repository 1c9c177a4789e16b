// orvalis evaluate: every criterion equal to orvalis_criterion on the flows
// of the model over the same rows, for each warm-up and period choice, each
// transform, each way of writing a missing flow and of giving PE.
#include "catalog/model_table.h"
#include "orvalis.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/observed_data.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>

using namespace cli_fixture;
using namespace observed_data;

namespace {

// What evaluate should print for the run of rows [first, last] with the
// criteria over rows [period_first, last].
struct Expected {
    // Row indexes counted from 0, both ends included, with first <= period_first <= last. Rows
    // from first to period_first - 1 are run through the model but not scored; when first equals
    // period_first there are none.
    std::size_t first, period_first, last;
};

// Recomputes the flows from the series, scores them with orvalis_criterion and compares the result
// with the JSON. out must hold an entry under the name of each criterion. For a transform made of
// two parts it calls itself once for each part. gr2m chooses the model. An ASSERT that fails here
// ends only this call, and the calling test goes on.
void expect_criteria(const nlohmann::ordered_json& out, const Series& s, const std::vector<double>& params,
                     const Expected& e, int transform, bool gr2m = false)
{
    // The run starts at e.first and not at period_first, because the stores of the model carry
    // over from one row to the next: a later start would give other flows for the scored rows. The
    // + 1 turns the included last row into the excluded end that assign expects.
    Series run;
    run.P.assign(s.P.begin() + e.first, s.P.begin() + e.last + 1);
    run.E.assign(s.E.begin() + e.first, s.E.begin() + e.last + 1);
    std::vector<double> flows;
    if (gr2m) {
        const int n = static_cast<int>(run.P.size());
        // params is const, so p is a copy whose data() can be passed as a pointer to non-const
        // double. fill holds the two starting fillings handed to the model, and the other vectors
        // need one place for each of the n rows.
        std::vector<double> p = params, fill = {0.6, 0.7}, R(n), S(n), Q(n), F(n), Pr(n);
        double step = 720.0;
        c_GR2M(n, &step, p.data(), run.P.data(), run.E.data(), R.data(), S.data(), Q.data(), fill.data(), F.data(),
               Pr.data());
        flows = Q;
    } else {
        flows = gr4j_flows(run, params);
    }
    // flows is indexed from the first row run, s.Q from the first row of the file, hence the two
    // different offsets in the call below. For rows {135, 500, 899} skip is 365 and n is 899 + 1 -
    // 500 = 400, so flows[365] is scored against s.Q[500].
    const std::size_t skip = e.period_first - e.first;
    const int n = static_cast<int>(e.last + 1 - e.period_first);
    // A return of 2 means the transform is a pair, and parts then holds the codes of the two
    // transforms. Only in that case is parts read.
    int parts[2] = {-1, -1};
    const bool composite = orvalis_transform_parts(transform, &parts[0], &parts[1]) == 2;
    for (int c = 0; c < ORVALIS_CRITERIA; ++c) {
        const char* name = orvalis_criterion_name(c);
        SCOPED_TRACE(name);
        orvalis_score score;
        ASSERT_EQ(orvalis_criterion(c, transform, n, flows.data() + skip, s.Q.data() + e.period_first, &score),
                  ORVALIS_OK);
        if (composite) {
            // The mean, then each part as the part's own evaluate gives it.
            const nlohmann::ordered_json& j = out.at(name);
            EXPECT_TRUE(same(number(j.at("value")), score.value)) << j.dump() << " vs " << score.value;
            EXPECT_EQ(j.at("steps").get<int>(), score.steps);
            std::vector<std::string> got;
            for (const auto& item : j.items())
                got.push_back(item.key());
            // The keys are compared as a list, so their order counts as well as their presence. An
            // undefined mean adds "reason" between "steps" and "parts", and a warning comes after
            // them all.
            std::vector<std::string> keys = std::isnan(score.value)
                                                ? std::vector<std::string>{"value", "steps", "reason", "parts"}
                                                : std::vector<std::string>{"value", "steps", "parts"};
            if (const char* why = orvalis::criterion_warning(c, transform)) {
                keys.push_back("warning");
                EXPECT_EQ(j.at("warning"), why);
            }
            EXPECT_EQ(got, keys);
            for (int k : parts) {
                // Turns the output inside out. The JSON holds criterion, then "parts", then
                // transform; the call below wants criterion entries at the top, as evaluate prints
                // them for a single transform. So one collects the entry of transform k from each
                // criterion, and the part is then held to the same checks as a run of its own.
                nlohmann::ordered_json one = nlohmann::ordered_json::object();
                for (int other = 0; other < ORVALIS_CRITERIA; ++other)
                    one[orvalis_criterion_name(other)] =
                        out.at(orvalis_criterion_name(other)).at("parts").at(orvalis_transform_name(k));
                expect_criteria(one, s, params, e, k, gr2m);
            }
            // The checks below are for a single transform, whose entry has the components r,
            // alpha, beta or gamma at its top level. Here those have been checked inside the
            // parts.
            continue;
        }
        const nlohmann::ordered_json& j = out.at(name);
        EXPECT_TRUE(same(number(j.at("value")), score.value)) << j.dump() << " vs " << score.value;
        EXPECT_EQ(j.at("steps").get<int>(), score.steps);
        // Builds the exact list of keys in printed order. The components come between "value" and
        // "steps"; "reason" and then "warning" follow only when they apply. An undefined KGE, for
        // example, has value, r, alpha, beta, steps, reason.
        std::vector<std::string> keys = {"value"};
        if (c == ORVALIS_KGE)
            keys = {"value", "r", "alpha", "beta"};
        if (c == ORVALIS_KGE2)
            keys = {"value", "r", "beta", "gamma"};
        keys.push_back("steps");
        if (std::isnan(score.value)) {
            keys.push_back("reason");
            EXPECT_EQ(j.at("reason").get<std::string>(), orvalis_undefined_reason(score.reason));
        }
        // KGE, KGE2 and BIAS on log flows say why they mislead.
        const char* why = orvalis::criterion_warning(c, transform);
        // Pins down both directions: the three criteria named must carry a warning under the log
        // transform, and no other pairing of criterion and single transform may.
        EXPECT_EQ(why != nullptr,
                  transform == ORVALIS_TRANSFORM_LOG && (c == ORVALIS_KGE || c == ORVALIS_KGE2 || c == ORVALIS_BIAS));
        if (why) {
            keys.push_back("warning");
            EXPECT_EQ(j.at("warning"), why);
        }
        std::vector<std::string> got;
        for (const auto& item : j.items())
            got.push_back(item.key());
        EXPECT_EQ(got, keys);
        if (c == ORVALIS_KGE || c == ORVALIS_KGE2) {
            EXPECT_TRUE(same(number(j.at("r")), score.r));
            EXPECT_TRUE(same(number(j.at("beta")), score.beta));
            // KGE has alpha and no gamma, KGE2 the reverse. A key that is absent falls back to a
            // null, which number and same must treat as NaN, so the component that does not belong
            // to the criterion is checked to be missing or null.
            EXPECT_TRUE(same(number(j.value("alpha", nlohmann::ordered_json())), c == ORVALIS_KGE ? score.alpha : kNaN));
            EXPECT_TRUE(same(number(j.value("gamma", nlohmann::ordered_json())), c == ORVALIS_KGE2 ? score.gamma : kNaN));
        }
    }
}

// Each inner pair starts with a string, so the JSON library builds an object and not an array of
// arrays. The order first, last matters in comparisons of ordered_json.
nlohmann::ordered_json range(const std::string& first, const std::string& last)
{
    return {{"first", first}, {"last", last}};
}

TEST_F(CliTest, EvaluateEqualsTheCriteriaOfTheModelRunOverTheChosenRows)
{
    const Series s = example_series(1000);
    write_file(dir / "in.csv", csv(s));
    const std::vector<double> params = {350, 0, 90, 1.7};
    const std::string d100 = s.dates[100], d199 = s.dates[199];
    // Each case gives the options and the rows they should select. With a period starting at row
    // 500 and no warm-up option, the warm-up is the 365 rows before it, 135 to 499. With one
    // starting at row 200 there are fewer, so it begins at row 0. The date codes run from 11
    // January to 9 April 2001, rows 10 to 98, which leaves 99 as the first scored row.
    const struct {
        const char* label;
        std::vector<std::string> options;
        Expected rows;
        int warmup_last; // -1: no warm-up
    } cases[] = {
        {"default: the first year, then the rest", {}, {0, 365, 999}, 364},
        {"no warm-up", {"--warmup", "none"}, {0, 0, 999}, -1},
        {"warm-up given, period the rest", {"--warmup", d100 + ":" + d199}, {100, 200, 999}, 199},
        {"period given, the year before it", {"--period", s.dates[500] + ":" + s.dates[899]}, {135, 500, 899}, 499},
        {"period given, less than a year before it", {"--period", s.dates[200] + ":" + s.dates[299]}, {0, 200, 299},
         199},
        {"period from the first row, no warm-up", {"--period", s.dates[0] + ":" + s.dates[99]}, {0, 0, 99}, -1},
        {"gap after the warm-up, run through and left out",
         {"--warmup", s.dates[10] + ":" + s.dates[99], "--period", s.dates[150] + ":" + s.dates[400]}, {10, 150, 400},
         99},
        {"dates as date codes", {"--warmup", "200101110000:200104090000"}, {10, 99, 999}, 98},
        {"period right after the warm-up",
         {"--warmup", s.dates[0] + ":" + s.dates[364], "--period", s.dates[365] + ":" + s.dates[700]}, {0, 365, 700},
         364},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = {"evaluate", "gr4j", "--params", join(params), "in.csv"};
        // The options go after the file name here, while the next test puts --params after it, so
        // both orders of file and options are exercised.
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = orvalis(args);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        // The whole result is one line of JSON ended by a newline, which lets the results of
        // several runs be read line by line.
        ASSERT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << o.out;
        const nlohmann::ordered_json out = nlohmann::ordered_json::parse(o.out);
        // Without a warm-up the key is still there, holding null. In the case with a gap the
        // warm-up printed ends at row 99 although rows 100 to 149 are also run before the period,
        // so its end is kept apart from period_first.
        EXPECT_EQ(out.at("warmup"), c.warmup_last < 0 ? nlohmann::ordered_json()
                                                      : range(s.dates[c.rows.first], s.dates[c.warmup_last]));
        EXPECT_EQ(out.at("period"), range(s.dates[c.rows.period_first], s.dates[c.rows.last]));
        expect_criteria(out, s, params, c.rows, ORVALIS_TRANSFORM_NONE);
    }
}

TEST_F(CliTest, EvaluateNamesItsRunAndAppliesEachTransform)
{
    const Series s = example_series(800);
    write_file(dir / "in.csv", csv(s));
    const std::vector<double> params = {210.5, -1.25, 48, 2.75};
    for (int t = 0; t < ORVALIS_TRANSFORM_CODES; ++t) {
        const std::string name = orvalis_transform_name(t);
        SCOPED_TRACE(name);
        std::vector<std::string> args = {"evaluate", "gr4j", "in.csv", "--params", join(params)};
        // Code 0 is run without the option, which checks that it is the default; the name printed
        // must still be that of the code.
        if (t > 0)
            args.insert(args.end(), {"--transform", name});
        const Outcome o = orvalis(args);
        ASSERT_EQ(o.status, 0) << o.err;
        // A file read in passes and standard input held whole agree.
        std::vector<std::string> piped = args;
        // Index 2 is the file name in args, so the order of the first three words above must stay
        // as it is. "-" reads the same text from standard input.
        piped[2] = "-";
        const Outcome held = orvalis(piped, csv(s));
        ASSERT_EQ(held.status, 0) << held.err;
        EXPECT_EQ(nlohmann::ordered_json::parse(held.out).at("NSE"), nlohmann::ordered_json::parse(o.out).at("NSE"));
        const nlohmann::ordered_json out = nlohmann::ordered_json::parse(o.out);
        std::vector<std::string> keys;
        for (const auto& item : out.items())
            keys.push_back(item.key());
        // A vector comparison, so a key added, dropped or moved in the output fails here and this
        // list has to change with it.
        EXPECT_EQ(keys, (std::vector<std::string>{"file", "model", "params", "transform", "warmup", "period", "NSE",
                                                  "KGE", "KGE2", "RMSE", "BIAS"}));
        EXPECT_EQ(out.at("file"), "in.csv");
        EXPECT_EQ(out.at("model"), "gr4j");
        EXPECT_EQ(out.at("transform"), name);
        ASSERT_EQ(out.at("params").size(), 4u);
        // Compared by bits, so a parameter that changes in its last digit between the command
        // line, the program and the JSON is caught. A tolerance would hide that.
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(bits(out.at("params")[k].get<double>()), bits(params[k]));
        expect_criteria(out, s, params, {0, 365, 799}, t);
    }
}

TEST_F(CliTest, EvaluateTakesEveryMissingFlowSpellingAndEveryPeSource)
{
    const Series s = example_series(600);
    const std::vector<double> params = {350, 0, 90, 1.7};
    const std::string args = "--params 350,0,90,1.7 --warmup none";
    write_file(dir / "reference.csv", csv(s));
    const Outcome reference = orvalis({"evaluate", "gr4j", "reference.csv", "--params", join(params), "--warmup", "none"});
    ASSERT_EQ(reference.status, 0) << reference.err;
    nlohmann::ordered_json expected = nlohmann::ordered_json::parse(reference.out);
    // Ties the reference run to the library itself. The outputs compared with expected further
    // down are thereby checked too, without computing their criteria again.
    expect_criteria(expected, s, params, {0, 0, 599}, ORVALIS_TRANSFORM_NONE);

    // Each spelling of a missing flow, a negative flow, and blanks around it.
    for (const std::string missing : {"", "NA", "NaN", "nan", "na", "-1", "-0.001", " NA ", "\t"}) {
        SCOPED_TRACE("'" + missing + "'");
        // The third argument is the text written where the series has no observed flow. The rows
        // and other figures stay the same, so the output must too.
        write_file(dir / "in.csv", csv(s, true, missing));
        const Outcome o = orvalis({"evaluate", "gr4j", "in.csv", "--params", join(params), "--warmup", "none"});
        ASSERT_EQ(o.status, 0) << o.err;
        nlohmann::ordered_json out = nlohmann::ordered_json::parse(o.out);
        // The file name is the one permitted difference. It is replaced before the whole objects
        // are compared, which covers the keys, dates and values together.
        out["file"] = "reference.csv";
        EXPECT_EQ(out, expected);
    }

    // PE from a PE file, through a pipe, or computed: 'date,rainfall,observed'.
    std::string pe = "date,pe\n";
    // One PE row for each date of the rainfall file, written with format_number so that the
    // figures match those in the PE column of reference.csv.
    for (std::size_t i = 0; i < s.dates.size(); ++i)
        pe += s.dates[i] + "," + format_number(s.E[i]) + "\n";
    write_file(dir / "pe.csv", pe);
    write_file(dir / "rain.csv", csv(s, false));
    const Outcome from_file = orvalis({"evaluate", "gr4j", "rain.csv", "--params", join(params), "--warmup", "none",
                                       "--pe-from", "pe.csv"});
    ASSERT_EQ(from_file.status, 0) << from_file.err;
    nlohmann::ordered_json out = nlohmann::ordered_json::parse(from_file.out);
    out["file"] = "reference.csv";
    EXPECT_EQ(out, expected);
    const Outcome piped = shell("cat pe.csv | \"$ORVALIS\" evaluate gr4j rain.csv " + args + " --pe-from -");
    ASSERT_EQ(piped.status, 0) << piped.err;
    // Both runs name rain.csv as their file, so the texts can be compared as they are, without
    // replacing anything.
    EXPECT_EQ(piped.out, from_file.out);

    const std::string temps = "1.5,2.6,6.4,9.9,14.3,17.9,20.3,19.6,15.6,10.9,5.4,2.4";
    // The commands are joined by &&, so status 0 means that all of them succeeded and cmp found
    // equal bytes. PE computed here from temperatures is not the PE of the series, hence the two
    // ways of giving it are compared with each other and not with expected.
    const Outcome etp = shell("\"$ORVALIS\" etp --values 600 --start " + s.dates[0] + " --lat-deg 46.2 --temps " + temps
                              + " >etp.csv && \"$ORVALIS\" evaluate gr4j rain.csv " + args
                              + " --pe-from etp.csv >a.json && \"$ORVALIS\" evaluate gr4j rain.csv " + args
                              + " --lat-deg 46.2 --temps " + temps + " >b.json && cmp a.json b.json");
    EXPECT_EQ(etp.status, 0) << etp.err;
}

TEST_F(CliTest, EvaluateOfGr2mUsesTheMonthlyStepAndAYearOfTwelveRows)
{
    const Series s = monthly_series();
    write_file(dir / "monthly.csv", csv(s));
    const std::vector<double> params = {400, 0.9};
    const Outcome o = orvalis({"evaluate", "gr2m", "monthly.csv", "--params", join(params)});
    ASSERT_EQ(o.status, 0) << o.err;
    const nlohmann::ordered_json out = nlohmann::ordered_json::parse(o.out);
    // The default warm-up of a monthly model is 12 rows and not 365. Of the 48 rows, 0 to 11 are
    // the year 2001 and 12 to 47 are the 36 months scored.
    EXPECT_EQ(out.at("warmup"), range("2001-01-01", "2001-12-01"));
    EXPECT_EQ(out.at("period"), range("2002-01-01", "2004-12-01"));
    expect_criteria(out, s, params, {0, 12, 47}, ORVALIS_TRANSFORM_NONE, true);

    // The model's own parameters fit its flows exactly.
    const Outcome exact = orvalis({"evaluate", "gr2m", "monthly.csv", "--params", "380,0.85"});
    ASSERT_EQ(exact.status, 0) << exact.err;
    // NSE is 1 minus the squared error over the variance of the observed flows. An exact 1.0
    // therefore also needs the observed flows to come through the CSV text without a rounding
    // error that shows.
    EXPECT_EQ(nlohmann::ordered_json::parse(exact.out).at("NSE").at("value").get<double>(), 1.0);
}

TEST_F(CliTest, EvaluateGivesNullAndAReasonForEachUndefinedCriterion)
{
    Series s = example_series(40);
    const struct {
        const char* label;
        std::vector<double> observed; // all rows
        std::vector<std::string> options;
    } cases[] = {
        {"every flow missing", std::vector<double>(40, kNaN), {}},
        {"constant observed flows", std::vector<double>(40, 1.5), {}},
        {"observed flows all zero", std::vector<double>(40, 0.0), {}},
        {"one row in the period", s.Q, {"--period", s.dates[30] + ":" + s.dates[30]}},
        {"log of flows all zero", std::vector<double>(40, 0.0), {"--transform", "log"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the observed flows differ between cases; dates, rainfall and PE come from the same
        // 40 rows. NSE divides by the spread of the observed flows, which is zero for constant
        // flows and for a single row.
        Series t = s;
        t.Q = c.observed;
        write_file(dir / "in.csv", csv(t));
        std::vector<std::string> args = {"evaluate", "gr4j", "in.csv", "--params", "350,0,90,1.7", "--warmup", "none"};
        // Removes "--warmup" and "none", the last two words, so they must stay at the end of the
        // list above. The period at row 30 then gets its default warm-up, rows 0 to 29, which is
        // why the rows expected below are {0, 30, 30}.
        if (c.options.size() && c.options[0] == "--period")
            args.pop_back(), args.pop_back();
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = orvalis(args);
        ASSERT_EQ(o.status, 0) << o.err;
        const nlohmann::ordered_json out = nlohmann::ordered_json::parse(o.out);
        bool some_null = false;
        for (const char* name : {"NSE", "KGE", "KGE2", "RMSE", "BIAS"})
            some_null = some_null || out.at(name).at("value").is_null();
        // A guard on the cases themselves: each must leave at least one criterion undefined. Which
        // ones are null, and for what reason, is settled by expect_criteria.
        EXPECT_TRUE(some_null) << o.out;
        const bool one_row = c.options.size() && c.options[0] == "--period";
        const int transform = c.options.size() && c.options[0] == "--transform" ? ORVALIS_TRANSFORM_LOG : 0;
        expect_criteria(out, t, {350, 0, 90, 1.7}, one_row ? Expected{0, 30, 30} : Expected{0, 0, 39}, transform);
    }
}

} // namespace
