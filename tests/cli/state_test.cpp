// orvalis gr4j and gr2m with state files: a run split anywhere and continued
// from the state the first part wrote equals the unsplit run to the bit;
// the file holds the model's state exactly; bad state files are refused.
#include "io/state_file.h"
#include "orvalis.h"
#include "tests/support/cli_fixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace cli_fixture;

namespace {

// The header and data lines of a CSV text.
std::vector<std::string> lines_of(const std::string& text) { return split(text, '\n'); }

std::string rows(const std::vector<std::string>& lines, std::size_t first, std::size_t last)
{
    std::string text = lines[0] + "\n";
    for (std::size_t i = first + 1; i <= last; ++i)
        text += lines[i] + "\n";
    return text;
}

std::string hourly_input(int hours)
{
    std::string csv = "date,rainfall,pe\n";
    for (int h = 0; h < hours; ++h) {
        char line[64];
        // Rain falls in the first 6 of every 53 hours, rising from 0 to 7.5, and is otherwise 0
        // or, now and then, missing. A gap needs a dry hour: hour 3 is wet and gets 4.5, while
        // hour 100 (47 in its 53, 3 in its 97) gets -1.
        const double rain = h % 53 < 6 ? 1.5 * (h % 53) : (h % 97 == 3 ? -1.0 : 0.0);
        const double pe = h % 24 >= 8 && h % 24 < 18 ? 0.3 : 0.0;
        // Every 720 hours are taken as a month of 30 days, starting in June. The 1200 hours used
        // here end on 20 July at 23 h, so the dates follow each other without a gap; that would
        // break where a month of 31 days is passed.
        std::snprintf(line, sizeof line, "2003%02d%02d%02d00,%g,%g\n", 6 + h / 720, 1 + (h / 24) % 30, h % 24, rain,
                      pe);
        csv += line;
    }
    return csv;
}

std::string monthly_input(int months)
{
    std::string csv = "date,rainfall,pe\n";
    for (int m = 0; m < months; ++m) {
        char line[96];
        // Months 9 and 10 are missing. The splits at 10 and 11 cut the series inside this gap and
        // right behind it, so a continued run has to start in the middle of missing rainfall.
        const double rain = m == 9 || m == 10 ? -1.0 : 60.0 + 40.0 * std::sin(m * 0.52);
        // The sine and cosine give values with many digits, so they are written with format_number
        // and not with %g as in the hourly series.
        std::snprintf(line, sizeof line, "%04d-%02d-01,%s,%s\n", 2001 + m / 12, m % 12 + 1,
                      orvalis::io::format_number(rain).c_str(),
                      orvalis::io::format_number(55.0 - 45.0 * std::cos(m * 0.52)).c_str());
        csv += line;
    }
    return csv;
}

// Four commands are played against each other for each case: the plain run, the same run with a
// state file, a run in two parts, and a run in as many parts as there are splits. Outputs and
// final state files are compared as text, so a single differing digit fails.
TEST_F(CliTest, RunsSplitAndContinuedFromTheStateFileEqualTheUnsplitRun)
{
    const struct {
        const char* label;
        const char* model;
        std::string input;
        std::vector<std::string> options;
        std::vector<std::size_t> splits; // data rows where the next part starts
    } cases[] = {
        {"gr4j daily", "gr4j", read_file(EXAMPLE_CSV), {"--params", "350,-0.6,90,3.7", "--fill", "0.4,0.55"},
         {1, 17, 365, 1000, 1825}},
        {"gr4j hourly, long unit hydrographs", "gr4j", hourly_input(1200),
         {"--params", "220,0.8,60,40.5", "--step", "1"}, {5, 300, 1100}},
        {"gr2m monthly", "gr2m", monthly_input(60), {"--params", "400,0.9"}, {1, 10, 11, 35, 59}},
        {"gr2m daily scale", "gr2m", read_file(EXAMPLE_CSV), {"--params", "250,1.3", "--step", "24"}, {400, 1200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write_file(dir / "in.csv", c.input);
        std::vector<std::string> args = {c.model, "in.csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome whole = orvalis(args);
        ASSERT_EQ(whole.status, 0) << whole.err;
        const std::vector<std::string> input = lines_of(c.input), output = lines_of(whole.out);
        const std::size_t n = input.size() - 1;
        // One output line for each input line, header included; rows() relies on this to cut the
        // output at the same places as the input.
        ASSERT_EQ(output.size(), n + 1);

        // Through the state routines in one go, to a state file.
        std::vector<std::string> to_state = args;
        to_state.insert(to_state.end(), {"--state-out", "whole.json"});
        const Outcome written = orvalis(to_state);
        ASSERT_EQ(written.status, 0) << written.err;
        // Asking for a state file must not change the flows.
        EXPECT_EQ(written.out, whole.out);

        // One split at a time, and all splits chained.
        for (std::size_t split : c.splits) {
            SCOPED_TRACE(split);
            write_file(dir / "a.csv", rows(input, 0, split));
            write_file(dir / "b.csv", rows(input, split, n));
            std::vector<std::string> first = {c.model, "a.csv", "--state-out", "s.json"};
            first.insert(first.end(), c.options.begin(), c.options.end());
            const Outcome a = orvalis(first);
            ASSERT_EQ(a.status, 0) << a.err;
            std::vector<std::string> second = {c.model, "b.csv", "--state-in", "s.json", "--state-out", "end.json"};
            // The options are pairs of a name and a value, hence the step of 2. The fill is left
            // out because the state already sets the stores, and --fill together with --state-in
            // is refused.
            for (std::size_t i = 0; i < c.options.size(); i += 2)
                if (c.options[i] != "--fill")
                    second.insert(second.end(), {c.options[i], c.options[i + 1]});
            const Outcome b = orvalis(second);
            ASSERT_EQ(b.status, 0) << b.err;
            EXPECT_EQ(a.out, rows(output, 0, split));
            EXPECT_EQ(b.out, rows(output, split, n));
            // The state at the end must not show that the run was split. The two files are
            // compared as text, so field order and number format count as well.
            EXPECT_EQ(read_file(dir / "end.json"), read_file(dir / "whole.json"));
        }
        std::string chained;
        std::size_t from = 0;
        std::vector<std::size_t> ends = c.splits;
        // The end of the series closes the last part: splits 1, 10, 11, 35 and 59 of 60 months
        // make six parts, the first and the last a single month.
        ends.push_back(n);
        for (std::size_t k = 0; k < ends.size(); ++k) {
            write_file(dir / "part.csv", rows(input, from, ends[k]));
            std::vector<std::string> part = {c.model, "part.csv", "--state-out", "next.json"};
            // The first part has no state to start from and takes the fill instead; from the
            // second on it is the other way round.
            if (k > 0)
                part.insert(part.end(), {"--state-in", "prev.json"});
            for (std::size_t i = 0; i < c.options.size(); i += 2)
                if (k == 0 || c.options[i] != "--fill")
                    part.insert(part.end(), {c.options[i], c.options[i + 1]});
            const Outcome o = orvalis(part);
            ASSERT_EQ(o.status, 0) << o.err;
            // Each part prints its own header, so from the second part on everything up to the
            // first line break is cut off before appending.
            chained += k == 0 ? o.out : o.out.substr(o.out.find('\n') + 1);
            // The state just written becomes the input of the next part and replaces the one
            // before it. Two names keep a run from reading and writing the same file.
            fs::rename(dir / "next.json", dir / "prev.json");
            from = ends[k];
        }
        EXPECT_EQ(chained, whole.out);
    }
}

TEST_F(CliTest, StateFileHoldsTheModelStateExactly)
{
    const std::string example = read_file(EXAMPLE_CSV);
    // The series is read with the project's own reader, so that the routine below gets its numbers
    // from the same text as the command.
    const orvalis::io::DatedSeries in = orvalis::io::parse_dated_series({"in.csv", example}, {"rainfall", "PE"});
    const std::vector<std::string> input = lines_of(example);
    const std::size_t rows_run = 700;
    write_file(dir / "a.csv", rows(input, 0, rows_run));
    const Outcome o = orvalis({"gr4j", "a.csv", "--params", "350,-0.6,90,3.7", "--state-out", "s.json"});
    ASSERT_EQ(o.status, 0) << o.err;

    // The command was given no --fill, so the routine gets the two default values here.
    const double params[4] = {350, -0.6, 90, 3.7}, fill[2] = {0.6, 0.7};
    std::vector<double> state(ORVALIS_GR4J_STATE_LENGTH);
    ASSERT_EQ(orvalis_gr4j_initial_state(params, fill, state.data()), ORVALIS_OK);
    // Only the state matters, so null is passed for the output columns. The routine changes the
    // state in place.
    ASSERT_EQ(orvalis_gr4j_run(static_cast<int>(rows_run), 24.0, params, in.columns[0].data(), in.columns[1].data(),
                               state.data(), nullptr, nullptr, nullptr, nullptr, nullptr),
              ORVALIS_OK);

    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(read_file(dir / "s.json"));
    std::vector<std::string> keys;
    for (const auto& item : j.items())
        keys.push_back(item.key());
    // The order of the fields is checked as well, which needs the ordered_json above.
    EXPECT_EQ(keys, (std::vector<std::string>{"model", "production_store", "routing_store", "missing_count", "uh1",
                                              "uh2"}));
    EXPECT_EQ(j.at("model"), "gr4j");
    EXPECT_EQ(bits(j.at("production_store").get<double>()), bits(state[0]));
    EXPECT_EQ(bits(j.at("routing_store").get<double>()), bits(state[1]));
    EXPECT_EQ(j.at("missing_count").get<double>(), state[2]);
    ASSERT_EQ(j.at("uh1").size(), 495u);
    ASSERT_EQ(j.at("uh2").size(), 990u);
    int nonzero = 0;
    // The state is one flat array: the two stores, the missing count, then uh1 from entry 3 and
    // uh2 from entry 3 + 495 = 498.
    for (std::size_t i = 0; i < 495 + 990; ++i) {
        const double v = i < 495 ? j.at("uh1")[i].get<double>() : j.at("uh2")[i - 495].get<double>();
        ASSERT_EQ(bits(v), bits(state[3 + i])) << i;
        nonzero += v != 0.0;
    }
    // Both arrays are mostly zeros, so this makes sure that the comparison has also met entries
    // with water in them.
    EXPECT_GT(nonzero, 5);

    // Doubles that are hard to write back: every one reads back the same.
    std::vector<double> awkward(ORVALIS_GR4J_STATE_LENGTH, 0.0);
    // Among these are the smallest and the largest positive double, the smallest normal one, and
    // the neighbour of 1. The number 9007199254740993 is 2^53 + 1, which a double cannot hold, so
    // it is rounded before it is ever written.
    const double values[] = {0.1, 1.0 / 3.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                             std::nextafter(1.0, 2.0), 123456789.12345679, 9007199254740993.0, 1e23, 0.30000000000000004};
    // The ten values are repeated over the state, each scaled by a factor that shrinks slightly
    // with the index, so that many more digit patterns are tried. The factor never exceeds 1,
    // which keeps the largest double from overflowing.
    for (std::size_t i = 0; i < awkward.size(); ++i)
        if (i != 2)
            awkward[i] = values[i % 10] * (1.0 - static_cast<double>(i) * 1e-7);
    // The missing count must be a whole number from 0 to 5, so it cannot take one of the awkward
    // values.
    awkward[2] = 4;
    // The text goes straight from the writer to the reader. Only the form of the state is checked
    // at this point: levels far above any store capacity pass, because no parameters are at hand
    // to judge them by.
    const std::vector<double> back =
        orvalis::io::read_state({"s.json", orvalis::io::state_text(orvalis::kGR4J, awkward)}, orvalis::kGR4J);
    ASSERT_EQ(back.size(), awkward.size());
    for (std::size_t i = 0; i < awkward.size(); ++i)
        ASSERT_EQ(bits(back[i]), bits(awkward[i])) << i << ": " << awkward[i];
}

TEST_F(CliTest, BadStateFilesAndStateOptionsAreRefused)
{
    write_file(dir / "in.csv", "2001-01-01,1,2\n2001-01-02,3,1\n");
    const Outcome made = orvalis({"gr4j", "in.csv", "--params", "350,0,90,1.7", "--state-out", "good.json"});
    ASSERT_EQ(made.status, 0) << made.err;
    const nlohmann::ordered_json good = nlohmann::ordered_json::parse(read_file(dir / "good.json"));
    // Applies one change to a copy of a state the program wrote itself, so each case has a single
    // defect and the message can be put down to it.
    const auto edited = [&](const std::function<void(nlohmann::ordered_json&)>& edit) {
        nlohmann::ordered_json j = good;
        edit(j);
        return j.dump();
    };
    const std::string gr4j = "orvalis gr4j: ";
    const struct {
        const char* label;
        std::string state; // bad.json
        std::vector<std::string> args;
        // The full line expected on standard error, without its line break. It is empty for the
        // text that is not JSON, where only the beginning is compared.
        std::string message;
    } cases[] = {
        {"not JSON", "{\"model\": ", {}, ""},
        {"not an object", "[1, 2]", {}, gr4j + "bad.json: not a JSON state file (expected an object)"},
        {"another model", edited([](nlohmann::ordered_json& j) { j["model"] = "gr2m"; }), {},
         gr4j + "bad.json: a state of model \"gr2m\", not of gr4j"},
        {"a field missing", edited([](nlohmann::ordered_json& j) { j.erase("routing_store"); }), {},
         gr4j + "bad.json: no field 'routing_store' in a gr4j state"},
        {"an unknown field", edited([](nlohmann::ordered_json& j) { j["routing"] = 1.0; }), {},
         gr4j + "bad.json: unknown field 'routing' in a gr4j state"},
        {"a level as text", edited([](nlohmann::ordered_json& j) { j["production_store"] = "12"; }), {},
         gr4j + "bad.json: production_store is not a number"},
        {"uh1 too short", edited([](nlohmann::ordered_json& j) { j["uh1"].erase(0); }), {},
         gr4j + "bad.json: uh1 must be an array of 495 numbers"},
        {"uh2 entry null", edited([](nlohmann::ordered_json& j) { j["uh2"][7] = nullptr; }), {},
         gr4j + "bad.json: uh2[7] is not a number"},
        {"missing count not whole", edited([](nlohmann::ordered_json& j) { j["missing_count"] = 2.5; }), {},
         gr4j + "bad.json: missing_count must be a whole number from 0 to 5"},
        {"production store above X1", edited([](nlohmann::ordered_json& j) { j["production_store"] = 351.0; }), {},
         gr4j + "bad.json: the state does not suit these parameters (a state entry is out of its domain: levels must "
                "lie within the store capacities, contents be numbers >= 0)"},
        {"negative unit hydrograph content", edited([](nlohmann::ordered_json& j) { j["uh1"][3] = -1e-9; }), {},
         gr4j + "bad.json: the state does not suit these parameters (a state entry is out of its domain: levels must "
                "lie within the store capacities, contents be numbers >= 0)"},
        {"water in uh1 past the ordinates of X4", edited([](nlohmann::ordered_json& j) { j["uh1"][2] = 0.5; }), {},
         gr4j + "bad.json: uh1[2] holds water beyond the 2 entries of uh1 that X4 = 1.7 fills: the state of a run "
                "with a longer time base X4"},
        {"water at the end of uh2", edited([](nlohmann::ordered_json& j) { j["uh2"][989] = 1e-300; }), {},
         gr4j + "bad.json: uh2[989] holds water beyond the 4 entries of uh2 that X4 = 1.7 fills: the state of a run "
                "with a longer time base X4"},
        {"time step not dividing the day", good.dump(), {"--step", "5"},
         gr4j + "--step 5: a time step below 24 hours must divide the day into whole steps"},
        {"state and fill both", good.dump(), {"--fill", "0.5,0.5"},
         gr4j + "--state-in and --fill: the run starts from one of them, give one"},
        {"a gr4j state for gr2m", good.dump(), {"--model-gr2m"}, "orvalis gr2m: bad.json: unknown field 'uh1' in a gr2m state"},
    };
    // The limits in the messages follow from the parameters 350,0,90,1.7. A production store of
    // 351 is just above X1 = 350. With X4 = 1.7, uh1 fills 2 entries and uh2 4 (1.7 and 2 times
    // 1.7, rounded up), so uh1[2] is the first entry that must be empty, and even 1e-300 at
    // uh2[989] is too much.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write_file(dir / "bad.json", c.state);
        // The word --model-gr2m is no option of the program but a mark in the table above: it
        // makes this loop run gr2m, and it is not passed on.
        const bool gr2m = !c.args.empty() && c.args[0] == "--model-gr2m";
        // Both output files are named in every case, so that the checks below can show that a
        // refused run leaves neither behind.
        std::vector<std::string> args = {gr2m ? "gr2m" : "gr4j", "in.csv", "--params", gr2m ? "400,1" : "350,0,90,1.7",
                                         "--state-in", "bad.json", "--output", "out.csv", "--state-out", "end.json"};
        if (!gr2m)
            args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = orvalis(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        if (c.message.empty())
            EXPECT_EQ(o.err.rfind(gr4j + "bad.json:1: not a JSON state file (", 0), 0u) << o.err;
        else
            EXPECT_EQ(o.err, c.message + "\n");
        // A refusal is one line, whatever the cause, so scripts can read it as such.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1);
        EXPECT_FALSE(fs::exists(dir / "out.csv"));
        EXPECT_FALSE(fs::exists(dir / "end.json"));
    }
    // The dash is the usual name for standard output, which a state file may not use.
    const Outcome dash = orvalis({"gr2m", "in.csv", "--params", "400,1", "--state-out", "-"});
    EXPECT_EQ(dash.status, 2);
    EXPECT_EQ(dash.err, "orvalis gr2m: --state-in and --state-out name files, not standard input or output\n");
    const Outcome absent = orvalis({"gr2m", "in.csv", "--params", "400,1", "--state-in", "absent.json"});
    EXPECT_EQ(absent.status, 2);
    EXPECT_EQ(absent.err, "orvalis gr2m: absent.json: cannot open: No such file or directory\n");
}

} // namespace

namespace {

// Rainfall beyond what GR2M's arithmetic holds takes its routing store out
// of the finite numbers: the run is refused rather than writing flows or a
// state file (with a null level) that no run reads back. GR4J holds the
// largest rainfall, and its state reads back.
TEST_F(CliTest, RunsLeavingTheFiniteNumbersAreRefused)
{
    write_file(dir / "in.csv", "2001-01-01,1e300,1\n2001-02-01,10,1\n2001-03-01,10,1\n");
    // The same series with a fourth column of observed flows, which evaluate needs.
    write_file(dir / "obs.csv", "2001-01-01,1e300,1,1\n2001-02-01,10,1,1\n2001-03-01,10,1,1\n");
    const std::string message = "the run left the numbers GR2M can hold (a flow or a store level no longer finite): "
                                "rainfall or PE too large for the model\n";
    // Covers a run with a state file, one without, and evaluate, since the refusal must not depend
    // on a state being written. Only the first list spells out its type; the compiler takes the
    // type of the others from it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"gr2m", "--params", "400,1", "in.csv", "--state-out", "end.json", "--output", "out.csv"},
          {"gr2m", "--params", "400,1", "in.csv", "--output", "out.csv"},
          {"evaluate", "gr2m", "--params", "400,1", "--warmup", "none", "obs.csv", "--output", "out.csv"}}) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const Outcome o = orvalis(args);
        EXPECT_EQ(o.status, 2);
        // The first argument is the subcommand, which is also what the message starts with.
        EXPECT_EQ(o.err, "orvalis " + args[0] + ": " + message);
        EXPECT_FALSE(fs::exists(dir / "end.json"));
        EXPECT_FALSE(fs::exists(dir / "out.csv"));
    }
    // Replaces the input by daily rows for gr4j, with a rainfall just under the largest double,
    // about 1.8e308.
    write_file(dir / "in.csv", "2001-01-01,1.7e308,1\n2001-01-02,10,1\n");
    const Outcome first = orvalis({"gr4j", "--params", "350,0,90,1.7", "in.csv", "--state-out", "end.json"});
    ASSERT_EQ(first.status, 0) << first.err;
    // The same rainfall is run again on top of the saved state, so reading the file back and
    // running on from it are both tested.
    const Outcome next = orvalis({"gr4j", "--params", "350,0,90,1.7", "in.csv", "--state-in", "end.json"});
    EXPECT_EQ(next.status, 0) << next.err;
}

} // namespace

namespace {

// The help tells what the run does with the unit hydrograph entries: the
// first holds what left on the last step and is not read, the second
// leaves on the next step.
TEST_F(CliTest, StateHelpTellsWhichUnitHydrographEntryLeavesNext)
{
    // Rain on the first day only, so that later flows come from water already on its way.
    write_file(dir / "in.csv", "2001-01-01,6,2\n2001-01-02,0,1\n2001-01-03,0,1\n");
    const std::vector<std::string> run = {"gr4j", "in.csv", "--params", "350,0,90,1.7"};
    std::vector<std::string> first = run;
    first.insert(first.end(), {"--state-out", "good.json"});
    ASSERT_EQ(orvalis(first).status, 0);
    const nlohmann::ordered_json good = nlohmann::ordered_json::parse(read_file(dir / "good.json"));
    // Adds 5 to one entry of uh1 in a copy of the good state and returns the first flow of the run
    // continued from it. Only entries 0 and 1 can be tried: X4 = 1.7 fills two, and water further
    // on would be refused.
    const auto from = [&](std::size_t entry) {
        nlohmann::ordered_json j = good;
        j["uh1"][entry] = j["uh1"][entry].get<double>() + 5.0;
        write_file(dir / "edited.json", j.dump());
        std::vector<std::string> args = run;
        args.insert(args.end(), {"--state-in", "edited.json"});
        const Outcome o = orvalis(args);
        EXPECT_EQ(o.status, 0) << o.err;
        // at() throws if the run printed no rows, so a failed run fails the test instead of
        // reading past the end.
        return parse_output(o.out).rows.at(0).at(0); // the first flow
    };
    std::vector<std::string> args = run;
    args.insert(args.end(), {"--state-in", "good.json"});
    const double unchanged = parse_output(orvalis(args).out).rows.at(0).at(0);
    // Exact equality shows that entry 0 is not read at all, where a tolerance could hide a small
    // effect.
    EXPECT_EQ(from(0), unchanged);
    EXPECT_GT(from(1), unchanged);
    const Outcome help = orvalis({"gr4j", "--help"});
    // The search text contains the line breaks of the help page, so wrapping that paragraph
    // differently means changing it here too.
    EXPECT_NE(help.out.find("uh1[0] and\nuh2[0] hold what left on the last step (a continued run does not read them),\n"
                            "uh1[1] and uh2[1] what leaves on the next step"),
              std::string::npos)
        << help.out;
}

} // namespace
