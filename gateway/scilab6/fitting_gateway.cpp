// Scilab 6 gateway functions for fitting and judging the models:
//   [v, comp, why] = CRITERIA(Qsim, Qobs, names, transform, warmup)
//   [X, value, runs, Q] = CALIBRATE(model, step, P, E, Qobs, warmup, criterion, transform, fill)
//   [Q, S, R, F, Pr, state] = GR4JSTATE(step, X, P, E, start)
//   [Q, S, R, F, Pr, state] = GR2MSTATE(step, X, P, E, start)
//   pe = PEOUDIN(lat, T, start)
//   [liquid, packs, state] = SNOW(C1, C2, Z, Zref, P, T, step, state)
//
// Each one is a thin translation over its description
// (catalog/fitting_plan.h): it checks the argument counts, then the types
// of every input, fetches them, and runs the call plan, which checks their
// sizes and then their values; it calls the routine of include/orvalis.h
// and creates the results. Refusals are worded the toolbox way (error 999),
// the messages ending with a new line. Inputs are never written: a run
// state given as input is copied before the run advances it.
//
// Conventions shared by the functions:
// - trailing arguments may be left out, and an optional argument given as
//   the empty matrix [] takes its default too;
// - series and parameter vectors may be rows or columns; series results take
//   the orientation of the main series input (Qsim for CRITERIA, T for
//   PEOUDIN, P for the others), a column when it is a single value; run
//   states are columns, the snowpacks a matrix of one column per layer;
// - a refusal is thrown as Refused inside and becomes one Scierror at the
//   boundary, where every other C++ exception stops too.
#include "gateway/scilab6/fitting_gateway.h"
#include "catalog/calibration_problem.h"
#include "catalog/call_plan.h"
#include "catalog/fitting_plan.h"
#include "gateway/scilab6/scilab6_errors.h"

#include "orvalis.h"

#include <cstddef>
#include <exception>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include "api_scilab.h"
#include "Scierror.h"
}

namespace orvalis::scilab6 {

namespace {

// A refused call: the whole message, as Scierror will print it.
struct Refused {
    std::string message;
};

const ToolboxWording kWording{"%pi", kRaiseResultCap};

// A refusal of the call plan, in Scilab's wording.
void check(const Refusal& refusal)
{
    if (refusal) throw Refused{worded_refusal(refusal, kWording) + "\n"};
}

[[noreturn]] void refuse(const FunctionDescription& f, const char* text)
{
    throw Refused{std::string(f.name) + ": " + text + "\n"};
}

// The arguments of one call: their counts and types checked, then fetched
// for the call plan.
class Call {
public:
    Call(const FunctionDescription& f, scilabEnv env, int nin, scilabVar* in)
        : f_(f), env_(env), nin_(nin), in_(in), inputs_(static_cast<std::size_t>(f.n_inputs)),
          rows_(static_cast<std::size_t>(f.n_inputs), false)
    {
    }

    const FunctionDescription& description() const { return f_; }

    // Counts, then types, then every input fetched; a call used as a
    // statement asks for one result (ans). Returns the results asked for.
    int fetch(int nopt, int nout)
    {
        if (nopt > 0) refuse(f_, "Optional arguments are not accepted.");
        if (nout == 0) nout = 1;
        check(check_counts(f_, nin_, nout));
        for (int k = 0; k < f_.n_inputs && k < nin_; ++k)
            if (!type_ok(k)) check(wrong_type(f_, k));
        for (int k = 0; k < f_.n_inputs; ++k) fetch_input(k);
        return nout;
    }

    // The call plan: sizes, then values.
    FittingCall plan() const
    {
        FittingCall call;
        check(plan_fitting_call(f_, inputs_.data(), &call));
        return call;
    }

    const FittingInput& input(int k) const { return inputs_[static_cast<std::size_t>(k)]; }
    const double* values(int k) const { return input(k).values; }
    // Results shaped like input k are rows when it is a row of more than
    // one value.
    bool row(int k) const { return rows_[static_cast<std::size_t>(k)]; }

    // Results.
    double* create_real(int rows, int cols, scilabVar* slot) const
    {
        *slot = scilab_createDoubleMatrix2d(env_, rows, cols, 0);
        double* values = nullptr;
        if (*slot == nullptr ||
            (rows > 0 && cols > 0 && (scilab_getDoubleArray(env_, *slot, &values) != STATUS_OK || values == nullptr)))
            refuse(f_, "Memory allocation error.");
        return values;
    }
    // A series result shaped like the main series, which sets its size.
    double* create_series(std::size_t n, scilabVar* slot) const
    {
        check(series_within_cap(f_, n));
        const int count = static_cast<int>(n);
        if (count == 0) return create_real(0, 0, slot);
        return row(f_.main_series) ? create_real(1, count, slot) : create_real(count, 1, slot);
    }
    void create_scalar(double value, scilabVar* slot) const
    {
        *slot = scilab_createDouble(env_, value);
        if (*slot == nullptr) refuse(f_, "Memory allocation error.");
    }
    void create_texts(const std::vector<std::string>& texts, bool row, scilabVar* slot) const
    {
        const int count = static_cast<int>(texts.size());
        *slot = row ? scilab_createStringMatrix2d(env_, 1, count) : scilab_createStringMatrix2d(env_, count, 1);
        if (*slot == nullptr) refuse(f_, "Memory allocation error.");
        std::vector<std::wstring> wide;
        std::vector<const wchar_t*> pointers;
        for (const std::string& t : texts) wide.emplace_back(t.begin(), t.end());
        for (const std::wstring& w : wide) pointers.push_back(w.c_str());
        if (count > 0 && scilab_setStringArray(env_, *slot, pointers.data()) != STATUS_OK)
            refuse(f_, "Memory allocation error.");
    }

private:
    bool is_real(int k) const { return scilab_isDouble(env_, in_[k]) == 1 && scilab_isComplex(env_, in_[k]) == 0; }
    bool is_empty_real(int k) const { return is_real(k) && scilab_isEmpty(env_, in_[k]) == 1; }

    // A name input may be the empty matrix [], the default of an optional one.
    bool type_ok(int k) const
    {
        if (f_.inputs[k].type == ElementType::real) return is_real(k);
        return scilab_isString(env_, in_[k]) == 1 || is_empty_real(k);
    }

    void fetch_input(int k)
    {
        FittingInput& x = inputs_[static_cast<std::size_t>(k)];
        // An input left out, or an optional one given as [].
        x.given = k < nin_ && !is_empty_real(k);
        if (k >= nin_ || (f_.inputs[k].optional && !x.given)) return;
        if (f_.inputs[k].type == ElementType::real)
            fetch_real(k, x);
        else
            fetch_texts(k, x);
    }

    // A real matrix, read in place (never written).
    void fetch_real(int k, FittingInput& x)
    {
        int rows = 0, cols = 0;
        if (scilab_getDim(env_, in_[k]) != 2) return not_a_matrix(x);
        // scilab_getDim2d returns the element count, not a status.
        scilab_getDim2d(env_, in_[k], &rows, &cols);
        if (rows < 0 || cols < 0) return not_a_matrix(x);
        x.count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
        x.scalar = rows == 1 && cols == 1;
        x.vector = rows == 1 || cols == 1 || x.count == 0;
        rows_[static_cast<std::size_t>(k)] = rows == 1 && cols > 1;
        if (x.count > 0) {
            double* values = nullptr;
            if (scilab_getDoubleArray(env_, in_[k], &values) != STATUS_OK || values == nullptr)
                check(wrong_type(f_, k));
            x.values = values;
        }
    }
    static void not_a_matrix(FittingInput& x)
    {
        x.two_dimensional = false;
        x.count = 0;
        x.scalar = x.vector = false;
    }

    // The strings of input k in ASCII (any other character becomes a
    // character no name holds); [] holds none.
    void fetch_texts(int k, FittingInput& x)
    {
        int rows = 0, cols = 0;
        if (scilab_getDim(env_, in_[k]) != 2) return not_a_matrix(x);
        scilab_getDim2d(env_, in_[k], &rows, &cols);
        if (rows <= 0 || cols <= 0) return;
        wchar_t** strings = nullptr;
        if (scilab_getStringArray(env_, in_[k], &strings) != STATUS_OK || strings == nullptr) {
            Refusal r = wrong_type(f_, k);
            r.type = ElementType::texts;
            check(r);
        }
        const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
        for (std::size_t i = 0; i < count; ++i) {
            std::string text;
            for (const wchar_t* c = strings[i]; c != nullptr && *c != L'\0'; ++c)
                text.push_back(*c > 0 && *c < 128 ? static_cast<char>(*c) : '\x7f');
            x.texts.push_back(text);
        }
    }

    const FunctionDescription& f_;
    scilabEnv env_;
    int nin_;
    scilabVar* in_;
    std::vector<FittingInput> inputs_;
    std::vector<bool> rows_;
};

// ---- CRITERIA -------------------------------------------------------------

int criteria(Call& call, int nopt, int nout, scilabVar* out)
{
    nout = call.fetch(nopt, nout);
    const FittingCall plan = call.plan();
    const FunctionDescription& f = call.description();
    const int n = plan.steps;
    const int warmup = plan.warmup;
    const double* sim = call.values(0);
    const double* obs = call.values(1);

    const std::size_t count = plan.criteria.size();
    std::vector<orvalis_score> scores(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int status = orvalis_criterion(plan.criteria[i], plan.transform, n - warmup,
                                             n > 0 ? sim + warmup : nullptr, n > 0 ? obs + warmup : nullptr,
                                             &scores[i]);
        if (status != ORVALIS_OK) check(internal_error(f, status));
    }

    const int k = static_cast<int>(count);
    const bool row = call.row(0);
    double* values = call.create_real(row ? 1 : k, row ? k : 1, &out[0]);
    for (std::size_t i = 0; i < count; ++i) values[i] = scores[i].value;
    if (nout >= 2) {
        // One row per criterion: r, alpha, beta, gamma, steps.
        double* comp = call.create_real(k, 5, &out[1]);
        for (std::size_t i = 0; i < count; ++i) {
            const orvalis_score& s = scores[i];
            const double components[5] = {s.r, s.alpha, s.beta, s.gamma, static_cast<double>(s.steps)};
            for (std::size_t j = 0; j < 5; ++j) comp[i + j * count] = components[j];
        }
    }
    if (nout >= 3) {
        std::vector<std::string> why;
        for (const orvalis_score& s : scores) why.push_back(orvalis_undefined_reason(s.reason));
        call.create_texts(why, row, &out[2]);
    }
    return STATUS_OK;
}

// ---- CALIBRATE ------------------------------------------------------------

int calibrate(Call& call, int nopt, int nout, scilabVar* out)
{
    nout = call.fetch(nopt, nout);
    const FittingCall plan = call.plan();
    const FunctionDescription& f = call.description();
    const Model& model = *plan.model;
    const int n = plan.steps;

    const orvalis_calibration problem =
        whole_series_calibration(model, plan.step, n, call.values(2), call.values(3), call.values(4), plan.fill,
                                 plan.warmup, plan.criterion, plan.transform);
    check(nothing_to_fit_refusal(f, problem, 0));
    std::vector<double> work(static_cast<std::size_t>(n));
    orvalis_calibration_result result{};
    check(calibration_refusal(f, model, orvalis_calibrate(&problem, work.data(), &result)));

    const bool row = call.row(2);
    double* X = call.create_real(row ? 1 : model.parameters, row ? model.parameters : 1, &out[0]);
    for (int p = 0; p < model.parameters; ++p) X[p] = result.params[p];
    if (nout >= 2) call.create_scalar(result.score.value, &out[1]);
    if (nout >= 3) call.create_scalar(static_cast<double>(result.runs), &out[2]);
    if (nout >= 4) {
        // The flows of the calibrated run, over the whole series.
        double* Q = call.create_series(static_cast<std::size_t>(n), &out[3]);
        const int run_status = calibrated_flows(model, problem, result.params, Q);
        if (run_status != ORVALIS_OK) check(internal_error(f, run_status));
    }
    return STATUS_OK;
}

// ---- GR4JSTATE and GR2MSTATE ------------------------------------------------

int state_run(Call& call, int nopt, int nout, scilabVar* out)
{
    nout = call.fetch(nopt, nout);
    const FittingCall plan = call.plan();
    const FunctionDescription& f = call.description();
    const Model& model = *plan.model;
    const double* X = call.values(1);

    // The state the run starts from: a copy of the one given, or the one
    // the fill fractions give.
    const std::size_t length = static_cast<std::size_t>(model.state_length);
    std::vector<double> state(length);
    const FittingInput& start = call.input(4);
    const double* start_values = start.given ? start.values : nullptr;
    check(start_state_refusal(f, starting_state(model, X, start_values, start.count, state.data())));

    // A run of no step checks the time step, the parameters and the state
    // (on a copy) before any result is created.
    std::vector<double> probe = state;
    int status = model.run(0, plan.step, X, nullptr, nullptr, probe.data(), nullptr, nullptr, nullptr, nullptr,
                           nullptr);
    if (status == ORVALIS_OK) {
        // Results asked for are written in place; the others are not computed.
        const std::size_t n = static_cast<std::size_t>(plan.steps);
        double* series[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
        for (int r = 0; r < nout && r < 5; ++r) series[r] = call.create_series(n, &out[r]);
        status = model.run(plan.steps, plan.step, X, call.values(2), call.values(3), state.data(), series[0],
                           series[1], series[2], series[3], series[4]);
    }
    check(state_run_refusal(f, model, status, plan.step, X, probe.data()));
    if (nout >= 6) {
        double* end_state = call.create_real(model.state_length, 1, &out[5]);
        for (std::size_t i = 0; i < length; ++i) end_state[i] = state[i];
    }
    return STATUS_OK;
}

// ---- PEOUDIN and SNOW -------------------------------------------------------

int pe_oudin(Call& call, int nopt, int nout, scilabVar* out)
{
    call.fetch(nopt, nout);
    const FittingCall plan = call.plan();
    double* pe = call.create_series(static_cast<std::size_t>(plan.steps), &out[0]);
    check(pe_oudin_refusal(call.description(),
                           orvalis_pe_oudin(plan.steps, plan.latitude, plan.start, call.values(1), pe)));
    return STATUS_OK;
}

int snow(Call& call, int nopt, int nout, scilabVar* out)
{
    nout = call.fetch(nopt, nout);
    const FittingCall plan = call.plan();
    const FunctionDescription& f = call.description();
    const orvalis_snow_parameters p = snow_parameters(&call.input(0));
    const int n = plan.steps;

    // The state the run starts from: a copy of the one given, the
    // thresholds given, or the thresholds of the series.
    std::vector<double> state(static_cast<std::size_t>(ORVALIS_SNOW_STATE_LENGTH(p.layers)));
    const bool thresholds = call.input(7).given && call.input(7).count == static_cast<std::size_t>(p.layers);
    check(snow_refusal(f, snow_start_state(p, plan, &call.input(0), state.data()), thresholds));
    // A run of no step checks the state (on a copy) before any result is created.
    std::vector<double> probe = state;
    check(snow_refusal(f, orvalis_snow_run(0, plan.step, &p, nullptr, nullptr, probe.data(), nullptr, nullptr), false));

    double* liquid = call.create_series(static_cast<std::size_t>(n), &out[0]);
    double* packs = nullptr;
    if (nout >= 2) {
        check(result_within_cap(f, 1, n, p.layers));
        packs = call.create_real(n, p.layers, &out[1]);
    }
    check(snow_refusal(
        f, orvalis_snow_run(n, plan.step, &p, call.values(4), call.values(5), state.data(), liquid, packs), false));
    if (nout >= 3) {
        double* end_state = call.create_real(static_cast<int>(state.size()), 1, &out[2]);
        for (std::size_t i = 0; i < state.size(); ++i) end_state[i] = state[i];
    }
    return STATUS_OK;
}

// The boundary: every refusal and every C++ exception becomes a Scilab error.
int guarded(const FunctionDescription& f, int (*body)(Call&, int, int, scilabVar*), scilabEnv env, int nin,
            scilabVar* in, int nopt, int nout, scilabVar* out)
{
    try {
        Call call(f, env, nin, in);
        return body(call, nopt, nout, out);
    } catch (const Refused& r) {
        Scierror(999, "%s", r.message.c_str());
        return STATUS_ERROR;
    } catch (...) {
        return report_exception(f.name);
    }
}

} // namespace

int gateway_CRITERIA(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(CRITERIA_function, criteria, env, nin, in, nopt, nout, out);
}

int gateway_CALIBRATE(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(CALIBRATE_function, calibrate, env, nin, in, nopt, nout, out);
}

int gateway_GR4JSTATE(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(GR4JSTATE_function, state_run, env, nin, in, nopt, nout, out);
}

int gateway_GR2MSTATE(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(GR2MSTATE_function, state_run, env, nin, in, nopt, nout, out);
}

int gateway_PEOUDIN(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(PEOUDIN_function, pe_oudin, env, nin, in, nopt, nout, out);
}

int gateway_SNOW(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(SNOW_function, snow, env, nin, in, nopt, nout, out);
}

} // namespace orvalis::scilab6
