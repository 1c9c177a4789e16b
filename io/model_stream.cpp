#include "io/model_stream.h"

#include "catalog/catalog.h"
#include "io/block_pipeline.h"
#include "io/dates.h"
#include "io/error.h"
#include "io/function_lookup.h"
#include "io/ordered_work.h"
#include "io/snow_inputs.h"
#include "io/state_file.h"
#include "io/state_run.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
#include <optional>

namespace orvalis::io {

namespace {

bool is_stdin(const std::string& file) { return file.empty() || file == "-"; }

// Dates of a block as written: at most 12 characters each (both written
// forms are 10 or 12).
class DateBlock {
public:
    explicit DateBlock(std::size_t rows) : text_(rows * 12), length_(rows) {}
    void resize(std::size_t rows)
    {
        text_.resize(rows * 12);
        length_.resize(rows);
    }
    void set(std::size_t i, std::string_view date)
    {
        std::memcpy(&text_[i * 12], date.data(), date.size());
        length_[i] = static_cast<unsigned char>(date.size());
    }
    std::string_view get(std::size_t i) const { return std::string_view(&text_[i * 12], length_[i]); }

private:
    std::vector<char> text_;
    std::vector<unsigned char> length_;
};

// The columns of a model's CSV: the date, then the model table's columns
// of its run.
struct ModelColumns {
    std::vector<std::string> names;
    std::size_t results = 0;
};

ModelColumns model_columns(const ModelInfo& model)
{
    ModelColumns c;
    c.names.push_back("date");
    for (int k = 0; k < model.columns; ++k)
        c.names.emplace_back(model.column[k].name);
    c.results = static_cast<std::size_t>(model.columns);
    return c;
}

// Rows of one block as read: rainfall, PE and the dates as written.
struct RowBlock {
    std::vector<double> P = std::vector<double>(kBlockRows), E = std::vector<double>(kBlockRows);
    DateBlock dates = DateBlock(kBlockRows);
    std::size_t n = 0;
    bool last = false; // no rows after these
};

// Blocks formatted at once: formatting a row takes about as long as running
// it, so a few threads keep up with the model while holding little.
constexpr std::size_t kFormatsInFlight = 3;

// Runs the blocks one after the other, carrying the state, while their rows
// are formatted on other threads and written in order.
class BlockRunner {
public:
    BlockRunner(const ModelInfo& model, double step, const std::vector<double>& params, std::vector<double>& state,
                std::string state_source, OutputFile& out, SnowLayout snow = {})
        : model_(model), step_(step), params_(params), state_(state), state_source_(std::move(state_source)),
          out_(out), texts_(out, kFormatsInFlight), columns_(model_columns(model)), snow_(std::move(snow))
    {
        for (std::size_t c = 0; c < columns_.names.size(); ++c) {
            out_.put(c ? "," : "");
            out_.put(columns_.names[c]);
        }
        out_.put('\n');
    }

    // Runs the n rows of P and E; date_of(i) gives the date of row i, called
    // on another thread after run() has returned (it must stay valid until
    // finish()).
    template <class DateOf>
    void run(std::size_t n, const double* P, const double* E, DateOf date_of, const double* T = nullptr)
    {
        if (n == 0)
            return;
        auto results = std::make_shared<StateRunResults>();
        run_from_state_into(model_, n, P, E, step_, params_, state_, state_source_, results.get(), snow_.inputs(T));
        const std::size_t count = columns_.results;
        const std::vector<double>* columns[kMaxColumns] = {};
        for (std::size_t k = 0; k < count; ++k)
            columns[k] = &results->columns[k];
        // A date of at most 12 characters, then each number after a comma.
        const std::size_t row_room = 12 + count * (1 + OutputFile::kNumberRoom) + 1;
        texts_.submit([n, count, row_room, results, columns, date_of = std::move(date_of)] {
            return format_rows(n, row_room, [&](std::size_t i, char* at) {
                const std::string_view date = date_of(i);
                std::memcpy(at, date.data(), date.size());
                at += date.size();
                for (std::size_t k = 0; k < count; ++k) {
                    *at++ = ',';
                    at = std::to_chars(at, at + OutputFile::kNumberRoom, (*columns[k])[i]).ptr;
                }
                *at++ = '\n';
                return at;
            });
        });
    }
    // Writes the rows of every block run.
    void finish() { texts_.finish(); }

private:
    const ModelInfo& model_;
    double step_;
    const std::vector<double>& params_;
    std::vector<double>& state_;
    std::string state_source_;
    OutputFile& out_;
    OrderedOutput texts_;
    ModelColumns columns_;
    SnowLayout snow_;
};

// Runs the blocks read_block gives, the next one read on another thread while
// the model runs this one.
template <class ReadBlock>
void run_blocks(ReadBlock read_block, BlockRunner& runner)
{
    read_ahead(read_block, [&runner](std::shared_ptr<RowBlock> block) {
        runner.run(block->n, block->P.data(), block->E.data(),
                   [block](std::size_t i) { return block->dates.get(i); });
    });
}

// Gaps filled in the stamps of a series, reported once its output is written.
struct FilledGaps {
    std::string source;
    std::uint64_t steps = 0, gaps = 0;
};

FilledGaps filled_gaps_of(const DatedReader& reader)
{
    return {reader.source(), reader.filled_steps(), reader.filled_gaps()};
}

// Rainfall and PE columns of one file, or rainfall of one and PE of the
// other read in step, block by block, the rows run; returns the gaps
// filled in the input.

FilledGaps stream_rows(const std::string& input, const PeOptions& pe, const CalendarStep& calendar,
                       BlockRunner& runner)
{
    const bool from_file = !pe.pe_from.empty();
    if (!from_file) {
        DatedReader reader(input, {"rainfall", "PE"}, calendar);
        run_blocks(
            [&reader] {
                auto b = std::make_shared<RowBlock>();
                while (b->n < kBlockRows) {
                    if (!reader.next()) {
                        b->last = true;
                        break;
                    }
                    b->P[b->n] = reader.value(0);
                    b->E[b->n] = reader.value(1);
                    b->dates.set(b->n++, reader.date());
                }
                return b;
            },
            runner);
        runner.finish();
        return filled_gaps_of(reader);
    }

    DatedReader rain(input, {"rainfall"}, calendar);
    DatedReader pes(pe.pe_from, {"pe"}, calendar);
    bool pe_left = true;
    std::uint64_t rain_rows = 0;
    const auto read_block = [&] {
        auto b = std::make_shared<RowBlock>();
        while (b->n < kBlockRows) {
            if (!rain.next()) {
                b->last = true;
                break;
            }
            ++rain_rows;
            if (pe_left)
                pe_left = pes.next();
            if (!pe_left)
                continue; // counted for the message below
            if (minutes_of(instant_of(rain.date())) != minutes_of(instant_of(pes.date())))
                throw Error(pes.source() + ":" + std::to_string(pes.line()) + ": date " + std::string(pes.date())
                              + " differs from the rainfall date " + std::string(rain.date()) + " of "
                              + rain.source() + ":" + std::to_string(rain.line()));
            b->P[b->n] = rain.value(0);
            b->E[b->n] = pes.value(0);
            b->dates.set(b->n++, rain.date());
        }
        if (!b->last)
            return b;
        std::uint64_t pe_rows = pes.rows();
        if (pe_left)
            while (pes.next())
                pe_rows = pes.rows();
        if (pe_rows == 0)
            pes.next(); // "PEFILE: no data rows"
        if (pe_rows != rain_rows)
            throw Error(pes.source() + ": " + std::to_string(pe_rows) + " PE rows for "
                          + std::to_string(rain_rows) + " rainfall rows of " + rain.source());
        return b;
    };
    run_blocks(read_block, runner);
    runner.finish();
    return filled_gaps_of(rain);
}

// Rainfall of the input with PE computed by ETP from the first row's date,
// one value per row at the model's step, block by block as the rows come
// (the values of one whole run). Returns the gaps filled in the input.
FilledGaps stream_rows_with_site_pe(const std::string& input, const PeOptions& pe, double step,
                                    const CalendarStep& calendar, BlockRunner& runner)
{
    const double latitude = site_latitude(pe.site);
    const std::vector<double> temperatures = site_temperatures(pe.site);
    DatedReader reader(input, {"rainfall"}, calendar);
    std::unique_ptr<PeRuns> pes;
    run_blocks(
        [&] {
            auto b = std::make_shared<RowBlock>();
            while (b->n < kBlockRows) {
                if (!reader.next()) {
                    b->last = true;
                    break;
                }
                if (!pes)
                    pes = std::make_unique<PeRuns>(step, latitude, temperatures, instant_of(reader.date()));
                b->P[b->n] = reader.value(0);
                b->dates.set(b->n++, reader.date());
            }
            if (pes)
                pes->next(b->n, b->E.data());
            return b;
        },
        runner);
    runner.finish();
    return filled_gaps_of(reader);
}

// The series of a run that reads a temperature column (a model fed by the
// snow routine, or PE from the temperatures), held whole: the melt
// thresholds of a run from no state come from the whole series.
struct TemperatureSeries {
    std::vector<double> P, E, T;
    std::vector<std::string> dates;
    FilledGaps filled;
};

TemperatureSeries read_temperature_series(const std::string& input, const PeOptions& pe, double step,
                                          bool fill_gaps)
{
    const bool pe_column = !pe.oudin;
    if (!pe.oudin && (!pe.pe_from.empty() || site_given(pe.site)))
        throw Error("a run with a temperature column takes PE from its PE column or from --pe-oudin");
    const double latitude = pe.oudin ? oudin_latitude(pe) : 0.0;
    TemperatureSeries s;
    std::vector<std::string> names = {"rainfall", "temperature"};
    if (pe_column)
        names.emplace_back("PE");
    DatedReader reader(input, names, calendar_step(step, fill_gaps));
    std::int64_t first = 0;
    while (reader.next()) {
        if (s.dates.empty())
            first = minutes_of(instant_of(reader.date()));
        s.P.push_back(reader.value(0));
        s.T.push_back(reader.value(1));
        if (pe_column)
            s.E.push_back(reader.value(2));
        s.dates.emplace_back(reader.date());
    }
    if (pe.oudin)
        s.E = oudin_pe(s.T, first, latitude, step);
    s.filled = filled_gaps_of(reader);
    return s;
}

} // namespace

void simulate_to_output(const ModelInfo& model, const std::string& input, const PeOptions& pe, double step,
                        bool fill_gaps, const std::vector<double>& params, const std::vector<double>& fill,
                        bool fill_given, const StateOptions& state, const std::string& output,
                        const SnowLayout& snow)
{
    if (reads_temperature(model, pe.oudin)) {
        if (state.given())
            check_state_options(state, fill_given);
        check_model_step(model, step);
        const TemperatureSeries series = read_temperature_series(input, pe, step, fill_gaps);
        std::vector<double> run_state;
        std::string state_source = "--fill";
        const SnowInputs inputs = snow.inputs(series.T.data());
        if (!state.state_in.empty())
            run_state = read_state_file(state.state_in, model, step, params, &state_source, snow.layers());
        else
            run_state = initial_state(model, params, fill, inputs, step, series.P.size(), series.P.data());
        OutputFile out(output);
        std::optional<OutputFile> state_out;
        if (!state.state_out.empty())
            state_out.emplace(state.state_out);
        BlockRunner runner(model, step, params, run_state, state_source, out, snow);
        const std::size_t n = series.dates.size();
        for (std::size_t first = 0; first < n; first += kBlockRows) {
            const std::size_t count = std::min(kBlockRows, n - first);
            runner.run(
                count, series.P.data() + first, series.E.data() + first,
                [&series, first](std::size_t i) -> std::string_view { return series.dates[first + i]; },
                series.T.data() + first);
        }
        runner.finish();
        if (state_out)
            state_out->write(state_text(model, run_state, snow.layers()));
        OutputFile::commit_together({&out, state_out ? &*state_out : nullptr});
        report_filled_gaps(series.filled.source, series.filled.steps, series.filled.gaps);
        return;
    }

    if (state.given())
        check_state_options(state, fill_given);
    const bool from_file = !pe.pe_from.empty();
    const bool from_site = site_given(pe.site);
    if (from_file && from_site)
        throw Error("--pe-from and --lat/--lat-deg/--temps: give PE one way");
    if (from_file && is_stdin(input) && is_stdin(pe.pe_from))
        throw Error("--pe-from: the input and the PE file cannot both be standard input");
    check_model_step(model, step);

    std::vector<double> run_state;
    std::string state_source = "--fill";
    if (!state.state_in.empty()) {
        run_state = read_state_file(state.state_in, model, step, params, &state_source);
    } else {
        run_state = initial_state(model, params, fill);
    }

    // The flows and the final state put in place together, once both are
    // whole: a failure of either leaves both files as they were.
    OutputFile out(output);
    std::optional<OutputFile> state_out;
    if (!state.state_out.empty())
        state_out.emplace(state.state_out);
    BlockRunner runner(model, step, params, run_state, state_source, out);
    const CalendarStep calendar = calendar_step(step, fill_gaps);
    FilledGaps filled;
    if (from_site && !pe.trace && step <= 24.0) {
        filled = stream_rows_with_site_pe(input, pe, step, calendar, runner);
    } else if (from_site) {
        // PE computed by ETP over the whole series (totals by row for steps
        // beyond a day; with --trace, the trace lines of one run): its
        // numbers are held.
        const DatedSeries series = read_rainfall_and_pe(input, pe, step, fill_gaps);
        const std::size_t n = series.dates.size();
        for (std::size_t first = 0; first < n; first += kBlockRows) {
            const std::size_t count = std::min(kBlockRows, n - first);
            runner.run(count, series.columns[0].data() + first, series.columns[1].data() + first,
                       [&series, first](std::size_t i) -> std::string_view { return series.dates[first + i]; });
        }
        runner.finish();
        filled = {series.source, series.filled_steps, series.filled_gaps};
    } else {
        filled = stream_rows(input, pe, calendar, runner);
    }
    if (state_out)
        state_out->write(state_text(model, run_state));
    OutputFile::commit_together({&out, state_out ? &*state_out : nullptr});
    report_filled_gaps(filled.source, filled.steps, filled.gaps);
}

} // namespace orvalis::io
