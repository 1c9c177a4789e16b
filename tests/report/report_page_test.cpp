// The page: no text of the input can end its script or inject markup,
// numbers read back exactly, the data it holds is the run's, and it says
// when the hydrograph is decimated.
#include "report/report_page.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

namespace {

using namespace orvalis::report;

TEST(PageText, EscapedSoThatNoInputEndsAScriptOrAddsMarkup)
{
    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // without the break, the b of "bit" would become part of \xA9.
    const struct {
        std::string text, json, html;
    } cases[] = {
        {"</script><b>x</b>", "\"\\u003c/script\\u003e\\u003cb\\u003ex\\u003c/b\\u003e\"",
         "&lt;/script&gt;&lt;b&gt;x&lt;/b&gt;"},
        {"a&b \"c\" 'd'", "\"a\\u0026b \\\"c\\\" 'd'\"", "a&amp;b &quot;c&quot; &#39;d&#39;"},
        {"back\\slash\nline\x01", "\"back\\\\slash\\u000aline\\u0001\"", "back\\slash\nline\xEF\xBF\xBD"},
        {"d\xC3\xA9" "bit \xE2\x80\x94 \xF0\x9F\x8C\xA7", "\"d\xC3\xA9" "bit \xE2\x80\x94 \xF0\x9F\x8C\xA7\"",
         "d\xC3\xA9" "bit \xE2\x80\x94 \xF0\x9F\x8C\xA7"},
        // Not UTF-8: a lone continuation byte, an overlong '<', a surrogate, a cut sequence.
        {"a\x80" "b\xC0\xBC" "c\xED\xA0\x80" "d\xE2\x80", "\"a\\ufffdb\\ufffd\\ufffdc\\ufffd\\ufffd\\ufffdd\\ufffd\\ufffd\"",
         "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "d\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_string(c.text), c.json) << c.text;
        EXPECT_EQ(html_escaped(c.text), c.html) << c.text;
        // A separate parser must accept the result too, so a mistake shared by json_string and the
        // expected text would still show if it broke the JSON.
        EXPECT_TRUE(nlohmann::json::accept(json_string(c.text))) << c.text;
    }
}

TEST(PageText, NumbersInTheirShortestExactFormAndMissingAsNull)
{
    // The list reaches from the smallest subnormal double to the largest finite one. The
    // comparison is exact, so losing even the last bit of a value fails.
    for (double v : {0.1, 1.0 / 3.0, 1e-300, 4.9e-324, 123456789.0, -2.5, 1.7976931348623157e308}) {
        const std::string text = json_number(v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    }
    EXPECT_EQ(json_number(0.1), "0.1");
    EXPECT_EQ(json_number(978307200.0), "978307200");
    // JSON has no notation for NaN or infinity, so both are written as null, which a reader takes
    // as missing.
    EXPECT_EQ(json_number(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(json_number(-std::numeric_limits<double>::infinity()), "null");
}

// The rows of an hourly run, and the page's content reading them.
struct Rows {
    std::vector<unsigned char> months;
    std::vector<double> times, rainfall, pe, observed, simulated;
    // The content points into the vectors above, and its time function refers to this Rows. A copy
    // of a Rows would therefore still read the original's data, which is why content_rows hands
    // out a reference.
    ReportContent c;
};

const Rows& content_rows(std::size_t n)
{
    // Rows are built once per size and kept for the whole test program. Inserting into a std::map
    // does not move its other entries, so the pointers and the captured reference inside each
    // ReportContent stay valid as sizes are added.
    static std::map<std::size_t, Rows> made;
    Rows& r = made[n];
    if (r.c.rows == n && n > 0)
        return r;
    for (std::size_t t = 0; t < n; ++t) {
        r.times.push_back(631152000.0 + 3600.0 * static_cast<double>(t));
        // The month changes every 720 rows, so 2000 rows reach only months 1 to 3, while the
        // regime is still expected to have twelve entries.
        r.months.push_back(static_cast<unsigned char>(1 + (t / 720) % 12));
        r.rainfall.push_back(t % 50 == 0 ? 3.0 : 0.0);
        r.pe.push_back(0.1);
        // One observed value in a thousand is missing. With 2000 rows these are rows 7 and 1007:
        // row 7 lies in the 200 excluded rows and row 1007 in the period, which leaves 1800 - 1
        // pairs.
        r.observed.push_back(t % 1000 == 7 ? std::numeric_limits<double>::quiet_NaN() : 1.0 + 0.1 * std::sin(0.01 * static_cast<double>(t)));
        r.simulated.push_back(1.0 + 0.1 * std::cos(0.01 * static_cast<double>(t)));
    }
    ReportContent& c = r.c;
    // The title and the label carry a script end tag, and the input name below carries markup, so
    // each is a text that would break the page if it were written raw.
    c.title = "T</script><script>alert(1)</script>";
    c.observed_label = "obs </script>";
    c.step_hours = 1.0;
    c.rows = n;
    c.months = r.months.data();
    c.rainfall = r.rainfall.data();
    c.pe = r.pe.data();
    c.observed = r.observed.data();
    c.simulated = r.simulated.data();
    c.time = [&r](std::size_t i) { return r.times[i]; };
    c.excluded_rows = c.warmup_rows = n / 10;
    c.run.push_back({"input", "a<b>.csv"});
    return r;
}

// The JSON of the page's data element.
nlohmann::json page_data(const std::string& page)
{
    const std::string open = "<script type=\"application/json\" id=\"report-data\">";
    const std::size_t from = page.find(open);
    EXPECT_NE(from, std::string::npos);
    // The data ends at the first end tag, as it does for a browser. An unescaped end tag in the
    // title or a label would cut the JSON short and make the parse fail.
    const std::size_t to = page.find("</script>", from);
    return nlohmann::json::parse(page.substr(from + open.size(), to - from - open.size()));
}

TEST(Page, HoldsTheRunsDataWholeAndItsTextEscaped)
{
    const Rows& rows = content_rows(2000);
    const ReportContent& c = rows.c;
    const std::string page = report_page(c);
    EXPECT_EQ(page.find("<script>alert(1)"), std::string::npos);
    EXPECT_EQ(page.find("a<b>.csv"), std::string::npos);
    EXPECT_NE(page.find("a&lt;b&gt;.csv"), std::string::npos);
    EXPECT_NE(page.find("Permission is hereby granted"), std::string::npos); // the library's licence
    EXPECT_EQ(page.find("{{"), std::string::npos);
    const nlohmann::json d = page_data(page);
    EXPECT_EQ(d["labels"]["observed"], c.observed_label);
    const auto& h = d["hydrograph"];
    ASSERT_EQ(h["t"].size(), 2000u);
    EXPECT_EQ(h["bucket"], 1);
    EXPECT_TRUE(h["observed"][7].is_null());
    for (std::size_t t = 0; t < 2000; t += 37) {
        // Exact equality holds only because numbers are written so that they read back to the same
        // double.
        EXPECT_EQ(h["t"][t].get<double>(), rows.times[t]);
        EXPECT_EQ(h["simulated"][t].get<double>(), c.simulated[t]);
    }
    // Of 2000 rows the first 200 are warm-up, so the band ends at the time of row 199, the last of
    // them.
    EXPECT_EQ(h["warmup"][1].get<double>(), rows.times[199]);
    EXPECT_EQ(page.find("id=\"decimation\""), std::string::npos);
    // The curves, the regime and the pairs over the period only.
    EXPECT_EQ(d["scatter"]["pairs"], 1800 - 1);
    EXPECT_EQ(d["regime"]["rainfall"].size(), 12u);
}

TEST(Page, SaysWhenTheHydrographIsDecimated)
{
    const ReportContent& c = content_rows(200000).c;
    const std::string page = report_page(c);
    EXPECT_NE(page.find("id=\"decimation\""), std::string::npos);
    EXPECT_NE(page.find("The hydrograph draws "), std::string::npos);
    const nlohmann::json d = page_data(page);
    EXPECT_EQ(d["hydrograph"]["bucket"], 20);
    EXPECT_LT(d["hydrograph"]["t"].size(), 60000u);
    // The scatter holds a subset of 20000 points, while its pair count still covers the whole
    // period: 180000 rows less 180 missing observations, or 179820.
    EXPECT_EQ(d["scatter"]["observed"].size(), 20000u);
    EXPECT_GT(d["scatter"]["pairs"].get<double>(), 170000.0);
}

} // namespace
