/*
 * Builds the report page of a run and holds the escaping, number and template helpers the other
 * report pages share. report_page first picks the rows to draw and computes the flow curves, then
 * fills a map of named values with escaped texts, HTML tables and sections and the charts' JSON
 * from page_data, and fill_template puts them into the embedded template. The hydrograph and snow
 * data run over the whole series, warm-up included, while curves, regime, scatter and criteria
 * start after excluded_rows. page_with_charts does the last part for pages that bring their own
 * template and script.
 */
#include "report/report_page.h"

#include "catalog/model_table.h"
#include "catalog/transform_sums.h"
#include "orvalis.h"
#include "report/display_series.h"
#include "report/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

// Files embedded at build time: the charting library (uPlot), its licence,
// and the page's template, script and style.
extern const char orvalis_uplot_js[];
// The arrays are declared without a length, so each embedded text needs its size beside it.
extern const std::size_t orvalis_uplot_js_size;
extern const char orvalis_uplot_css[];
extern const std::size_t orvalis_uplot_css_size;
extern const char orvalis_uplot_license[];
extern const std::size_t orvalis_uplot_license_size;
extern const char orvalis_report_template[];
extern const std::size_t orvalis_report_template_size;
extern const char orvalis_snow_js[];
extern const std::size_t orvalis_snow_js_size;
extern const char orvalis_report_js[];
extern const std::size_t orvalis_report_js_size;
extern const char orvalis_report_css[];
extern const std::size_t orvalis_report_css_size;

namespace orvalis::report {

namespace {

// Length of the UTF-8 sequence starting at text[i] (1 to 4), 0 when it is
// not one: overlong forms, surrogates and code points beyond U+10FFFF
// refused.
std::size_t utf8_length(std::string_view text, std::size_t i)
{
    // char may be signed; without the conversion bytes from 0x80 up could be negative and fail the
    // range tests below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned long code = 0;
    // 0xC0 and 0xC1 are left out because they could start nothing but overlong forms of ASCII
    // characters. Each branch keeps the payload bits of the lead byte in code.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u)
            return 0;
        // Each continuation byte adds six bits: for E2 82 AC code goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // Checks what the lead byte alone cannot tell: E0 80 80 has the right shape but gives 0, below
    // 0x800, and F4 90 80 80 gives 0x110000, above the last code point.
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
        return 0;
    return length;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Copies by size and not up to a terminator, so the text needs no closing null character.
std::string embedded(const char* data, std::size_t size) { return std::string(data, size); }

// A library's text placed in a script or style element: a closing tag
// inside it would end the element early.
std::string inside_element(std::string text, std::string_view closing, std::string_view replacement)
{
    // The search resumes after the replacement, so inserted text is not scanned again and the loop
    // ends.
    for (std::size_t at = text.find(closing); at != std::string::npos; at = text.find(closing, at + replacement.size()))
        text.replace(at, closing.size(), replacement);
    return text;
}

std::string fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return "";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    // No "-0.000" for a value that rounds to 0.
    std::string text = buffer;
    // With 3 decimals -0.0004 prints as "-0.000" and loses its sign; -0.001 contains a 1 and keeps
    // it.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

// A small value such as a residual: three significant digits.
std::string general(double value)
{
    if (!std::isfinite(value))
        return "";
    char buffer[64];
    // With one decimal a residual of 1.234e-10 would show as 0.0; here it reads 1.23e-10.
    std::snprintf(buffer, sizeof buffer, "%.3g", value);
    return buffer;
}

std::string page_data(const ReportContent& c, const DisplayRows& shown, const FlowCurves& curves)
{
    const std::size_t n = c.rows;
    // Clamped to n, so that n - first cannot wrap around. When everything is excluded, used is 0:
    // the regime becomes nulls and the curves, computed by report_page from the same first row,
    // are empty.
    const std::size_t first = c.excluded_rows < n ? c.excluded_rows : n;
    const std::size_t used = n - first;
    JsonWriter j;
    j.open('{');
    j.key("labels");
    j.open('{');
    j.key("observed");
    j.string(c.observed_label);
    j.key("simulated");
    j.string(c.simulated_label);
    j.close('}');
    j.key("unit");
    j.string(c.unit);
    j.key("stepHours");
    j.number(c.step_hours);

    j.key("hydrograph");
    j.open('{');
    // Indices into the full series, so the lambdas read c's arrays through rows[i] and not through
    // i. All the hydrograph arrays and the snow arrays share this length and order.
    const std::vector<std::size_t>& rows = shown.rows;
    j.numbers("t", rows.size(), [&](std::size_t i) { return c.time(rows[i]); });
    // A negative or NaN rainfall fails the test and becomes null.
    j.numbers("rainfall", rows.size(), [&](std::size_t i) { return c.rainfall[rows[i]] >= 0.0 ? c.rainfall[rows[i]] : NAN; });
    j.numbers("observed", rows.size(), [&](std::size_t i) { return c.observed[rows[i]]; });
    j.numbers("simulated", rows.size(), [&](std::size_t i) { return c.simulated[rows[i]]; });
    j.key("warmup");
    // The times of the first and the last warm-up row: 365 rows give rows 0 and 364. The test on n
    // keeps the - 1 from wrapping around on an empty series.
    if (c.warmup_rows > 0 && n > 0) {
        j.open('[');
        j.number(c.time(0));
        j.number(c.time(std::min(c.warmup_rows, n) - 1));
        j.close(']');
    } else {
        j.null();
    }
    j.key("bucket");
    j.number(static_cast<double>(shown.bucket));
    j.close('}');

    // mean_pack and packs are read just inside this branch, so they need to be set when there are
    // elevations and not otherwise.
    if (!c.snow_elevations.empty()) {
        j.key("snow");
        j.open('{');
        j.numbers("elevations", c.snow_elevations.size(), [&](std::size_t k) { return c.snow_elevations[k]; });
        j.numbers("mean", rows.size(), [&](std::size_t i) { return c.mean_pack[rows[i]]; });
        j.key("layers");
        j.open('[');
        for (std::size_t k = 0; k < c.snow_elevations.size(); ++k) {
            // packs holds the layers one after the other, n rows each: with n = 1000, layer 2
            // starts at 2000. The stride is the number of rows of the run, not of the rows drawn.
            const double* pack = c.packs + k * n;
            j.open('[');
            for (std::size_t i = 0; i < rows.size(); ++i)
                j.number(pack[rows[i]]);
            j.close(']');
        }
        j.close(']');
        j.close('}');
    }

    // From here on row 0 is the first row after the excluded ones; all series given to
    // monthly_regime must be shifted by the same amount.
    const double* sim = c.simulated + first;
    const double* obs = c.observed + first;
    const DurationCurves& fdc = curves.duration;
    j.key("duration");
    j.open('{');
    j.numbers("exceedance", fdc.exceedance.size(), [&](std::size_t i) { return fdc.exceedance[i]; });
    // Flows of 0 cannot stand on a log axis.
    j.numbers("observed", fdc.observed.size(), [&](std::size_t i) { return fdc.observed[i] > 0.0 ? fdc.observed[i] : NAN; });
    // Null instead of 0 keeps the array as long as exceedance, so the points still match.
    j.numbers("simulated", fdc.simulated.size(), [&](std::size_t i) { return fdc.simulated[i] > 0.0 ? fdc.simulated[i] : NAN; });
    j.close('}');

    const MonthlyRegime regime = monthly_regime(used, c.months + first, c.rainfall + first, c.pe + first, sim, obs);
    // The regime's means are depths per step, scaled here to depths per day: hourly steps multiply
    // by 24, daily steps by 1. NaN months stay NaN and become null.
    const double per_day = 24.0 / c.step_hours;
    j.key("regime");
    j.open('{');
    j.numbers("rainfall", 12, [&](std::size_t m) { return regime.rainfall[m] * per_day; });
    j.numbers("pe", 12, [&](std::size_t m) { return regime.pe[m] * per_day; });
    j.numbers("observed", 12, [&](std::size_t m) { return regime.observed[m] * per_day; });
    j.numbers("simulated", 12, [&](std::size_t m) { return regime.simulated[m] * per_day; });
    j.close('}');

    const FlowPairs& pairs = curves.pairs;
    j.key("scatter");
    j.open('{');
    // No test for 0 is needed: flow_curves puts a step among the pairs when both flows are above
    // 0.
    j.numbers("observed", pairs.observed.size(), [&](std::size_t i) { return pairs.observed[i]; });
    j.numbers("simulated", pairs.simulated.size(), [&](std::size_t i) { return pairs.simulated[i]; });
    j.key("pairs");
    // The number of pairs before thinning, which can be larger than the arrays just written.
    j.number(static_cast<double>(pairs.pairs));
    j.close('}');
    j.close('}');
    return j.text;
}

// The snow panel: the layers' mean pack and each layer's over the rows the
// hydrograph draws.
std::string snow_section(const ReportContent& c)
{
    std::string layers;
    // Puts the separator before every layer but the first: 850 and 1200 give "850 m, 1200 m".
    for (std::size_t k = 0; k < c.snow_elevations.size(); ++k)
        layers += (k ? ", " : "") + json_number(c.snow_elevations[k]) + " m";
    return "<section class=\"wide\">\n<h2>Snowpack</h2>\n<div class=\"chart\" id=\"snow\"></div>\n"
           "<p class=\"help\">The snowpack (" + html_escaped(c.unit) + " water equivalent) at the end of each step: "
           "the mean over the layers, and the pack of each layer (mean elevations " + html_escaped(layers) + ").</p>\n"
           "</section>\n";
}

std::string facts_table(const std::vector<Fact>& facts)
{
    std::string html = "<table class=\"facts\">\n";
    for (const Fact& f : facts)
        html += "<tr><th>" + html_escaped(f.first) + "</th><td>" + html_escaped(f.second) + "</td></tr>\n";
    return html + "</table>\n";
}

// The transforms of the table's columns: every simple one and, when the
// calibration used a composite, that composite last.
std::vector<int> table_transforms(const ReportContent& c)
{
    std::vector<int> columns;
    // The simple transforms are numbered from 0 to ORVALIS_TRANSFORMS - 1. A composite has a
    // number from ORVALIS_TRANSFORMS up, which criteria_table uses to recognise it.
    for (int t = 0; t < ORVALIS_TRANSFORMS; ++t)
        columns.push_back(t);
    if (orvalis_transform_parts(c.calibrated_transform, nullptr, nullptr) == 2)
        columns.push_back(c.calibrated_transform);
    return columns;
}

// The sums of every column's transform over the evaluation period, each
// computed once for the criteria of its column.
std::vector<TransformSums> column_sums(const ReportContent& c, const std::vector<int>& columns)
{
    // The same clamped start as in page_data and report_page. The three must agree, or the
    // criteria and the charts would describe different periods.
    const std::size_t n = c.rows;
    const std::size_t first = c.excluded_rows < n ? c.excluded_rows : n;
    const int used = static_cast<int>(n - first);
    // sums[i] belongs to columns[i]; criteria_table relies on the two lists running in parallel.
    std::vector<TransformSums> sums;
    for (int t : columns)
        sums.push_back(transform_sums(t, used, c.simulated + first, c.observed + first));
    return sums;
}

std::string criteria_table(const ReportContent& c)
{
    const std::vector<int> columns = table_transforms(c);
    const std::vector<TransformSums> sums = column_sums(c, columns);
    // Becomes true once a warned value has really been printed, so the footnote does not appear
    // for a dagger that is not in the table.
    bool misleading = false;
    std::string html = "<table class=\"criteria\">\n<tr><th></th>";
    for (int t : columns)
        html += std::string("<th>") + orvalis_transform_name(t) + "</th>";
    html += "</tr>\n";
    for (int k = 0; k < ORVALIS_CRITERIA; ++k) {
        html += std::string("<tr><th>") + orvalis_criterion_name(k) + "</th>";
        for (std::size_t column = 0; column < columns.size(); ++column) {
            const int t = columns[column];
            const orvalis_score s = sums[column].score(k);
            // Both must match: one criterion fills a row and one transform a column, so this marks
            // a single cell.
            const bool calibrated = k == c.calibrated_criterion && t == c.calibrated_transform;
            html += calibrated ? "<td class=\"calibrated\" title=\"the criterion calibrated\">" : "<td>";
            const char* warning = criterion_warning(k, t);
            // A score that is not finite shows its reason instead of a number, and gets no dagger
            // or parts. The step count below is written in both cases.
            if (std::isfinite(s.value)) {
                html += "<span class=\"value\">" + fixed(s.value, 4) + "</span>";
                if (warning) {
                    html += "<span class=\"misleads\" title=\"" + html_escaped(warning) + "\">&dagger;</span>";
                    misleading = true;
                }
                // Stays empty for composites and for criteria other than KGE and KGE2, and the
                // cell then gets no second line.
                std::string parts;
                // The names go in as HTML, some being entities such as &alpha;, so they must not
                // pass through html_escaped. The non-breaking space holds a name and its number
                // together when the cell wraps.
                const auto part = [&](const char* name, double v) {
                    parts += std::string(parts.empty() ? "" : " ") + name + "&nbsp;" + fixed(v, 3);
                };
                // A composite's value is a mean: its parts are in their own columns.
                if (t >= ORVALIS_TRANSFORMS) {
                } else if (k == ORVALIS_KGE) {
                    part("r", s.r);
                    part("&alpha;", s.alpha);
                    part("&beta;", s.beta);
                } else if (k == ORVALIS_KGE2) {
                    part("r", s.r);
                    part("&beta;", s.beta);
                    part("&gamma;", s.gamma);
                }
                if (!parts.empty())
                    html += "<br><span class=\"parts\">" + parts + "</span>";
            } else {
                html += "<span class=\"undefined\">undefined: " + html_escaped(orvalis_undefined_reason(s.reason))
                        + "</span>";
            }
            html += "<br><span class=\"steps\">" + std::to_string(s.steps) + " steps</span></td>";
        }
        html += "</tr>\n";
    }
    html += "</table>\n";
    if (misleading)
        html +=
            "<p class=\"note\">&dagger; KGE, KGE2 and BIAS on log flows mislead: their bias ratio (and "
            "KGE2's variability ratio) divides by the mean of the log flows, which depends on the flow "
            "units and lies near 0 for flows near 1, so the values blow up or change sign (Santos, Thirel "
            "and Perrin 2018, HESS 22, 4583&ndash;4591). For low flows, read KGE and KGE2 on sqrt or inv, "
            "or NSE on log.</p>\n";
    return html;
}

std::string balance_table(const ReportContent& c)
{
    std::string html;
    // Without balances there is no table at all, but the note after it is still written; an empty
    // string results when both are absent.
    if (!c.balances.empty()) {
        html += "<table class=\"balance\">\n<tr><th>" + html_escaped(c.unit) + "</th>";
        for (const BalanceColumn& b : c.balances)
            html += "<th>" + html_escaped(b.label) + "</th>";
        html += "</tr>\n";
        // Each row names its WaterBalance field by a pointer to member, so one loop can read that
        // field from the balance of every column. A negative decimals selects general() in place
        // of fixed().
        struct Row {
            const char* label;
            double WaterBalance::*member;
            int decimals;
        };
        const Row rows[] = {
            {c.snow_elevations.empty() ? "rainfall" : "precipitation", &WaterBalance::rainfall, 1},
            {"PE", &WaterBalance::pe, 1},
            {"actual evaporation", &WaterBalance::evaporation, 1},
            {"groundwater exchange", &WaterBalance::exchange, 1},
            {"flow", &WaterBalance::flow, 1},
            {"production store change", &WaterBalance::production_change, 1},
            {"routing store change", &WaterBalance::routing_change, 1},
            {"unit hydrographs change", &WaterBalance::unit_hydrographs, 1},
            {"snowpack change", &WaterBalance::snowpack_change, 1},
            {"residual", &WaterBalance::residual, -1},
        };
        for (const Row& r : rows) {
            // The snowpack row is dropped for a run without snow layers, under the same condition
            // that names the first row rainfall.
            if (r.member == &WaterBalance::snowpack_change && c.snow_elevations.empty())
                continue;
            html += std::string("<tr><th>") + r.label + "</th>";
            for (const BalanceColumn& b : c.balances)
                html += "<td>" + (r.decimals < 0 ? general(b.balance.*r.member) : fixed(b.balance.*r.member, r.decimals))
                        + "</td>";
            html += "</tr>\n";
        }
        html += "</table>\n";
    }
    if (!c.balance_note.empty())
        html += "<p class=\"note\">" + html_escaped(c.balance_note) + "</p>\n";
    return html;
}

// Replaces every {{NAME}} of text by its value; values are not scanned
// again.
std::string fill_template(std::string_view text, const std::map<std::string, std::string>& values)
{
    std::string page;
    // Start of the template text not yet copied. For "a{{X}}b", open is 1 and close is 4, the name
    // is the one character at 3, and at moves on to 6.
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = text.find("{{", at);
        const std::size_t close = open == std::string_view::npos ? open : text.find("}}", open + 2);
        // Reached when either mark is missing, since a missing "{{" also leaves close at npos. An
        // opening mark without its closing one is thus copied as plain text with the rest.
        if (close == std::string_view::npos) {
            page.append(text.substr(at));
            return page;
        }
        page.append(text.substr(at, open - at));
        const auto value = values.find(std::string(text.substr(open + 2, close - open - 2)));
        // A name without a value keeps its marker in the page, braces included. Values go straight
        // to the output, so a "{{" inside a script or a title is not taken for a marker.
        if (value != values.end())
            page += value->second;
        else
            page.append(text.substr(open, close + 2 - open));
        at = close + 2;
    }
}

} // namespace

std::string html_escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8_length(text, i);
        // Skips one byte and not a whole sequence, so that reading picks up again at the next
        // valid character: a stray 0xE2 before "A" costs one replacement and keeps the "A".
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        const char c = text[i];
        // The characters switched on are ASCII, where length is 1. The first byte of a longer
        // sequence falls to the default branch and is copied whole.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            // Control characters other than newline and tab are replaced, carriage return
            // included.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t')
                out += kReplacement;
            else
                out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8_length(text, i);
        if (length == 0) {
            // The six characters of a JSON escape, which the parser turns into the replacement
            // character; then one byte is skipped, as in html_escaped.
            out += "\\ufffd";
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out + "\"";
}

std::string json_number(double value)
{
    if (!std::isfinite(value))
        return "null";
    // The longest shortest form of a double takes 24 characters, such as -2.2250738585072014e-308,
    // so 32 are enough. to_chars writes no terminator, hence the string is built up to ptr; it
    // also ignores the locale, so the decimal mark stays a point.
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string decimation_note(std::size_t rows, std::size_t drawn, std::size_t bucket)
{
    // display_rows leaves bucket at 1 when it keeps every row, and then there is nothing to
    // explain.
    if (bucket <= 1)
        return "";
    return "The hydrograph draws " + std::to_string(drawn) + " of the " + std::to_string(rows)
           + " rows: in every " + std::to_string(bucket)
           + " consecutive rows, those holding the lowest and the highest value of each series (and the first "
             "gap), so that every peak and trough shows at its own time. The criteria, the flow duration curves, "
             "the regime and the balance use every row.";
}

std::string report_page(const ReportContent& c)
{
    // These series choose the rows kept. The mean pack joins them when there is snow; the single
    // layers are drawn at the rows so chosen.
    std::vector<const double*> drawn = {c.rainfall, c.observed, c.simulated};
    if (!c.snow_elevations.empty())
        drawn.push_back(c.mean_pack);
    const DisplayRows shown = display_rows(c.rows, drawn);
    std::string notes;
    const std::string decimated = decimation_note(c.rows, shown.rows.size(), shown.bucket);
    if (!decimated.empty())
        notes = "<p class=\"note\" id=\"decimation\">" + html_escaped(decimated) + "</p>";

    // Must give the same start as in page_data, which receives these curves and computes the
    // regime itself.
    const std::size_t first = std::min(c.excluded_rows, c.rows);
    const FlowCurves curves = flow_curves(c.rows - first, c.simulated + first, c.observed + first);
    const FlowPairs& pairs = curves.pairs;
    std::string scatter_note = "Steps of the evaluation period with both flows above 0: "
                               + std::to_string(pairs.pairs) + ".";
    // True when flow_curves thinned the pairs: 50000 pairs leave 20000 drawn with its default
    // limit.
    if (pairs.observed.size() < pairs.pairs)
        scatter_note += " Drawn: " + std::to_string(pairs.observed.size())
                        + " of them, evenly spread in the order of observed flow.";

    // Stays empty for a run without calibration facts, so the section disappears together with its
    // heading.
    std::string calibration;
    if (!c.calibration.empty())
        calibration = "<section><h2>Calibration</h2>\n" + facts_table(c.calibration) + "</section>";

    // Keys are the marker names of the template. Plain texts are escaped here; the tables and
    // sections come from helpers that escaped their texts already, and escaping them again would
    // show their tags as text.
    std::map<std::string, std::string> values;
    values["TITLE"] = html_escaped(c.title);
    values["SUBTITLE"] = html_escaped(c.subtitle);
    values["UNIT"] = html_escaped(c.unit);
    values["NOTES"] = notes;
    values["SCATTER_NOTE"] = html_escaped(scatter_note);
    values["CRITERIA"] = criteria_table(c);
    values["BALANCE"] = balance_table(c);
    values["RUN"] = facts_table(c.run);
    values["CALIBRATION"] = calibration;
    values["SNOW"] = c.snow_elevations.empty() ? std::string() : snow_section(c);
    // The snow script is left out together with its section, so a page without snow layers does
    // not carry it.
    values["SNOW_JS"] = c.snow_elevations.empty()
                            ? std::string()
                            : "<script>\n"
                                  + inside_element(embedded(orvalis_snow_js, orvalis_snow_js_size), "</script",
                                                   "<\\/script")
                                  + "</script>\n";
    // Goes in without html_escaped, which would turn the JSON's quotes into entities.
    values["DATA"] = page_data(c, shown, curves);
    // The backslash breaks up the closing tag so the style element is not ended early; the scripts
    // below get the same treatment for their own tag.
    values["UPLOT_CSS"] = inside_element(embedded(orvalis_uplot_css, orvalis_uplot_css_size), "</style", "<\\/style");
    values["PAGE_CSS"] = inside_element(embedded(orvalis_report_css, orvalis_report_css_size), "</style", "<\\/style");
    values["UPLOT_LICENSE"] = inside_element(embedded(orvalis_uplot_license, orvalis_uplot_license_size), "*/", "* /");
    values["UPLOT_JS"] = inside_element(embedded(orvalis_uplot_js, orvalis_uplot_js_size), "</script", "<\\/script");
    values["PAGE_JS"] = inside_element(embedded(orvalis_report_js, orvalis_report_js_size), "</script", "<\\/script");
    // Comes last because it reads the finished map; a value set afterwards would not reach the
    // page.
    return fill_template(std::string_view(orvalis_report_template, orvalis_report_template_size), values);
}

// Takes the map by value and adds the shared entries to its own copy, so the caller's map is left
// as it was unless moved in. The five keys set here replace entries of the same name from the
// caller. The script is given raw, because its closing tags are broken up here, whereas the other
// values must arrive ready for the page.
std::string page_with_charts(std::string_view page_template, std::map<std::string, std::string> values,
                             std::string_view script)
{
    values["UPLOT_CSS"] = inside_element(embedded(orvalis_uplot_css, orvalis_uplot_css_size), "</style", "<\\/style");
    values["PAGE_CSS"] = inside_element(embedded(orvalis_report_css, orvalis_report_css_size), "</style", "<\\/style");
    values["UPLOT_LICENSE"] = inside_element(embedded(orvalis_uplot_license, orvalis_uplot_license_size), "*/", "* /");
    values["UPLOT_JS"] = inside_element(embedded(orvalis_uplot_js, orvalis_uplot_js_size), "</script", "<\\/script");
    values["PAGE_JS"] = inside_element(std::string(script), "</script", "<\\/script");
    return fill_template(page_template, values);
}

} // namespace orvalis::report
