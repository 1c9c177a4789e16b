/*
 * Checks the inputs of a fitting function against the rules in its description and turns them into
 * the plan of a call, or into a refusal that says which argument is wrong and what was expected.
 * plan_fitting_call drives this: shapes first, then values in input order, then the inputs that a
 * snow model needs and other models refuse. The later functions take over once a routine has run,
 * turning its status into a refusal on the argument at fault. Inputs are found by their rule or by
 * their name in the description, so the descriptions and this code have to change together.
 */
#include "catalog/fitting_plan.h"
#include "catalog/calibration_problem.h"
#include "catalog/shared.h"
#include "internal/gr4j_steps.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace orvalis {

namespace {

// Takes the 0-based index k and stores the 1-based argument number users see. The refusal keeps
// the address of f, so the description must outlive it.
Refusal refused(const FunctionDescription& f, Refusal::Kind kind, int k, const std::string& expected)
{
    Refusal r;
    r.kind = kind;
    r.function = &f;
    r.argument = k + 1;
    r.expected = expected;
    return r;
}

Refusal wrong_size(const FunctionDescription& f, int k, const std::string& expected)
{
    return refused(f, Refusal::input_shape, k, expected);
}

Refusal wrong_value(const FunctionDescription& f, int k, const std::string& expected)
{
    return refused(f, Refusal::input_value, k, expected);
}

std::string vector_of(std::size_t count)
{
    return "A vector of " + std::to_string(count) + " elements expected.";
}

// The model a rule names: its code, or -1 for the one another input named.
const Model* ruled_model(int code, const Model* named)
{
    // The result is null when the rule leaves the choice to another input and no model has been
    // named yet, so callers that dereference it must come after the name is read.
    return code < 0 ? named : model_of_code(code);
}

// The first input (0-based) whose rule satisfies the test, -1: none.
template <class Test>
int input_where(const FunctionDescription& f, Test test)
{
    for (int k = 0; k < f.n_inputs; ++k)
        if (test(f.inputs[k])) return k;
    return -1;
}

// A required input counts as read whatever its given flag says; an optional one counts when it was
// given.
bool read(const FunctionDescription& f, const FittingInput* in, int k)
{
    return !f.inputs[k].optional || in[k].given;
}

// A shape that depends on the model another input names.
bool sized_by_named_model(const InputDescription& d)
{
    // Such an input has to wait: its expected length is unknown until the model's name has been
    // looked up, so the first pass over the shapes skips it.
    return d.vector.kind == VectorRule::parameters_of && d.vector.value < 0;
}

// The input of the snow routine's layer elevations (ValueRule::elevations),
// reference elevation (ValueRule::elevation), precipitation gradient or
// lapse rate.
int snow_input(const FunctionDescription& f, ValueRule::Kind kind)
{
    return input_where(f, [kind](const InputDescription& d) { return d.value.kind == kind; });
}

// The temperature series of a snow-coupled model's run or calibration.
constexpr const char* kTemperatureSeries = "temperature series, degrees C";
// Found by the text of its name, so the wording in the descriptions must stay identical to the
// constant above. Having this input is also what marks a function as able to run the snow models.
int temperature_input(const FunctionDescription& f)
{
    return input_where(f, [](const InputDescription& d) { return std::strcmp(d.name, kTemperatureSeries) == 0; });
}

// Needs the whole array of inputs, as some rules compare one input with another. named may be null
// except for a parameters_of rule with a negative value, which takes its length from that model.
Refusal check_shape(const FunctionDescription& f, int k, const FittingInput* in, const Model* named)
{
    const FittingInput& x = in[k];
    const VectorRule& rule = f.inputs[k].vector;
    switch (rule.kind) {
    case VectorRule::matrix:
        break;
    case VectorRule::scalar:
        if (!x.scalar) return wrong_size(f, k, "A 1-by-1 matrix expected.");
        break;
    case VectorRule::vector:
        if (!x.vector) return wrong_size(f, k, "A vector expected.");
        break;
    case VectorRule::non_empty:
        if (!x.vector) return wrong_size(f, k, "A vector expected.");
        if (x.count == 0) return wrong_size(f, k, "A non-empty vector expected.");
        break;
    case VectorRule::count_of: {
        // rule.value is the position of the series to match. With 365 rainfall values, a PE series
        // of 360 is refused itself, while one of 370 puts the blame on the rainfall as the shorter
        // of the two.
        const std::size_t length = in[rule.value].count;
        if (!x.vector) return wrong_size(f, k, vector_of(length));
        // The shorter of the two series is blamed, with both lengths.
        if (x.count < length)
            return wrong_size(f, k, series_length_expected(static_cast<long long>(length), rule.value,
                                                           static_cast<long long>(x.count)));
        // The refusal falls on an input that may already have passed its own check, so the
        // argument reported is not always k.
        if (x.count > length)
            return wrong_size(f, rule.value, series_length_expected(static_cast<long long>(x.count), k,
                                                                    static_cast<long long>(length)));
        break;
    }
    case VectorRule::fixed_count:
        if (!x.vector || x.count != static_cast<std::size_t>(rule.value))
            return wrong_size(f, k, vector_of(static_cast<std::size_t>(rule.value)));
        break;
    case VectorRule::parameters_of: {
        // The model cannot be null here: inputs whose rule holds -1 are left out of the first pass
        // and checked from check_value once the name is known.
        const std::size_t parameters = static_cast<std::size_t>(ruled_model(rule.value, named)->parameters);
        if (!x.vector || x.count != parameters) return wrong_size(f, k, vector_of(parameters));
        break;
    }
    case VectorRule::state_of: {
        // The fill fractions of the model's stores, or a whole state.
        const Model& model = *model_of_code(rule.value);
        const std::size_t length = static_cast<std::size_t>(model.state_length);
        const std::size_t fills = static_cast<std::size_t>(model.fills);
        // A model with no fills accepts the whole state alone; otherwise the count tells the two
        // forms apart, so a vector of fills elements is read as fractions and one of state_length
        // elements as a state.
        if (!x.vector || (x.count != length && (fills == 0 || x.count != fills)))
            return wrong_size(f, k,
                              fills == 0 ? vector_of(length)
                                         : "A vector of " + std::to_string(fills) + " or " + std::to_string(length)
                                               + " elements expected.");
        break;
    }
    case VectorRule::single:
        if (!x.two_dimensional) return wrong_size(f, k, "A matrix of strings expected.");
        // An empty matrix of strings is refused along with one of several, so the value pass can
        // read texts[0].
        if (x.texts.size() != 1) return wrong_size(f, k, "A single string expected.");
        break;
    case VectorRule::strings:
        if (!x.two_dimensional) return wrong_size(f, k, "A matrix of strings expected.");
        break;
    case VectorRule::snow_model_state_of: {
        // The fill fractions of the model's stores, or the model's state and
        // the snow state of the layers given.
        const int layers = static_cast<int>(in[snow_input(f, ValueRule::elevations)].count);
        // The layers have not been checked against their allowed number at this point, as that
        // belongs to the value pass. A length of 0 is taken to mean that no whole state fits,
        // which leaves the 2 fill fractions as the accepted form.
        const std::size_t length =
            static_cast<std::size_t>(orvalis_snow_model_state_length(rule.value, layers));
        if (!x.vector || (x.count != 2 && (length == 0 || x.count != length)))
            return wrong_size(f, k,
                              length == 0 ? std::string("A vector of 2 elements expected.")
                                          : "A vector of 2 or " + std::to_string(length) + " elements expected.");
        break;
    }
    case VectorRule::layer_state_of: {
        const std::size_t layers = in[rule.value].count;
        // With 5 layers the input may hold 5 values or 15, that is one or three per layer.
        if (!x.vector || (x.count != layers && x.count != 3 * layers))
            return wrong_size(f, k,
                              "A vector of " + std::to_string(layers) + " or " + std::to_string(3 * layers)
                                  + " elements expected.");
        break;
    }
    }
    // The routines count the steps of the main series in an int.
    if (k == f.main_series && x.count > 2147483647u)
        return wrong_size(f, k, "A vector of fewer than 2^31 elements expected.");
    return {};
}

// A whole number of steps within [low, high], read from a 1-by-1 input.
Refusal whole_count(const FunctionDescription& f, int k, const FittingInput& x, int low, int high, int* count)
{
    // NaN fails the comparison with its floor and an infinity fails a bound, so the cast below
    // gets a value that fits an int. *count is written on success alone, and keeps its former
    // value after a refusal.
    const double v = x.values[0];
    if (!(v == std::floor(v) && v >= low && v <= high))
        return wrong_value(f, k, "An integer from " + std::to_string(low) + " to " + std::to_string(high) +
                                     " expected.");
    *count = static_cast<int>(v);
    return {};
}

Refusal not_in_set(const FunctionDescription& f, int k, const std::string& set)
{
    return wrong_value(f, k, "Must be in the set " + set + ".");
}

// The warm-up of a calibration given none: the first year, when the series
// (input series and those counted like it) is longer.
Refusal default_warmup(const FunctionDescription& f, int k, int series, double step, int n, int* warmup)
{
    // The comparison is strict, so that at least one step is left after the warm-up. If the year
    // makes 365 steps, a series of 365 is refused and one of 366 leaves a single step to score.
    // Written as a negation, the test also refuses a NaN.
    const double steps = first_year_steps(step);
    if (!(steps < n)) {
        // The series that follow it, counted like it (a temperature series
        // further on is not among them).
        int last = series;
        // Stops at the first input not counted like the series. In CALIBRATE the rainfall is index
        // 2, the PE and observed flows at 3 and 4 match, and the warm-up at 5 ends the loop, so
        // the refusal covers arguments 3 to 5.
        for (int j = series + 1; j < f.n_inputs; ++j) {
            if (f.inputs[j].vector.kind != VectorRule::count_of || f.inputs[j].vector.value != series) break;
            last = j;
        }
        char text[256];
        std::snprintf(text, sizeof text,
                      "More than %.0f steps expected (the default warm-up of one year), or give the warm-up as "
                      "input argument #%d.",
                      steps, k + 1);
        Refusal r = wrong_size(f, series, text);
        r.last_argument = last + 1;
        return r;
    }
    *warmup = static_cast<int>(steps);
    return {};
}

// The elevations the snow routine takes.
bool elevation_ok(double z)
{
    // NaN fails both comparisons and is refused with the values out of range.
    return z >= ORVALIS_SNOW_LOWEST_ELEVATION && z <= ORVALIS_SNOW_HIGHEST_ELEVATION;
}
// The bounds are written out in these texts, so a change of the two ORVALIS_SNOW elevation
// constants has to be made here too.
const char kElevationExpected[] = "An elevation from -1000 to 9000 m expected.";
const char kElevationsExpected[] = "Layer elevations from -1000 to 9000 m expected.";

// The time steps of the snow routine: GR4J's, a positive number of hours
// dividing the day below 24, finite; refused in GR4J's words.
bool day_step_ok(double step)
{
    // The finite test comes on top of the division test, which is there for steps shorter than a
    // day; an infinite step is refused here although accepts_step may let a plain run take it.
    return std::isfinite(step) && gr4j_step_divides_day(step);
}

// Whether the function calibrates a model (it has a warm-up to default).
bool calibrates(const FunctionDescription& f)
{
    return input_where(f, [](const InputDescription& d) { return d.value.kind == ValueRule::warmup; }) >= 0;
}

// Checks one value and, for most rules, stores it in the call. An optional input left out mostly
// leaves the field as the caller initialised it. Some cases use what earlier inputs stored: the
// time step needs the model, and the default warm-up needs the time step, so a description must
// list them in that order.
Refusal check_value(const FunctionDescription& f, int k, const FittingInput* in, FittingCall* call)
{
    const InputDescription& d = f.inputs[k];
    const FittingInput& x = in[k];
    const bool given = read(f, in, k);
    switch (d.value.kind) {
    case ValueRule::none:
        break;
    case ValueRule::model:
    {
        // The models fed by the snow routine where the function takes
        // their temperature series.
        const bool snow = temperature_input(f) >= 0;
        // Where the function has no temperature series, a snow model's name is refused like an
        // unknown one, and the set in the message leaves those names out too.
        call->model = snow ? any_model_named(x.texts[0]) : model_named(x.texts[0]);
        if (call->model == nullptr) return not_in_set(f, k, model_set(snow));
    }
        // The inputs put off by the first pass, such as the parameters or the bounds of a search,
        // get their shape check now that the number of parameters is known.
        for (int j = 0; j < f.n_inputs; ++j)
            if (sized_by_named_model(f.inputs[j]) && read(f, in, j))
                if (Refusal r = check_shape(f, j, in, call->model)) return r;
        break;
    case ValueRule::time_step:
        // For a state run the rule holds the model's code, and this is where the call gets its
        // model; for CALIBRATE and REPORT the rule holds -1 and the model named before is kept.
        call->model = ruled_model(d.value.value, call->model);
        call->step = x.values[0];
        // A calibration counts its warm-up and X4's bounds in steps: an
        // infinite step leaves none (a run takes it, as GR4J does).
        if ((std::isinf(call->step) && calibrates(f)) || !accepts_step(*call->model, call->step))
            return wrong_value(f, k, call->model->expected_step);
        break;
    case ValueRule::steps_within:
        // The upper limit is the full count, so every step may be left out of the scores; the
        // warm-up of a calibration stops one short of that.
        if (given)
            return whole_count(f, k, x, 0, static_cast<int>(in[d.value.value].count), &call->warmup);
        break;
    case ValueRule::warmup: {
        // The cast is within range because the shape pass has refused a main series of 2^31 values
        // or more, and CALIBRATE's rule points at that series. With n = 1 the one warm-up accepted
        // is 0.
        const int n = static_cast<int>(in[d.value.value].count);
        if (given) return whole_count(f, k, x, 0, n - 1, &call->warmup);
        return default_warmup(f, k, d.value.value, call->step, n, &call->warmup);
    }
    case ValueRule::criteria: {
        // With no names given, every criterion of the full set is scored, not just those a
        // calibration can maximise. Names are kept in the order given and a repeated name is
        // scored again, so the results line up with the request.
        const std::vector<std::string> names = given ? x.texts : criterion_names(false);
        for (const std::string& name : names) {
            const Criterion* found = criterion_named(name, false);
            if (found == nullptr) return not_in_set(f, k, criterion_set(false));
            call->criteria.push_back(found->code);
        }
        break;
    }
    case ValueRule::criterion:
        // The true flag narrows the set to the criteria a calibration accepts, so a name valid in
        // CRITERIA may be refused here.
        if (given) {
            const Criterion* found = criterion_named(x.texts[0], true);
            if (found == nullptr) return not_in_set(f, k, criterion_set(true));
            call->criterion = found->code;
        }
        break;
    case ValueRule::transform:
        if (given) {
            const Transform* found = transform_named(x.texts[0]);
            if (found == nullptr) return not_in_set(f, k, transform_set());
            call->transform = found->code;
        }
        break;
    case ValueRule::fill:
        // Both fractions are replaced or neither is. The test after this covers the values already
        // in the call as well, and NaN is the one thing it refuses.
        if (given) {
            call->fill[0] = x.values[0];
            call->fill[1] = x.values[1];
        }
        if (std::isnan(call->fill[0]) || std::isnan(call->fill[1]))
            return wrong_value(f, k, "Fill fractions that are numbers expected.");
        break;
    case ValueRule::seed: {
        // An absent seed becomes 0, which makes the default search use a fixed seed. The limit
        // 2^64 is exact as a double, and staying strictly below it keeps the conversion to
        // unsigned long long defined. NaN fails the first comparison.
        const double seed = given ? x.values[0] : 0.0;
        if (!(seed >= 0.0 && seed == std::floor(seed) && seed < 18446744073709551616.0))
            return wrong_value(f, k, "A whole number from 0 below 2^64 expected.");
        call->seed = static_cast<unsigned long long>(seed);
        break;
    }
    case ValueRule::runs:
        // 0 is accepted as a number of runs; left out, the call keeps the max_runs it came with.
        if (given) return whole_count(f, k, x, 0, 2147483647, &call->max_runs);
        break;
    case ValueRule::latitude:
        call->latitude = x.values[0];
        if (!latitude_ok(call->latitude)) return wrong_value(f, k, kLatitudeExpected);
        break;
    case ValueRule::start_code:
        // The default of 0 goes through the same check as a given code.
        call->start = given ? x.values[0] : 0.0;
        if (!start_code_ok(call->start)) return wrong_value(f, k, kStartCodeExpected);
        break;
    case ValueRule::share:
        // This value is checked but not stored in the call, so the caller has to take it from the
        // input. Writing the test as a negation makes NaN fail it.
        if (!(x.values[0] >= 0.0 && x.values[0] <= 1.0)) return wrong_value(f, k, "A number from 0 to 1 expected.");
        break;
    case ValueRule::non_negative:
        if (!(x.values[0] >= 0.0 && std::isfinite(x.values[0])))
            return wrong_value(f, k, "A finite number of at least 0 expected.");
        break;
    case ValueRule::elevation:
        // An elevation is not stored in the call either; snow_layers_of reads it from the inputs
        // afterwards.
        if (!given) break;
        if (!elevation_ok(x.values[0])) return wrong_value(f, k, kElevationExpected);
        break;
    case ValueRule::elevations:
        if (!given) break;
        // A wrong number of layers is reported as a fault of size although it is found in the
        // value pass. An empty vector is refused too, so later code has at least one layer.
        if (x.count < 1 || x.count > ORVALIS_SNOW_MAX_LAYERS)
            return wrong_size(
                f, k, "A vector of 1 to " + std::to_string(ORVALIS_SNOW_MAX_LAYERS) + " layer elevations expected.");
        for (std::size_t i = 0; i < x.count; ++i)
            if (!elevation_ok(x.values[i])) return wrong_value(f, k, kElevationsExpected);
        break;
    case ValueRule::precipitation_gradient:
        if (!given) break;
        // Any sign is accepted; NaN and the infinities are refused.
        if (!std::isfinite(x.values[0]))
            return wrong_value(f, k, "A finite precipitation gradient expected (per metre).");
        break;
    case ValueRule::lapse_rate:
        if (!given) break;
        if (!std::isfinite(x.values[0]))
            return wrong_value(f, k, "A finite lapse rate expected (degrees C per metre).");
        break;
    case ValueRule::members:
        if (given) return whole_count(f, k, x, 1, 100000, &call->members);
        break;
    case ValueRule::leads:
        if (given) return whole_count(f, k, x, 1, 3660, &call->leads);
        break;
    case ValueRule::every:
        if (given) return whole_count(f, k, x, 1, 2147483647, &call->every);
        break;
    case ValueRule::day_step:
        // Sets the step but no model, since this rule serves functions that run the snow routine
        // by itself. The wording is borrowed from GR4J, whose steps these are.
        call->step = x.values[0];
        if (!day_step_ok(call->step)) return wrong_value(f, k, kGR4J.expected_step);
        break;
    }
    return {};
}

// "{"NSE", "KGE"}" for the refusal of a name outside a set.
std::string set_text(const std::vector<std::string>& names)
{
    // The separator comes before each name but the first, so an empty list gives "{}".
    std::string text = "{";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", \"" : "\"") + names[i] + "\"";
    return text + "}";
}

// Gives the first match. In CALIBRATE's long form that is the lower bounds, with the upper bounds
// right after them; in its short form there is no match and the result is -1.
int parameters_input(const FunctionDescription& f)
{
    return input_where(f, [](const InputDescription& d) { return d.vector.kind == VectorRule::parameters_of; });
}

// Matches both kinds of state, so the plain and the snow-fed runs share the refusals that point at
// it.
int state_input(const FunctionDescription& f)
{
    return input_where(f, [](const InputDescription& d) {
        return d.vector.kind == VectorRule::state_of || d.vector.kind == VectorRule::snow_model_state_of;
    });
}

// A calibration of a model fed by the snow routine takes the temperature
// series, the layers and the reference elevation, and may take the
// precipitation gradient and the lapse rate; another model none of them.
Refusal check_snow_inputs(const FunctionDescription& f, const FittingInput* in, const Model& model)
{
    // The order is tied to what[] below and to the test i < 3: the first three are required by a
    // snow model, the last two may be left out.
    const int inputs[5] = {temperature_input(f), snow_input(f, ValueRule::elevations),
                           snow_input(f, ValueRule::elevation), snow_input(f, ValueRule::precipitation_gradient),
                           snow_input(f, ValueRule::lapse_rate)};
    const char* what[3] = {"A temperature series at the reference elevation expected",
                           "The mean elevations of the layers expected", "The reference elevation expected"};
    for (int i = 0; i < 5; ++i) {
        const int k = inputs[i];
        // A function need not have all five inputs; one it does not have is passed over.
        if (k < 0 || k >= f.n_inputs) continue;
        if (model.base && i < 3 && !in[k].given)
            return wrong_value(f, k, std::string(what[i]) + ": " + model.function + " runs the snow routine.");
        // Any of the five given to a model without snow is refused rather than ignored, so a user
        // who forgot +SNOW in the name is told.
        if (!model.base && in[k].given)
            return wrong_value(f, k, std::string("None expected: ") + model.function + " has no snow routine (" +
                                         model.function + "+SNOW has).");
    }
    return {};
}

// Finds ValueRule::time_step and not day_step, so it gives -1 for a function whose step follows
// the latter rule.
int step_input(const FunctionDescription& f)
{
    return input_where(f, [](const InputDescription& d) { return d.value.kind == ValueRule::time_step; });
}

} // namespace

// Stops at the first refusal; an empty Refusal means the plan is complete. The caller must pass a
// fresh call, because the fields of inputs left out keep their values and the criteria are
// appended to the list.
Refusal plan_fitting_call(const FunctionDescription& f, const FittingInput* in, FittingCall* call)
{
    // The shapes of all inputs that can be judged yet come before any value, because the value
    // checks read values[0], texts[0] and the counts of other inputs without testing them again.
    for (int k = 0; k < f.n_inputs; ++k) {
        if (!read(f, in, k) || sized_by_named_model(f.inputs[k])) continue;
        if (Refusal r = check_shape(f, k, in, nullptr)) return r;
    }
    // Cannot overflow: check_shape has refused a main series too long for an int.
    if (f.main_series >= 0) call->steps = static_cast<int>(in[f.main_series].count);
    for (int k = 0; k < f.n_inputs; ++k)
        if (Refusal r = check_value(f, k, in, call)) return r;
    // Comes last because it needs the model, and it uses the given flags of inputs that may stand
    // anywhere in the list.
    if (call->model != nullptr && temperature_input(f) >= 0)
        if (Refusal r = check_snow_inputs(f, in, *call->model)) return r;
    return {};
}

std::string model_set(bool snow)
{
    std::vector<std::string> names;
    for (const Model& model : kModels) names.emplace_back(model.function);
    if (snow)
        for (const Model& model : kSnowModels) names.emplace_back(model.function);
    return set_text(names);
}

// Starts from the library's defaults and fills in what was given. p.elevations points into the
// input's values without a copy, so the inputs must outlive the result.
orvalis_snow_parameters snow_layers_of(const FunctionDescription& f, const FittingInput* in)
{
    orvalis_snow_parameters p;
    orvalis_snow_defaults(&p);
    const int z = snow_input(f, ValueRule::elevations), zref = snow_input(f, ValueRule::elevation);
    // Layers without their reference elevation, or the reverse, leave the defaults untouched; the
    // gradient and the lapse rate are then not read either.
    if (z < 0 || zref < 0 || !in[z].given || !in[zref].given) return p;
    p.layers = static_cast<int>(in[z].count);
    p.elevations = in[z].values;
    p.reference_elevation = in[zref].values[0];
    take_gradient_and_lapse_rate(f, in, &p);
    return p;
}

// Overwrites just the fields whose input was given, so p must already hold its defaults.
void take_gradient_and_lapse_rate(const FunctionDescription& f, const FittingInput* in, orvalis_snow_parameters* p)
{
    const int gradient = snow_input(f, ValueRule::precipitation_gradient);
    const int lapse = snow_input(f, ValueRule::lapse_rate);
    if (gradient >= 0 && in[gradient].given) p->precipitation_gradient = in[gradient].values[0];
    if (lapse >= 0 && in[lapse].given) p->lapse_rate = in[lapse].values[0];
}

// Turns a routine's status into a refusal on the input it concerns. A status with no argument to
// blame, such as one for memory, becomes an internal error that carries the number.
Refusal snow_model_refusal(const FunctionDescription& f, const Model& model, int status)
{
    switch (status) {
    case ORVALIS_OK: return {};
    case ORVALIS_E_STEP: return wrong_value(f, step_input(f), model.expected_step);
    case ORVALIS_E_PARAMS:
        return wrong_value(f, parameters_input(f),
                           "Finite values expected, C1 from 0 to 1 and C2 of at least 0 (the last two).");
    case ORVALIS_E_STATE:
        return wrong_value(f, state_input(f),
                           "Fill fractions that are numbers or a state within the domain of its layout expected.");
    default: return internal_error(f, status);
    }
}

// Builds the state for the inputs of SnowStateRun, whose positions are fixed here: 1 parameters, 4
// precipitation, 6 temperature, 7 state. It expects a plan that passed plan_fitting_call, and
// state is overwritten even when a refusal is returned.
Refusal snow_model_start_state(const FunctionDescription& f, const FittingCall& plan, const FittingInput* in,
                               const orvalis_snow_parameters& snow, std::vector<double>& state)
{
    const Model& model = *plan.model;
    const double* X = in[1].values;
    const FittingInput& start = in[7];
    const std::size_t length = static_cast<std::size_t>(state_length_of(model, snow.layers));
    state.assign(length, 0.0);
    int status = ORVALIS_OK;
    // A whole state is copied. Otherwise the shape check has left 2 fill fractions or nothing, and
    // nothing gives kDefaultFill.
    if (start.given && start.count == length) {
        for (std::size_t i = 0; i < length; ++i) state[i] = start.values[i];
    } else {
        const double fill[2] = {start.given ? start.values[0] : kDefaultFill[0],
                                start.given ? start.values[1] : kDefaultFill[1]};
        // The initial state is worked out from the precipitation and temperature series too, so a
        // step or parameters it cannot take may already show here, before the trial run.
        status = orvalis_snow_model_initial_state(model.code, X, fill, &snow, plan.step, plan.steps, in[4].values,
                                                  in[6].values, nullptr, state.data());
    }
    if (status != ORVALIS_OK) return snow_model_refusal(f, model, status);
    // A run of no step checks the step, the parameters and the state, on a
    // copy.
    std::vector<double> probe = state;
    // The run may write to the state it is given, so it works on probe and the caller's state
    // stays as it was built.
    return snow_model_refusal(f, model,
                              orvalis_snow_model_run(model.code, 0, plan.step, X, &snow, nullptr, nullptr, nullptr,
                                                     probe.data(), nullptr, nullptr));
}

std::string criterion_set(bool calibrated_only)
{
    return set_text(criterion_names(calibrated_only));
}

std::string transform_set()
{
    return set_text(transform_names());
}

// Names no argument: the status is kept so that it can be reported as it came.
Refusal internal_error(const FunctionDescription& f, int status)
{
    Refusal r;
    r.kind = Refusal::internal;
    r.function = &f;
    r.status = status;
    return r;
}

// For the step that turns fill fractions into a state; the message therefore speaks of fractions,
// where state_run_refusal speaks of a whole state.
Refusal start_state_refusal(const FunctionDescription& f, int status)
{
    if (status == ORVALIS_OK) return {};
    if (status == ORVALIS_E_PARAMS) return wrong_value(f, parameters_input(f), "Finite values expected.");
    if (status == ORVALIS_E_STATE) return wrong_value(f, state_input(f), "Fill fractions that are numbers expected.");
    return internal_error(f, status);
}

// The general wording, from the status alone. The longer overload below starts from it and adds
// the entry at fault when it can find one.
Refusal state_run_refusal(const FunctionDescription& f, const Model& model, int status)
{
    switch (status) {
    case ORVALIS_OK: return {};
    case ORVALIS_E_STEP: return wrong_value(f, step_input(f), model.expected_step);
    case ORVALIS_E_PARAMS: return wrong_value(f, parameters_input(f), "Finite values expected.");
    case ORVALIS_E_STATE:
        return wrong_value(f, state_input(f), "A state within the domain of its layout expected.");
    default: return internal_error(f, status);
    }
}

namespace {

// Writes a value as briefly as possible without losing any of it, for use in messages: 0.1 gives
// "0.1" and not 0.10000000000000001.
std::string number_text(double v)
{
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    // The shortest form that reads back the same.
    // The whole digits of values below 1e15 stay digits, not an exponent.
    int whole = 1;
    // Counts the digits before the point, 3 for 300. Starting there avoids "3e+02", which %.1g
    // would give and which reads back equal. From 1e15 on the count stays 1 and an exponent may
    // appear.
    if (std::fabs(v) < 1e15)
        for (double a = std::fabs(v); a >= 10.0; a /= 10.0)
            ++whole;
    for (int digits = whole; digits <= 17; ++digits) {
        char shorter[64];
        std::snprintf(shorter, sizeof shorter, "%.*g", digits, v);
        // 17 significant digits are enough to restore any IEEE double, so the loop finds its match
        // by then at the latest.
        if (std::strtod(shorter, nullptr) == v) return shorter;
    }
    return text;
}

// Whether the model accepts the state with its entry i replaced by 0 (a
// run of no step checks the state).
bool accepted_with_zero(const Model& model, double step, const double* X, const double* state, std::size_t i)
{
    // Works on a copy, since the run takes a state it may write to; the state under study must
    // stay intact for the other entries.
    std::vector<double> copy(state, state + model.state_length);
    copy[i] = 0.0;
    // Null pointers throughout: with no step to run, no column has anything to hold.
    double* series[kMaxColumns] = {};
    return model.run(0, step, X, nullptr, nullptr, copy.data(), series) == ORVALIS_OK;
}

// The field of the model's state layout that entry i (0-based) falls in.
const StateField& field_of_entry(const Model& model, std::size_t i)
{
    // first is the index just after the field being looked at. With fields of 1, 1 and 20 entries,
    // index 1 is not below 1 but is below 2, so it falls in the second field. The last field takes
    // whatever remains, so i must be less than state_length.
    std::size_t first = 0;
    for (int k = 0; k + 1 < model.state_fields; ++k) {
        first += static_cast<std::size_t>(model.state_field[k].count);
        if (i < first) return model.state_field[k];
    }
    return model.state_field[model.state_fields - 1];
}

bool named(const StateField& field, const char* key)
{
    return std::strcmp(field.key, key) == 0;
}

// Why entry i (0-based) of a state is out of its domain, in the words of
// the state's layout.
std::string entry_domain(const Model& model, const double* X, const double* state, std::size_t i)
{
    // Expects an entry already known to be the one at fault, since it explains by elimination. X
    // must hold the model's parameters, as the capacities are quoted from it.
    const double v = state[i];
    const std::string at = "entry " + std::to_string(i + 1) + ", ";
    const StateField& field = field_of_entry(model, i);
    if (named(field, "missing_count"))
        return at + "the count of missing values replaced since the last dry step, is " + number_text(v) +
               ": a whole number from 0 to 5 expected";
    if (named(field, "production_store") || named(field, "routing_store")) {
        const bool production = named(field, "production_store");
        const char* store = production ? "the production store level S" : "the routing store level R";
        if (!std::isfinite(v)) return at + store + ", is " + number_text(v) + ": a finite level expected";
        if (v < 0.0) return at + store + ", is " + number_text(v) + ": a level of 0 or more expected";
        // The level is finite and not negative by now, which leaves the capacity as the cause. A
        // store at 400 with X1 = 350 reads "400, exceeds X1 = 350".
        if (production) return at + store + ", " + number_text(v) + ", exceeds X1 = " + number_text(X[0]) +
                               ", the capacity of the store (a state saved with a larger X1?)";
        // GR2M's routing store has a fixed capacity; that of GR4J and the
        // models built on it is X3.
        if (model.code != ORVALIS_MODEL_GR2M) return at + store + ", " + number_text(v) + ", exceeds X3 = " +
                                                     number_text(X[2]) +
                                                     ", the capacity of the store (a state saved with a larger X3?)";
        return at + store + ", " + number_text(v) + ", exceeds the capacity of the store, 60";
    }
    if (named(field, "exponential_store"))
        return at + "the exponential store level Exp, is " + number_text(v) + ": a finite level expected";
    if (named(field, "previous_rainfall"))
        return at + "the rainfall of the year before, is " + number_text(v) +
               ": a depth of 0 or more when entry 2 is 1, 0 when it is 0, expected";
    if (named(field, "previous_known"))
        return at + "whether the year before is known, is " + number_text(v) + ": 0 or 1 expected";
    // The remaining fields are unit hydrographs: models with two use the keys uh1 and uh2, and any
    // other key is worded as a single one. A field added to a layout needs its own branch before
    // this line.
    const char* hydrograph = named(field, "uh1")   ? "water in the first unit hydrograph"
                             : named(field, "uh2") ? "water in the second unit hydrograph"
                                                   : "water in the unit hydrograph";
    return at + hydrograph + ", is " + number_text(v) + ": a finite amount of 0 or more expected";
}

} // namespace

// Refines the general refusal by trial: it sets one entry at a time to 0 and asks the model again.
// The first entry whose zero makes the state acceptable is the culprit. With two entries out of
// their domain no single zero helps, and the general wording stays.
Refusal state_run_refusal(const FunctionDescription& f, const Model& model, int status, double step,
                          const double* X, const double* state)
{
    Refusal r = state_run_refusal(f, model, status);
    // Other statuses have no entry to look for, and without the parameters or the state there is
    // nothing to try.
    if (status != ORVALIS_E_STATE || X == nullptr || state == nullptr) return r;
    for (std::size_t i = 0; i < static_cast<std::size_t>(model.state_length); ++i)
        if (accepted_with_zero(model, step, X, state, i)) {
            r.expected = "A state within the domain of its layout expected: " + entry_domain(model, X, state, i) + ".";
            break;
        }
    return r;
}

Refusal calibration_refusal(const FunctionDescription& f, const Model& model, int status)
{
    if (status == ORVALIS_OK) return {};
    if (status == ORVALIS_E_STEP) return wrong_value(f, step_input(f), model.expected_step);
    // The first input sized by the parameters is the lower bounds. It is -1 in the short form of
    // CALIBRATE, where a bounds status cannot come from the user and ends as an internal error.
    const int lower = parameters_input(f);
    if (status == ORVALIS_E_BOUNDS && lower >= 0) {
        Refusal r = wrong_value(f, lower, "Finite bounds expected, each lower bound at most its upper bound.");
        // The upper bounds follow the lower ones directly, and arguments count from 1: a lower
        // index of 11 gives arguments 12 to 13.
        r.last_argument = lower + 2;
        return r;
    }
    return internal_error(f, status);
}

// first is the number of steps of the whole series that come before this problem, whose warmup and
// end count from there. With first = 100, warmup = 365 and end = 730 the period reads steps 466 to
// 830 and the run steps 101 to 830.
Refusal nothing_to_fit_refusal(const FunctionDescription& f, const orvalis_calibration& problem, int first)
{
    const NothingToFit why = nothing_to_fit(problem);
    if (!why) return {};
    const std::string period = "the period of steps " + std::to_string(first + problem.warmup + 1) + " to " +
                               std::to_string(first + problem.end);
    const std::string run = "the run of steps " + std::to_string(first + 1) + " to " + std::to_string(first + problem.end);
    const int rainfall = f.main_series;
    // This input and the time step are matched by the text of their names, so rewording them in
    // the descriptions would leave the refusal with no argument to blame.
    const int observed = input_where(f, [](const InputDescription& d) { return d.name == std::string("observed flows"); });
    const int step = input_where(f, [](const InputDescription& d) { return d.name == std::string("time step in hours"); });
    // Missing rainfall is blamed on the main series and too short a time base on the time step;
    // the remaining reasons fall on the observed flows.
    const int blamed = why.kind == NothingToFit::no_rainfall              ? rainfall
                       : why.kind == NothingToFit::time_base_under_a_step ? step
                                                                          : observed;
    Refusal r = wrong_value(f, blamed, nothing_to_fit_text(why, period, run) + ".");
    return r;
}

namespace {

// Gives the first input with the rule, or -1; the two functions below use it to find the argument
// a status speaks of.
int value_input(const FunctionDescription& f, ValueRule::Kind kind)
{
    return input_where(f, [kind](const InputDescription& d) { return d.value.kind == kind; });
}

} // namespace

// Here ORVALIS_E_PARAMS can be laid on the latitude, as that is the parameter of this routine, and
// ORVALIS_E_ARGUMENT on the start date.
Refusal pe_oudin_refusal(const FunctionDescription& f, int status)
{
    switch (status) {
    case ORVALIS_OK: return {};
    case ORVALIS_E_PARAMS: return wrong_value(f, value_input(f, ValueRule::latitude), kLatitudeExpected);
    case ORVALIS_E_ARGUMENT:
        return wrong_value(f, value_input(f, ValueRule::start_code),
                           "A start date code from which the series ends by 31 December 9999 expected.");
    default: return internal_error(f, status);
    }
}

// thresholds chooses the wording and not the argument: the same input and status serve for a
// refused state and for refused thresholds, and the caller knows which it passed.
Refusal snow_refusal(const FunctionDescription& f, int status, bool thresholds)
{
    switch (status) {
    case ORVALIS_OK: return {};
    // Looks for the day_step rule, which step_input would not find.
    case ORVALIS_E_STEP: return wrong_value(f, value_input(f, ValueRule::day_step), kGR4J.expected_step);
    case ORVALIS_E_STATE: {
        const int k =
            input_where(f, [](const InputDescription& d) { return d.vector.kind == VectorRule::layer_state_of; });
        return wrong_value(f, k,
                           thresholds ? "Thresholds that are finite numbers of at least 0 expected."
                                      : "A state within the domain of its layout expected.");
    }
    default: return internal_error(f, status);
    }
}

// The length goes on as a long long, so a series longer than an int can count reaches the cap
// check unchanged.
Refusal series_within_cap(const FunctionDescription& f, std::size_t n)
{
    return result_within_cap(f, 0, static_cast<long long>(n), 1);
}

} // namespace orvalis
