/*
 * Builds the forecast page and the hindcast page as complete HTML texts. Each page function fills
 * a map from placeholder names to values: escaped texts, tables written as HTML by the helpers,
 * and one JSON object for the charts written through JsonWriter. page_with_charts then adds the
 * charting library, the style and the script and fills the embedded template. Series are mostly
 * read through at(), which gives NaN past the end; NaN becomes null in the JSON and an empty cell
 * in a table, so an absent series needs no branch of its own.
 */
#include "report/forecast_page.h"

#include "report/json_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

// The templates and the script of the forecast and hindcast pages,
// embedded at build time.
extern const char orvalis_forecast_template[];
// The arrays are declared without a length, so sizeof cannot measure them here and each comes with
// its size.
extern const std::size_t orvalis_forecast_template_size;
extern const char orvalis_hindcast_template[];
extern const std::size_t orvalis_hindcast_template_size;
extern const char orvalis_forecast_js[];
extern const std::size_t orvalis_forecast_js_size;

namespace orvalis::report {

namespace {

// In the order of the series in LeadQuantiles: index 2 is the median, which is why raw[2] is read
// for the raw 50 % below.
const char* const kQuantileNames[5] = {"5 %", "25 %", "50 %", "75 %", "95 %"};

// A number of a table: three decimals, "" when not finite, no "-0.000".
std::string cell(double value)
{
    if (!std::isfinite(value))
        return "";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string text = buffer;
    // -0.0004 prints as "-0.000"; with nothing but sign, zeros and point in the text, the sign is
    // dropped. -0.001 holds a 1 and keeps its sign.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

// NaN past the end lets callers loop over all the leads even when a series is empty or short.
double at(const std::vector<double>& values, std::size_t i) { return i < values.size() ? values[i] : NAN; }

std::string facts_table(const std::vector<Fact>& facts)
{
    std::string html = "<table class=\"facts\">\n";
    for (const Fact& f : facts)
        html += "<tr><th>" + html_escaped(f.first) + "</th><td>" + html_escaped(f.second) + "</td></tr>\n";
    return html + "</table>\n";
}

void quantile_arrays(JsonWriter& j, const char* name, const LeadQuantiles& q, std::size_t leads)
{
    j.key(name);
    // The first series stands for the whole set: when it is empty the chart gets null instead of
    // five arrays of nulls. This is how climatology without past years arrives.
    if (q[0].empty()) {
        j.null();
        return;
    }
    j.open('[');
    for (const std::vector<double>& series : q) {
        j.open('[');
        for (std::size_t h = 0; h < leads; ++h)
            j.number(at(series, h));
        j.close(']');
    }
    j.close(']');
}

std::string forecast_data(const ForecastPageContent& c)
{
    // Index i of the joint axis is a past day below `past` and lead i - past from there on: with 3
    // past days and 2 leads, i = 3 is the first lead. Every fan series has length `all`, so that
    // they line up with "t".
    const std::size_t past = c.past_t.size(), leads = c.lead_t.size(), all = past + leads;
    JsonWriter j;
    j.open('{');
    j.key("unit");
    j.string(c.unit);
    j.key("corrected");
    j.boolean(c.corrected);
    j.key("issue");
    j.number(c.issue_t);
    // The fan chart: the past and the leads on one time axis, each series
    // null where it has no value.
    j.key("fan");
    j.open('{');
    j.numbers("t", all, [&](std::size_t i) { return i < past ? c.past_t[i] : c.lead_t[i - past]; });
    // Read without at(), so past_observed must hold a value for each entry of past_t;
    // past_simulated may be shorter or empty.
    j.numbers("observed", all, [&](std::size_t i) { return i < past ? c.past_observed[i] : NAN; });
    j.numbers("simulated", all, [&](std::size_t i) { return i < past ? at(c.past_simulated, i) : NAN; });
    j.key("quantiles");
    j.open('[');
    for (const std::vector<double>& series : c.quantiles) {
        j.open('[');
        // The quantiles are null over the past, so the fan starts at the first lead.
        for (std::size_t i = 0; i < all; ++i)
            j.number(i < past ? NAN : at(series, i - past));
        j.close(']');
    }
    j.close(']');
    // Null throughout when not corrected, because the raw members are then the ones shown by the
    // quantiles themselves.
    j.numbers("raw_median", all, [&](std::size_t i) { return i < past || !c.corrected ? NAN : at(c.raw[2], i - past); });
    j.close('}');
    // The ensemble beside its references, by lead.
    j.key("references");
    j.open('{');
    j.numbers("lead", leads, [](std::size_t h) { return static_cast<double>(h + 1); });
    quantile_arrays(j, "ensemble", c.quantiles, leads);
    quantile_arrays(j, "climatology", c.climatology, leads);
    // Persistence is a single flow, repeated at each lead to give a series as long as the others.
    j.numbers("persistence", leads, [&](std::size_t) { return c.persistence; });
    j.close('}');
    j.close('}');
    return j.text;
}

std::string quantile_table(const ForecastPageContent& c)
{
    std::string html = "<table class=\"leads\">\n<tr><th>date</th><th>lead</th>";
    for (const char* name : kQuantileNames)
        html += std::string("<th>") + name + "</th>";
    // The header's optional column and the cell written under the same condition in the loop below
    // must stay at the same place, or the values shift under the wrong titles.
    if (c.corrected)
        html += "<th>raw 50 %</th>";
    html += "<th>climatology 5 %</th><th>climatology 50 %</th><th>climatology 95 %</th><th>persistence</th></tr>\n";
    for (std::size_t h = 0; h < c.lead_t.size(); ++h) {
        html += "<tr><td>" + html_escaped(h < c.lead_dates.size() ? c.lead_dates[h] : std::string()) + "</td><td>"
                + std::to_string(h + 1) + "</td>";
        for (const std::vector<double>& series : c.quantiles)
            html += "<td>" + cell(at(series, h)) + "</td>";
        if (c.corrected)
            html += "<td>" + cell(at(c.raw[2], h)) + "</td>";
        // Positions 0, 2 and 4 are the 5, 50 and 95 % series, matching the three climatology
        // titles above.
        for (int q : {0, 2, 4})
            html += "<td>" + cell(at(c.climatology[static_cast<std::size_t>(q)], h)) + "</td>";
        html += "<td>" + cell(c.persistence) + "</td></tr>\n";
    }
    return html + "</table>\n";
}

// The points of a reliability diagram: the mean forecast probability and
// the observed frequency of each bin holding rows, raw and corrected on one
// axis (a series null at the other's points), the diagonal through them.
void reliability_points(JsonWriter& j, const char* name, const std::vector<double>& raw,
                        const std::vector<double>& corrected)
{
    struct Point {
        double p, raw, corrected;
    };
    // The two end points carry no raw or corrected value; they make the axis, and with it the
    // diagonal, run from 0 to 1 whatever bins hold rows.
    std::vector<Point> points = {{0.0, NAN, NAN}, {1.0, NAN, NAN}};
    const auto add = [&](const std::vector<double>& table, bool is_raw) {
        // Three values a bin: b is the row count, b + 1 the mean probability, b + 2 the frequency.
        // The bound b + 2 leaves out an incomplete last bin, and an empty table adds nothing.
        for (std::size_t b = 0; b + 2 < table.size(); b += 3)
            if (table[b] > 0.0 && std::isfinite(table[b + 1]) && std::isfinite(table[b + 2]))
                points.push_back({table[b + 1], is_raw ? table[b + 2] : NAN, is_raw ? NAN : table[b + 2]});
    };
    add(raw, true);
    add(corrected, false);
    // Points of both tables are merged by probability. At equal p the stable sort keeps the order
    // of insertion: end point, raw, corrected.
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.p < b.p; });
    j.key(name);
    j.open('{');
    j.numbers("p", points.size(), [&](std::size_t i) { return points[i].p; });
    j.numbers("raw", points.size(), [&](std::size_t i) { return points[i].raw; });
    j.numbers("corrected", points.size(), [&](std::size_t i) { return points[i].corrected; });
    j.close('}');
}

std::string hindcast_data(const HindcastPageContent& c)
{
    // A negative number of leads becomes 0 before the conversion, which would otherwise turn it
    // into a huge unsigned count.
    const std::size_t leads = static_cast<std::size_t>(std::max(c.leads, 0));
    JsonWriter j;
    j.open('{');
    j.key("corrected");
    j.boolean(c.corrected);
    j.numbers("lead", leads, [](std::size_t h) { return static_cast<double>(h + 1); });
    j.key("skill");
    j.open('{');
    j.numbers("raw_climatology", leads, [&](std::size_t h) { return at(c.skill_raw_climatology, h); });
    j.numbers("raw_persistence", leads, [&](std::size_t h) { return at(c.skill_raw_persistence, h); });
    j.numbers("corrected_climatology", leads, [&](std::size_t h) { return at(c.skill_corrected_climatology, h); });
    j.numbers("corrected_persistence", leads, [&](std::size_t h) { return at(c.skill_corrected_persistence, h); });
    j.close('}');
    j.key("spread");
    j.open('{');
    j.numbers("raw", leads, [&](std::size_t h) { return at(c.spread_raw, h); });
    j.numbers("corrected", leads, [&](std::size_t h) { return at(c.spread_corrected, h); });
    j.close('}');
    // An observation can fall below all the members, above them or between two, hence one rank
    // more than there are members.
    const std::size_t bins = static_cast<std::size_t>(std::max(c.members, 0)) + 1;
    const std::vector<double> raw = rank_shares(c.ranks_raw), corrected = rank_shares(c.ranks_corrected);
    j.key("ranks");
    j.open('{');
    j.numbers("rank", bins, [](std::size_t r) { return static_cast<double>(r); });
    j.numbers("raw", bins, [&](std::size_t r) { return at(raw, r); });
    j.numbers("corrected", bins, [&](std::size_t r) { return at(corrected, r); });
    // The height of each bar if all ranks were equally frequent: 9 members give 10 bins and 0.1
    // each.
    j.numbers("flat", bins, [&](std::size_t) { return 1.0 / static_cast<double>(bins); });
    j.close('}');
    j.key("reliability");
    j.open('{');
    reliability_points(j, "low", c.reliability_raw_low, c.reliability_corrected_low);
    reliability_points(j, "high", c.reliability_raw_high, c.reliability_corrected_high);
    j.close('}');
    j.close('}');
    return j.text;
}

std::string summary_table(const HindcastPageContent& c)
{
    struct Column {
        const char* title;
        const std::vector<double>* values;
    };
    // Title and values travel together in one list, so that the header row and the cells cannot
    // get out of step. The pointers refer to vectors inside c, which outlives the list.
    std::vector<Column> columns = {{"CRPS raw", &c.crps_raw}};
    if (c.corrected)
        columns.push_back({"CRPS corrected", &c.crps_corrected});
    columns.push_back({"CRPS climatology", &c.crps_climatology});
    columns.push_back({"CRPS persistence", &c.crps_persistence});
    columns.push_back({"skill raw / climatology", &c.skill_raw_climatology});
    columns.push_back({"skill raw / persistence", &c.skill_raw_persistence});
    if (c.corrected) {
        columns.push_back({"skill corrected / climatology", &c.skill_corrected_climatology});
        columns.push_back({"skill corrected / persistence", &c.skill_corrected_persistence});
    }
    columns.push_back({"Brier raw, low flow", &c.brier_raw_low});
    columns.push_back({"Brier raw, high flow", &c.brier_raw_high});
    if (c.corrected) {
        columns.push_back({"Brier corrected, low flow", &c.brier_corrected_low});
        columns.push_back({"Brier corrected, high flow", &c.brier_corrected_high});
    }
    columns.push_back({"spread-skill raw", &c.spread_raw});
    if (c.corrected)
        columns.push_back({"spread-skill corrected", &c.spread_corrected});
    std::string html = "<table class=\"leads\">\n<tr><th>lead</th><th>rows</th>";
    for (const Column& column : columns)
        html += std::string("<th>") + column.title + "</th>";
    html += "</tr>\n";
    for (int h = 0; h < c.leads; ++h) {
        const std::size_t i = static_cast<std::size_t>(h);
        // A lead beyond the end of count gets an empty cell, as at() and cell() give for the
        // scores.
        html += "<tr><td>" + std::to_string(h + 1) + "</td><td>"
                + (i < c.count.size() ? std::to_string(c.count[i]) : std::string()) + "</td>";
        for (const Column& column : columns)
            html += "<td>" + cell(at(*column.values, i)) + "</td>";
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

std::string script() { return std::string(orvalis_forecast_js, orvalis_forecast_js_size); }

} // namespace

std::vector<double> rank_shares(const std::vector<double>& counts)
{
    double total = 0.0;
    for (double n : counts)
        total += n;
    // Starts as NaN and is overwritten when there is something to share out: counts 1, 3, 0 give
    // 0.25, 0.75 and 0, while all zeros stay NaN instead of dividing by 0.
    std::vector<double> shares(counts.size(), NAN);
    if (total > 0.0)
        for (std::size_t r = 0; r < counts.size(); ++r)
            shares[r] = counts[r] / total;
    return shares;
}

std::string forecast_page(const ForecastPageContent& c)
{
    std::map<std::string, std::string> values;
    // The keys must match the {{NAME}} markers of the template; a marker without a key stays in
    // the page as it is written. The keys of the library, style and script are added by
    // page_with_charts.
    values["TITLE"] = html_escaped(c.title);
    values["SUBTITLE"] = html_escaped(c.subtitle);
    values["UNIT"] = html_escaped(c.unit);
    values["SHOWN"] = c.corrected ? "corrected members" : "members";
    values["QUANTILES"] = quantile_table(c);
    values["FACTS"] = facts_table(c.facts);
    // Not passed through html_escaped, which would break the quotes of the JSON; json_string has
    // already escaped the characters that could close the script element.
    values["DATA"] = forecast_data(c);
    return page_with_charts(std::string_view(orvalis_forecast_template, orvalis_forecast_template_size), values,
                            script());
}

std::string hindcast_page(const HindcastPageContent& c)
{
    std::map<std::string, std::string> values;
    values["TITLE"] = html_escaped(c.title);
    values["SUBTITLE"] = html_escaped(c.subtitle);
    // A threshold that is not finite gives an empty text here.
    values["LOW"] = html_escaped(cell(c.low));
    values["HIGH"] = html_escaped(cell(c.high));
    values["SUMMARY"] = summary_table(c);
    values["FACTS"] = facts_table(c.facts);
    values["DATA"] = hindcast_data(c);
    return page_with_charts(std::string_view(orvalis_hindcast_template, orvalis_hindcast_template_size), values,
                            script());
}

} // namespace orvalis::report
