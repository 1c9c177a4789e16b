// orvalis report: the report page of a model run against observed
// flows, one HTML file that works offline.
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/file_options.h"
#include "cli/help_texts.h"
#include "cli/run_options.h"
#include "io/dated_rows.h"
#include "io/json_input.h"
#include "io/json_values.h"
#include "io/model_codes.h"
#include "io/observed_series.h"
#include "io/report_run.h"
#include "io/run_window.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <limits>
#include <memory>

namespace orvalis::cli {

namespace {

const char* const kReportInputHelp =
    "Inputs, one of:\n"
    "- FILE 'date,rainfall,PE,observed' (as for 'orvalis evaluate', see below) with\n"
    "  --params, or with --calibration: the model is run from the fill fractions\n"
    "  over the warm-up and the evaluation period;\n"
    "- FILE the output of 'orvalis gr4j' or 'orvalis gr2m' joined with an observed\n"
    "  column, with --from-run: a header line naming the columns, among them date,\n"
    "  flow and observed, and rainfall and pe when the page is to show them (other\n"
    "  columns are left out); the flows are not run again, so the page has no\n"
    "  water balance. The observed column follows the missing-value rule below.\n"
    "--calibration JSON: the output of 'orvalis calibrate' (one line per file: the\n"
    "line whose \"file\" is FILE, or the only one) or of 'orvalis evaluate'. Its\n"
    "params are run (unless --params is given), its warm-up and period are used\n"
    "(unless --warmup or --period is given), and the page shows the calibration\n"
    "(criterion, transform, value, runs) and marks the criterion calibrated.\n";

// Empty text means that an option was not given. That matters for params, warmup and period, which
// --calibration may then supply, and for title, which is then composed from the model and the
// input.
struct ReportOptions {
    std::string model;
    std::string input = "-";
    std::string params;
    std::string calibration;
    bool from_run = false;
    double step = 0.0;
    std::string fill = default_fill_option();
    std::string warmup;
    std::string period;
    std::string title;
    std::string output;
    PeOptions pe;
    SnowOptions snow;
    bool fill_gaps = false;
    // Lets run_command ask whether --step was given at all, so that an explicit 0 is checked as a
    // step and not taken for the model's default. add_report_command must set it before the
    // callback runs.
    const CLI::Option* step_option = nullptr;
};

std::string_view trim(std::string_view s) { return trim_field(s); }

// Ignores case for the letters A to Z only, whatever the locale: "Flow" matches "flow", and all
// other bytes must be equal.
bool same_name(std::string_view a, std::string_view b)
{
    // Equal lengths are also what keeps b[i] within bounds in the loop.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The columns of 'orvalis gr4j' or 'gr2m' output joined with an observed
// column: their indices in a row, -1 for a column the header line does not
// name, and how many columns each row has.
struct JoinedColumns {
    std::size_t count = 0;
    int date = -1, flow = -1, observed = -1, rainfall = -1, pe = -1;
};

// The header line of a joined run: each column found by its name, once.
JoinedColumns joined_columns(std::string_view line, const std::vector<std::string_view>& fields,
                             const std::string& where)
{
    JoinedColumns c;
    c.count = fields.size();
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const std::string_view name = fields[k];
        // Points to the index to fill for a known name. A name not in this list gives a null
        // pointer and its column is left out, so unknown names may repeat freely.
        int* slot = same_name(name, "date")       ? &c.date
                    : same_name(name, "flow")     ? &c.flow
                    : same_name(name, "observed") ? &c.observed
                    : same_name(name, "rainfall") ? &c.rainfall
                    : same_name(name, "pe")       ? &c.pe
                                                  : nullptr;
        // Must come before the assignment, or a second column would silently replace the first.
        // For "date,flow,flow,observed" the third field finds flow already at index 1, and the
        // message names columns 2 and 3.
        if (slot && *slot >= 0)
            throw Failure(where + "--from-run: the header line names the column " + quote_field(name)
                          + " twice (columns " + std::to_string(*slot + 1) + " and " + std::to_string(k + 1)
                          + "): which to read is not known");
        if (slot)
            *slot = static_cast<int>(k);
    }
    // rainfall and pe may stay at -1; joined_row then leaves their values alone.
    if (c.date < 0 || c.flow < 0 || c.observed < 0)
        throw Failure(where + "--from-run: the header line must name the columns date, flow and observed "
                              "(and rainfall and pe when they are to be shown), got "
                      + quote_field(line));
    return c;
}

// The values of one data row of a joined run; rainfall and PE are -1
// (missing) when the header line names no such column.
struct JoinedRow {
    // A view into the line being read, not a copy, so a row has to be used before the next line is
    // fetched.
    std::string_view date;
    double flow = 0.0, observed = 0.0, rainfall = -1.0, pe = -1.0;
};

// where is a function and not a text, so the file and line are put together only when a row is
// refused and not for each good one.
template <typename Where>
JoinedRow joined_row(const std::vector<std::string_view>& fields, const JoinedColumns& c, const Where& where)
{
    // Has to come first: once the count agrees with the header line, every index in c is valid for
    // this row.
    if (fields.size() != c.count)
        throw Failure(where() + "expected " + std::to_string(c.count) + " columns as the header line names, found "
                      + std::to_string(fields.size()));
    const auto field = [&](int column) { return fields[static_cast<std::size_t>(column)]; };
    JoinedRow r;
    r.date = field(c.date);
    if (!valid_date(r.date))
        throw Failure(where() + "cannot read date " + quote_field(r.date) + " (expected YYYY-MM-DD or YYYYMMDDhhmm)");
    if (!read_number(field(c.flow), &r.flow))
        throw Failure(where() + "cannot read flow " + quote_field(field(c.flow)));
    // Observed flows have their own reader because they follow the missing-value rule; the
    // simulated flow above must be a plain number.
    if (!read_observed_flow(field(c.observed), &r.observed))
        throw Failure(where() + "cannot read observed flow " + quote_field(field(c.observed)));
    // The short circuit matters: a column of -1 must not be used as an index. The value then keeps
    // its -1 from JoinedRow.
    if (c.rainfall >= 0 && !read_number(field(c.rainfall), &r.rainfall))
        throw Failure(where() + "cannot read rainfall " + quote_field(field(c.rainfall)));
    if (c.pe >= 0 && !read_number(field(c.pe), &r.pe))
        throw Failure(where() + "cannot read PE " + quote_field(field(c.pe)));
    return r;
}

// Appends one row of the series (rainfall, PE, observed and simulated flow)
// dated date, read on line (0 for a row that fills a gap).
void append_joined_row(ObservedSeries* s, std::vector<double>* simulated, std::string_view date, std::uint64_t line,
                       const JoinedRow& values)
{
    // A date of 10 characters is YYYY-MM-DD; any other length accepted here carries a time of day.
    // Each vector below gets exactly one value for this date, so that one index means the same row
    // in all of them, simulated included.
    s->dates.push(minutes_of(instant_of(date)), date.size() != 10, line);
    s->rainfall.push_back(values.rainfall);
    s->pe.push_back(values.pe);
    s->observed.push_back(values.observed);
    simulated->push_back(values.flow);
}

// The output of 'orvalis gr4j' or 'gr2m' joined with an observed column,
// columns found by the names of the header line, its dates in the calendar
// of the dated series (a gap filled has every value missing).
ObservedSeries read_joined_run(const std::string& file, const CalendarStep& calendar, std::vector<double>* simulated)
{
    constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
    // Used for the rows that fill a gap. All of its values are NaN, the flow included, unlike the
    // -1 of a column that the header line does not name.
    const JoinedRow missing_row{{}, kMissing, kMissing, kMissing, kMissing};
    StampCheck stamps(calendar);
    // Room for one date of up to 12 characters, lent to missing_stamp and reused for each filled
    // row.
    char stamp[12];
    LineReader lines(file);
    const std::string& source = lines.source();
    std::string_view line;
    std::vector<std::string_view> fields;
    // Reads the line number when it is called, so the same function serves for every line.
    const auto where = [&] { return source + ":" + std::to_string(lines.line_number()) + ": "; };
    bool header_read = false;
    JoinedColumns columns;
    ObservedSeries s;
    s.source = source;
    // A joined row holds at least a date, a flow and an observation.
    const std::size_t rows = rows_at_most(file, 14);
    // The shortest row, such as "2001-01-01,1,1", has 14 characters. The reservation only saves
    // reallocations: filled gaps can add rows beyond it.
    s.dates.reserve(rows);
    for (std::vector<double>* v : {&s.rainfall, &s.pe, &s.observed, simulated})
        v->reserve(rows);
    while (lines.next(&line)) {
        // Blank lines are skipped before and after the header line but still count in the line
        // numbers of messages.
        if (trim(line).empty())
            continue;
        split_line(line, &fields);
        // The first line that is not blank must be the header: without it there is no telling
        // which column is which.
        if (!header_read) {
            header_read = true;
            columns = joined_columns(line, fields, where());
            continue;
        }
        const JoinedRow row = joined_row(fields, columns, where);
        // The result is the number of steps to fill before this row. Those rows go in first, which
        // keeps the dates increasing: with a daily step and gaps filled, 2001-01-04 after
        // 2001-01-01 adds two rows, then its own.
        const std::int64_t missing = stamps.check(row.date, source, lines.line_number());
        for (std::int64_t k = 1; k <= missing; ++k)
            append_joined_row(&s, simulated, stamps.missing_stamp(k, stamp), 0, missing_row);
        append_joined_row(&s, simulated, row.date, lines.line_number(), row);
    }
    // An input with only a header line also ends here.
    if (s.dates.empty())
        throw Failure(source + ": no data rows");
    s.filled_steps = stamps.filled_steps();
    s.filled_gaps = stamps.filled_gaps();
    return s;
}

// Turns a range from JSON back into the text that --warmup and --period take: first "2001-01-01"
// and last "2001-12-31" become "2001-01-01:2001-12-31". A missing or non-text bound throws a JSON
// exception, which take_calibration turns into a Failure.
std::string range_option(const Json& range)
{
    if (range.is_null())
        return "none";
    return range.at("first").get<std::string>() + ":" + range.at("last").get<std::string>();
}

// The line of a calibration or evaluation output that belongs to input.
JsonLine calibration_of(const std::string& file, const std::string& input, const ModelInfo& model)
{
    const InputText text = read_input(file);
    const std::string expected = "a line of 'orvalis calibrate' or 'orvalis evaluate' output";
    std::vector<JsonLine> lines = read_json_lines(text, expected);
    // Every line is checked before one is chosen, so a malformed line is refused even if another
    // would have been used.
    for (const JsonLine& l : lines) {
        const Json& j = l.value;
        if (!j.is_object() || !j.contains("params") || !j.contains("model") || !j.contains("file"))
            throw Failure(text.source + ":" + std::to_string(l.line) + ": not " + expected);
    }
    if (lines.empty())
        throw Failure(text.source + ": no calibration in it");
    // Standard input is looked up under the name "<stdin>", whether it was given as '-' or left
    // out.
    const std::string name = input.empty() || input == "-" ? "<stdin>" : input;
    // A single line is taken whatever file it names, which allows a calibration from one file to
    // be run on another. Among several lines the file must match, and a later match replaces an
    // earlier one.
    const JsonLine* chosen = lines.size() == 1 ? &lines[0] : nullptr;
    for (const JsonLine& l : lines)
        if (l.value.at("file").is_string() && l.value.at("file").get<std::string>() == name)
            chosen = &l;
    if (!chosen)
        throw Failure(text.source + ": " + std::to_string(lines.size()) + " calibrations and none of " + name);
    const Json& j = chosen->value;
    if (!j.at("model").is_string() || j.at("model").get<std::string>() != model.name)
        throw Failure(text.source + ": a calibration of another model than " + model.name);
    // Returned by value, since the lines it points into end with this function.
    return *chosen;
}

// The options that cannot go together, and those the report needs one of.
void check_report_options(const ReportOptions& o, const ModelInfo& model, double step)
{
    check_window_option(o.warmup, "--warmup", true);
    check_window_option(o.period, "--period", false);
    check_model_step(model, step);
    // The flows of a joined run are already simulated, so parameters would have nothing to act on;
    // ignoring them could mislead about what the page shows.
    if (o.from_run && (!o.params.empty() || !o.calibration.empty()))
        throw Failure("--from-run reads the simulated flows from FILE: --params and --calibration do not apply");
    if (o.from_run && (!o.pe.pe_from.empty() || site_given(o.pe.site)))
        throw Failure("--from-run reads rainfall and PE from FILE's rainfall and pe columns: the PE options do not "
                      "apply");
    if (!o.from_run && o.params.empty() && o.calibration.empty())
        throw Failure("give --params, --calibration or --from-run");
}

// What the report takes from the line of --calibration that belongs to the
// input: the parameters (unless --params gives them), the warm-up and
// period (unless given), and the criterion calibrated with its value.
void take_calibration(const ReportOptions& o, const ModelInfo& model, RunReport* r, std::string* warmup,
                      std::string* period)
{
    r->inputs.push_back(o.calibration);
    const JsonLine chosen = calibration_of(o.calibration, o.input, model);
    const Json& j = chosen.value;
    const std::string where = o.calibration + ":" + std::to_string(chosen.line);
    try {
        // An entry that is not a number, such as null, becomes NaN and keeps its place, so that
        // the other parameters do not shift. The count is compared with the model's in
        // run_command.
        std::vector<double> params;
        for (const Json& v : j.at("params"))
            params.push_back(v.is_number() ? v.get<double>() : std::numeric_limits<double>::quiet_NaN());
        if (o.params.empty())
            r->params = params;
        // A null range becomes the text "none", which is not empty: the page then has no warm-up,
        // as in the calibration, and does not fall back on the default of one year.
        if (warmup->empty() && j.contains("warmup"))
            *warmup = range_option(j.at("warmup"));
        if (period->empty() && j.contains("period"))
            *period = range_option(j.at("period"));
        const std::string transform = j.value("transform", "none");
        // Without a criterion nothing is added to r->calibration. The page then counts as a run
        // rather than a calibration, as the title chosen in run_command shows.
        if (j.contains("criterion")) {
            const std::string criterion = j.at("criterion").get<std::string>();
            r->calibrated_criterion = criterion_code(criterion, where, true);
            r->calibrated_transform = transform_code(transform, where);
            r->calibration.push_back({"criterion", criterion_in_words(r->calibrated_criterion,
                                                                      r->calibrated_transform)});
            // Once there is a criterion, a value is required too and its absence is refused. A
            // value that is present but not a number is shown as undefined.
            r->calibration.push_back(
                {"value", j.at("value").is_number() ? format_number(j.at("value").get<double>()) : "undefined"});
            if (j.contains("runs"))
                r->calibration.push_back({"model runs", std::to_string(j.at("runs").get<long long>())});
        }
        // The source is named only when there are calibration entries for it to explain.
        if (!r->calibration.empty())
            r->calibration.push_back({"from", o.calibration});
    } catch (const Json::exception& e) {
        // Wrong types and absent keys surface as JSON exceptions; rethrown as a Failure, they
        // carry the file and line like other input errors.
        throw Failure(where + ": " + e.what());
    }
}

// Settles the options first, then reads the series, and writes the page last, so that a refusal on
// the way leaves no page. A value given on the command line takes precedence over the same one
// from --calibration.
void run_command(const ReportOptions& o)
{
    const ModelInfo& model = model_info(o.model);
    const double step = o.step_option->count() > 0 ? o.step : model.default_step;
    check_report_options(o, model, step);

    RunReport r;
    r.model = &model;
    r.step = step;
    r.output = o.output;
    r.inputs.push_back(o.input);
    // Working copies, because take_calibration may fill in the ranges that the options left empty.
    std::string warmup = o.warmup, period = o.period;
    if (!o.calibration.empty())
        take_calibration(o, model, &r, &warmup, &period);
    // Comes after the calibration is read, which still supplies the ranges and the criterion when
    // the parameters are given here.
    if (!o.params.empty())
        r.params = parse_number_list(o.params, static_cast<std::size_t>(model.parameters), "--params",
                                     model.param_names);
    // parse_number_list has already been given the count expected for --params, so this concerns
    // lists from the calibration. With --from-run the list is empty and passes.
    if (!r.params.empty() && r.params.size() != static_cast<std::size_t>(model.parameters))
        throw Failure(o.calibration + ": expected " + std::to_string(model.parameters) + " params");
    r.fill = parse_number_list(o.fill, 2, "--fill", "S,R");
    r.snow = read_snow_layout(model, o.snow);

    // A joined run brings its own flows, stored in r.simulated as the rows are read; the other
    // reader is not handed that vector.
    ObservedSeries series = o.from_run ? read_joined_run(o.input, calendar_step(step, o.fill_gaps), &r.simulated)
                                       : read_observed_series(o.input, o.pe, step, o.fill_gaps,
                                                              reads_temperature(model, o.pe.oudin));
    // r keeps a pointer, not a copy, so series has to stay alive and in place until the page is
    // written.
    r.series = &series;
    // Needs the dates just read, since the default warm-up and period depend on the rows there
    // are.
    r.window = choose_window(series.dates, series.source, warmup, period, step);
    r.title = !o.title.empty() ? o.title
                               : std::string(model.function) + (r.calibration.empty() ? " run on " : " calibration on ")
                                     + series.source;
    write_run_report(r);
    report_filled_gaps(series.source, series.filled_steps, series.filled_gaps);
}

} // namespace

// Binds the options and leaves every check that involves more than one of them to
// check_report_options. The structure is shared with the callback, so it outlives this function.
void add_report_command(CLI::App& app)
{
    auto options = std::make_shared<ReportOptions>();
    CLI::App* sub = app.add_subcommand(
        "report", "a report page of a model run or calibration (GR4J, GR5J, GR6J, GR2M, GR1A; GR4J, GR5J, GR6J fed by the snow routine): one HTML file with charts and criteria");
    // The name is checked during parsing, so run_command looks up only models from this list.
    sub->add_option("MODEL", options->model, model_names_text())->required()->check(CLI::IsMember(model_names()));
    add_input_file(sub, "FILE", options->input, "input CSV; '-' or absent reads standard input");
    add_output_file(sub, "--output,-o", options->output, "the HTML file to write; '-' writes standard output")->required();
    sub->add_option("--params", options->params, "the model's parameters, X1,X2,X3,X4 (gr4j) or X1,X2 (gr2m)");
    add_input_file(sub, "--calibration", options->calibration,
                    "JSON output of 'orvalis calibrate' or 'orvalis evaluate' whose parameters and periods to use");
    sub->add_flag("--from-run", options->from_run,
                  "FILE is the output of 'orvalis gr4j' or 'gr2m' joined with an observed column");
    // The option is kept as well as its value, for the test in run_command of whether it was
    // given.
    options->step_option =
        sub->add_option("--step", options->step,
                        "time step in hours, one minute to one year (default " + default_steps_text() + ")");
    sub->add_option("--fill", options->fill,
                    "S,R: fill fractions of the two stores on the first row run (default " + default_fill_option() + ")");
    sub->add_option("--warmup", options->warmup,
                    "FIRST:LAST rows run but left out of the criteria (shaded), or none (default: one year)");
    sub->add_option("--period", options->period,
                    "FIRST:LAST rows the criteria use (default: every row after the warm-up)");
    sub->add_option("--title", options->title, "the page's title (default: the model and the file)");
    add_fill_gaps_option(sub, options->fill_gaps);
    add_pe_options(sub, options->pe);
    add_snow_options(sub, options->snow, false);
    // The first text is made a std::string because the help constants may be plain pointers, which
    // + cannot join to each other. Each part has to end with its own line break, as nothing is put
    // between them.
    sub->footer(std::string(kReportInputHelp) + kObservedFormatHelp + kSnowObservedHelp + kCalendarHelp + kPeSourceHelp + kWindowHelp + kReportPageHelp
                + "Errors: one line on standard error naming the file and line, exit status 2,\n"
                  "no page written.\n"
                  "Examples: orvalis report gr4j --params 350,0,90,1.7 -o run.html flows.csv\n"
                  "  orvalis calibrate gr4j flows.csv > params.jsonl\n"
                  "  orvalis report gr4j --calibration params.jsonl -o calibration.html flows.csv\n"
                  "  orvalis gr4j --step 1 --params 350,0,90,40 rain.csv | paste -d, - observed.csv > joined.csv\n"
                  "  orvalis report gr4j --step 1 --from-run -o hourly.html joined.csv\n"
                  "  orvalis report gr4j+snow --params 350,0,90,1.7,0.4,3.5 --layers 800,1300,1800 \\\n"
                  "    --reference-elevation 1200 -o mountain.html mountain.csv");
    sub->callback([options] { run_command(*options); });
}

} // namespace orvalis::cli
