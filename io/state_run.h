// Runs of the models through the run-state routines of the core
// (orvalis_gr4j_run, orvalis_gr2m_run ..., as the model table calls them):
// from the fill fractions or from a
// state read back from a file, handing on the state at the end. Used by
// 'orvalis gr4j' and 'orvalis gr2m' with --state-in or --state-out, and by
// the judging and fitting subcommands.
#ifndef ORVALIS_IO_STATE_RUN_H
#define ORVALIS_IO_STATE_RUN_H

#include "io/model_codes.h"
#include "io/series_io.h"

#include <string>
#include <vector>

namespace orvalis::io {

// What a run of a model fed by the snow routine takes beyond rainfall and
// PE: the temperature of each step at the reference elevation and the
// layers; packs asks for the pack of each layer at each step.
struct SnowInputs {
    const double* T = nullptr;
    const orvalis_snow_parameters* layers = nullptr;
    bool packs = false;
    int layer_count() const { return layers ? layers->layers : 0; }
};

// The state a run from the fill fractions starts from; for a model fed by
// the snow routine, with the melt thresholds of the n steps of P and
// snow.T. Throws Error when a parameter or fraction is refused.
std::vector<double> initial_state(const ModelInfo& model, const std::vector<double>& params,
                                  const std::vector<double>& fill, const SnowInputs& snow = {}, double step = 24.0,
                                  std::size_t n = 0, const double* P = nullptr);

// Variable order of the results of the toolbox functions GR4J and GR2M
// (their descriptions).
enum ModelResult { kEffectiveRainfall = 0, kExchange, kRoutingStore, kProductionStore, kFlow };

// Results of a run, one value per step each: the model's columns (the
// model table's), flow first.
struct StateRunResults {
    std::vector<std::vector<double>> columns;
    // The pack of each layer at each step (layer k's at k * n + i), when
    // asked for.
    std::vector<double> packs;
    const std::vector<double>& flow() const { return columns.at(0); }
    // The column of that name, or nullptr when the model has none.
    const std::vector<double>* column(const ModelInfo& model, const char* name) const;
};

// Runs the model over n steps of P and E from state, leaving in state the
// state at the end. state_source names the state in messages. Throws
// Error when the model refuses the step, the parameters or the state,
// and when a result or the state at the end is not finite (rainfall or PE
// too large for the model's arithmetic), so that no run writes a result
// or a state file it could not read back.
StateRunResults run_from_state(const ModelInfo& model, std::size_t n, const double* P, const double* E, double step,
                               const std::vector<double>& params, std::vector<double>& state,
                               const std::string& state_source, const SnowInputs& snow = {});

// The same into r, whose vectors are resized to n (their storage kept from
// one call to the next).
void run_from_state_into(const ModelInfo& model, std::size_t n, const double* P, const double* E, double step,
                         const std::vector<double>& params, std::vector<double>& state,
                         const std::string& state_source, StateRunResults* r, const SnowInputs& snow = {});

// The state of a --state-in file for a run of the model with this step
// and these parameters, source set to the file's name for messages. Throws
// Error as read_state does, and, for GR4J, when a unit hydrograph holds
// water in an entry past those the ordinates of X4 fill (past the first
// floor(X4) + 1 entries of uh1 and floor(2 X4) + 1 of uh2, or past the
// last ordinate that is not 0 when it comes earlier; X4 clamped).
std::vector<double> read_state_file(const std::string& file, const ModelInfo& model, double step,
                                    const std::vector<double>& params, std::string* source, int layers = 0);

// --state-in and --state-out of a simulation subcommand.
struct StateOptions {
    std::string state_in;
    std::string state_out;
    bool given() const { return !state_in.empty() || !state_out.empty(); }
};

// Throws Error when the options contradict each other: --state-in with
// --fill given (fill_given), or '-' for either file.
void check_state_options(const StateOptions& options, bool fill_given);

} // namespace orvalis::io

#endif
