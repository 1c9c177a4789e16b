// The report page of a run: one HTML file that needs nothing beside itself.
// The charts (hydrograph, flow duration curves, monthly regime, simulated
// against observed) are drawn in the browser by the charting library
// embedded in the page from the data written into it as JSON; the tables
// (criteria, water balance, the run, the calibration) are written as HTML.
#ifndef ORVALIS_REPORT_REPORT_PAGE_H
#define ORVALIS_REPORT_REPORT_PAGE_H

#include "report/water_balance.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvalis::report {

// A row of a two-column table: what, and its value as text.
using Fact = std::pair<std::string, std::string>;

struct BalanceColumn {
    std::string label; // e.g. "whole run", "evaluation period"
    WaterBalance balance;
};

struct ReportContent {
    std::string title;
    std::string subtitle;
    std::string observed_label = "observed";
    std::string simulated_label = "simulated";
    std::string unit = "mm";   // depth unit of the series
    double step_hours = 24.0;
    // The rows run, held by the caller, one value each: calendar month
    // 1..12, rainfall, PE, observed flow (NaN where missing) and simulated
    // flow; and the time of a row in seconds since 1970-01-01 00:00 (the
    // dates as written, taken as UTC), asked for the rows drawn.
    std::size_t rows = 0;
    const unsigned char* months = nullptr;
    const double* rainfall = nullptr;
    const double* pe = nullptr;
    const double* observed = nullptr;
    const double* simulated = nullptr;
    std::function<double(std::size_t)> time;
    // Leading rows run but left out of the criteria (the warm-up and any
    // rows between it and the evaluation period); warmup_rows of them are
    // the warm-up itself.
    std::size_t excluded_rows = 0;
    std::size_t warmup_rows = 0;
    // The cell of the criteria table the calibration maximised (ORVALIS_NSE
    // ..., ORVALIS_TRANSFORM_...), -1 for none.
    int calibrated_criterion = -1;
    int calibrated_transform = -1;
    std::vector<Fact> run;         // model, parameters, periods, input files...
    std::vector<Fact> calibration; // empty when the page is not of a calibration
    // A model fed by the snow routine: the elevation of each layer, and over
    // the rows the layers' mean pack and the pack of each layer (layer k's
    // at k * rows + i), held by the caller; no layers for another model,
    // whose page has no snow panel.
    std::vector<double> snow_elevations;
    const double* mean_pack = nullptr;
    const double* packs = nullptr;
    std::vector<BalanceColumn> balances;
    std::string balance_note;      // shown when there is no balance, or beside it
};

// The whole page.
std::string report_page(const ReportContent& content);

// Text escaped for HTML element content and attribute values; bytes that
// are not UTF-8 become U+FFFD.
std::string html_escaped(std::string_view text);

// A JSON string literal of text, with <, > and & written as \u003c,
// \u003e and \u0026 so that no text can end the script element holding it;
// bytes that are not UTF-8 become U+FFFD.
std::string json_string(std::string_view text);

// The shortest JSON number that reads back as value; null when it is not
// finite.
std::string json_number(double value);

// The page's note on what the hydrograph draws when it keeps only part of
// the rows; "" when it draws them all.
std::string decimation_note(std::size_t rows, std::size_t drawn, std::size_t bucket);

// Another page of the toolbox from its template: every {{NAME}} replaced
// by values[NAME], with the charting library, its licence, the pages' style
// (UPLOT_CSS, PAGE_CSS, UPLOT_LICENSE, UPLOT_JS) and the page's own script
// (PAGE_JS) placed where the template names them, so that it needs nothing
// beside itself either.
std::string page_with_charts(std::string_view page_template, std::map<std::string, std::string> values,
                             std::string_view script);

} // namespace orvalis::report

#endif
