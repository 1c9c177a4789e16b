#include "io/observed_series.h"

#include "io/dated_rows.h"
#include "io/error.h"
#include "io/function_lookup.h"
#include "io/series_io.h"
#include "io/text_io.h"

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace orvalis::io {

namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// The stamp of the row a reader of dated lines checked last, and of a stamp
// filled in a gap before it.
void stamp_of(const DatedRows& rows, std::int64_t* minutes, bool* code_form)
{
    *minutes = minutes_of(rows.instant());
    *code_form = rows.date().size() != 10;
}

void stamp_of(std::string_view date, std::int64_t* minutes, bool* code_form)
{
    *minutes = minutes_of(instant_of(date));
    *code_form = date.size() != 10;
}

// A dated series of one value column read whole (the PE of --pe-from):
// every line read, then the first refusal of its rows, if any, in
// *refusal.
struct DatedColumn {
    RowDates dates;
    std::vector<double> values;
};

DatedColumn read_dated_column(LineReader& lines, const std::string& name, const CalendarStep& calendar,
                              std::string* refusal)
{
    DatedColumn d;
    DatedRows rows({name}, calendar);
    char stamp[12];
    std::string_view text;
    while (lines.next(&text)) {
        if (!refusal->empty())
            continue;
        try {
            if (!rows.read(text, lines.source(), lines.line_number()))
                continue;
        } catch (const Error& e) {
            *refusal = e.what();
            continue;
        }
        for (std::int64_t k = 1; k <= rows.missing(); ++k) {
            std::int64_t minutes = 0;
            bool code = false;
            stamp_of(rows.missing_stamp(k, stamp), &minutes, &code);
            d.dates.push(minutes, code, 0);
            d.values.push_back(kMissing);
        }
        std::int64_t minutes = 0;
        bool code = false;
        stamp_of(rows, &minutes, &code);
        d.dates.push(minutes, code, lines.line_number());
        d.values.push_back(rows.value(0));
    }
    if (refusal->empty() && rows.rows() == 0)
        *refusal = lines.source() + ": no data rows";
    return d;
}

constexpr std::int64_t kMinutesPerDay = 1440;

// PE of steps longer than a day: the total of ETP's daily values over the
// days of each row, from the row's day up to the next row's day (calendar
// months for monthly rows); the last row spans the time step, or its
// calendar month when it is dated on the first of a month and the step is a
// month long (28 to 31 days).
std::vector<double> pe_totals_by_row(const ObservedSeries& s, double step_hours, double latitude,
                                     const std::vector<double>& temperatures, TraceSink sink)
{
    const std::size_t n = s.size();
    std::vector<std::int64_t> first_day(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        first_day[i] = s.dates.minutes(i) / kMinutesPerDay;
        if (i > 0 && first_day[i] <= first_day[i - 1])
            throw Error(s.source + ":" + std::to_string(s.dates.line(i)) + ": date " + s.dates.text(i)
                          + " is not after the date before it; PE totals need increasing dates");
    }
    const Instant last = instant_at(s.dates.minutes(n - 1));
    if (last.day == 1 && is_monthly_step(step_hours)) {
        const Instant next = last.month == 12 ? Instant{last.year + 1, 1, 1, 0, 0} : Instant{last.year, last.month + 1, 1, 0, 0};
        first_day.back() = minutes_of(next) / kMinutesPerDay;
    } else {
        first_day.back() = first_day[n - 1] + std::llround(step_hours / 24.0);
    }
    const std::size_t days = static_cast<std::size_t>(first_day.back() - first_day.front());
    const Instant start = instant_at(first_day.front() * kMinutesPerDay);
    const std::vector<double> daily = run_etp(days, 24.0, latitude, temperatures, start, sink);
    std::vector<double> totals(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::int64_t d = first_day[i]; d < first_day[i + 1]; ++d)
            totals[i] += daily[static_cast<std::size_t>(d - first_day.front())];
    return totals;
}

bool is_stdin(const std::string& file) { return file.empty() || file == "-"; }

// The shortest row of a layout: a day, one-character numbers, no
// observation, and the line's end.
constexpr std::size_t kShortestRow = 16;

} // namespace

namespace {

// The forcing columns of a layout: rainfall, then the temperature and PE
// when the file holds them (the temperature first, so that the layout with
// PE from elsewhere only drops the last forcing column).
std::vector<std::string> forcing_names(bool pe_column, bool temperature_column)
{
    std::vector<std::string> names = {"rainfall"};
    if (temperature_column)
        names.emplace_back("temperature");
    if (pe_column)
        names.emplace_back("PE");
    return names;
}

std::string layout_of(const std::vector<std::string>& names)
{
    std::string text = "date";
    for (const std::string& name : names)
        text += "," + name;
    return text + ",observed";
}

} // namespace

struct ObservedScan::Lines {
    Lines(const std::string& file, bool pe_column, const CalendarStep& calendar, bool temperature_column)
        : reader(file), expected(forcing_names(pe_column, temperature_column).size() + 2),
          layout(layout_of(forcing_names(pe_column, temperature_column))),
          forcing(forcing_names(pe_column, temperature_column), calendar), pe_column(pe_column),
          temperature_column(temperature_column)
    {
    }
    LineReader reader;
    std::size_t expected;
    std::string layout;
    DatedRows forcing;
    bool pe_column;
    bool temperature_column;
};

ObservedScan::ObservedScan(const std::string& file, bool pe_column, const CalendarStep& calendar,
                           bool temperature_column)
    : lines_(std::make_unique<Lines>(file, pe_column, calendar, temperature_column))
{
}

ObservedScan::~ObservedScan() = default;

const std::string& ObservedScan::source() const { return lines_->reader.source(); }
std::uint64_t ObservedScan::filled_steps() const { return lines_->forcing.filled_steps(); }
std::uint64_t ObservedScan::filled_gaps() const { return lines_->forcing.filled_gaps(); }

std::string ObservedScan::scan(const std::function<void(const ObservedRow&)>& row)
{
    Lines& l = *lines_;
    LineReader& lines = l.reader;
    const std::string& source = lines.source();
    // Each data line is read as two checks, as if one after the other over
    // the whole file: first its number of fields and its observed flow (the
    // last field), for every line; then the forcing (the fields before the
    // last) as a dated series, up to its first refusal. A refusal of the
    // first kind anywhere comes before any of the second.
    std::string observed_refusal, forcing_refusal;
    char stamp[12];
    std::string_view line;
    while (lines.next(&line)) {
        if (!observed_refusal.empty())
            continue; // the rest of the file read for refusals of its own
        if (!l.forcing.split(line))
            continue;
        const std::uint64_t number = lines.line_number();
        const std::vector<std::string_view>& fields = l.forcing.fields();
        double observed = 0.0;
        if (fields.size() != l.expected) {
            observed_refusal = source + ":" + std::to_string(number) + ": expected " + std::to_string(l.expected)
                               + " columns " + l.layout + ", found " + std::to_string(fields.size());
            continue;
        }
        if (!read_observed_flow(fields.back(), &observed)) {
            observed_refusal = source + ":" + std::to_string(number) + ": cannot read observed flow "
                               + quote_field(fields.back());
            continue;
        }
        if (!forcing_refusal.empty())
            continue;
        std::int64_t missing = 0;
        try {
            missing = l.forcing.check(fields.size() - 1, source, number);
        } catch (const Error& e) {
            forcing_refusal = e.what();
            continue;
        }
        for (std::int64_t k = 1; k <= missing; ++k) {
            ObservedRow r{0, false, 0, kMissing, kMissing, kMissing, kMissing};
            stamp_of(l.forcing.missing_stamp(k, stamp), &r.minutes, &r.code_form);
            row(r);
        }
        ObservedRow r{0,
                      false,
                      number,
                      l.forcing.value(0),
                      l.pe_column ? l.forcing.value(l.temperature_column ? 2 : 1) : kMissing,
                      observed,
                      l.temperature_column ? l.forcing.value(1) : kMissing};
        stamp_of(l.forcing, &r.minutes, &r.code_form);
        row(r);
    }
    if (!observed_refusal.empty())
        throw Error(observed_refusal);
    if (forcing_refusal.empty() && l.forcing.rows() == 0)
        forcing_refusal = source + ": no data rows";
    return forcing_refusal;
}

bool readable_again(const std::string& file)
{
    struct stat st;
    return !is_stdin(file) && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::size_t rows_at_most(const std::string& file, std::size_t row_bytes)
{
    struct stat st;
    if (is_stdin(file) ? ::fstat(0, &st) != 0 : ::stat(file.c_str(), &st) != 0)
        return 0;
    return S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) / row_bytes + 1 : 0;
}

ObservedSeries read_observed_series(const std::string& file, const PeOptions& pe, double step_hours,
                                    bool fill_gaps, bool temperature)
{
    const bool oudin = pe.oudin;
    const bool from_file = !pe.pe_from.empty() && !oudin;
    const bool from_site = site_given(pe.site) && !oudin;
    const bool pe_column = !from_file && !from_site && !oudin;
    const bool temperature_column = temperature || oudin;
    const CalendarStep calendar = calendar_step(step_hours, fill_gaps);

    ObservedScan scan(file, pe_column, calendar, temperature_column);
    ObservedSeries s;
    s.source = scan.source();
    const std::size_t rows = rows_at_most(file, kShortestRow);
    s.dates.reserve(rows);
    s.rainfall.reserve(rows);
    s.pe.reserve(pe_column ? rows : 0);
    s.observed.reserve(rows);
    const std::string refusal = scan.scan([&](const ObservedRow& r) {
        s.dates.push(r.minutes, r.code_form, r.line);
        s.rainfall.push_back(r.rainfall);
        if (pe_column)
            s.pe.push_back(r.pe);
        s.observed.push_back(r.observed);
        if (temperature_column)
            s.temperature.push_back(r.temperature);
    });
    s.filled_steps = scan.filled_steps();
    s.filled_gaps = scan.filled_gaps();

    // The PE options are checked once the lines are, before the rows.
    if (oudin) {
        const double latitude = oudin_latitude(pe);
        if (!refusal.empty())
            throw Error(refusal);
        s.pe = oudin_pe(s.temperature, s.dates.minutes(0), latitude, step_hours);
        return s;
    }
    if (from_file && from_site)
        throw Error("--pe-from and --lat/--lat-deg/--temps: give PE one way");
    if (from_file && s.source == "<stdin>" && is_stdin(pe.pe_from))
        throw Error("--pe-from: the input and the PE file cannot both be standard input");
    if (pe_column) {
        if (!refusal.empty())
            throw Error(refusal);
        return s;
    }
    if (from_site) {
        const double latitude = site_latitude(pe.site);
        const std::vector<double> temperatures = site_temperatures(pe.site);
        if (!refusal.empty())
            throw Error(refusal);
        const TraceSink sink = pe.trace ? TraceSink::standard_error : TraceSink::discard;
        s.pe = step_hours > 24.0 ? pe_totals_by_row(s, step_hours, latitude, temperatures, sink)
                                 : run_etp(s.size(), step_hours, latitude, temperatures,
                                           instant_at(s.dates.minutes(0)), sink);
        return s;
    }
    // PE from a file of its own, read whole before the rows of either are
    // judged.
    LineReader pe_lines(pe.pe_from);
    std::string pe_refusal;
    DatedColumn column = read_dated_column(pe_lines, "pe", calendar, &pe_refusal);
    if (!refusal.empty())
        throw Error(refusal);
    if (!pe_refusal.empty())
        throw Error(pe_refusal);
    const std::string& pe_source = pe_lines.source();
    const std::size_t n = std::min(s.size(), column.dates.size());
    for (std::size_t i = 0; i < n; ++i)
        if (s.dates.minutes(i) != column.dates.minutes(i))
            throw Error(pe_source + ":" + std::to_string(column.dates.line(i)) + ": date " + column.dates.text(i)
                          + " differs from the rainfall date " + s.dates.text(i) + " of " + s.source + ":"
                          + std::to_string(s.dates.line(i)));
    if (s.size() != column.dates.size())
        throw Error(pe_source + ": " + std::to_string(column.dates.size()) + " PE rows for "
                      + std::to_string(s.size()) + " rainfall rows of " + s.source);
    s.pe = std::move(column.values);
    return s;
}

} // namespace orvalis::io
