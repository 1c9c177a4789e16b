// The series of orvalis.forecast and orvalis.hindcast read from arrays
// into the rows a file would give, then the command line's own steps.
#include "python/src/forecast_functions.h"

#include "io/dates.h"
#include "io/error.h"
#include "io/forecast_run.h"
#include "io/json_values.h"
#include "io/observed_series.h"
#include "python/src/arrays.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvalis::python {

namespace {

using io::Error;

// The command line's names in a refusal and the arguments they stand for.
struct Renaming {
    // Text looked for in the message, matched exactly and anywhere in it.
    const char* from;
    const char* to;
};
// Entries are applied in this order, each over the whole message, so a later entry also sees the
// text an earlier one put in. A refusal that mentions --from reaches Python mentioning issue.
const Renaming kArgumentNames[] = {
    {"--params", "params"}, {"--fill", "fill"},     {"--from", "issue"},
    {"--period", "period"}, {"MODEL:", "model:"},   {"is no row of the file", "is not one of the dates"},
    {"the day after its last", "the day after the last"},
};

// Takes the message by value and edits that copy. A message holding none of the listed texts comes
// back unchanged.
std::string argument_named(std::string message)
{
    for (const Renaming& r : kArgumentNames) {
        const std::string from = r.from;
        // The search goes on behind the text just put in, not at its start. An entry whose
        // replacement contained its own search text would otherwise loop forever.
        for (std::size_t at = message.find(from); at != std::string::npos; at = message.find(from, at))
            message.replace(at, from.size(), r.to), at += std::string(r.to).size();
    }
    return message;
}

// Copies the options field by field without judging them; the texts are parsed and refused later,
// by io::read_forecast_settings. A field added to ForecastArguments has no effect until it is
// copied here too.
io::ForecastOptions options_of(const ForecastArguments& a)
{
    io::ForecastOptions o;
    o.model = a.model;
    o.params = a.params;
    o.fill = a.fill;
    o.from = a.from;
    o.period = a.period;
    o.members = a.members;
    o.leads = a.leads;
    o.every = a.every;
    o.threads = a.threads;
    o.seed = a.seed;
    o.correct = a.correct;
    o.fill_gaps = a.fill_gaps;
    return o;
}

// The arrays' series: dates as the texts the package made of them (date
// codes or days), rainfall, PE and observed flow of as many days.
io::ObservedSeries read_series(const char* name, py::handle dates_value, py::handle P_value, py::handle E_value,
                               py::handle Q_value)
{
    // The positions handed to the input readers count from 0 while the refusals below count from
    // 1: P is passed as 1 and refused as #2, which is k + 2 for k = 0.
    const std::vector<std::string> texts = texts_input(name, 0, dates_value);
    const RealArray P = real_input(name, 1, P_value), E = real_input(name, 2, E_value),
                    Q = real_input(name, 3, Q_value);
    const std::size_t n = texts.size();
    // The lengths are compared before the series is built, since the dates set n and the three
    // value arrays are joined to them by index.
    const RealArray* series[3] = {&P, &E, &Q};
    for (int k = 0; k < 3; ++k)
        if (!series[k]->vector() || series[k]->count() != n)
            value_refusal("%s: Wrong size for input argument #%d: A vector of %zu elements expected (one per date).",
                          name, k + 2, n);
    std::vector<std::int64_t> minutes(n);
    std::vector<bool> code_form(n);
    // A date that parses but carries an hour or minute other than 0 is refused too, because the
    // series is daily. The message counts dates from 1.
    for (std::size_t i = 0; i < n; ++i) {
        io::Instant t{};
        if (!io::parse_date(texts[i], &t) || t.hour != 0 || t.minute != 0)
            value_refusal("%s: Wrong value for input argument #1: date %zu, '%s', is not a day (YYYY-MM-DD or a "
                          "date code YYYYMMDD0000).",
                          name, i + 1, texts[i].c_str());
        minutes[i] = io::minutes_of(t);
        // The hyphen tells the two spellings apart: 2024-01-31 gives false, 202401310000 gives
        // true.
        code_form[i] = texts[i].find('-') == std::string::npos;
    }
    return io::series_of_arrays(name, minutes, code_form, P.values, E.values, Q.values, "dates");
}

// Runs f and hands back its result, turning an io::Error into a ValueError that speaks of
// arguments. Other exceptions pass through untouched. When f releases the interpreter lock, its
// guard is gone before the handler runs, so the lock is held again by then.
template <class F>
auto refusals_named(F&& f)
{
    try {
        return f();
    } catch (const Error& e) {
        throw py::value_error(argument_named(e.what()));
    }
}

py::list texts_of(const std::vector<std::string>& texts)
{
    py::list out;
    for (const std::string& t : texts) out.append(t);
    return out;
}

// Turns rows of five values, one row per lead, into a leads-by-5 array stored column by column.
// With 3 leads, the value for h = 2, q = 1 is read at 5 * 2 + 1 = 11 and written at 2 + 1 * 3 = 5.
py::array table_of(const std::vector<double>& rows_by_5, int leads)
{
    double* out = nullptr;
    py::array a = new_array({static_cast<std::size_t>(leads), 5}, &out, Filled::by_caller);
    for (int h = 0; h < leads; ++h)
        for (int q = 0; q < 5; ++q) out[h + static_cast<std::size_t>(q) * leads] = rows_by_5[5 * h + q];
    return a;
}

} // namespace

py::dict forecast(py::handle dates, py::handle P, py::handle E, py::handle Qobs, const ForecastArguments& a,
                  bool members_out)
{
    // The options are read before the arrays, so a bad option is refused first. The false marks a
    // forecast; hindcast passes true.
    const io::ForecastSettings s = refusals_named([&] { return io::read_forecast_settings(options_of(a), false); });
    // Reads Python objects, so it has to stay outside the block that releases the interpreter
    // lock.
    io::ObservedSeries series = read_series("forecast", dates, P, E, Qobs);
    const io::ForecastMade f = refusals_named([&] {
        // From here to the end of the lambda no Python object may be touched; other Python threads
        // can run meanwhile.
        py::gil_scoped_release release;
        return io::make_forecast(std::move(series), s);
    });
    const int leads = s.leads, members_count = s.members;
    // The members given out match the main quantiles: the corrected ones when correction is on,
    // the raw ones otherwise.
    const std::vector<double>& shown = s.correct ? f.corrected : f.members;
    py::dict out;
    out["dates"] = texts_of(f.dates);
    out["quantiles"] = table_of(f.quantiles, leads);
    if (s.correct) out["raw_quantiles"] = table_of(f.raw_quantiles, leads);
    out["climatology"] = table_of(f.climatology_quantiles, leads);
    out["persistence"] = f.persistence;
    out["years"] = f.years;
    if (members_out) {
        double* m = nullptr;
        py::array members = new_array({static_cast<std::size_t>(members_count), static_cast<std::size_t>(leads)},
                                      &m, Filled::by_caller);
        // The source holds one member after another, the array one lead after another. With 4
        // members and 3 leads, member 1 at lead 2 is read at 1 * 3 + 2 = 5 and written at 1 + 2 *
        // 4 = 9.
        for (int k = 0; k < members_count; ++k)
            for (int h = 0; h < leads; ++h)
                m[k + static_cast<std::size_t>(h) * members_count] = shown[static_cast<std::size_t>(k) * leads + h];
        out["members"] = members;
    }
    return out;
}

// Works in the same steps as forecast, then spreads the rows of the result into one array per
// field, with element i of each taken from row i.
py::tuple hindcast(py::handle dates, py::handle P, py::handle E, py::handle Qobs, const ForecastArguments& a)
{
    const io::ForecastSettings s = refusals_named([&] { return io::read_forecast_settings(options_of(a), true); });
    io::ObservedSeries series = read_series("hindcast", dates, P, E, Qobs);
    const io::HindcastMade h = refusals_named([&] {
        py::gil_scoped_release release;
        return io::make_hindcast(std::move(series), s);
    });
    const std::vector<std::string> days = io::hindcast_row_days(h, s);
    const std::size_t n = h.rows.size();
    // Index into the pair of ranks of a row: 0 for the raw ensemble, 1 for the corrected one.
    const int shown = s.correct ? 1 : 0;
    // Builds a one-dimensional array of n numbers by asking value for each row index.
    auto column = [n](auto value) {
        double* out = nullptr;
        py::array a = new_array({n}, &out, Filled::by_caller);
        for (std::size_t i = 0; i < n; ++i) out[i] = value(i);
        return a;
    };
    // Builds an n-by-5 array stored column by column: quantile q of row i lands at i + q * n.
    auto quantiles = [n](auto row) {
        double* out = nullptr;
        py::array a = new_array({n, 5}, &out, Filled::by_caller);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t q = 0; q < 5; ++q) out[i + q * n] = row(i)[q];
        return a;
    };
    const auto& r = h.rows;
    py::list issues;
    // Repeats each issue day once per lead, which lines up with the rows only while they run issue
    // by issue and, within an issue, lead by lead. Two issues and three leads give six entries,
    // the first day three times and then the second.
    for (int i = 0; i < h.issues; ++i) {
        const py::str day(io::hindcast_issue_day(h, s, i));
        for (int lead = 0; lead < s.leads; ++lead) issues.append(day);
    }
    py::dict rows;
    rows["issue"] = issues;
    rows["lead"] = column([&](std::size_t i) { return static_cast<double>(r[i].lead); });
    rows["date"] = texts_of(days);
    rows["observed"] = column([&](std::size_t i) { return r[i].observed; });
    rows["quantiles"] = quantiles([&](std::size_t i) { return s.correct ? r[i].corrected_quantiles : r[i].quantiles; });
    if (s.correct) rows["raw_quantiles"] = quantiles([&](std::size_t i) { return r[i].quantiles; });
    rows["climatology_median"] = column([&](std::size_t i) { return r[i].climatology_median; });
    rows["persistence"] = column([&](std::size_t i) { return r[i].persistence; });
    py::dict crps;
    crps["raw"] = column([&](std::size_t i) { return r[i].crps[0]; });
    if (s.correct) crps["corrected"] = column([&](std::size_t i) { return r[i].crps[1]; });
    crps["climatology"] = column([&](std::size_t i) { return r[i].crps[2]; });
    crps["persistence"] = column([&](std::size_t i) { return r[i].crps[3]; });
    rows["crps"] = crps;
    // A negative rank marks a row without one and becomes NaN, so that 0 stays a real rank.
    rows["rank"] = column([&](std::size_t i) { return r[i].rank[shown] >= 0 ? r[i].rank[shown] : NAN; });
    return py::make_tuple(rows, io::hindcast_summary(h, s).dump());
}

// Uses no Python object, so the caller may release the interpreter lock around the whole call.
// Errors leave as io::Error with the command line's option names, not passed through
// refusals_named.
std::string hindcast_file_summary(const std::string& path, const std::string& name, const ForecastArguments& a)
{
    try {
        const io::ForecastSettings s = io::read_forecast_settings(options_of(a), true);
        if (path.empty() || path == "-")
            throw Error("FILE: a file expected, not standard input");
        const io::HindcastMade h = io::make_hindcast(path, io::PeOptions{}, s);
        io::Json line = io::hindcast_summary(h, s);
        // Set on the finished summary, and to the name given rather than the path read.
        line["file"] = name;
        return io::json_line(line);
    } catch (const Error& e) {
        // Messages name the file as read; they name it as given.
        const std::string message = e.what();
        // Only a message that starts with the path and a colon is reworded. The rest is cut from
        // the colon on, so "/tmp/x.csv: text" with the name "a.csv" becomes "a.csv: text", and the
        // kind of error is kept.
        if (path != name && message.compare(0, path.size() + 1, path + ":") == 0)
            throw Error(name + message.substr(path.size()), e.kind);
        throw;
    }
}

} // namespace orvalis::python
