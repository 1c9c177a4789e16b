/*
 * Scores a model run against observed flows: a window is chosen from the dates, the model runs
 * over its rows, and the flows of the period proper are summed and turned into scores. Input that
 * can be reread is scanned once for its dates, then once for each pass of the sums, with a fresh
 * model state each time. Other input is loaded whole, and its simulated flows are kept until the
 * sums are made. On both routes the model takes its rows in blocks and hands its state from one
 * block to the next.
 */
#include "io/evaluation_run.h"

#include "io/error.h"
#include "io/observed_series.h"
#include "io/state_run.h"

#include <algorithm>

namespace orvalis::io {

namespace {

constexpr std::size_t kBlockRows = std::size_t{1} << 16;

// The model run over the window's rows as they come, in blocks, the state
// carried from one block to the next; the period's flows are added to the
// pass of the sums under way.
class BlockRun {
public:
    BlockRun(const EvaluationOptions& o, const RunWindow& w, TransformSums* sums)
        : o_(o), w_(w), sums_(sums), state_(initial_state(*o.model, o.params, o.fill))
    {
        P_.reserve(kBlockRows);
        E_.reserve(kBlockRows);
        Q_.reserve(kBlockRows);
    }
    // Row row of the file.
    void add(std::size_t row, double P, double E, double Q)
    {
        // Rows past the period are ignored here, yet the scan goes on to the end so that the
        // caller can compare row counts.
        if (row < w_.first() || row > w_.period_last)
            return;
        // An empty buffer marks the start of a block, which is why run() must clear all three.
        if (P_.empty())
            block_first_ = row;
        P_.push_back(P);
        E_.push_back(E);
        Q_.push_back(Q);
        // The last row of the period flushes a partly filled block; no later call would.
        if (P_.size() == kBlockRows || row == w_.period_last)
            run();
    }

private:
    void run()
    {
        run_from_state_into(*o_.model, P_.size(), P_.data(), E_.data(), o_.step, o_.params, state_, "--fill", &out_);
        // The rows of the block in the period.
        const std::size_t skip = block_first_ < w_.period_first ? std::min(P_.size(), w_.period_first - block_first_) : 0;
        // Rows before the period still advance the state but stay out of the sums. With a window
        // from row 0 and a period from row 70000, the first block skips all 65536 rows and the
        // second skips 4464.
        sums_->add(static_cast<int>(P_.size() - skip), out_.flow().data() + skip, Q_.data() + skip);
        P_.clear();
        E_.clear();
        Q_.clear();
    }

    const EvaluationOptions& o_;
    const RunWindow& w_;
    TransformSums* sums_;
    std::vector<double> state_;
    std::vector<double> P_, E_, Q_;
    std::size_t block_first_ = 0;
    StateRunResults out_;
};

void score_all(const TransformSums& sums, Evaluation* e)
{
    // The part arrays of Evaluation have two slots, so sums.parts() must not exceed 2.
    for (int c = 0; c < ORVALIS_CRITERIA; ++c) {
        e->scores[c] = sums.score(c);
        for (int k = 0; k < sums.parts(); ++k)
            e->part_scores[k][c] = sums.part_score(k, c);
    }
    e->parts = sums.parts();
    for (int k = 0; k < sums.parts(); ++k)
        e->part_transforms[k] = sums.part_transform(k);
}

// The file read in passes, only its dates held.
Evaluation evaluate_in_passes(const std::string& file, const EvaluationOptions& o)
{
    const CalendarStep calendar = calendar_step(o.step, o.fill_gaps);
    Evaluation e;
    {
        ObservedScan scan(file, true, calendar);
        e.source = scan.source();
        e.dates.reserve(rows_at_most(file, 16));
        const std::string refusal =
            scan.scan([&](const ObservedRow& r) { e.dates.push(r.minutes, r.code_form, r.line); });
        if (!refusal.empty())
            throw Error(refusal);
        e.filled_steps = scan.filled_steps();
        e.filled_gaps = scan.filled_gaps();
    }
    e.window = choose_window(e.dates, e.source, o.warmup, o.period, o.step);
    TransformSums sums(o.transform);
    do {
        // Built anew in each pass, so that the model restarts from the initial fill while sums
        // carries over.
        BlockRun run(o, e.window, &sums);
        ObservedScan scan(file, true, calendar);
        std::size_t row = 0;
        // Both scans use the same calendar, so row counts in step with the indices of e.dates that
        // the window refers to.
        const std::string refusal = scan.scan([&](const ObservedRow& r) { run.add(row++, r.rainfall, r.pe, r.observed); });
        // The first scan accepted this file, so a refusal or another row count now means different
        // contents.
        if (!refusal.empty() || row != e.dates.size())
            throw Error(e.source + ": the file changed while it was read");
    } while (sums.next_pass());
    score_all(sums, &e);
    return e;
}

// Any other input, held whole.
Evaluation evaluate_held(const std::string& file, const PeOptions& pe, const EvaluationOptions& o)
{
    const bool temperature = reads_temperature(*o.model, pe.oudin);
    ObservedSeries s = read_observed_series(file, pe, o.step, o.fill_gaps, temperature);
    Evaluation e;
    e.source = s.source;
    e.window = choose_window(s.dates, s.source, o.warmup, o.period, o.step);
    e.filled_steps = s.filled_steps;
    e.filled_gaps = s.filled_gaps;
    const RunWindow& w = e.window;
    const double* T = temperature ? s.temperature.data() + w.first() : nullptr;
    std::vector<double> state = initial_state(*o.model, o.params, o.fill, o.snow.inputs(T), o.step, w.rows(),
                                              s.rainfall.data() + w.first());
    std::vector<double> flow(w.rows());
    StateRunResults out;
    // For 150000 rows the blocks hold 65536, 65536 and 18928.
    for (std::size_t at = 0; at < w.rows(); at += kBlockRows) {
        const std::size_t m = std::min(kBlockRows, w.rows() - at);
        run_from_state_into(*o.model, m, s.rainfall.data() + w.first() + at, s.pe.data() + w.first() + at, o.step,
                            o.params, state, "--fill", &out, o.snow.inputs(T ? T + at : nullptr));
        std::copy(out.flow().begin(), out.flow().end(), flow.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const int evaluated = static_cast<int>(w.rows() - w.excluded());
    // flow starts at the window's first row and observed at the file's, hence the two offsets to
    // the same first evaluated row.
    const TransformSums sums =
        transform_sums(o.transform, evaluated, flow.data() + w.excluded(), s.observed.data() + w.period_first);
    score_all(sums, &e);
    e.dates = std::move(s.dates);
    return e;
}

} // namespace

Evaluation evaluate_file(const std::string& file, const PeOptions& pe, const EvaluationOptions& o)
{
    const bool pe_column = pe.pe_from.empty() && !site_given(pe.site);
    // Passes open the file repeatedly, so it must be readable again; they also carry no
    // temperature.
    if (pe_column && !reads_temperature(*o.model, pe.oudin) && readable_again(file))
        return evaluate_in_passes(file, o);
    return evaluate_held(file, pe, o);
}

} // namespace orvalis::io
