// orvalis etp: a potential evapotranspiration series from a latitude, twelve
// monthly temperatures and a start date, computed in runs of ETP that give
// the values of one whole run and written row by row.
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/file_options.h"
#include "cli/run_options.h"
#include "io/block_pipeline.h"
#include "io/dates.h"
#include "io/ordered_work.h"
#include "io/pe_source.h"
#include "io/series_io.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>

namespace orvalis::cli {

namespace {

constexpr double kMaxValues = 100000000.0;

struct EtpOptions {
    std::string days;
    std::string values;
    double step = 24.0;
    SiteOptions site;
    std::string start;
    bool trace = false;
    std::string output = "-";
};

std::size_t value_count(const EtpOptions& o)
{
    if (o.days.empty() == o.values.empty())
        throw Failure("give the length of the series once: --days N or --values N");
    if (!o.values.empty()) {
        const double n = parse_number_list(o.values, 1, "--values", "a number of values")[0];
        if (n < 0.0 || n != std::trunc(n) || n > kMaxValues)
            throw Failure("--values: expected a whole number from 0 to 100000000, got " + format_number(n));
        return static_cast<std::size_t>(n);
    }
    const double days = parse_number_list(o.days, 1, "--days", "a number of days")[0];
    if (days < 0.0 || days != std::trunc(days))
        throw Failure("--days: expected a whole number of days, got " + format_number(days));
    if (!std::isfinite(o.step) || o.step <= 0.0)
        throw Failure("--step: the time step must be a positive number of hours, got " + format_number(o.step));
    const double n = std::nearbyint(days * 24.0 / o.step);
    if (std::fabs(n * o.step - days * 24.0) > 1e-9 * days * 24.0)
        throw Failure("--days " + format_number(days) + ": not a whole number of steps of " + format_number(o.step)
                      + " hours");
    if (n > kMaxValues)
        throw Failure("--days " + format_number(days) + ": more than 100000000 values");
    return static_cast<std::size_t>(n);
}

constexpr std::size_t kValuesPerRun = 65536;

// The shortest texts of the values last met, by their bits: a PE series
// repeats its values from year to year (a date has the same value in every
// year), so most values are copied rather than formatted again. The text of
// a value is that of std::to_chars whichever way it comes.
class NumberTexts {
public:
    NumberTexts() : entries_(kEntries) {}
    char* write(double value, char* at)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Entry& e = entries_[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kEntryBits)];
        if (e.length == 0 || e.bits != bits) {
            e.bits = bits;
            e.length = static_cast<unsigned char>(std::to_chars(e.text, e.text + sizeof e.text, value).ptr - e.text);
        }
        std::memcpy(at, e.text, sizeof e.text);
        return at + e.length;
    }

private:
    static constexpr int kEntryBits = 15;
    static constexpr std::size_t kEntries = std::size_t{1} << kEntryBits;
    struct Entry {
        std::uint64_t bits = 0;
        unsigned char length = 0;
        char text[OutputFile::kNumberRoom - 8]; // the longest shortest form is 24
    };
    std::vector<Entry> entries_;
};

// A row: the stamp's 12 digits, a comma, the value, the end of the line.
constexpr std::size_t kEtpRow = 12 + 1 + OutputFile::kNumberRoom + 1;

void run_command(const EtpOptions& o)
{
    const std::size_t count = value_count(o);
    const double latitude = site_latitude(o.site);
    const std::vector<double> temperatures = site_temperatures(o.site);
    const Instant start = parse_date_option(o.start, "--start");
    StampWriter stamps(start, o.step);
    const std::size_t beyond = stamps.first_beyond_calendar(count);
    if (beyond < count)
        throw Failure("the time stamp of value " + std::to_string(beyond + 1)
                      + " falls after the year 9999, beyond the date code format");
    check_etp_arguments(o.step, start);

    // Rows first to first + n - 1 of the values at pe, as a text.
    // Each text its own stamp writer (it keeps the digits of the last day),
    // each thread its own store of the values' texts.
    const auto rows_text = [&stamps](std::size_t first, std::size_t n, const double* pe) {
        StampWriter own = stamps;
        thread_local NumberTexts texts;
        return format_rows(n, kEtpRow, [&](std::size_t i, char* at) {
            at = own.write(first + i, at);
            *at++ = ',';
            at = texts.write(pe[i], at);
            *at++ = '\n';
            return at;
        });
    };
    if (o.trace) {
        // One run over the whole series (its trace lines are those of one
        // run): its numbers are held, the text formatted in blocks on other
        // threads.
        const std::vector<double> pe =
            run_etp(count, o.step, latitude, temperatures, start, TraceSink::standard_error);
        BlockOutput out(o.output, BlockOutput::Refusals::as_they_come);
        out.put("date,pe\n");
        for (std::size_t first = 0; first < count; first += kValuesPerRun)
            out.submit([&rows_text, first, n = std::min(kValuesPerRun, count - first), &pe] {
                return rows_text(first, n, pe.data() + first);
            });
        out.commit();
        return;
    }
    // Block by block, ETP's state carried along; each block's text formatted
    // on a thread of its own, the texts in order.
    BlockOutput out(o.output, BlockOutput::Refusals::as_they_come);
    out.put("date,pe\n");
    PeRuns pes(o.step, latitude, temperatures, start);
    for (std::size_t first = 0; first < count;) {
        const std::size_t n = std::min(count - first, kValuesPerRun);
        auto pe = std::make_shared<std::vector<double>>(n);
        pes.next(n, pe->data());
        out.submit([&rows_text, first, n, pe] { return rows_text(first, n, pe->data()); });
        first += n;
    }
    out.commit();
}

} // namespace

void add_etp_command(CLI::App& app)
{
    auto options = std::make_shared<EtpOptions>();
    CLI::App* sub = app.add_subcommand(
        "etp", "potential evapotranspiration series from a latitude, monthly temperatures and a start date");
    sub->add_option("--days", options->days, "N: length of the series in days (a whole number of steps)");
    sub->add_option("--values", options->values, "N: number of values (instead of --days)");
    sub->add_option("--step", options->step,
                    "time step in hours (default 24); below 24 it must divide the day into whole steps of a "
                    "minute or more");
    add_site_options(sub, options->site, true);
    sub->add_option("--start", options->start, "date of the first value: YYYY-MM-DD (00:00) or YYYYMMDDhhmm, "
                                               "from 1900-01-01")
        ->required();
    sub->add_flag("--trace", options->trace, "send the routine's trace lines to standard error");
    add_output_file(sub, "--output", options->output, "output CSV file; '-' or absent writes standard output");
    sub->footer(
        "The daily value of a date is (Ra x (T + 5)) x 0.01, with Ra the extraterrestrial\n"
        "radiation term of the day at the latitude and T the day's temperature on a\n"
        "smooth annual curve (a constant and four harmonics) fitted to the monthly\n"
        "means; 0 when T <= -5. 29 February takes the mean of its neighbours. Below\n"
        "24 h each value is the share of its step in the day's value under a daily\n"
        "cycle peaking at noon; from 24 h on each value is the daily value of the day\n"
        "of the last stamp at 00:00 (not a total over the step). Stamps before any\n"
        "00:00 stamp take their own day (and below 24 h the share of their own step).\n"
        "Southern latitudes (negative) are used as given.\n"
        "Output: CSV 'date,pe', one row per value; date is the time stamp of the value,\n"
        "start + i x step to the nearest minute, as a date code YYYYMMDDhhmm (which\n"
        "'orvalis gr4j --pe-from' and the other subcommands read); PE in the unit of\n"
        "the formula (about mm per day for temperatures in degrees C).\n"
        "The routine prints trace lines on standard output; they are discarded, or\n"
        "sent to standard error with --trace, and never mixed with the CSV.\n"
        "Errors: one line on standard error, exit status 2, nothing on standard output.\n"
        "Example: orvalis etp --days 365 --lat-deg 46.2 --temps 1,2,6,9,14,17,20,19,15,10,5,2 --start 2001-01-01");
    sub->callback([options] { run_command(*options); });
}

} // namespace orvalis::cli
