// orvalis genepar and genepluie: the stochastic daily rain generator, its
// parameter table estimated from a daily series and a series generated
// from a table.
#include "catalog/catalog.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/file_options.h"
#include "cli/help_texts.h"
#include "cli/run_options.h"
#include "io/block_pipeline.h"
#include "io/dates.h"
#include "io/function_call.h"
#include "io/pe_source.h"
#include "io/rain_table.h"
#include "io/series_io.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

namespace orvalis::cli {

namespace {

// ---- genepar ------------------------------------------------------------------

struct GeneparOptions {
    std::string input = "-";
    std::string start;
    bool fill_gaps = false;
    std::string output = "-";
};

// Gathers the whole series in one vector, runs GENEPAR on it and writes the table. Nothing is
// written until the estimation has returned, so a refused row leaves no partial table.
void run_genepar(const GeneparOptions& o)
{
    // With --start the reader gets an empty CalendarStep and compares no dates, so there would be
    // no gap for --fill-gaps to find.
    if (!o.start.empty() && o.fill_gaps)
        throw Failure("--fill-gaps: with --start the rows are the days from that date, their dates not compared; "
                      "give one of the two");
    Instant start{};
    if (!o.start.empty())
        start = parse_date_option(o.start, "--start");
    // Without --start the rows are the calendar: consecutive days from the
    // first date, a missing day filled as a missing amount when asked. The
    // estimation needs the whole series: its amounts alone are held, 8 bytes
    // a day, in pieces put together once the series is read.
    DatedReader reader(o.input, {"rainfall"}, o.start.empty() ? calendar_step(24.0, o.fill_gaps) : CalendarStep{});
    DatedBlocks blocks(reader, 1, kPipelineRows, false);
    std::vector<double> amounts;
    // A file's rows are at most one per 13 bytes (a date of 10 characters,
    // a comma, a digit and the end of the line): room for as many is only
    // reserved, the memory taken as the amounts fill it, and never copied.
    // From a pipe the amounts are kept in blocks and put together at the end.
    struct stat st;
    // Only a regular file has a size that says how many rows to expect. Standard input, and a
    // named pipe given as a file, take the other path.
    const bool sized = o.input != "-" && !o.input.empty() && ::stat(o.input.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // The row "2001-01-01,0" and its line end take 13 bytes. The added 1 covers a last row without
    // a line end: 12 bytes / 13 gives 0, plus 1 makes room for it. This is no upper limit: days
    // filled by --fill-gaps may exceed it, and the vector then grows.
    if (sized)
        amounts.reserve(static_cast<std::size_t>(st.st_size) / 13 + 1);
    std::vector<std::shared_ptr<DatedBlock>> pieces;
    // Counts the rows on both paths, but serves only to size the vector when the amounts arrive in
    // pieces.
    std::size_t total = 0;
    read_ahead([&blocks] { return blocks.next(); }, [&](std::shared_ptr<DatedBlock> block) {
        total += block->n;
        if (sized)
            amounts.insert(amounts.end(), block->values.begin(), block->values.end());
        else
            pieces.push_back(std::move(block));
    });
    // The first date is known only once reading is done, so this has to follow read_ahead. The
    // date is written out as text and read back to get an Instant; 12 characters hold the longer
    // form, and the view carries the length because no terminator is written.
    if (o.start.empty()) {
        char first[12];
        start = instant_of(
            std::string_view(first, static_cast<std::size_t>(write_date(blocks.first_date(), first) - first)));
    }
    // With the total known, one allocation is enough. Each piece is let go as soon as it is
    // copied, so the pieces do not all stay in memory beside the finished vector.
    if (!sized) {
        amounts.reserve(total);
        for (std::shared_ptr<DatedBlock>& piece : pieces) {
            amounts.insert(amounts.end(), piece->values.begin(), piece->values.end());
            piece.reset();
        }
        pieces = {};
    }
    // The row count is passed as an int, so 2147483647 days is the most that fits; one more is
    // refused here, before the cast.
    if (amounts.size() > static_cast<std::size_t>(INT_MAX))
        throw Failure(reader.source() + ": 2^31 days or more");
    // Taken before amounts is moved into the inputs below, after which its size can no longer be
    // relied on.
    const int days = static_cast<int>(amounts.size());
    const FunctionDescription& f = required_function("GENEPAR");
    // The inputs moved in, not copied from an initializer list.
    std::vector<Matrix> inputs;
    // The time of day is dropped: a start of 200101010930 counts as 2001-01-01.
    inputs.push_back(scalar(date_code({start.year, start.month, start.day, 0, 0})));
    inputs.push_back(Matrix{std::move(amounts), days, 1});
    const CallResult call = call_function(f, std::move(inputs), TraceSink::discard);
    write_output(o.output, rain_table_csv(call.results[0].values));
    // Comes after the table is written, so the note on filled gaps appears only for a run that
    // succeeded.
    report_filled_gaps(reader.source(), reader.filled_steps(), reader.filled_gaps());
}

// ---- genepluie ----------------------------------------------------------------

struct GenepluieOptions {
    // days and seed are held as text and parsed in run_genepluie, where fractions and values out
    // of range get messages naming the option.
    std::string table;
    std::string start;
    std::string days;
    std::string seed = "1";
    double first = 0.0;
    std::string output = "-";
};

// Days from 0001-01-01 through 9999-12-31, the days the output can date.
constexpr double kCalendarDays = 3652059.0;

// Produces the series as a stream: numbers are drawn and days generated here in order, while rows
// are formatted by tasks given to out. Memory therefore does not need to hold the whole series,
// unlike in generate_rainfall, which returns it as one vector.
void run_genepluie(const GenepluieOptions& o)
{
    const Instant start = parse_date_option(o.start, "--start");
    const double days = parse_number_list(o.days, 1, "--days", "a number of days")[0];
    // Days are numbered by their minutes divided by 1440, the minutes in a day. Both instants are
    // at midnight, so the division leaves no remainder.
    const std::int64_t first_day = minutes_of({start.year, start.month, start.day, 0, 0}) / 1440;
    const std::int64_t last_day = minutes_of({9999, 12, 31, 0, 0}) / 1440;
    // Both ends count, hence the added 1: a start on 9999-12-31 leaves 1 day, one on 9999-12-01
    // leaves 31.
    const double most = static_cast<double>(last_day - first_day + 1);
    // A NaN is refused too, since it differs from its own truncation. Past this test the cast to a
    // whole count is exact.
    if (days < 1.0 || days != std::trunc(days) || days > kCalendarDays)
        throw Failure("--days: expected a whole number of days from 1 to 3652059 (0001-01-01 to 9999-12-31), got "
                      + format_number(days));
    // The general limit above does not depend on the start; this one does. From 9999-12-01, 40
    // days pass the first test and fail here, as only 31 remain.
    if (days > most)
        throw Failure("--days " + format_number(days) + ": from " + day_text(start) + " the calendar ends after "
                      + format_number(most) + " days, on 9999-12-31");
    const double seed = parse_number_list(o.seed, 1, "--seed", "a seed")[0];
    // 4294967295 is 2^32 - 1, the largest value of the 32-bit seed, so the cast below neither
    // wraps nor loses digits.
    if (seed < 0.0 || seed != std::trunc(seed) || seed > 4294967295.0)
        throw Failure("--seed: expected a whole number from 0 to 4294967295, got " + format_number(seed));
    if (!std::isfinite(o.first) || o.first < 0.0)
        throw Failure("--first: expected a rainfall amount of 0 or more, got " + format_number(o.first));
    const InputText table_input = read_input(o.table);
    const std::vector<double> table = parse_rain_table(table_input);
    // Done before the output is opened, so a table that cannot be used is refused with nothing
    // written.
    check_rain_table(table, table_input.source);

    // Generated in blocks of days, the generator's state carried along: the
    // class numbers and the amount numbers come from two generators of the
    // same seed, the second advanced past the class numbers, so every day
    // gets the numbers of the whole run. Day 0 is the first amount, its
    // numbers drawn and not read.
    const std::size_t total = static_cast<std::size_t>(days);
    std::mt19937 classes(static_cast<std::uint32_t>(seed)), amounts(static_cast<std::uint32_t>(seed));
    // For 3 days the single sequence would be outputs 0 to 2 for the classes and 3 to 5 for the
    // amounts. Day 0 uses neither of its two, so this generator skips 4 outputs and starts at
    // output 4, while classes skips 1 and starts at output 1.
    amounts.discard(static_cast<unsigned long long>(total) + 1);
    classes.discard(1);
    // The half keeps the result strictly inside (0, 1): output 0 gives about 1.2e-10, and the
    // largest output falls short of 1 by the same amount.
    const auto uniform = [](std::mt19937& g) { return (static_cast<double>(g()) + 0.5) / 4294967296.0; };
    // Set from the start date and the first amount, then advanced by each call of
    // orvalis_genepluie_run.
    double state[ORVALIS_GENEPLUIE_STATE_LENGTH];
    const int status = orvalis_genepluie_initial_state(date_code({start.year, start.month, start.day, 0, 0}),
                                                       o.first, table.data(), state);
    if (status != ORVALIS_OK)
        throw Failure(std::string("GENEPLUIE: ") + orvalis_status_message(status));
    // The days drawn and generated here, block after block; their rows
    // formatted on the worker threads, each block's dates counted on from
    // its first day.
    BlockOutput out(o.output, BlockOutput::Refusals::as_they_come);
    out.put("date,rainfall\n");
    // A date YYYY-MM-DD, a comma, a number and the end of the line.
    constexpr std::size_t kRowRoom = 10 + 1 + OutputFile::kNumberRoom + 1;
    // out is held by reference because this function object is used only inside run_genepluie. The
    // task it submits captures by value, since it runs later on another thread.
    const auto submit_days = [&out, first_day](std::size_t first, std::shared_ptr<std::vector<double>> rain) {
        out.submit([first, first_day, rain] {
            // The date is worked out from the block's position in the series, so a task needs
            // nothing from the blocks before it and they may be formatted in any order.
            Instant day = instant_at((first_day + static_cast<std::int64_t>(first)) * 1440);
            return format_rows(rain->size(), kRowRoom, [&](std::size_t i, char* at) {
                at = write_day(day, at);
                *at++ = ',';
                at = std::to_chars(at, at + OutputFile::kNumberRoom, (*rain)[i]).ptr;
                *at++ = '\n';
                // The date advances with each row written, which relies on the rows of a block
                // being asked for once each, in increasing order.
                day = next_day(day);
                return at;
            });
        });
    };
    // Day 0 is the given amount, not a generated one, so it goes out as a block of a single row.
    submit_days(0, std::make_shared<std::vector<double>>(1, o.first));
    constexpr std::size_t kBlockDays = 65536;
    std::vector<double> U, V;
    // done counts the days already submitted, day 0 included. For 100000 days the blocks hold
    // 65536 and then 34463 days; for 1 day the loop does not run.
    for (std::size_t done = 1; done < total;) {
        const std::size_t count = std::min(kBlockDays, total - done);
        // Both vectors are used up within the pass, so their memory serves every block; only the
        // last block is likely to be shorter.
        U.resize(count);
        V.resize(count);
        for (double& u : U)
            u = uniform(classes);
        for (double& v : V)
            v = uniform(amounts);
        // A new vector for each block, because the task formatting the previous one may still be
        // reading it.
        auto rain = std::make_shared<std::vector<double>>(count);
        // state goes in and comes out changed, so the blocks must be generated in the order of the
        // days.
        orvalis_genepluie_run(static_cast<int>(count), table.data(), U.data(), V.data(), state, rain->data());
        submit_days(done, rain);
        done += count;
    }
    out.commit();
}

} // namespace

// Returns the whole series in memory by calling GENEPLUIE once with all the random numbers, one
// row per day and two columns.
std::vector<double> generate_rainfall(const std::vector<double>& table, const Instant& start, std::size_t days,
                                      std::uint32_t seed, double first, const std::string& table_source)
{
    check_rain_table(table, table_source);
    // The matrix of numbers holds twice as many values as days. At the limit, 1073741823 days,
    // that is 2147483646, which still fits an int.
    if (days > static_cast<std::size_t>(INT_MAX / 2))
        throw Failure("--days: too many days");
    const FunctionDescription& f = required_function("GENEPLUIE");
    CallResult call = call_function(f,
                                    {scalar(date_code({start.year, start.month, start.day, 0, 0})),
                                     Matrix{uniform_numbers(seed, days), static_cast<int>(days), 2},
                                     Matrix{table, kTableRows, kTableCols}, scalar(first)},
                                    TraceSink::discard);
    return std::move(call.results[0].values);
}

// Returns quietly when the table can be used and throws a Failure naming the cell otherwise. Both
// ways of generating rainfall call it before they start.
void check_rain_table(const std::vector<double>& table, const std::string& table_source)
{
    // A marker left in the table (row 7 column 8 is never read) would make
    // every generated day -9.999: refuse the table instead.
    const int cell = orvalis_rain_table_unestimated(table.data());
    // The index counts down the columns, from 0. If a table had 10 rows, index 23 would be row 23
    // % 10 + 1 = 4 and column 23 / 10 + 1 = 3. A negative index means that no marker was found.
    if (cell >= 0)
        throw Failure(table_source + ": row " + std::to_string(cell % kTableRows + 1) + " column "
                      + std::to_string(cell / kTableRows + 1)
                      + " holds -9.999, a parameter left unestimated: the table cannot generate rainfall");
}

// The options are shared with the callback, which keeps them alive while the parser fills them and
// until run_genepar reads them.
void add_genepar_command(CLI::App& app)
{
    auto options = std::make_shared<GeneparOptions>();
    CLI::App* sub = app.add_subcommand("genepar", "estimate the parameter table of the daily rain generator");
    add_input_file(sub, "FILE", options->input, "input CSV 'date,rainfall' of a daily series; '-' or absent reads "
                                            "standard input");
    sub->add_option("--start", options->start,
                    "date of the first row, YYYY-MM-DD or YYYYMMDDhhmm (default: the first row's date, "
                    "with the rows checked to be consecutive days)");
    add_fill_gaps_option(sub, options->fill_gaps);
    add_output_file(sub, "--output", options->output, "output CSV file; '-' or absent writes standard output");
    sub->footer(std::string("Input: CSV lines 'date,rainfall' of consecutive days (optional header line;\n"
                            "dates YYYY-MM-DD or YYYYMMDDhhmm). A negative amount is missing: pairs of\n"
                            "days holding one are left out of the transitions.\n"
                            "Without --start the first row's date starts the calendar and every later\n"
                            "row must be one day after the row before (a missing day is refused naming\n"
                            "the line and both dates, or, with --fill-gaps, taken as a missing amount\n"
                            "and counted on standard error); with --start the rows are taken as\n"
                            "consecutive days from that date and their dates need only increase.\n"
                            "Pairs of days are filed under the two-month season of their second day.\n")
                + kRainTableHelp
                + "Errors: one line on standard error naming the file and line, exit status 2,\n"
                  "nothing on standard output.\n"
                  "Example: orvalis genepar daily-rain.csv > table.csv");
    sub->callback([options] { run_genepar(*options); });
}

// --table, --start and --days have no usable default and are required by the parser; their
// contents are checked later, in run_genepluie.
void add_genepluie_command(CLI::App& app)
{
    auto options = std::make_shared<GenepluieOptions>();
    CLI::App* sub = app.add_subcommand("genepluie", "generate a daily rainfall series from a parameter table");
    add_input_file(sub, "--table", options->table, "FILE: parameter table CSV as 'orvalis genepar' writes it ('-' "
                                               "reads standard input)")
        ->required();
    sub->add_option("--start", options->start, "date of the first day, YYYY-MM-DD or YYYYMMDDhhmm")->required();
    sub->add_option("--days", options->days, "N: number of days, the first day included")->required();
    sub->add_option("--seed", options->seed, "S: seed of the random numbers, 0 to 4294967295 (default 1)");
    sub->add_option("--first", options->first,
                    "AMOUNT: rainfall of the first day, which sets the state of the second (default 0, dry)");
    add_output_file(sub, "--output", options->output, "output CSV file; '-' or absent writes standard output");
    sub->footer(std::string(
                    "Random numbers: std::mt19937 (the 32-bit Mersenne Twister of the C++\n"
                    "standard, the same sequence with every conforming library) seeded with\n"
                    "--seed; each raw 32-bit output x becomes (x + 0.5) / 2^32 in (0, 1), with no\n"
                    "standard-library distribution. 2 x N numbers are drawn: the first N choose\n"
                    "the class of each day (dry, small, large), the next N its amount, day by day\n"
                    "from the first (whose two numbers are drawn but not used). The same table,\n"
                    "start, days, seed and first amount give the same series.\n"
                    "Each day's class follows from the class of the day before and the\n"
                    "probabilities of its season; small amounts follow the truncated exponential\n"
                    "law on (0, S], large ones S plus an exponential excess.\n")
                + kRainTableHelp
                + "A table still holding -9.999 (but in row 7 column 8, never read) is refused.\n"
                  "Output: CSV 'date,rainfall', one row per day (YYYY-MM-DD), the first day's\n"
                  "amount first, numbers in the shortest form that reads back exactly.\n"
                  "Errors: one line on standard error, exit status 2, nothing on standard output.\n"
                  "Example: orvalis genepluie --table table.csv --start 2001-01-01 --days 3650 --seed 7");
    sub->callback([options] { run_genepluie(*options); });
}

} // namespace orvalis::cli
