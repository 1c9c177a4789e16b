// orvalis forecast and orvalis hindcast: the tables they write, the same
// numbers from both and on any number of threads, and their refusals.
#include "tests/support/cli_fixture.h"
#include "tests/support/observed_data.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace cli_fixture;
using namespace observed_data;

namespace {

const std::string kParams = "350,0,90,1.7";

TEST_F(CliTest, ForecastWritesQuantilesPerLeadThatTheHindcastGivesAgain)
{
    write_file(dir / "in.csv", csv(example_series(1000)));
    const Outcome f = orvalis({"forecast", "gr4j", "--params", kParams, "--from", "2003-06-01", "--members", "20",
                               "--leads", "4", "--seed", "5", "--correct", "--members-out", "members.csv", "in.csv"});
    ASSERT_EQ(f.status, 0) << f.err;
    const std::vector<std::string> rows = split(f.out, '\n');
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "date,lead,q05,q25,q50,q75,q95,raw_q05,raw_q25,raw_q50,raw_q75,raw_q95,climatology_q05,"
                       "climatology_q25,climatology_q50,climatology_q75,climatology_q95,persistence");
    EXPECT_EQ(split(rows[4], ',')[0], "2003-06-04");
    const std::vector<std::string> members = split(read_file(dir / "members.csv"), '\n');
    ASSERT_EQ(members.size(), 5u);
    EXPECT_EQ(split(members[1], ',').size(), 22u);

    // The hindcast of that one issue date holds the same quantiles, as
    // numbers that read back to the same doubles.
    const Outcome h = orvalis({"hindcast", "gr4j", "--params", kParams, "--period", "2003-06-01:2003-06-01",
                               "--members", "20", "--leads", "4", "--seed", "5", "--correct", "in.csv"});
    ASSERT_EQ(h.status, 0) << h.err;
    const std::vector<std::string> lines = split(h.out, '\n');
    ASSERT_EQ(lines.size(), 5u);
    for (int lead = 1; lead <= 4; ++lead) {
        const nlohmann::json j = nlohmann::json::parse(lines[lead - 1]);
        const std::vector<std::string> fields = split(rows[lead], ',');
        for (int q = 0; q < 5; ++q) {
            EXPECT_EQ(j["quantiles"][q].get<double>(), std::stod(fields[2 + q])) << lead;
            EXPECT_EQ(j["raw_quantiles"][q].get<double>(), std::stod(fields[7 + q])) << lead;
        }
        EXPECT_EQ(j["climatology_median"].get<double>(), std::stod(fields[14]));
    }
    const nlohmann::json summary = nlohmann::json::parse(lines[4])["summary"];
    EXPECT_EQ(summary["issues"], 1);
    EXPECT_EQ(summary["by_lead"].size(), 4u);

    // Another seed, other members.
    const Outcome g = orvalis({"forecast", "gr4j", "--params", kParams, "--from", "2003-06-01", "--members", "20",
                               "--leads", "4", "--seed", "6", "--correct", "in.csv"});
    EXPECT_NE(g.out, f.out);
}

TEST_F(CliTest, HindcastLinesDoNotDependOnTheThreads)
{
    write_file(dir / "in.csv", csv(example_series(1200)));
    std::string first;
    for (const char* threads : {"1", "3"}) {
        const Outcome o = orvalis({"hindcast", "gr4j", "--params", kParams, "--period", "2002-01-10:2004-02-01",
                                   "--every", "9", "--members", "15", "--leads", "6", "--correct", "--threads",
                                   threads, "in.csv"});
        ASSERT_EQ(o.status, 0) << o.err;
        if (first.empty())
            first = o.out;
        EXPECT_EQ(o.out, first) << threads;
    }
    const std::vector<std::string> lines = split(first, '\n');
    const nlohmann::json summary = nlohmann::json::parse(lines.back())["summary"];
    EXPECT_EQ(lines.size(), summary["issues"].get<std::size_t>() * 6 + 1);
    EXPECT_EQ(summary["rank_histogram"]["corrected"].size(), 16u);
    EXPECT_EQ(summary["reliability"]["raw_low"].size(), 10u);
}

// The JSON of a report page's data element.
nlohmann::json page_data(const std::string& page)
{
    const std::string open = "<script type=\"application/json\" id=\"report-data\">";
    const std::size_t from = page.find(open);
    EXPECT_NE(from, std::string::npos);
    const std::size_t to = page.find("</script>", from);
    return nlohmann::json::parse(page.substr(from + open.size(), to - from - open.size()));
}

TEST_F(CliTest, ReportPagesDrawWhatTheTablesHold)
{
    write_file(dir / "in.csv", csv(example_series(1000)));
    const Outcome f = orvalis({"forecast", "gr4j", "--params", kParams, "--from", "2003-06-01", "--members", "20",
                               "--leads", "4", "--correct", "--report", "f.html", "in.csv"});
    ASSERT_EQ(f.status, 0) << f.err;
    const std::vector<std::string> rows = split(f.out, '\n');
    const nlohmann::json d = page_data(read_file(dir / "f.html"));
    ASSERT_EQ(d["fan"]["t"].size(), 90u + 4u);
    for (int lead = 1; lead <= 4; ++lead) {
        const std::vector<std::string> fields = split(rows[lead], ',');
        for (int q = 0; q < 5; ++q)
            EXPECT_EQ(d["fan"]["quantiles"][q][89 + lead].get<double>(), std::stod(fields[2 + q])) << lead;
        EXPECT_EQ(d["fan"]["raw_median"][89 + lead].get<double>(), std::stod(fields[9]));
        EXPECT_EQ(d["references"]["climatology"][2][lead - 1].get<double>(), std::stod(fields[14]));
        EXPECT_EQ(d["references"]["persistence"][lead - 1].get<double>(), std::stod(fields[17]));
    }
    // The issue date: the first lead, a day after the last past day drawn.
    EXPECT_EQ(d["issue"], d["fan"]["t"][90]);
    EXPECT_EQ(d["fan"]["t"][90].get<double>() - d["fan"]["t"][89].get<double>(), 86400.0);

    const Outcome h = orvalis({"hindcast", "gr4j", "--params", kParams, "--period", "2002-01-10:2002-12-01",
                               "--every", "9", "--members", "15", "--leads", "3", "--correct", "--report", "h.html",
                               "in.csv"});
    ASSERT_EQ(h.status, 0) << h.err;
    const nlohmann::json summary = nlohmann::json::parse(split(h.out, '\n').back())["summary"];
    const nlohmann::json p = page_data(read_file(dir / "h.html"));
    for (int lead = 0; lead < 3; ++lead) {
        const nlohmann::json& skill = summary["by_lead"][lead]["skill"];
        EXPECT_EQ(p["skill"]["raw_climatology"][lead], skill["raw_climatology"]);
        EXPECT_EQ(p["skill"]["corrected_persistence"][lead], skill["corrected_persistence"]);
        EXPECT_EQ(p["spread"]["corrected"][lead], summary["by_lead"][lead]["spread_skill"]["corrected"]);
    }
    double ranks = 0.0;
    for (const auto& n : summary["rank_histogram"]["raw"]) ranks += n.get<double>();
    EXPECT_EQ(p["ranks"]["raw"][0].get<double>(), summary["rank_histogram"]["raw"][0].get<double>() / ranks);

    // A refused forecast writes no page.
    const Outcome bad = orvalis({"forecast", "gr4j", "--params", kParams, "--from", "2001-06-01", "--report",
                                 "bad.html", "in.csv"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.html"));
}

TEST_F(CliTest, ForecastAndHindcastRefuseWhatTheyCannotUse)
{
    write_file(dir / "in.csv", csv(example_series(800)));
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"forecast", "gr4j", "--params", kParams, "--from", "2001-06-01", "in.csv"}, "a year of record"},
        {{"forecast", "gr4j", "--params", kParams, "--from", "2009-06-01", "in.csv"}, "is no row of the file"},
        {{"forecast", "gr4j", "--params", "350,0,90", "--from", "2002-06-01", "in.csv"}, "--params"},
        {{"forecast", "gr2m", "--params", "400,0.9", "--from", "2002-06-01", "in.csv"}, "not a daily model"},
        {{"forecast", "gr4j", "--params", kParams, "--from", "2002-06-01", "--members-out", "in.csv", "in.csv"},
         "in.csv"},
        {{"forecast", "gr4j", "--params", kParams, "--from", "2002-06-01", "--report", "in.csv", "in.csv"}, "in.csv"},
        {{"hindcast", "gr4j", "--params", kParams, "--period", "2002-06-01:2002-07-01", "--report", "in.csv", "in.csv"},
         "in.csv"},
        {{"hindcast", "gr4j", "--params", kParams, "--period", "2002-06-01", "in.csv"}, "FIRST:LAST"},
        {{"hindcast", "gr4j", "--params", kParams, "--period", "2002-06-01:2002-01-01", "in.csv"}, "after LAST"},
        {{"hindcast", "gr4j", "--params", kParams, "--period", "2002-01-01:2002-06-01", "--every", "0", "in.csv"},
         "--every"},
    };
    for (const auto& c : cases) {
        const Outcome o = orvalis(c.args);
        EXPECT_EQ(o.status, 2) << c.message;
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    }
    EXPECT_EQ(orvalis({"forecast", "--help"}).status, 0);
    EXPECT_EQ(orvalis({"hindcast", "--help"}).status, 0);
}

} // namespace
