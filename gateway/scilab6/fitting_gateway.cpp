// Scilab 6 gateway functions for fitting and judging the models:
//   [v, comp, why] = CRITERIA(Qsim, Qobs, names, transform, warmup)
//   [X, value, runs, Q] = CALIBRATE(model, step, P, E, Qobs, warmup, criterion, transform, fill)
//   [Q, S, R, F, Pr, state] = GR4JSTATE(step, X, P, E, start)
//   [Q, S, R, F, Pr, state] = GR2MSTATE(step, X, P, E, start)
//   [Q, S, R, F, Pr, state] = GR5J(step, X, P, E, start)
//   [Q, S, R, Exp, F, Pr, state] = GR6J(step, X, P, E, start)
//   [Q, state] = GR1A(step, X, P, E, start)
//   [Q, S, R, F, Pr, Psnow, liquid, snowpack, packs, state] =
//       GR4JSNOW(step, X, Z, Zref, P, E, T, start), GR5JSNOW, GR6JSNOW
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
#include "io/coded_dates.h"
#include "io/error.h"
#include "io/run_window.h"

#include "orvalis.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <optional>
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

    // Input k given as values held by the caller (a row of an options
    // matrix), a vector of count elements.
    void set_values(int k, const double* values, std::size_t count)
    {
        FittingInput& x = inputs_[static_cast<std::size_t>(k)];
        x = FittingInput{};
        x.given = true;
        x.count = count;
        x.vector = true;
        x.scalar = count == 1;
        x.values = values;
    }

    // Counts, then types, then every input fetched; a call used as a
    // statement asks for one result (ans). Returns the results asked for.
    int fetch(int nopt, int nout)
    {
        if (nopt > 0) refuse(f_, "Optional arguments are not accepted.");
        if (nout == 0) nout = 1;
        check(check_counts(f_, nin_, nout));
        for (int k = 0; k < f_.n_inputs && k < nin_; ++k)
            if (in_[k] != nullptr && !type_ok(k)) check(wrong_type(f_, k));
        for (int k = 0; k < f_.n_inputs; ++k) fetch_input(k);
        return nout;
    }

    // The call plan: sizes, then values.
    FittingCall plan() const
    {
        FittingCall call;
        check_named(plan_fitting_call(f_, inputs_.data(), &call));
        return call;
    }

    // Input k came from the option name: its refusals name the option.
    void name_option(int k, const std::string& name) { options_[static_cast<std::size_t>(k)] = name; }

    // A refusal in Scilab's wording, an input that came from an option named
    // as the option ("Wrong value for option "seed": ...").
    void check_named(const Refusal& refusal) const
    {
        if (!refusal) return;
        std::string text = worded_refusal(refusal, kWording);
        const int k = refusal.argument - 1;
        if (k >= 0 && k < f_.n_inputs && !options_[static_cast<std::size_t>(k)].empty()) {
            const std::string one = "input argument #" + std::to_string(k + 1);
            const std::string two = "input arguments #" + std::to_string(k + 1) + " and #" + std::to_string(k + 2);
            const std::string option = "option \"" + options_[static_cast<std::size_t>(k)] + "\"";
            const std::size_t at2 = text.find(two);
            if (at2 != std::string::npos)
                text.replace(at2, two.size(), option);
            else if (const std::size_t at = text.find(one); at != std::string::npos)
                text.replace(at, one.size(), option);
        }
        throw Refused{text + "\n"};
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
        if (k < nin_ && in_[k] == nullptr) return; // left out, or set from values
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
    std::vector<std::string> options_ = std::vector<std::string>(kMaxCallArguments);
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

// The options CALIBRATE takes after its positional arguments, as name,
// value pairs or the fields of a struct; those that stand for a positional
// argument or a search input name its slot in CALIBRATE_search_function.
struct CalibrateOption {
    const char* name;
    int slot; // -1: read by the gateway itself
};
const CalibrateOption kCalibrateOptions[] = {
    {"warmup", 5}, {"criterion", 6}, {"transform", 7}, {"fill", 8},  {"seed", 9},
    {"max_runs", 10}, {"bounds", -1}, {"period", -1},  {"dates", -1}, {"report", -1},
    // The models fed by the snow routine: the temperature series, the
    // layers' mean elevations and the reference elevation.
    {"temperature", 13}, {"layers", 14}, {"reference_elevation", 15},
};

std::string lower_text(const std::wstring& w)
{
    std::string text;
    for (wchar_t c : w) text.push_back(c > 0 && c < 128 ? static_cast<char>(std::tolower(static_cast<int>(c))) : '\x7f');
    return text;
}

const CalibrateOption* option_named(const std::string& name)
{
    for (const CalibrateOption& o : kCalibrateOptions)
        if (name == o.name) return &o;
    return nullptr;
}

std::string option_list()
{
    std::string text;
    for (const CalibrateOption& o : kCalibrateOptions) text += (text.empty() ? "" : ", ") + std::string(o.name);
    return text;
}

// The single string a variable holds, false when it holds none.
bool single_string(scilabEnv env, scilabVar v, std::string* text)
{
    if (scilab_isString(env, v) != 1 || scilab_isScalar(env, v) != 1) return false;
    wchar_t* w = nullptr;
    if (scilab_getString(env, v, &w) != STATUS_OK || w == nullptr) return false;
    *text = lower_text(w);
    return true;
}

// Scilab 6.1's library lacks scilab_isStruct and scilab_isList: their
// types (sci_types.h: sci_struct, sci_list).
bool is_struct(scilabEnv env, scilabVar v) { return scilab_getType(env, v) == 18; }
bool is_list(scilabEnv env, scilabVar v) { return scilab_getType(env, v) == 15; }

// Whether argument v starts the options: a struct, a list whose first item
// names an option, or a string naming one.
bool starts_options(scilabEnv env, scilabVar v)
{
    std::string name;
    if (is_list(env, v))
        return scilab_getSize(env, v) > 0 && single_string(env, scilab_getListItem(env, v, 0), &name) &&
               option_named(name) != nullptr;
    return is_struct(env, v) || (single_string(env, v, &name) && option_named(name) != nullptr);
}

// The options given, by name.
struct GivenOptions {
    std::vector<std::pair<std::string, scilabVar>> values;
    scilabVar find(const char* name) const
    {
        for (const auto& v : values)
            if (v.first == name) return v.second;
        return nullptr;
    }
};

GivenOptions read_options(const FunctionDescription& f, scilabEnv env, int first, int nin, scilabVar* in)
{
    GivenOptions given;
    const auto add = [&](const std::string& name, scilabVar value, int argument) {
        if (option_named(name) == nullptr)
            refuse(f, ("Wrong value for input argument #" + std::to_string(argument) + ": An option name expected: " +
                       option_list() + ".")
                          .c_str());
        if (given.find(name.c_str()) != nullptr)
            refuse(f, ("Wrong value for input argument #" + std::to_string(argument) + ": option \"" + name +
                       "\" given twice.")
                          .c_str());
        given.values.emplace_back(name, value);
    };
    const auto pairs = [&](int count, auto item, int argument) {
        for (int i = 0; i < count; i += 2) {
            std::string name;
            if (!single_string(env, item(i), &name))
                refuse(f, ("Wrong type for input argument #" + std::to_string(argument) +
                           ": A list of option names and values expected.")
                              .c_str());
            if (i + 1 >= count)
                refuse(f, ("Wrong number of input arguments: option \"" + name + "\" without its value.").c_str());
            add(name, item(i + 1), argument);
        }
    };
    for (int k = first; k < nin; ++k) {
        if (is_list(env, in[k])) {
            pairs(scilab_getSize(env, in[k]), [&](int i) { return scilab_getListItem(env, in[k], i); }, k + 1);
            continue;
        }
        if (is_struct(env, in[k])) {
            wchar_t** fields = nullptr;
            const int count = scilab_getFields(env, in[k], &fields);
            for (int i = 0; i < count; ++i)
                add(lower_text(fields[i]), scilab_getStructMatrix2dData(env, in[k], fields[i], 0, 0), k + 1);
            continue;
        }
        std::string name;
        if (!single_string(env, in[k], &name))
            refuse(f, ("Wrong type for input argument #" + std::to_string(k + 1) +
                       ": An option name or a struct of options expected.")
                          .c_str());
        if (k + 1 >= nin)
            refuse(f, ("Wrong number of input arguments: option \"" + name + "\" without its value.").c_str());
        add(name, in[k + 1], k + 1);
        ++k;
    }
    return given;
}

// The real values of an option, with its size.
struct RealOption {
    const double* values = nullptr;
    int rows = 0, cols = 0;
};

RealOption real_option(const FunctionDescription& f, scilabEnv env, scilabVar v, const char* name, const char* expected)
{
    RealOption r;
    if (scilab_isDouble(env, v) != 1 || scilab_isComplex(env, v) == 1 || scilab_getDim(env, v) != 2)
        refuse(f, (std::string("Wrong type for option \"") + name + "\": " + expected).c_str());
    scilab_getDim2d(env, v, &r.rows, &r.cols);
    double* values = nullptr;
    if (r.rows * r.cols > 0 && scilab_getDoubleArray(env, v, &values) == STATUS_OK) r.values = values;
    return r;
}

// A warm-up or period given by dates: a string FIRST:LAST (or "none") as
// the command line takes it, or a pair of date codes, as the window text.
bool dated_window_text(const FunctionDescription& f, scilabEnv env, scilabVar v, const char* name,
                       const io::RowDates* dates, std::string* text)
{
    if (v == nullptr) return false;
    if (scilab_isString(env, v) == 1) {
        std::string t;
        single_string(env, v, &t);
        *text = t;
        return true;
    }
    int rows = 0, cols = 0;
    if (scilab_isDouble(env, v) == 1 && scilab_getDim(env, v) == 2) scilab_getDim2d(env, v, &rows, &cols);
    if (rows * cols != 2) return false;
    if (dates == nullptr)
        refuse(f, (std::string("Wrong value for option \"") + name +
                   "\": dates need the series' dates: give the option \"dates\" too.")
                      .c_str());
    double* values = nullptr;
    scilab_getDoubleArray(env, v, &values);
    std::string first, last;
    if (!io::code_bound(values[0], *dates, &first) || !io::code_bound(values[1], *dates, &last))
        refuse(f, (std::string("Wrong value for option \"") + name + "\": Two date codes YYYYMMDDhhmm expected.").c_str());
    *text = first + ":" + last;
    return true;
}

// An io refusal of the window or the dates in the toolbox's words: the
// command line's text, its option names those of CALIBRATE.
[[noreturn]] void refuse_io(const io::Error& e)
{
    std::string text = e.what();
    for (const char* option : {"--warmup", "--period"})
        for (std::size_t at = text.find(option); at != std::string::npos; at = text.find(option))
            text.replace(at, std::string(option).size(), std::string("option \"") + (option + 2) + "\"");
    throw Refused{text + ".\n"};
}

int calibrate(scilabEnv env, int nin, scilabVar* in, int nopt, int nout, scilabVar* out)
{
    const FunctionDescription& f = CALIBRATE_search_function;
    // Positional arguments up to the first that starts the options.
    int positional = nin;
    for (int k = 5; k < nin; ++k)
        if (starts_options(env, in[k])) {
            positional = k;
            break;
        }
    check(check_counts(CALIBRATE_function, positional, nout == 0 ? 1 : nout));
    const GivenOptions options = read_options(CALIBRATE_function, env, positional, nin, in);

    std::vector<scilabVar> args(static_cast<std::size_t>(f.n_inputs), nullptr);
    for (int k = 0; k < positional; ++k) args[static_cast<std::size_t>(k)] = in[k];
    Call call(f, env, f.n_inputs, args.data());
    for (const auto& given : options.values) {
        const CalibrateOption& o = *option_named(given.first);
        if (o.slot < 0) continue;
        if (o.slot < positional && scilab_isEmpty(env, in[o.slot]) != 1)
            refuse(CALIBRATE_function, ("Wrong value for input argument #" + std::to_string(o.slot + 1) +
                                        ": given again as option \"" + o.name + "\".")
                                           .c_str());
        // A warm-up by dates is read below.
        if (o.slot == 5 && scilab_isDouble(env, given.second) == 1 && scilab_getSize(env, given.second) == 2) continue;
        if (o.slot == 5 && scilab_isString(env, given.second) == 1) continue;
        args[static_cast<std::size_t>(o.slot)] = given.second;
        call.name_option(o.slot, o.name);
    }
    // bounds: a 2-by-n matrix, the lower bounds in its first row.
    std::vector<double> lower, upper;
    if (scilabVar b = options.find("bounds")) {
        const RealOption r = real_option(CALIBRATE_function, env, b, "bounds", "A real matrix expected.");
        if (r.rows != 2)
            refuse(CALIBRATE_function, "Wrong size for option \"bounds\": A 2-by-n matrix expected, one column per parameter.");
        for (int c = 0; c < r.cols; ++c) {
            lower.push_back(r.values[2 * c]);
            upper.push_back(r.values[2 * c + 1]);
        }
        call.set_values(11, lower.data(), lower.size());
        call.set_values(12, upper.data(), upper.size());
        call.name_option(11, "bounds");
        call.name_option(12, "bounds");
    }
    // The snow inputs are options only: their refusals name them so.
    for (int k = 13; k < 16; ++k) call.name_option(k, kCalibrateOptions[k - 3].name);
    if (options.find("report") != nullptr)
        refuse(CALIBRATE_function, "Wrong value for option \"report\": the report page is written by REPORT.");

    nout = call.fetch(nopt, nout);

    // The series' dates, when given, and the window by dates or counts.
    const int n_all = static_cast<int>(call.input(2).count);
    std::optional<io::RowDates> dates;
    FittingCall plan;
    std::string warmup_text, period_text;
    scilabVar warmup_option = options.find("warmup");
    scilabVar period_option = options.find("period");
    // The step is needed for the dates: the plan of the positional
    // arguments gives it (a warm-up by dates left to the window).
    plan = call.plan();
    if (scilabVar d = options.find("dates")) {
        const RealOption r = real_option(CALIBRATE_function, env, d, "dates", "A real vector of date codes expected.");
        const std::size_t count = static_cast<std::size_t>(r.rows) * static_cast<std::size_t>(r.cols);
        if (count != 1 && count != static_cast<std::size_t>(n_all))
            refuse(CALIBRATE_function, ("Wrong size for option \"dates\": A date code per step (" + std::to_string(n_all) +
                                        ") or the first step's expected.")
                                           .c_str());
        try {
            dates = io::coded_dates(r.values, count, static_cast<std::size_t>(n_all), plan.step,
                                    "CALIBRATE: option \"dates\"");
        } catch (const io::Error& e) {
            refuse_io(e);
        }
    }
    bool dated_warmup =
        dated_window_text(CALIBRATE_function, env, warmup_option, "warmup", dates ? &*dates : nullptr, &warmup_text);
    bool no_warmup = false;
    bool dated_period = false;
    int period_count = -1;
    if (period_option != nullptr) {
        int rows = 0, cols = 0;
        if (scilab_isDouble(env, period_option) == 1 && scilab_getDim(env, period_option) == 2)
            scilab_getDim2d(env, period_option, &rows, &cols);
        if (rows == 1 && cols == 1) {
            double* v = nullptr;
            scilab_getDoubleArray(env, period_option, &v);
            const int room = n_all - plan.warmup;
            if (!(v[0] == std::floor(v[0]) && v[0] >= 1 && v[0] <= room))
                refuse(CALIBRATE_function, ("Wrong value for option \"period\": An integer from 1 to " +
                                            std::to_string(room) + " expected (the steps after the warm-up).")
                                               .c_str());
            period_count = static_cast<int>(v[0]);
        } else {
            dated_period = dated_window_text(CALIBRATE_function, env, period_option, "period",
                                             dates ? &*dates : nullptr, &period_text);
            if (!dated_period)
                refuse(CALIBRATE_function, "Wrong value for option \"period\": A count of steps, \"FIRST:LAST\" or two date codes expected.");
        }
    }
    // "none" without dates is a warm-up of no step.
    if (dated_warmup && warmup_text == "none" && !dated_period) {
        dated_warmup = false;
        no_warmup = true;
    }
    if ((dated_warmup || dated_period) && !dates)
        refuse(CALIBRATE_function, "Wrong value for option \"dates\": a warm-up or period by dates needs the series' dates: give the option \"dates\".");
    if (warmup_option != nullptr && !dated_warmup && !no_warmup && args[5] == nullptr)
        refuse(CALIBRATE_function, "Wrong value for option \"warmup\": A count of steps, \"none\", \"FIRST:LAST\" or two date codes expected.");

    // The rows run: first .. first + n - 1, the criterion from warm-up on.
    int first = 0, n = n_all, warmup = no_warmup ? 0 : plan.warmup;
    if (dated_warmup || dated_period) {
        io::RunWindow w;
        try {
            w = io::choose_window(*dates, "CALIBRATE", warmup_text, period_text, plan.step);
        } catch (const io::Error& e) {
            refuse_io(e);
        }
        first = static_cast<int>(w.first());
        n = static_cast<int>(w.rows());
        warmup = static_cast<int>(w.excluded());
    } else if (period_count > 0) {
        n = warmup + period_count;
    }
    const Model& model = *plan.model;
    orvalis_calibration problem =
        whole_series_calibration(model, plan.step, n, call.values(2) + first, call.values(3) + first,
                                 call.values(4) + first, plan.fill, warmup, plan.criterion, plan.transform);
    problem.lower = call.input(11).given ? call.values(11) : nullptr;
    problem.upper = call.input(12).given ? call.values(12) : nullptr;
    problem.seed = plan.seed;
    problem.max_runs = plan.max_runs;
    const orvalis_snow_parameters snow = snow_layers_of(f, &call.input(0));
    if (model.base) {
        problem.T = call.values(13) + first;
        problem.snow = &snow;
    }
    check(nothing_to_fit_refusal(CALIBRATE_function, problem, first));
    std::vector<double> work(static_cast<std::size_t>(n));
    orvalis_calibration_result result{};
    call.check_named(calibration_refusal(f, model, orvalis_calibrate(&problem, work.data(), &result)));

    const bool row = call.row(2);
    double* X = call.create_real(row ? 1 : model.parameters, row ? model.parameters : 1, &out[0]);
    for (int p = 0; p < model.parameters; ++p) X[p] = result.params[p];
    if (nout >= 2) call.create_scalar(result.score.value, &out[1]);
    if (nout >= 3) call.create_scalar(static_cast<double>(result.runs), &out[2]);
    if (nout >= 4) {
        // The flows of the calibrated run over the whole series: NaN on the
        // steps before and after the rows run.
        double* Q = call.create_series(static_cast<std::size_t>(n_all), &out[3]);
        for (int i = 0; i < n_all; ++i) Q[i] = std::numeric_limits<double>::quiet_NaN();
        const int run_status = calibrated_flows(model, problem, result.params, Q + first);
        if (run_status != ORVALIS_OK) check(internal_error(f, run_status));
    }
    return STATUS_OK;
}

// ---- GR4JSTATE, GR2MSTATE, GR5J, GR6J and GR1A ----------------------------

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
    double* series[kMaxColumns] = {};
    int status = model.run(0, plan.step, X, nullptr, nullptr, probe.data(), series);
    const int columns = model.columns;
    if (status == ORVALIS_OK) {
        // Results asked for are written in place; the others are not computed.
        const std::size_t n = static_cast<std::size_t>(plan.steps);
        for (int r = 0; r < nout && r < columns; ++r) series[r] = call.create_series(n, &out[r]);
        status = model.run(plan.steps, plan.step, X, call.values(2), call.values(3), state.data(), series);
    }
    check(state_run_refusal(f, model, status, plan.step, X, probe.data()));
    if (nout > columns) {
        double* end_state = call.create_real(model.state_length, 1, &out[columns]);
        for (std::size_t i = 0; i < length; ++i) end_state[i] = state[i];
    }
    return STATUS_OK;
}

// ---- GR4JSNOW, GR5JSNOW and GR6JSNOW ----------------------------------------

int snow_state_run(Call& call, int nopt, int nout, scilabVar* out)
{
    nout = call.fetch(nopt, nout);
    const FittingCall plan = call.plan();
    const FunctionDescription& f = call.description();
    const Model& model = *plan.model;
    const double* X = call.values(1);
    const orvalis_snow_parameters snow = snow_layers_of(f, &call.input(0));
    const int n = plan.steps;
    const double* P = call.values(4);
    const double* T = call.values(6);

    // The state the run starts from: a copy of the one given, or the fill
    // fractions given (or the defaults) with the melt thresholds of this
    // run's precipitation and temperature.
    const std::size_t length = static_cast<std::size_t>(state_length_of(model, snow.layers));
    std::vector<double> state(length);
    const FittingInput& start = call.input(7);
    int status = ORVALIS_OK;
    if (start.given && start.count == length) {
        for (std::size_t i = 0; i < length; ++i) state[i] = start.values[i];
    } else {
        const double fill[2] = {start.given ? start.values[0] : kDefaultFill[0],
                                start.given ? start.values[1] : kDefaultFill[1]};
        status = orvalis_snow_model_initial_state(model.code, X, fill, &snow, plan.step, n, P, T, nullptr,
                                                  state.data());
    }
    check(snow_model_refusal(f, model, status));
    // A run of no step checks the state (on a copy) before any result is created.
    std::vector<double> probe = state;
    check(snow_model_refusal(f, model,
                             orvalis_snow_model_run(model.code, 0, plan.step, X, &snow, nullptr, nullptr, nullptr,
                                                    probe.data(), nullptr, nullptr)));

    // Results asked for are written in place; the others are not computed.
    const int columns = model.columns;
    double* series[kMaxColumns] = {};
    for (int r = 0; r < nout && r < columns; ++r) series[r] = call.create_series(static_cast<std::size_t>(n), &out[r]);
    double* packs = nullptr;
    if (nout > columns) {
        check(result_within_cap(f, columns, n, snow.layers));
        packs = call.create_real(n, snow.layers, &out[columns]);
    }
    check(snow_model_refusal(f, model,
                             orvalis_snow_model_run(model.code, n, plan.step, X, &snow, P, call.values(5), T,
                                                    state.data(), series, packs)));
    if (nout > columns + 1) {
        double* end_state = call.create_real(static_cast<int>(length), 1, &out[columns + 1]);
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
    try {
        return calibrate(env, nin, in, nopt, nout, out);
    } catch (const Refused& r) {
        Scierror(999, "%s", r.message.c_str());
        return STATUS_ERROR;
    } catch (...) {
        return report_exception(CALIBRATE_function.name);
    }
}

int gateway_GR4JSTATE(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(GR4JSTATE_function, state_run, env, nin, in, nopt, nout, out);
}

int gateway_GR2MSTATE(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(GR2MSTATE_function, state_run, env, nin, in, nopt, nout, out);
}

int gateway_GR5J(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(GR5J_function, state_run, env, nin, in, nopt, nout, out);
}

int gateway_GR6J(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(GR6J_function, state_run, env, nin, in, nopt, nout, out);
}

int gateway_GR1A(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(GR1A_function, state_run, env, nin, in, nopt, nout, out);
}

int gateway_GR4JSNOW(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(GR4JSNOW_function, snow_state_run, env, nin, in, nopt, nout, out);
}

int gateway_GR5JSNOW(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(GR5JSNOW_function, snow_state_run, env, nin, in, nopt, nout, out);
}

int gateway_GR6JSNOW(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(GR6JSNOW_function, snow_state_run, env, nin, in, nopt, nout, out);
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
