// The forecast and hindcast pages: the data their charts draw, their
// tables, and texts of the input that cannot end a script or add markup.
#include "report/forecast_page.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace orvalis::report;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

nlohmann::json page_data(const std::string& page)
{
    const std::string open = "<script type=\"application/json\" id=\"report-data\">";
    const std::size_t from = page.find(open);
    EXPECT_NE(from, std::string::npos);
    const std::size_t to = page.find("</script>", from);
    return nlohmann::json::parse(page.substr(from + open.size(), to - from - open.size()));
}

// Three past days and two leads, corrected, one quantile not a number.
ForecastPageContent small_forecast()
{
    ForecastPageContent c;
    c.title = "F </script><script>alert(1)</script>";
    c.past_t = {0.0, 86400.0, 172800.0};
    c.past_observed = {1.0, kNaN, 0.8};
    c.past_simulated = {1.1, 0.9, 0.7};
    c.issue_t = 259200.0;
    c.lead_t = {259200.0, 345600.0};
    c.lead_dates = {"1970-01-04<b>", "1970-01-05"};
    for (std::size_t q = 0; q < 5; ++q) {
        c.quantiles[q] = {0.5 + 0.1 * static_cast<double>(q), 0.4 + 0.1 * static_cast<double>(q)};
        c.raw[q] = {0.45 + 0.1 * static_cast<double>(q), 0.35};
        c.climatology[q] = {0.3, 0.3 + 0.2 * static_cast<double>(q)};
    }
    c.quantiles[4][1] = kNaN;
    c.corrected = true;
    c.persistence = 0.8;
    c.facts = {{"input", "a<b>&\".csv"}};
    return c;
}

TEST(ForecastPage, FanChartDrawsThePastThenTheLeadsOnOneTimeAxis)
{
    const ForecastPageContent c = small_forecast();
    const std::string page = forecast_page(c);
    const nlohmann::json d = page_data(page);
    EXPECT_EQ(d["issue"], 259200.0);
    EXPECT_TRUE(d["corrected"].get<bool>());
    const nlohmann::json& fan = d["fan"];
    ASSERT_EQ(fan["t"].size(), 5u);
    EXPECT_EQ(fan["t"][3], 259200.0);
    // Observed and modelled flows before the issue date only, the
    // quantiles after it only; a missing value is a gap.
    EXPECT_EQ(fan["observed"], nlohmann::json::parse("[1.0,null,0.8,null,null]"));
    EXPECT_EQ(fan["simulated"][2], 0.7);
    EXPECT_TRUE(fan["simulated"][3].is_null());
    ASSERT_EQ(fan["quantiles"].size(), 5u);
    for (std::size_t q = 0; q < 5; ++q) {
        EXPECT_TRUE(fan["quantiles"][q][2].is_null()) << q;
        EXPECT_EQ(fan["quantiles"][q][3].get<double>(), c.quantiles[q][0]) << q;
    }
    EXPECT_TRUE(fan["quantiles"][4][4].is_null());
    EXPECT_EQ(fan["raw_median"][4].get<double>(), c.raw[2][1]);
    // The references by lead.
    const nlohmann::json& r = d["references"];
    EXPECT_EQ(r["lead"], nlohmann::json::parse("[1,2]"));
    EXPECT_EQ(r["climatology"][4][1].get<double>(), c.climatology[4][1]);
    EXPECT_EQ(r["persistence"], nlohmann::json::parse("[0.8,0.8]"));
    // The table: one row per lead, an empty cell for what is not a number.
    EXPECT_NE(page.find("<td>1970-01-05</td><td>2</td><td>0.400</td>"), std::string::npos);
    EXPECT_NE(page.find("<td>0.700</td><td></td><td>0.350</td>"), std::string::npos);
}

TEST(ForecastPage, WithoutCorrectionOrPastYearsTheirSeriesAreLeftOut)
{
    ForecastPageContent c = small_forecast();
    c.corrected = false;
    c.raw = {};
    c.climatology = {};
    c.persistence = kNaN;
    const std::string page = forecast_page(c);
    const nlohmann::json d = page_data(page);
    EXPECT_TRUE(d["references"]["climatology"].is_null());
    EXPECT_EQ(d["references"]["persistence"], nlohmann::json::parse("[null,null]"));
    EXPECT_EQ(d["fan"]["raw_median"], nlohmann::json::parse("[null,null,null,null,null]"));
    EXPECT_EQ(page.find("raw 50 %"), std::string::npos);
}

TEST(ForecastPages, TextsOfTheInputAreEscaped)
{
    HindcastPageContent h;
    h.title = "H </script><img src=x>";
    h.facts = {{"input", "a<b>&\".csv"}};
    h.leads = 1;
    h.members = 2;
    for (const std::string& page : {forecast_page(small_forecast()), hindcast_page(h)}) {
        EXPECT_EQ(page.find("<script>alert(1)"), std::string::npos);
        EXPECT_EQ(page.find("<img"), std::string::npos);
        EXPECT_EQ(page.find("a<b>"), std::string::npos);
        EXPECT_NE(page.find("a&lt;b&gt;&amp;&quot;.csv"), std::string::npos);
        EXPECT_EQ(page.find("{{"), std::string::npos);
        EXPECT_NE(page.find("Permission is hereby granted"), std::string::npos);
        page_data(page); // parses
    }
    EXPECT_NE(forecast_page(small_forecast()).find("1970-01-04&lt;b&gt;"), std::string::npos);
}

TEST(HindcastPage, DrawsTheSkillsRankSharesAndReliabilityPointsOfItsContent)
{
    HindcastPageContent c;
    c.leads = 2;
    c.members = 3;
    c.corrected = true;
    c.count = {10, 9};
    c.crps_raw = {0.1, 0.2};
    c.crps_corrected = {0.09, 0.19};
    c.crps_climatology = {0.2, 0.25};
    c.crps_persistence = {0.15, 0.3};
    c.skill_raw_climatology = {0.5, 0.2};
    c.skill_raw_persistence = {1.0 / 3.0, kNaN};
    c.skill_corrected_climatology = {0.55, 0.24};
    c.skill_corrected_persistence = {0.4, 0.3};
    c.spread_raw = {0.8, 0.9};
    c.spread_corrected = {0.85, 0.95};
    c.ranks_raw = {4, 2, 2, 0};
    c.ranks_corrected = {0, 0, 0, 0};
    // Bins of 3 values (rows, mean probability, observed frequency): the
    // raw low-flow table has rows in bins 0 and 7, the corrected one in bin 3.
    c.reliability_raw_low.assign(30, 0.0);
    c.reliability_raw_low[0] = 5;
    c.reliability_raw_low[1] = 0.02;
    c.reliability_raw_low[2] = 0.0;
    c.reliability_raw_low[21] = 2;
    c.reliability_raw_low[22] = 0.75;
    c.reliability_raw_low[23] = 0.5;
    c.reliability_corrected_low.assign(30, 0.0);
    c.reliability_corrected_low[9] = 4;
    c.reliability_corrected_low[10] = 0.3;
    c.reliability_corrected_low[11] = 0.25;
    const std::string page = hindcast_page(c);
    const nlohmann::json d = page_data(page);
    EXPECT_EQ(d["lead"], nlohmann::json::parse("[1,2]"));
    EXPECT_EQ(d["skill"]["raw_persistence"][0].get<double>(), 1.0 / 3.0);
    EXPECT_TRUE(d["skill"]["raw_persistence"][1].is_null());
    EXPECT_EQ(d["spread"]["corrected"][1], 0.95);
    // Ranks as shares of all the ranks; none at all leaves every bin empty.
    EXPECT_EQ(d["ranks"]["rank"], nlohmann::json::parse("[0,1,2,3]"));
    EXPECT_EQ(d["ranks"]["raw"], nlohmann::json::parse("[0.5,0.25,0.25,0.0]"));
    EXPECT_EQ(d["ranks"]["corrected"], nlohmann::json::parse("[null,null,null,null]"));
    EXPECT_EQ(d["ranks"]["flat"][0], 0.25);
    // The bins with rows only, on one probability axis from 0 to 1 with
    // the diagonal's ends; empty tables give no point.
    const nlohmann::json& low = d["reliability"]["low"];
    EXPECT_EQ(low["p"], nlohmann::json::parse("[0.0,0.02,0.3,0.75,1.0]"));
    EXPECT_EQ(low["raw"], nlohmann::json::parse("[null,0.0,null,0.5,null]"));
    EXPECT_EQ(low["corrected"], nlohmann::json::parse("[null,null,0.25,null,null]"));
    EXPECT_EQ(d["reliability"]["high"]["p"], nlohmann::json::parse("[0.0,1.0]"));
    // The scores table: the corrected columns, a row per lead.
    EXPECT_NE(page.find("<th>skill corrected / persistence</th>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>2</td><td>9</td><td>0.200</td><td>0.190</td>"), std::string::npos);
}

} // namespace
