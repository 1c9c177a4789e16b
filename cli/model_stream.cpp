/*
 * Runs a rainfall-runoff model over a dated series and writes the results as CSV, one block of
 * rows at a time. simulate_to_output checks the options, prepares the starting state and opens the
 * output; stream_rows or, for PE computed from a site, a loop over the series held in memory then
 * feeds blocks to a BlockRunner. A single state vector is shared by all blocks and carries the
 * stores from one to the next, so blocks have to be run in row order. The same vector is what
 * --state-out saves at the end.
 */
#include "cli/model_stream.h"

#include "catalog/catalog.h"
#include "cli/commands.h"
#include "cli/dates.h"
#include "cli/failure.h"
#include "cli/model_run.h"
#include "cli/state_file.h"
#include "cli/text_io.h"
#include "orvalis.h"

#include <CLI/CLI.hpp>

#include <cstring>

namespace orvalis::cli {

namespace {

// An empty name means standard input just as '-' does, so both spellings must be caught when two
// inputs would share the one stream.
bool is_stdin(const std::string& file) { return file.empty() || file == "-"; }

// Dates of a block as written: at most 12 characters each (both written
// forms are 10 or 12).
class DateBlock {
public:
    // Every row has a fixed slot of 12 bytes, row 3 starting at byte 36, so one allocation serves
    // all blocks. The length is kept apart because a 10-character date leaves the slot's end
    // unused.
    explicit DateBlock(std::size_t rows) : text_(rows * 12), length_(rows) {}
    // Copies the characters, so the view passed in need not outlive the call.
    void set(std::size_t i, std::string_view date)
    {
        std::memcpy(&text_[i * 12], date.data(), date.size());
        length_[i] = static_cast<unsigned char>(date.size());
    }
    // The view points into the block and changes once row i is set again for the next block.
    std::string_view get(std::size_t i) const { return std::string_view(&text_[i * 12], length_[i]); }

private:
    std::vector<char> text_;
    std::vector<unsigned char> length_;
};

// The columns of both models' CSV in the order the function returns them.
struct ModelColumns {
    std::vector<std::string> names;
    std::vector<int> results; // variable order of the description (ModelResult)
};

// designations[k] is the description's index of the k-th returned result. Since names starts with
// the date, names[k + 1] is the heading of results[k].
ModelColumns model_columns(const ModelInfo& model)
{
    const FunctionSpec& f = required_function(model.function);
    ModelColumns c;
    c.names.push_back("date");
    for (int k = 0; k < f.n_results; ++k) {
        c.names.emplace_back(f.results[f.designations[k]].name);
        c.results.push_back(f.designations[k]);
    }
    return c;
}

// Returns a reference into r, not a copy, so it holds only as long as r does. An index without a
// case of its own gives the flow.
const std::vector<double>& result_of(const StateRunResults& r, int result)
{
    switch (result) {
    case kEffectiveRainfall: return r.effective_rainfall;
    case kExchange: return r.exchange;
    case kRoutingStore: return r.routing_store;
    case kProductionStore: return r.production_store;
    default: return r.flow;
    }
}

// Runs and writes n rows of a block.
class BlockRunner {
public:
    // Writes the heading line at once, before a row is run. The model, params, state and out are
    // kept by reference and must outlive the runner.
    BlockRunner(const ModelInfo& model, double step, const std::vector<double>& params, std::vector<double>& state,
                std::string state_source, OutputFile& out)
        : model_(model), step_(step), params_(params), state_(state), state_source_(std::move(state_source)),
          out_(out), columns_(model_columns(model))
    {
        for (std::size_t c = 0; c < columns_.names.size(); ++c) {
            out_.put(c ? "," : "");
            out_.put(columns_.names[c]);
        }
        out_.put('\n');
    }

    // date_of(i) gives the date of row i counted from the start of this block, not of the series.
    template <class DateOf>
    void run(std::size_t n, const double* P, const double* E, DateOf date_of)
    {
        // Happens when the row count is an exact multiple of the block size: the closing call then
        // has nothing left to run.
        if (n == 0)
            return;
        run_from_state_into(model_, n, P, E, step_, params_, state_, state_source_, &results_);
        // Room for the five series that result_of can return; the pointers are looked up once per
        // block rather than per number.
        const std::vector<double>* columns[5];
        for (std::size_t k = 0; k < columns_.results.size(); ++k)
            columns[k] = &result_of(results_, columns_.results[k]);
        const std::size_t count = columns_.results.size();
        for (std::size_t i = 0; i < n; ++i) {
            out_.put(date_of(i));
            for (std::size_t k = 0; k < count; ++k) {
                out_.put(',');
                out_.put_number((*columns[k])[i]);
            }
            out_.put('\n');
            out_.flush_if_full();
        }
    }

private:
    const ModelInfo& model_;
    double step_;
    const std::vector<double>& params_;
    // Belongs to the caller, who saves it after the last block.
    std::vector<double>& state_;
    std::string state_source_;
    OutputFile& out_;
    ModelColumns columns_;
    StateRunResults results_;
};

// Rainfall and PE columns of one file, or rainfall of one and PE of the
// other read in step, block by block.
void stream_rows(const std::string& input, const PeOptions& pe, BlockRunner& runner)
{
    const bool from_file = !pe.pe_from.empty();
    std::vector<double> P(kBlockRows), E(kBlockRows);
    DateBlock dates(kBlockRows);
    const auto date_of = [&](std::size_t i) { return dates.get(i); };
    if (!from_file) {
        DatedReader reader(input, {"rainfall", "PE"});
        std::size_t n = 0;
        while (reader.next()) {
            P[n] = reader.value(0);
            E[n] = reader.value(1);
            dates.set(n, reader.date());
            // With blocks of 4 rows, 10 rows would be run as 4 and 4 here and the last 2 after the
            // loop.
            if (++n == kBlockRows) {
                runner.run(n, P.data(), E.data(), date_of);
                n = 0;
            }
        }
        runner.run(n, P.data(), E.data(), date_of);
        return;
    }

    DatedReader rain(input, {"rainfall"});
    DatedReader pes(pe.pe_from, {"pe"});
    std::size_t n = 0;
    bool pe_left = true;
    std::uint64_t rain_rows = 0;
    while (rain.next()) {
        ++rain_rows;
        // Once the PE file has ended it is not read again; the remaining rainfall rows are only
        // counted.
        if (pe_left)
            pe_left = pes.next();
        if (!pe_left)
            continue; // counted for the message below
        // Compared as minutes, not as text, so that 2001-01-01 matches 200101010000.
        if (minutes_of(instant_of(rain.date())) != minutes_of(instant_of(pes.date())))
            throw Failure(pes.source() + ":" + std::to_string(pes.line()) + ": date " + std::string(pes.date())
                          + " differs from the rainfall date " + std::string(rain.date()) + " of " + rain.source()
                          + ":" + std::to_string(rain.line()));
        P[n] = rain.value(0);
        E[n] = pes.value(0);
        dates.set(n, rain.date());
        if (++n == kBlockRows) {
            runner.run(n, P.data(), E.data(), date_of);
            n = 0;
        }
    }
    std::uint64_t pe_rows = pes.rows();
    // The rainfall ended first or together with PE: the rest of the PE file is read only to give
    // its true row count in the message.
    if (pe_left)
        while (pes.next())
            pe_rows = pes.rows();
    if (pe_rows == 0)
        pes.next(); // "PEFILE: no data rows"
    // Earlier blocks may already have been written to out, but the exception leaves before the
    // caller's commit.
    if (pe_rows != rain_rows)
        throw Failure(pes.source() + ": " + std::to_string(pe_rows) + " PE rows for " + std::to_string(rain_rows)
                      + " rainfall rows of " + rain.source());
    runner.run(n, P.data(), E.data(), date_of);
}

} // namespace

// Option conflicts and the step are checked before any file is read, and the starting state is
// ready before the output is opened.
void simulate_to_output(const ModelInfo& model, const std::string& input, const PeOptions& pe, double step,
                        const std::vector<double>& params, const std::vector<double>& fill,
                        const CLI::Option* fill_option, const StateOptions& state, const std::string& output)
{
    if (state.given())
        check_state_options(state, fill_option);
    const bool from_file = !pe.pe_from.empty();
    const bool from_site = site_given(pe.site);
    if (from_file && from_site)
        throw Failure("--pe-from and --lat/--lat-deg/--temps: give PE one way");
    if (from_file && is_stdin(input) && is_stdin(pe.pe_from))
        throw Failure("--pe-from: the input and the PE file cannot both be standard input");
    check_model_step(model, step);

    // Collects every file the run reads, so that neither output can be one of them.
    std::vector<std::string> inputs = {input};
    if (from_file)
        inputs.push_back(pe.pe_from);
    if (!state.state_in.empty())
        inputs.push_back(state.state_in);
    refuse_same_file(state.state_out, inputs);

    std::vector<double> run_state;
    // Names where the state came from, the option or the file, and is handed to each run along
    // with it.
    std::string state_source = "--fill";
    if (!state.state_in.empty()) {
        const InputText text = read_input(state.state_in);
        run_state = read_state(text, model.name);
        state_source = text.source;
    } else {
        run_state = initial_state(model, params, fill);
    }

    OutputFile out(output, inputs);
    BlockRunner runner(model, step, params, run_state, state_source, out);
    if (from_site) {
        // PE computed by ETP over the whole series: its numbers are held.
        const DatedSeries series = read_rainfall_and_pe(input, pe, step);
        const std::size_t n = series.dates.size();
        for (std::size_t first = 0; first < n; first += kBlockRows) {
            const std::size_t count = std::min(kBlockRows, n - first);
            // Shifts the block's row number by first to reach the date in the whole series, and
            // returns a reference to spare a copy per row.
            runner.run(count, series.columns[0].data() + first, series.columns[1].data() + first,
                       [&](std::size_t i) -> const std::string& { return series.dates[first + i]; });
        }
    } else {
        stream_rows(input, pe, runner);
    }
    // Reached only when every row has been run; an exception on the way skips it.
    out.commit();
    if (!state.state_out.empty())
        write_output(state.state_out, state_text(model.name, run_state), inputs);
}

} // namespace orvalis::cli
