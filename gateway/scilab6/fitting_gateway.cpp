// Scilab 6 gateway functions for fitting and judging the models:
//   [v, comp, why] = CRITERIA(Qsim, Qobs, names, transform, warmup)
//   [X, value, runs, Q] = CALIBRATE(model, step, P, E, Qobs, warmup, criterion, transform, fill)
//   page = REPORT(page, model, step, X, P, E, Qobs, dates)
//   [Q, S, R, F, Pr, state] = GR4JSTATE(step, X, P, E, start)
//   [Q, S, R, F, Pr, state] = GR2MSTATE(step, X, P, E, start)
//   [Q, S, R, F, Pr, state] = GR5J(step, X, P, E, start)
//   [Q, S, R, Exp, F, Pr, state] = GR6J(step, X, P, E, start)
//   [Q, state] = GR1A(step, X, P, E, start)
//   [Q, S, R, F, Pr, Psnow, liquid, snowpack, packs, state] =
//       GR4JSNOW(step, X, Z, Zref, P, E, T, start, options), GR5JSNOW, GR6JSNOW
//   pe = PEOUDIN(lat, T, start)
//   [liquid, packs, state] = SNOW(C1, C2, Z, Zref, P, T, step, state, options)
//   (options: "precipitation_gradient", "lapse_rate")
//   [quantiles, climatology, persistence, members, raw] = FORECAST(model, X, dates, P, E, Qobs, issue, ...)
//   [scores, rows, summary] = HINDCAST(model, X, dates, P, E, Qobs, period, every, ...)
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
#include "io/dates.h"
#include "io/error.h"
#include "io/model_codes.h"
#include "io/observed_series.h"
#include "io/report_run.h"
#include "io/forecast_run.h"
#include "io/json_values.h"
#include "io/series_io.h"
#include "io/snow_inputs.h"
#include "io/run_window.h"
#include "io/text_io.h"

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
            if (in_[k] != nullptr && !type_ok(k)) check_named(wrong_type(f_, k));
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
    {"max_runs", 10}, {"bounds", -1}, {"period", -1},  {"dates", -1}, {"report", -1}, {"source", -1},
    // The models fed by the snow routine (take_snow_model_options).
    {"temperature", -1}, {"layers", -1}, {"reference_elevation", -1}, {"precipitation_gradient", -1},
    {"lapse_rate", -1},
};

// The names of the options a function takes after its positional
// arguments.
using OptionNames = std::vector<std::string>;

// The options of the models fed by the snow routine, CALIBRATE's and
// REPORT's: the temperature series, the layers' mean elevations, the
// reference elevation, the precipitation gradient and the lapse rate, the
// last inputs of the function's description in this order.
const OptionNames kSnowModelOptions = {"temperature", "layers", "reference_elevation", "precipitation_gradient",
                                       "lapse_rate"};

const OptionNames& calibrate_option_names()
{
    static const OptionNames names = [] {
        OptionNames n;
        for (const CalibrateOption& o : kCalibrateOptions) n.emplace_back(o.name);
        return n;
    }();
    return names;
}

// REPORT's options: the window, the start, the page's title and source,
// then those of the models fed by the snow routine.
const OptionNames& report_option_names()
{
    static const OptionNames names = [] {
        OptionNames n = {"warmup", "period", "fill", "title", "source"};
        n.insert(n.end(), kSnowModelOptions.begin(), kSnowModelOptions.end());
        return n;
    }();
    return names;
}
// CRITERIA's options: the window by counts or dates.
const OptionNames kCriteriaOptions = {"warmup", "period", "dates", "step"};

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

bool known_option(const OptionNames& names, const std::string& name)
{
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

std::string option_list(const OptionNames& names)
{
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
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
bool starts_options(const OptionNames& names, scilabEnv env, scilabVar v)
{
    std::string name;
    if (is_list(env, v))
        return scilab_getSize(env, v) > 0 && single_string(env, scilab_getListItem(env, v, 0), &name) &&
               known_option(names, name);
    return is_struct(env, v) || (single_string(env, v, &name) && known_option(names, name));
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

GivenOptions read_options(const FunctionDescription& f, const OptionNames& names, scilabEnv env, int first, int nin,
                          scilabVar* in)
{
    GivenOptions given;
    const auto add = [&](const std::string& name, scilabVar value, int argument) {
        if (!known_option(names, name))
            refuse(f, ("Wrong value for input argument #" + std::to_string(argument) + ": An option name expected: " +
                       option_list(names) + ".")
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
    for (const char* option : {"--warmup", "--period", "--fill"})
        for (std::size_t at = text.find(option); at != std::string::npos; at = text.find(option))
            text.replace(at, std::string(option).size(), std::string("option \"") + (option + 2) + "\"");
    throw Refused{text + ".\n"};
}

// ---- The report page ------------------------------------------------------

// The single string a variable holds, as written (a file name, a title).
std::string text_option(const FunctionDescription& f, scilabEnv env, scilabVar v, const char* name)
{
    wchar_t* w = nullptr;
    if (scilab_isString(env, v) != 1 || scilab_isScalar(env, v) != 1 || scilab_getString(env, v, &w) != STATUS_OK ||
        w == nullptr)
        refuse(f, (std::string("Wrong type for option \"") + name + "\": A single string expected.").c_str());
    std::string text;
    for (const wchar_t* c = w; *c != L'\0'; ++c) {
        if (*c <= 0 || *c >= 128)
            refuse(f, (std::string("Wrong value for option \"") + name + "\": ASCII characters expected.").c_str());
        text.push_back(static_cast<char>(*c));
    }
    return text;
}

// The page's file: a file name, neither empty nor standard output.
std::string page_file(const FunctionDescription& f, const std::string& page, const std::string& where)
{
    if (page.empty() || page == "-")
        refuse(f, ("Wrong value for " + where + ": A file name expected.").c_str());
    return page;
}

// The series of a page: the host's rainfall, PE and observed flows of
// every step with their dates, an observed flow below zero missing as a
// file's is, under the name source.
io::ObservedSeries page_series(const std::string& source, io::RowDates dates, std::size_t n, const double* P,
                               const double* E, const double* Q)
{
    io::ObservedSeries s;
    s.source = source;
    s.dates = std::move(dates);
    s.rainfall.assign(P, P + n);
    s.pe.assign(E, E + n);
    s.observed.assign(Q, Q + n);
    for (double& q : s.observed)
        if (q < 0.0) q = std::numeric_limits<double>::quiet_NaN();
    return s;
}

// Writes the page whole or not at all; the page is refused, as on the
// command line, when it is the file source names (the series' own file).
void write_page(const FunctionDescription& f, const io::RunReport& r, const std::string& source)
{
    try {
        io::refuse_overwriting({{"", r.output}}, {{"option \"source\"", source}});
        io::write_run_report(r);
    } catch (const io::Error& e) {
        throw Refused{std::string(f.name) + ": " + e.what() + ".\n"};
    }
}

// The options of a model fed by the snow routine that were given, into
// the last inputs of the call's description (args, the call's inputs);
// each input's refusals name its option, given or not (a temperature
// series missing too).
void take_snow_model_options(Call& call, const GivenOptions& options, std::vector<scilabVar>* args)
{
    const int first = call.description().n_inputs - static_cast<int>(kSnowModelOptions.size());
    for (std::size_t i = 0; i < kSnowModelOptions.size(); ++i) {
        const int slot = first + static_cast<int>(i);
        (*args)[static_cast<std::size_t>(slot)] = options.find(kSnowModelOptions[i].c_str());
        call.name_option(slot, kSnowModelOptions[i]);
    }
}

// The page of a model fed by the snow routine: the temperature T of every
// step and the layers, as the command line reads them from the file and
// its options; nothing for another model.
void take_snow_page_inputs(const Model& model, const orvalis_snow_parameters& snow, const double* T, std::size_t n,
                           io::ObservedSeries* series, io::RunReport* r)
{
    if (!model.base) return;
    series->temperature.assign(T, T + n);
    r->snow = io::snow_layout_of(snow);
}

int calibrate(scilabEnv env, int nin, scilabVar* in, int nopt, int nout, scilabVar* out)
{
    const FunctionDescription& f = CALIBRATE_search_function;
    // Positional arguments up to the first that starts the options.
    int positional = nin;
    for (int k = 5; k < nin; ++k)
        if (starts_options(calibrate_option_names(), env, in[k])) {
            positional = k;
            break;
        }
    check(check_counts(CALIBRATE_function, positional, nout == 0 ? 1 : nout));
    const GivenOptions options = read_options(CALIBRATE_function, calibrate_option_names(), env, positional, nin, in);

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
    take_snow_model_options(call, options, &args);
    // The report page of the calibration, and the name its series goes by.
    std::string page, source = "Scilab";
    if (scilabVar v = options.find("report"))
        page = page_file(CALIBRATE_function, text_option(CALIBRATE_function, env, v, "report"), "option \"report\"");
    if (scilabVar v = options.find("source")) source = text_option(CALIBRATE_function, env, v, "source");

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
    if (!page.empty() && !dates)
        refuse(CALIBRATE_function, "Wrong value for option \"report\": the page's charts are dated: give the option \"dates\".");
    int first = 0, n = n_all, warmup = no_warmup ? 0 : plan.warmup;
    io::RunWindow w;
    if (dated_warmup || dated_period) {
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
    if (!(dated_warmup || dated_period)) {
        w.warmup = warmup > 0;
        w.warmup_last = warmup > 0 ? static_cast<std::size_t>(warmup - 1) : 0;
        w.period_first = static_cast<std::size_t>(warmup);
        w.period_last = static_cast<std::size_t>(n - 1);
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
    if (!page.empty()) try {
            io::refuse_overwriting({{"", page}}, {{"option \"source\"", source}});
        } catch (const io::Error& e) {
            refuse(CALIBRATE_function, (std::string(e.what()) + ".").c_str());
        }
    std::vector<double> work(static_cast<std::size_t>(n));
    orvalis_calibration_result result{};
    call.check_named(calibration_refusal(f, model, orvalis_calibrate(&problem, work.data(), &result)));

    if (!page.empty()) {
        // The page 'orvalis calibrate --report' writes: the parameters found,
        // run over the warm-up and period.
        io::ObservedSeries series = page_series(source, std::move(*dates), static_cast<std::size_t>(n_all),
                                                call.values(2), call.values(3), call.values(4));
        io::RunReport r;
        take_snow_page_inputs(model, snow, call.values(13), static_cast<std::size_t>(n_all), &series, &r);
        r.model = &model;
        r.series = &series;
        r.window = w;
        r.step = plan.step;
        r.params.assign(result.params, result.params + model.parameters);
        r.fill.assign(plan.fill, plan.fill + 2);
        r.title = std::string(model.function) + " calibration on " + source;
        r.inputs = {source};
        r.output = page;
        r.calibrated_criterion = plan.criterion;
        r.calibrated_transform = plan.transform;
        r.calibration = io::calibration_facts(model, plan.step, lower, upper, plan.criterion, plan.transform, result,
                                              plan.seed);
        write_page(CALIBRATE_function, r, source);
    }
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

// ---- REPORT ---------------------------------------------------------------

// A warm-up or period given as a count of steps: false when v is not a
// single number.
bool step_count(scilabEnv env, scilabVar v, double* count)
{
    int rows = 0, cols = 0;
    if (v == nullptr || scilab_isDouble(env, v) != 1 || scilab_getDim(env, v) != 2) return false;
    scilab_getDim2d(env, v, &rows, &cols);
    if (rows != 1 || cols != 1) return false;
    double* values = nullptr;
    if (scilab_getDoubleArray(env, v, &values) != STATUS_OK || values == nullptr) return false;
    *count = values[0];
    return true;
}

// The rows a page or a score covers, over dated steps: the warm-up and
// period as counts of steps, "none" or "FIRST:LAST" texts or pairs of date
// codes, chosen as the command line chooses them (a warm-up of one year by
// default); a period by count is that many steps after the warm-up.
io::RunWindow dated_window(const FunctionDescription& f, scilabEnv env, const GivenOptions& options,
                           const io::RowDates& dates, double step, const std::string& default_warmup = "")
{
    const std::size_t n = dates.size();
    std::string warmup_text = default_warmup, period_text;
    double count = 0.0;
    scilabVar warmup = options.find("warmup");
    if (step_count(env, warmup, &count)) {
        if (!(count == std::floor(count) && count >= 0 && count <= static_cast<double>(n) - 1))
            refuse(f, ("Wrong value for option \"warmup\": An integer from 0 to " + std::to_string(n - 1) +
                       " expected.").c_str());
        warmup_text = io::leading_rows_window(dates, static_cast<std::size_t>(count));
    } else if (warmup != nullptr && !dated_window_text(f, env, warmup, "warmup", &dates, &warmup_text)) {
        refuse(f, "Wrong value for option \"warmup\": A count of steps, \"none\", \"FIRST:LAST\" or two date codes expected.");
    }
    scilabVar period = options.find("period");
    double period_count = 0.0;
    const bool counted = step_count(env, period, &period_count);
    if (!counted && period != nullptr && !dated_window_text(f, env, period, "period", &dates, &period_text))
        refuse(f, "Wrong value for option \"period\": A count of steps, \"FIRST:LAST\" or two date codes expected.");
    io::RunWindow w;
    try {
        w = io::choose_window(dates, f.name, warmup_text, period_text, step);
    } catch (const io::Error& e) {
        refuse_io(e);
    }
    if (counted) {
        const std::size_t room = io::period_room(w);
        if (!(period_count == std::floor(period_count) && period_count >= 1 &&
              period_count <= static_cast<double>(room)))
            refuse(f, ("Wrong value for option \"period\": An integer from 1 to " + std::to_string(room) +
                       " expected (the steps after the warm-up).").c_str());
        w = io::with_period_rows(w, static_cast<std::size_t>(period_count));
    }
    return w;
}

int report(scilabEnv env, int nin, scilabVar* in, int nopt, int nout, scilabVar* out)
{
    // The positional arguments are REPORT_function's; the snow options
    // fill the inputs REPORT_snow_function has after them.
    const FunctionDescription& f = REPORT_function;
    int positional = nin;
    for (int k = f.n_inputs; k < nin; ++k)
        if (starts_options(report_option_names(), env, in[k])) {
            positional = k;
            break;
        }
    check(check_counts(f, positional, nout == 0 ? 1 : nout));
    const GivenOptions options = read_options(f, report_option_names(), env, positional, nin, in);
    std::vector<scilabVar> args(static_cast<std::size_t>(REPORT_snow_function.n_inputs), nullptr);
    for (int k = 0; k < positional; ++k) args[static_cast<std::size_t>(k)] = in[k];
    Call call(REPORT_snow_function, env, REPORT_snow_function.n_inputs, args.data());
    take_snow_model_options(call, options, &args);
    call.fetch(nopt, nout);
    const FittingCall plan = call.plan();
    const Model& model = *plan.model;
    const std::string page = page_file(f, call.input(0).texts[0], "input argument #1");
    const std::size_t n = static_cast<std::size_t>(plan.steps);

    const FittingInput& codes = call.input(7);
    if (codes.count != 1 && codes.count != n)
        refuse(f, ("Wrong size for input argument #8: A date code per step (" + std::to_string(n) +
                   ") or the first step's expected.").c_str());
    std::optional<io::RowDates> dates;
    try {
        dates = io::coded_dates(codes.values, codes.count, n, plan.step, "REPORT: input argument #8");
    } catch (const io::Error& e) {
        refuse_io(e);
    }

    io::RunReport r;
    r.model = &model;
    r.step = plan.step;
    r.window = dated_window(f, env, options, *dates, plan.step);
    r.params.assign(call.values(3), call.values(3) + model.parameters);
    r.fill.assign(kDefaultFill, kDefaultFill + 2);
    if (scilabVar v = options.find("fill")) {
        const RealOption o = real_option(f, env, v, "fill", "A real vector expected.");
        if (o.rows * o.cols != 2)
            refuse(f, "Wrong size for option \"fill\": A vector of 2 elements expected.");
        r.fill.assign(o.values, o.values + 2);
    }
    const std::string source = options.find("source") ? text_option(f, env, options.find("source"), "source") : "Scilab";
    r.title = options.find("title") ? text_option(f, env, options.find("title"), "title")
                                    : std::string(model.function) + " run on " + source;
    r.inputs = {source};
    r.output = page;
    io::ObservedSeries series =
        page_series(source, std::move(*dates), n, call.values(4), call.values(5), call.values(6));
    take_snow_page_inputs(model, snow_layers_of(REPORT_snow_function, &call.input(0)), call.values(8), n, &series,
                          &r);
    r.series = &series;
    write_page(f, r, source);
    call.create_texts({page}, false, &out[0]);
    return STATUS_OK;
}

// ---- CRITERIA -------------------------------------------------------------

// The steps CRITERIA scores: those after the warm-up (a count, the
// positional argument or the option "warmup"), or with the option "dates"
// the period a warm-up and period by counts, texts or date codes choose,
// as CALIBRATE chooses them (no warm-up by default).
struct ScoredSteps {
    int first = 0, count = 0;
};

ScoredSteps scored_steps(const FunctionDescription& f, scilabEnv env, const GivenOptions& options,
                         const FittingCall& plan)
{
    const int n = plan.steps;
    ScoredSteps scored{plan.warmup, n - plan.warmup};
    scilabVar period = options.find("period");
    double count = 0.0;
    if (scilabVar d = options.find("dates")) {
        double step = 24.0;
        if (scilabVar v = options.find("step")) {
            if (!step_count(env, v, &step) || !(step >= io::kShortestStep && step <= io::kLongestStep))
                refuse(f, "Wrong value for option \"step\": A time step from 1/60 to 8784 hours expected.");
        }
        const RealOption r = real_option(f, env, d, "dates", "A real vector of date codes expected.");
        const std::size_t codes = static_cast<std::size_t>(r.rows) * static_cast<std::size_t>(r.cols);
        if (codes != 1 && codes != static_cast<std::size_t>(n))
            refuse(f, ("Wrong size for option \"dates\": A date code per step (" + std::to_string(n) +
                       ") or the first step's expected.").c_str());
        io::RowDates dates;
        try {
            dates = io::coded_dates(r.values, codes, static_cast<std::size_t>(n), step, "CRITERIA: option \"dates\"");
        } catch (const io::Error& e) {
            refuse_io(e);
        }
        // A positional warm-up count stands for the option.
        const std::string none_or_count =
            plan.warmup > 0 ? dates.text(0) + ":" + dates.text(static_cast<std::size_t>(plan.warmup) - 1) : "none";
        const io::RunWindow w = dated_window(f, env, options, dates, step, none_or_count);
        scored.first = static_cast<int>(w.period_first);
        scored.count = static_cast<int>(w.period_last + 1 - w.period_first);
        return scored;
    }
    if (options.find("step") != nullptr)
        refuse(f, "Wrong value for option \"step\": the step dates the steps: give the option \"dates\" too.");
    if (period != nullptr) {
        if (!step_count(env, period, &count))
            refuse(f, "Wrong value for option \"period\": dates need the series' dates: give the option \"dates\" too.");
        if (!(count == std::floor(count) && count >= 1 && count <= scored.count))
            refuse(f, ("Wrong value for option \"period\": An integer from 1 to " + std::to_string(scored.count) +
                       " expected (the steps after the warm-up).").c_str());
        scored.count = static_cast<int>(count);
    }
    return scored;
}

int criteria(scilabEnv env, int nin, scilabVar* in, int nopt, int nout, scilabVar* out)
{
    const FunctionDescription& f = CRITERIA_function;
    int positional = nin;
    for (int k = 2; k < nin; ++k)
        if (starts_options(kCriteriaOptions, env, in[k])) {
            positional = k;
            break;
        }
    check(check_counts(f, positional, nout == 0 ? 1 : nout));
    const GivenOptions options = read_options(f, kCriteriaOptions, env, positional, nin, in);
    std::vector<scilabVar> args(static_cast<std::size_t>(f.n_inputs), nullptr);
    for (int k = 0; k < positional; ++k) args[static_cast<std::size_t>(k)] = in[k];
    Call call(f, env, f.n_inputs, args.data());
    // A warm-up count given as an option is checked as the positional one,
    // the refusal naming the option; texts and date codes are read with the dates.
    double warmup_count = 0.0;
    if (scilabVar v = options.find("warmup")) {
        if (positional > 4 && scilab_isEmpty(env, in[4]) != 1)
            refuse(f, "Wrong value for input argument #5: given again as option \"warmup\".");
        if (step_count(env, v, &warmup_count)) {
            args[4] = v;
            call.name_option(4, "warmup");
        } else if (options.find("dates") == nullptr) {
            refuse(f, "Wrong value for option \"warmup\": dates need the series' dates: give the option \"dates\" too.");
        }
    }
    nout = call.fetch(nopt, nout);
    const FittingCall plan = call.plan();
    const ScoredSteps scored = scored_steps(f, env, options, plan);
    const int n = plan.steps;
    const double* sim = call.values(0);
    const double* obs = call.values(1);

    const std::size_t count = plan.criteria.size();
    std::vector<orvalis_score> scores(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int status = orvalis_criterion(plan.criteria[i], plan.transform, scored.count,
                                             n > 0 ? sim + scored.first : nullptr, n > 0 ? obs + scored.first : nullptr,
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

    std::vector<double> state;
    check(snow_model_start_state(f, plan, &call.input(0), snow, state));
    const std::size_t length = state.size();

    // Results asked for are written in place; the others are not computed.
    const int columns = model.columns;
    double* series[kMaxColumns] = {};
    for (int r = 0; r < nout && r < columns; ++r) series[r] = call.create_series(static_cast<std::size_t>(n), &out[r]);
    double* packs = nullptr;
    if (nout > columns) {
        check(result_within_cap(f, columns, n, snow.layers));
        packs = call.create_real(n, snow.layers, &out[columns]);
    }
    // The state was checked above: a state refused now left its domain part
    // way, and the results are missing from there on.
    const int status = orvalis_snow_model_run(model.code, n, plan.step, X, &snow, P, call.values(5), T, state.data(),
                                              series, packs);
    if (status != ORVALIS_E_STATE) check(snow_model_refusal(f, model, status));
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

// ---- FORECAST and HINDCAST -----------------------------------------------

// A refusal of the forecast steps, the command line's options named as
// the inputs they came from.
[[noreturn]] void refuse_forecast(const FunctionDescription& f, const io::Error& e)
{
    struct Renaming {
        const char* from;
        const char* to;
    };
    static const Renaming kNames[] = {
        {"MODEL: ", ""},
        {"--params: ", "parameters: "},
        {"--from ", "issue date "},
        {"--period ", "period "},
        {"is no row of the file", "is not one of the dates"},
        {"the day after its last", "the day after the last"},
    };
    std::string text = e.what();
    for (const Renaming& r : kNames)
        for (std::size_t at = text.find(r.from); at != std::string::npos; at = text.find(r.from, at)) {
            text.replace(at, std::string(r.from).size(), r.to);
            at += std::string(r.to).size();
        }
    const std::string prefix = std::string(f.name) + ": ";
    throw Refused{(text.compare(0, prefix.size(), prefix) == 0 ? text : prefix + text) + ".\n"};
}

std::string numbers_text(const double* values, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + io::format_number(values[i]);
    return text;
}

// The command line's options of a FORECAST or HINDCAST call, its series
// dated by the codes given (one per day, or the first day's).
struct ForecastCall {
    io::ForecastSettings settings;
    io::ObservedSeries series;
};

ForecastCall forecast_call(const Call& call, const FittingCall& plan, bool hindcast)
{
    const FunctionDescription& f = call.description();
    const std::size_t n = call.input(3).count;
    ForecastCall out;
    try {
        out.series = io::series_of_arrays(
            f.name, io::coded_dates(call.values(2), call.input(2).count, n, 24.0, std::string(f.name) + ": dates"),
            call.values(3), call.values(4), call.values(5));
    } catch (const io::Error& e) {
        throw Refused{std::string(e.what()) + ".\n"};
    }
    io::ForecastOptions o;
    o.model = plan.model->name;
    o.params = numbers_text(call.values(1), call.input(1).count);
    o.fill = numbers_text(plan.fill, 2);
    const int at = hindcast ? 8 : 7;
    o.members = plan.members;
    o.leads = plan.leads;
    o.every = plan.every;
    o.seed = plan.seed;
    o.correct = call.input(at + 3).given && call.values(at + 3)[0] != 0.0;
    o.threads = 0;
    const int dated = 6;
    for (std::size_t i = 0; i < (hindcast ? 2u : 1u); ++i) {
        std::string text;
        // Forecasts are issued on days: a code of another time is refused.
        const double code = call.values(dated)[i];
        if (std::fmod(code, 10000.0) != 0.0 || !io::code_bound(code, out.series.dates, &text))
            refuse(f, ("Wrong value for input argument #" + std::to_string(dated + 1) + ": A date code YYYYMMDD0000 of a day expected.").c_str());
        if (hindcast)
            o.period += (i ? ":" : "") + text;
        else
            o.from = text;
    }
    try {
        out.settings = io::read_forecast_settings(o, hindcast);
    } catch (const io::Error& e) {
        refuse_forecast(f, e);
    }
    return out;
}

// A leads-by-5 table of quantiles, row-major, into a Scilab matrix.
void create_quantiles(const Call& call, const std::vector<double>& table, int leads, scilabVar* slot)
{
    double* q = call.create_real(leads, 5, slot);
    for (int h = 0; h < leads; ++h)
        for (int k = 0; k < 5; ++k) q[h + static_cast<std::size_t>(k) * leads] = table[5 * h + k];
}

int forecast(Call& call, int nopt, int nout, scilabVar* out)
{
    nout = call.fetch(nopt, nout);
    const FittingCall plan = call.plan();
    const ForecastCall c = forecast_call(call, plan, false);
    io::ForecastMade f;
    try {
        f = io::make_forecast(c.series, c.settings);
    } catch (const io::Error& e) {
        refuse_forecast(call.description(), e);
    }
    const int leads = c.settings.leads, members = c.settings.members;
    create_quantiles(call, f.quantiles, leads, &out[0]);
    if (nout > 1) create_quantiles(call, f.climatology_quantiles, leads, &out[1]);
    if (nout > 2) call.create_scalar(f.persistence, &out[2]);
    if (nout > 3) {
        const std::vector<double>& shown = c.settings.correct ? f.corrected : f.members;
        double* m = call.create_real(members, leads, &out[3]);
        for (int k = 0; k < members; ++k)
            for (int h = 0; h < leads; ++h)
                m[k + static_cast<std::size_t>(h) * members] = shown[static_cast<std::size_t>(k) * leads + h];
    }
    if (nout > 4) create_quantiles(call, f.raw_quantiles, leads, &out[4]);
    return STATUS_OK;
}

double number_of(const io::Json& j) { return j.is_number() ? j.get<double>() : std::numeric_limits<double>::quiet_NaN(); }

double code_of(const std::string& day)
{
    return io::date_code(io::instant_of(day));
}

int hindcast(Call& call, int nopt, int nout, scilabVar* out)
{
    nout = call.fetch(nopt, nout);
    const FittingCall plan = call.plan();
    const ForecastCall c = forecast_call(call, plan, true);
    io::HindcastMade h;
    try {
        h = io::make_hindcast(c.series, c.settings);
    } catch (const io::Error& e) {
        refuse_forecast(call.description(), e);
    }
    const io::Json summary = io::hindcast_summary(h, c.settings);
    const bool correct = c.settings.correct;
    const int H = c.settings.leads;
    // Per lead: lead, count, CRPS raw, corrected, climatology,
    // persistence, skills raw and corrected against climatology and
    // persistence, spread-skill raw and corrected.
    double* s = call.create_real(H, 12, &out[0]);
    const io::Json& by_lead = summary["by_lead"];
    for (int l = 0; l < H; ++l) {
        const io::Json& j = by_lead[static_cast<std::size_t>(l)];
        const double nan = std::numeric_limits<double>::quiet_NaN();
        auto field = [&](const char* group, const char* key) {
            const io::Json& g = j[group];
            return g.contains(key) ? number_of(g[key]) : nan;
        };
        const double row[12] = {static_cast<double>(l + 1), number_of(j["count"]), field("crps", "raw"),
                                correct ? field("crps", "corrected") : nan, field("crps", "climatology"),
                                field("crps", "persistence"), field("skill", "raw_climatology"),
                                field("skill", "raw_persistence"), field("skill", "corrected_climatology"),
                                field("skill", "corrected_persistence"), field("spread_skill", "raw"),
                                field("spread_skill", "corrected")};
        for (int k = 0; k < 12; ++k) s[l + static_cast<std::size_t>(k) * H] = row[k];
    }
    if (nout > 1) {
        const std::vector<std::string> days = io::hindcast_row_days(h, c.settings);
        const int n = static_cast<int>(h.rows.size());
        double* r = call.create_real(n, 16, &out[1]);
        for (int i = 0; i < n; ++i) {
            const orvalis_hindcast_row& x = h.rows[static_cast<std::size_t>(i)];
            const double* q = correct ? x.corrected_quantiles : x.quantiles;
            const int shown = correct ? 1 : 0;
            const double row[16] = {code_of(io::hindcast_issue_day(h, c.settings, i / H)), static_cast<double>(x.lead),
                                    code_of(days[static_cast<std::size_t>(i)]), x.observed, q[0], q[1], q[2], q[3],
                                    q[4], x.climatology_median, x.persistence, x.crps[0],
                                    correct ? x.crps[1] : std::numeric_limits<double>::quiet_NaN(), x.crps[2],
                                    x.crps[3], x.rank[shown] >= 0 ? x.rank[shown] : std::numeric_limits<double>::quiet_NaN()};
            for (int k = 0; k < 16; ++k) r[i + static_cast<std::size_t>(k) * n] = row[k];
        }
    }
    if (nout > 2) {
        io::Json line = io::Json::object();
        line["summary"] = summary;
        std::string text = io::json_line(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        call.create_texts({text}, false, &out[2]);
    }
    return STATUS_OK;
}

// The boundary: every refusal and every C++ exception of run() becomes a
// Scilab error.
template <typename Run> int at_the_boundary(const FunctionDescription& f, Run run)
{
    try {
        return run();
    } catch (const Refused& r) {
        Scierror(999, "%s", r.message.c_str());
        return STATUS_ERROR;
    } catch (...) {
        return report_exception(f.name);
    }
}

int guarded(const FunctionDescription& f, int (*body)(Call&, int, int, scilabVar*), scilabEnv env, int nin,
            scilabVar* in, int nopt, int nout, scilabVar* out)
{
    return at_the_boundary(f, [&] {
        Call call(f, env, nin, in);
        return body(call, nopt, nout, out);
    });
}

// GR4JSNOW, GR5JSNOW, GR6JSNOW and SNOW: the precipitation gradient and
// the lapse rate, the last two inputs of their descriptions, are options
// after the positional arguments, as name, value pairs or the fields of a
// struct (as CALIBRATE takes its own); their refusals name the option.
const OptionNames kSnowOptions = {"precipitation_gradient", "lapse_rate"};

int guarded_with_snow_options(const FunctionDescription& f, int (*body)(Call&, int, int, scilabVar*), scilabEnv env,
                              int nin, scilabVar* in, int nopt, int nout, scilabVar* out)
{
    return at_the_boundary(f, [&] {
        const int slots = f.n_inputs - static_cast<int>(kSnowOptions.size());
        int positional = nin;
        for (int k = fewest_inputs(f); k < nin; ++k)
            if (starts_options(kSnowOptions, env, in[k])) {
                positional = k;
                break;
            }
        // The counts of the positional arguments alone.
        FunctionDescription counted = f;
        counted.n_inputs = counted.max_inputs = slots;
        check(check_counts(counted, positional, nout == 0 ? 1 : nout));
        const GivenOptions options = read_options(f, kSnowOptions, env, positional, nin, in);
        std::vector<scilabVar> args(static_cast<std::size_t>(f.n_inputs), nullptr);
        for (int k = 0; k < positional; ++k) args[static_cast<std::size_t>(k)] = in[k];
        Call call(f, env, f.n_inputs, args.data());
        for (std::size_t i = 0; i < kSnowOptions.size(); ++i) {
            const int slot = slots + static_cast<int>(i);
            args[static_cast<std::size_t>(slot)] = options.find(kSnowOptions[i].c_str());
            call.name_option(slot, kSnowOptions[i]);
        }
        return body(call, nopt, nout, out);
    });
}

} // namespace

int gateway_CRITERIA(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return at_the_boundary(CRITERIA_function, [&] { return criteria(env, nin, in, nopt, nout, out); });
}

int gateway_CALIBRATE(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return at_the_boundary(CALIBRATE_function, [&] { return calibrate(env, nin, in, nopt, nout, out); });
}

int gateway_REPORT(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return at_the_boundary(REPORT_function, [&] { return report(env, nin, in, nopt, nout, out); });
}

int gateway_FORECAST(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(FORECAST_function, forecast, env, nin, in, nopt, nout, out);
}

int gateway_HINDCAST(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(HINDCAST_function, hindcast, env, nin, in, nopt, nout, out);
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
    return guarded_with_snow_options(GR4JSNOW_function, snow_state_run, env, nin, in, nopt, nout, out);
}

int gateway_GR5JSNOW(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded_with_snow_options(GR5JSNOW_function, snow_state_run, env, nin, in, nopt, nout, out);
}

int gateway_GR6JSNOW(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded_with_snow_options(GR6JSNOW_function, snow_state_run, env, nin, in, nopt, nout, out);
}

int gateway_PEOUDIN(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded(PEOUDIN_function, pe_oudin, env, nin, in, nopt, nout, out);
}

int gateway_SNOW(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    return guarded_with_snow_options(SNOW_function, snow, env, nin, in, nopt, nout, out);
}

} // namespace orvalis::scilab6
