#include "io/state_run.h"

#include "internal/gr4j_steps.h"
#include "io/error.h"
#include "io/state_file.h"
#include "orvalis.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace orvalis::io {

std::vector<double> initial_state(const ModelInfo& model, const std::vector<double>& params,
                                  const std::vector<double>& fill, const SnowInputs& snow, double step, std::size_t n,
                                  const double* P)
{
    if (model.base && !snow.layers)
        throw Error(std::string(model.name) + ": --layers: the elevations of the snow layers are needed");
    if (n > static_cast<std::size_t>(INT_MAX))
        throw Error(std::string(model.name) + ": a run of 2^31 steps or more");
    std::vector<double> state(static_cast<std::size_t>(state_length_of(model, snow.layer_count())));
    const int status = model.base ? orvalis_snow_model_initial_state(model.code, params.data(), fill.data(),
                                                                     snow.layers, step, static_cast<int>(n), P,
                                                                     snow.T, nullptr, state.data())
                                  : model.initial_state(params.data(), fill.data(), state.data());
    if (status == ORVALIS_E_STATE)
        throw Error("--fill: the fill fractions must be numbers");
    if (status != ORVALIS_OK)
        throw Error(std::string("--params: ") + orvalis_status_message(status));
    return state;
}

StateRunResults run_from_state(const ModelInfo& model, std::size_t n, const double* P, const double* E, double step,
                               const std::vector<double>& params, std::vector<double>& state,
                               const std::string& state_source, const SnowInputs& snow)
{
    StateRunResults r;
    run_from_state_into(model, n, P, E, step, params, state, state_source, &r, snow);
    return r;
}

void run_from_state_into(const ModelInfo& model, std::size_t n, const double* P, const double* E, double step,
                         const std::vector<double>& params, std::vector<double>& state,
                         const std::string& state_source, StateRunResults* out, const SnowInputs& snow)
{
    check_model_step(model, step);
    if (n > static_cast<std::size_t>(INT_MAX))
        throw Error(std::string(model.name) + ": a run of 2^31 steps or more");
    StateRunResults& r = *out;
    r.columns.resize(static_cast<std::size_t>(model.columns));
    double* series[kMaxColumns] = {};
    for (std::size_t k = 0; k < r.columns.size(); ++k) {
        r.columns[k].resize(n);
        series[k] = r.columns[k].data();
    }
    if (model.base && !snow.layers)
        throw Error(std::string(model.name) + ": --layers: the elevations of the snow layers are needed");
    if (snow.packs)
        r.packs.resize(n * static_cast<std::size_t>(snow.layer_count()));
    // One call form for every model: those fed by the snow routine take the
    // temperature and the layers too.
    const auto run = [&](int steps, const double* p, const double* e, double* const* s) {
        if (!model.base)
            return model.run(steps, step, params.data(), p, e, state.data(), s);
        return orvalis_snow_model_run(model.code, steps, step, params.data(), snow.layers, p, e,
                                      steps > 0 ? snow.T : nullptr, state.data(), s,
                                      snow.packs && steps > 0 ? r.packs.data() : nullptr);
    };
    // The state first, by a run of no step; a refused state part way
    // through the run is then a run gone out of the numbers (below).
    double* none[kMaxColumns] = {};
    const int checked = run(0, nullptr, nullptr, none);
    if (checked == ORVALIS_E_STATE)
        throw Error(state_source + ": the state does not suit these parameters (" + orvalis_status_message(checked)
                      + ": levels must lie within the store capacities, contents be numbers >= 0)");
    if (checked != ORVALIS_OK)
        throw Error(std::string(model.name) + ": " + orvalis_status_message(checked));
    const int status = run(static_cast<int>(n), P, E, series);
    if (status != ORVALIS_OK && status != ORVALIS_E_STATE)
        throw Error(std::string(model.name) + ": " + orvalis_status_message(status));
    // Rainfall or PE beyond what the model's arithmetic holds (such as 1e300
    // mm) can take a store or a result out of the finite numbers: neither
    // the results nor the state of such a run could be read back, so the
    // run is refused. A run of no step checks the state it ended in.
    // The snow routine's precipitation and liquid water are missing (NaN)
    // on the steps whose precipitation or temperature is: the model runs
    // such a step as it runs a missing rainfall, and the packs carry on.
    const auto finite = [](const std::vector<double>& v) {
        return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
    };
    const auto may_be_missing = [&model](std::size_t k) {
        const std::string name = model.column[k].name;
        return model.base && (name == "precipitation" || name == "liquid_water");
    };
    bool all_finite = status == ORVALIS_OK;
    for (std::size_t k = 0; k < r.columns.size() && all_finite; ++k)
        all_finite = may_be_missing(k) || finite(r.columns[k]);
    if (!all_finite || run(0, nullptr, nullptr, none) != ORVALIS_OK)
        throw Error(std::string("the run left the numbers ") + model.function
                      + " can hold (a flow or a store level no longer finite): rainfall or PE too large for the model");
}

const std::vector<double>* StateRunResults::column(const ModelInfo& model, const char* name) const
{
    for (int k = 0; k < model.columns && static_cast<std::size_t>(k) < columns.size(); ++k)
        if (std::string(model.column[k].name) == name)
            return &columns[static_cast<std::size_t>(k)];
    return nullptr;
}

std::vector<double> read_state_file(const std::string& file, const ModelInfo& model, double step,
                                    const std::vector<double>& params, std::string* source, int layers)
{
    const InputText text = read_input(file);
    std::vector<double> state = read_state(text, model, layers);
    *source = text.source;
    if (model.code != ORVALIS_MODEL_GR4J && model.code != ORVALIS_MODEL_GR4J_SNOW)
        return state;
    // A run with this X4 fills only the leading entries of each unit
    // hydrograph that its ordinates reach; water past them comes from a run
    // with a longer time base, which this one would route on another
    // schedule than the run that left it.
    check_model_step(model, step);
    if (!std::all_of(params.begin(), params.end(), [](double x) { return std::isfinite(x); }))
        return state; // the run refuses the parameters
    Gr4jSetup setup;
    gr4j_setup(step, params.data(), setup);
    const struct {
        const char* name;
        std::size_t first, length, reach;
    } blocks[] = {{"uh1", 3, ORVALIS_GR4J_UH1_LENGTH, static_cast<std::size_t>(setup.n1)},
                  {"uh2", 3 + ORVALIS_GR4J_UH1_LENGTH, ORVALIS_GR4J_UH2_LENGTH, static_cast<std::size_t>(setup.n2)}};
    for (const auto& b : blocks)
        for (std::size_t i = b.reach; i < b.length; ++i)
            if (state[b.first + i] > 0.0) // a negative content is the run's to refuse
                throw Error(text.source + ": " + b.name + "[" + std::to_string(i) + "] holds water beyond the "
                              + std::to_string(b.reach) + " entries of " + b.name + " that X4 = "
                              + format_number(setup.X4()) + " fills: the state of a run with a longer time base X4");
    return state;
}

void check_state_options(const StateOptions& options, bool fill_given)
{
    if (options.state_in == "-" || options.state_out == "-")
        throw Error("--state-in and --state-out name files, not standard input or output");
    if (!options.state_in.empty() && fill_given)
        throw Error("--state-in and --fill: the run starts from one of them, give one");
}

} // namespace orvalis::io
