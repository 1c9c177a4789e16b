// Scilab 6 gateway functions for fitting and judging the models:
//   [v, comp, why] = CRITERIA(Qsim, Qobs, names, transform, warmup)
//   [X, value, runs, Q] = CALIBRATE(model, step, P, E, Qobs, warmup, criterion, transform, fill)
//   [Q, S, R, F, Pr, state] = GR4JSTATE(step, X, P, E, start)
//   [Q, S, R, F, Pr, state] = GR2MSTATE(step, X, P, E, start)
//
// Each one is a thin translation: it checks the argument counts, then the
// types of every input, then their sizes, then their values (reporting in
// Scilab's own wording, error 999), calls the routine of include/orvalis.h
// and creates the results. Inputs are never written: a run state given as
// input is copied before the run advances it.
//
// Conventions shared by the four functions:
// - trailing arguments may be left out, and an optional argument given as
//   the empty matrix [] takes its default too;
// - series and parameter vectors may be rows or columns; series results take
//   the orientation of the main series input (Qsim for CRITERIA, P for the
//   others), a column when it is a single value; run states are columns;
// - sizes and values are checked and worded as on the other surfaces
//   (catalog/fitting_checks.h), the messages ending with a new line;
// - a refusal is thrown as Refusal inside and becomes one Scierror at the
//   boundary, where every other C++ exception stops too.
#include "gateway/scilab6/fitting_gateway.h"
#include "catalog/calibration_problem.h"
#include "catalog/fitting_checks.h"
#include "gateway/scilab6/scilab6_errors.h"

#include "orvalis.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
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
struct Refusal {
    std::string message;
};

[[noreturn]] __attribute__((format(printf, 1, 2))) void refuse(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw Refusal{text};
}

// A real matrix input, read in place (never written).
struct RealInput {
    int rows = 0;
    int cols = 0;
    bool two_dimensional = true;
    const double* values = nullptr;

    std::size_t count() const { return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols); }
    bool scalar() const { return two_dimensional && rows == 1 && cols == 1; }
    // A row, a column or the empty matrix.
    bool vector() const { return two_dimensional && (rows == 1 || cols == 1 || count() == 0); }
    // Results shaped like this series are rows when it is a row of more
    // than one value.
    bool row() const { return two_dimensional && rows == 1 && cols > 1; }
};

// Refusals of the sizes and values checked as every surface checks them:
// Scilab's messages end with a new line.
struct LineRefusal {
    [[noreturn]] static void refuse(const std::string& text) { throw Refusal{text + "\n"}; }
    static constexpr const char* raise_result_cap = kRaiseResultCap;
};

// The arguments of one call and the checks made on them.
class Call : public FittingChecks<LineRefusal> {
public:
    Call(const char* name, scilabEnv env, int nin, scilabVar* in)
        : FittingChecks(name), env_(env), nin_(nin), in_(in)
    {
    }

    scilabEnv env() const { return env_; }

    // Counts: inputs within [min_in, max_in], results within [min_out,
    // max_out]; a call used as a statement asks for one result (ans).
    int check_counts(int nopt, int nout, int min_in, int max_in, int min_out, int max_out) const
    {
        if (nopt > 0) refuse("%s: Optional arguments are not accepted.\n", name());
        if (nout == 0) nout = 1;
        if (nin_ < min_in || nin_ > max_in) count_refused("input", min_in, max_in);
        if (nout < min_out || nout > max_out) count_refused("output", min_out, max_out);
        return nout;
    }

    // An optional input that was given, and not as the empty matrix [].
    bool given(int k) const
    {
        return k < nin_ && !(is_real(k) && scilab_isEmpty(env_, in_[k]) == 1);
    }

    // Types.
    void real_type(int k) const
    {
        if (k < nin_ && !is_real(k))
            refuse("%s: Wrong type for input argument #%d: A real matrix expected.\n", name(), k + 1);
    }
    // A string input; [] stands for the default of an optional one.
    void text_type(int k, bool several) const
    {
        if (k < nin_ && scilab_isString(env_, in_[k]) != 1 && !(is_real(k) && scilab_isEmpty(env_, in_[k]) == 1))
            refuse("%s: Wrong type for input argument #%d: %s\n", name(), k + 1,
                   several ? "A matrix of strings expected." : "A string expected.");
    }

    RealInput real(int k) const
    {
        RealInput r;
        if (scilab_getDim(env_, in_[k]) != 2) {
            r.two_dimensional = false;
            r.rows = r.cols = 0;
            return r;
        }
        // scilab_getDim2d returns the element count, not a status.
        scilab_getDim2d(env_, in_[k], &r.rows, &r.cols);
        if (r.rows < 0 || r.cols < 0) {
            r.two_dimensional = false;
            r.rows = r.cols = 0;
            return r;
        }
        if (r.count() > 0) {
            double* values = nullptr;
            if (scilab_getDoubleArray(env_, in_[k], &values) != STATUS_OK || values == nullptr)
                refuse("%s: Wrong type for input argument #%d: A real matrix expected.\n", name(), k + 1);
            r.values = values;
        }
        return r;
    }

    // The strings of input k in ASCII (any other character becomes a
    // character no name holds).
    std::vector<std::string> texts(int k) const
    {
        int rows = 0, cols = 0;
        std::vector<std::string> out;
        if (scilab_getDim(env_, in_[k]) != 2)
            refuse("%s: Wrong size for input argument #%d: A matrix of strings expected.\n", name(), k + 1);
        scilab_getDim2d(env_, in_[k], &rows, &cols);
        if (rows <= 0 || cols <= 0) return out;
        wchar_t** strings = nullptr;
        if (scilab_getStringArray(env_, in_[k], &strings) != STATUS_OK || strings == nullptr)
            refuse("%s: Wrong type for input argument #%d: A matrix of strings expected.\n", name(), k + 1);
        const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
        for (std::size_t i = 0; i < count; ++i) {
            std::string text;
            for (const wchar_t* c = strings[i]; c != nullptr && *c != L'\0'; ++c)
                text.push_back(*c > 0 && *c < 128 ? static_cast<char>(*c) : '\x7f');
            out.push_back(text);
        }
        return out;
    }

    // A single string, after its type was checked.
    std::string text(int k) const
    {
        const std::vector<std::string> all = texts(k);
        if (all.size() != 1)
            refuse("%s: Wrong size for input argument #%d: A single string expected.\n", name(), k + 1);
        return all[0];
    }

    // Results.
    double* create_real(int rows, int cols, scilabVar* slot) const
    {
        *slot = scilab_createDoubleMatrix2d(env_, rows, cols, 0);
        double* values = nullptr;
        if (*slot == nullptr ||
            (rows > 0 && cols > 0 && (scilab_getDoubleArray(env_, *slot, &values) != STATUS_OK || values == nullptr)))
            refuse("%s: Memory allocation error.\n", name());
        return values;
    }
    // A series result shaped like the rainfall series, input #3, which
    // sets its size.
    double* create_series(const RealInput& shape, std::size_t n, scilabVar* slot) const
    {
        result_within_cap(2, n, 1);
        const int count = static_cast<int>(n);
        if (count == 0) return create_real(0, 0, slot);
        return shape.row() ? create_real(1, count, slot) : create_real(count, 1, slot);
    }
    void create_scalar(double value, scilabVar* slot) const
    {
        *slot = scilab_createDouble(env_, value);
        if (*slot == nullptr) refuse("%s: Memory allocation error.\n", name());
    }
    void create_texts(const std::vector<std::string>& texts, bool row, scilabVar* slot) const
    {
        const int count = static_cast<int>(texts.size());
        *slot = row ? scilab_createStringMatrix2d(env_, 1, count) : scilab_createStringMatrix2d(env_, count, 1);
        if (*slot == nullptr) refuse("%s: Memory allocation error.\n", name());
        std::vector<std::wstring> wide;
        std::vector<const wchar_t*> pointers;
        for (const std::string& t : texts) wide.emplace_back(t.begin(), t.end());
        for (const std::wstring& w : wide) pointers.push_back(w.c_str());
        if (count > 0 && scilab_setStringArray(env_, *slot, pointers.data()) != STATUS_OK)
            refuse("%s: Memory allocation error.\n", name());
    }

private:
    bool is_real(int k) const { return scilab_isDouble(env_, in_[k]) == 1 && scilab_isComplex(env_, in_[k]) == 0; }

    [[noreturn]] void count_refused(const char* what, int min, int max) const
    {
        if (min == max) refuse("%s: Wrong number of %s arguments: %d expected.\n", name(), what, min);
        refuse("%s: Wrong number of %s arguments: %d to %d expected.\n", name(), what, min, max);
    }

    scilabEnv env_;
    int nin_;
    scilabVar* in_;
};

// The transform named by input k, none when left out.
int transform_code(const Call& call, int k)
{
    if (!call.given(k)) return ORVALIS_TRANSFORM_NONE;
    return call.transform_code(k, call.text(k));
}

// The two fill fractions of input k, kDefaultFill when left out.
void fill_fractions(const Call& call, int k, double fill[2])
{
    fill[0] = kDefaultFill[0];
    fill[1] = kDefaultFill[1];
    if (!call.given(k)) return;
    const RealInput r = call.real(k);
    call.vector_of(k, r, 2);
    fill[0] = r.values[0];
    fill[1] = r.values[1];
}

// ---- CRITERIA -------------------------------------------------------------

int criteria(const Call& call, int nopt, int nout, scilabVar* out)
{
    nout = call.check_counts(nopt, nout, 2, 5, 1, 3);
    call.real_type(0);
    call.real_type(1);
    call.text_type(2, true);
    call.text_type(3, false);
    call.real_type(4);

    const RealInput sim = call.real(0);
    const RealInput obs = call.real(1);
    call.vector(0, sim);
    call.vector_of(1, obs, sim.count());
    std::vector<std::string> names = criterion_names(false);
    if (call.given(2)) names = call.texts(2);
    if (call.given(3)) call.text(3);
    RealInput warmup_input;
    if (call.given(4)) {
        warmup_input = call.real(4);
        call.scalar(4, warmup_input);
    }

    std::vector<int> codes;
    for (const std::string& name : names) codes.push_back(call.criterion_code(2, name, false));
    const int transform = transform_code(call, 3);
    const int n = static_cast<int>(sim.count());
    const int warmup = call.given(4) ? call.whole_count(4, warmup_input, 0, n) : 0;

    const std::size_t count = codes.size();
    std::vector<orvalis_score> scores(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int status = orvalis_criterion(codes[i], transform, n - warmup, n > 0 ? sim.values + warmup : nullptr,
                                             n > 0 ? obs.values + warmup : nullptr, &scores[i]);
        if (status != ORVALIS_OK) call.internal_error(status);
    }

    const int k = static_cast<int>(count);
    double* values = call.create_real(sim.row() ? 1 : k, sim.row() ? k : 1, &out[0]);
    for (std::size_t i = 0; i < count; ++i) values[i] = scores[i].value;
    if (nout >= 2) {
        // One row per criterion: r, alpha, beta, gamma, steps.
        double* comp = call.create_real(k, 5, &out[1]);
        for (std::size_t i = 0; i < count; ++i) {
            const orvalis_score& s = scores[i];
            const double row[5] = {s.r, s.alpha, s.beta, s.gamma, static_cast<double>(s.steps)};
            for (std::size_t j = 0; j < 5; ++j) comp[i + j * count] = row[j];
        }
    }
    if (nout >= 3) {
        std::vector<std::string> why;
        for (const orvalis_score& s : scores) why.push_back(orvalis_undefined_reason(s.reason));
        call.create_texts(why, sim.row(), &out[2]);
    }
    return STATUS_OK;
}

// ---- CALIBRATE ------------------------------------------------------------

int calibrate(const Call& call, int nopt, int nout, scilabVar* out)
{
    nout = call.check_counts(nopt, nout, 5, 9, 1, 4);
    call.text_type(0, false);
    for (int k = 1; k <= 5; ++k) call.real_type(k);
    call.text_type(6, false);
    call.text_type(7, false);
    call.real_type(8);

    const std::string model_name = call.text(0);
    const RealInput step_input = call.real(1);
    call.scalar(1, step_input);
    const RealInput P = call.real(2);
    call.vector(2, P);
    call.non_empty(2, P);
    call.vector_of(3, call.real(3), P.count());
    const RealInput Qobs = call.real(4);
    call.vector_of(4, Qobs, P.count());
    RealInput warmup_input;
    if (call.given(5)) {
        warmup_input = call.real(5);
        call.scalar(5, warmup_input);
    }
    if (call.given(6)) call.text(6);
    if (call.given(7)) call.text(7);
    double fill[2];
    fill_fractions(call, 8, fill);

    const Model& model = call.model(0, model_name);
    const double step = step_input.values[0];
    call.time_step(1, model, step);
    const int n = static_cast<int>(P.count());
    const int warmup = call.given(5) ? call.whole_count(5, warmup_input, 0, n - 1) : call.default_warmup(step, n);
    const int criterion = call.given(6) ? call.criterion_code(6, call.text(6), true) : ORVALIS_NSE;
    const int transform = transform_code(call, 7);
    call.fill_fractions(fill);

    const RealInput E = call.real(3);
    const orvalis_calibration problem =
        whole_series_calibration(model, step, n, P.values, E.values, Qobs.values, fill, warmup, criterion, transform);
    std::vector<double> work(static_cast<std::size_t>(n));
    orvalis_calibration_result result{};
    const int status = orvalis_calibrate(&problem, work.data(), &result);
    if (status == ORVALIS_E_STEP) call.step_refused(1, model);
    if (status != ORVALIS_OK) call.internal_error(status);

    double* X = call.create_real(P.row() ? 1 : model.parameters, P.row() ? model.parameters : 1, &out[0]);
    for (int p = 0; p < model.parameters; ++p) X[p] = result.params[p];
    if (nout >= 2) call.create_scalar(result.score.value, &out[1]);
    if (nout >= 3) call.create_scalar(static_cast<double>(result.runs), &out[2]);
    if (nout >= 4) {
        // The flows of the calibrated run, over the whole series.
        double* Q = call.create_series(P, P.count(), &out[3]);
        const int run_status = calibrated_flows(model, problem, result.params, Q);
        if (run_status != ORVALIS_OK) call.internal_error(run_status);
    }
    return STATUS_OK;
}

// ---- GR4JSTATE and GR2MSTATE ------------------------------------------------

int state_run(const Model& model, const Call& call, int nopt, int nout, scilabVar* out)
{
    nout = call.check_counts(nopt, nout, 4, 5, 1, 6);
    for (int k = 0; k < 5; ++k) call.real_type(k);

    const RealInput step = call.real(0);
    call.scalar(0, step);
    const RealInput X = call.real(1);
    call.vector_of(1, X, static_cast<std::size_t>(model.parameters));
    const RealInput P = call.real(2);
    call.vector(2, P);
    const RealInput E = call.real(3);
    call.vector_of(3, E, P.count());
    RealInput start;
    if (call.given(4)) {
        start = call.real(4);
        call.start_state(model, start);
    }

    // The state the run starts from: a copy of the one given, or the one
    // the fill fractions give.
    call.time_step(0, model, step.values[0]);
    const std::size_t length = static_cast<std::size_t>(model.state_length);
    std::vector<double> state(length);
    const double* start_values = call.given(4) ? start.values : nullptr;
    call.start_status(starting_state(model, X.values, start_values, start.count(), state.data()));

    // A run of no step checks the time step, the parameters and the state
    // (on a copy) before any result is created.
    std::vector<double> probe = state;
    const double step_hours = step.values[0];
    int status = model.run(0, step_hours, X.values, nullptr, nullptr, probe.data(), nullptr, nullptr, nullptr,
                           nullptr, nullptr);
    if (status == ORVALIS_OK) {
        // Results asked for are written in place; the others are not computed.
        const std::size_t n = P.count();
        double* series[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
        for (int r = 0; r < nout && r < 5; ++r) series[r] = call.create_series(P, n, &out[r]);
        status = model.run(static_cast<int>(n), step_hours, X.values, P.values, E.values, state.data(), series[0],
                           series[1], series[2], series[3], series[4]);
    }
    call.state_run_status(model, status);
    if (nout >= 6) {
        double* end_state = call.create_real(model.state_length, 1, &out[5]);
        for (std::size_t i = 0; i < length; ++i) end_state[i] = state[i];
    }
    return STATUS_OK;
}

int gr4j_state(const Call& call, int nopt, int nout, scilabVar* out) { return state_run(kGR4J, call, nopt, nout, out); }
int gr2m_state(const Call& call, int nopt, int nout, scilabVar* out) { return state_run(kGR2M, call, nopt, nout, out); }

// The boundary: every refusal and every C++ exception becomes a Scilab error.
int guarded(const char* name, int (*body)(const Call&, int, int, scilabVar*), scilabEnv env, int nin,
            scilabVar* in, int nopt, int nout, scilabVar* out)
{
    try {
        const Call call(name, env, nin, in);
        return body(call, nopt, nout, out);
    } catch (const Refusal& r) {
        Scierror(999, "%s", r.message.c_str());
        return STATUS_ERROR;
    } catch (...) {
        return report_exception(name);
    }
}

} // namespace

int gateway_CRITERIA(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded("CRITERIA", criteria, env, nin, in, nopt, nout, out);
}

int gateway_CALIBRATE(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded("CALIBRATE", calibrate, env, nin, in, nopt, nout, out);
}

int gateway_GR4JSTATE(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded("GR4JSTATE", gr4j_state, env, nin, in, nopt, nout, out);
}

int gateway_GR2MSTATE(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded("GR2MSTATE", gr2m_state, env, nin, in, nopt, nout, out);
}

} // namespace orvalis::scilab6
