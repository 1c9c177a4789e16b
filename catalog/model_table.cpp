/*
 * Holds the constant tables of models, criteria and transforms, with the lookups and helpers that
 * read them. A caller finds a row by code or name, then works through it: step rule, bounds, state
 * layout and, for a plain model, its run and initial-state routines. Snow-coupled models have
 * their own table, whose rows point to a plain model through base and leave those two routines
 * null. Lookups return pointers into the tables, or null when nothing matches, so callers must
 * test the result and free nothing.
 */
#include "catalog/model_table.h"

#include "orvalis.h"

#include <cctype>
#include <cmath>

namespace orvalis {

namespace {

// The run-state routines behind the table's one call form.
int run_gr4j(int n, double step, const double* X, const double* P, const double* E, double* state, double* const* s)
{
    // s holds one array per output and must have at least five entries here; GR6J reads six and
    // GR1A one.
    return orvalis_gr4j_run(n, step, X, P, E, state, s[0], s[1], s[2], s[3], s[4]);
}

int run_gr2m(int n, double step, const double* X, const double* P, const double* E, double* state, double* const* s)
{
    return orvalis_gr2m_run(n, step, X, P, E, state, s[0], s[1], s[2], s[3], s[4]);
}

int run_gr5j(int n, double step, const double* X, const double* P, const double* E, double* state, double* const* s)
{
    return orvalis_gr5j_run(n, step, X, P, E, state, s[0], s[1], s[2], s[3], s[4]);
}

int run_gr6j(int n, double step, const double* X, const double* P, const double* E, double* state, double* const* s)
{
    return orvalis_gr6j_run(n, step, X, P, E, state, s[0], s[1], s[2], s[3], s[4], s[5]);
}

int run_gr1a(int n, double step, const double* X, const double* P, const double* E, double* state, double* const* s)
{
    return orvalis_gr1a_run(n, step, X, P, E, state, s[0]);
}

constexpr StateField kGr4jState[] = {{"production_store", 1},
                                     {"routing_store", 1},
                                     {"missing_count", 1},
                                     {"uh1", ORVALIS_GR4J_UH1_LENGTH},
                                     {"uh2", ORVALIS_GR4J_UH2_LENGTH}};
constexpr StateField kGr2mState[] = {{"production_store", 1}, {"routing_store", 1}, {"missing_count", 1}};
constexpr StateField kGr5jState[] = {
    {"production_store", 1}, {"routing_store", 1}, {"missing_count", 1}, {"uh", ORVALIS_GR5J_UH_LENGTH}};
// The exponential store comes third, so missing_count is at index 3 here but at 2 in the other
// plain layouts.
constexpr StateField kGr6jState[] = {{"production_store", 1},          {"routing_store", 1},
                                     {"exponential_store", 1},         {"missing_count", 1},
                                     {"uh1", ORVALIS_GR6J_UH1_LENGTH}, {"uh2", ORVALIS_GR6J_UH2_LENGTH}};
constexpr StateField kGr1aState[] = {{"previous_rainfall", 1}, {"previous_known", 1}, {"missing_count", 1}};

// Fills the parameter slots a model does not use. Its strings are null, so a loop over parameters
// must stop at the model's own count, such as 4 for GR4J.
constexpr ModelParameter kNoParameter = {nullptr, nullptr, nullptr};
// The exchange X2 can be negative or zero, where a logarithm is undefined; asinh takes either sign
// and still compresses large values.
constexpr ModelParameter kCapacity1 = {"X1", "mm", "log"}, kExchange2 = {"X2", "mm/step", "asinh"},
                         kCapacity3 = {"X3", "mm", "log"}, kTimeBase4 = {"X4", "steps", "log"},
                         kThreshold5 = {"X5", "-", "log"}, kExponential6 = {"X6", "mm", "log"};

constexpr const char* kDividingTheDay = "A positive number of hours expected, dividing the day when below 24.";

// Taking the array by reference lets the compiler deduce its length: a column added to a table
// changes the count in the model's row, with no number to keep in step by hand.
template <std::size_t N>
constexpr int count_of(const ResultDescription (&)[N])
{
    return static_cast<int>(N);
}

template <std::size_t N>
constexpr int count_of(const StateField (&)[N])
{
    return static_cast<int>(N);
}

} // namespace

// Order matters: kGR4J and kGR2M are bound to rows 0 and 1, and the snow rows take rows 0, 2 and 3
// as their base. A row inserted among these would silently hand them another model.
const Model kModels[5] = {
    {ORVALIS_MODEL_GR4J,
     "gr4j",
     "GR4J",
     4,
     {kCapacity1, kExchange2, kCapacity3, kTimeBase4, kNoParameter, kNoParameter},
     "X1,X2,X3,X4",
     24.0,
     ORVALIS_GR4J_STATE_LENGTH,
     kDividingTheDay,
     2,
     count_of(kGr4jColumns),
     kGr4jColumns,
     count_of(kGr4jState),
     kGr4jState,
     orvalis_gr4j_initial_state,
     run_gr4j,
     nullptr},
    {ORVALIS_MODEL_GR2M,
     "gr2m",
     "GR2M",
     2,
     {kCapacity1, {"X2", "-", "log"}, kNoParameter, kNoParameter, kNoParameter, kNoParameter},
     "X1,X2",
     720.0,
     ORVALIS_GR2M_STATE_LENGTH,
     "A positive number of hours expected.",
     2,
     count_of(kGr4jColumns),
     kGr4jColumns,
     count_of(kGr2mState),
     kGr2mState,
     orvalis_gr2m_initial_state,
     run_gr2m,
     nullptr},
    // The threshold's lower bound is 0: searched on a linear scale.
    {ORVALIS_MODEL_GR5J,
     "gr5j",
     "GR5J",
     5,
     {kCapacity1, kExchange2, kCapacity3, kTimeBase4, kThreshold5, kNoParameter},
     "X1,X2,X3,X4,X5",
     24.0,
     ORVALIS_GR5J_STATE_LENGTH,
     kDividingTheDay,
     2,
     count_of(kGr5jColumns),
     kGr5jColumns,
     count_of(kGr5jState),
     kGr5jState,
     orvalis_gr5j_initial_state,
     run_gr5j,
     nullptr},
    {ORVALIS_MODEL_GR6J,
     "gr6j",
     "GR6J",
     6,
     {kCapacity1, kExchange2, kCapacity3, kTimeBase4, kThreshold5, kExponential6},
     "X1,X2,X3,X4,X5,X6",
     24.0,
     ORVALIS_GR6J_STATE_LENGTH,
     kDividingTheDay,
     2,
     count_of(kGr6jColumns),
     kGr6jColumns,
     count_of(kGr6jState),
     kGr6jState,
     orvalis_gr6j_initial_state,
     run_gr6j,
     nullptr},
    {ORVALIS_MODEL_GR1A,
     "gr1a",
     "GR1A",
     1,
     {{"X", "-", "log"}, kNoParameter, kNoParameter, kNoParameter, kNoParameter, kNoParameter},
     "X",
     8760.0,
     ORVALIS_GR1A_STATE_LENGTH,
     "A number of hours from 8760 to 8784 (one year) expected.",
     0,
     count_of(kGr1aColumns),
     kGr1aColumns,
     count_of(kGr1aState),
     kGr1aState,
     orvalis_gr1a_initial_state,
     run_gr1a,
     nullptr},
};
namespace {

constexpr ModelParameter kThermalWeight = {"C1", "-", "log"}, kDegreeDay = {"C2", "mm/degC/day", "log"};

// Snow-coupled state files: the base model's fields, then the snow state of
// each layer (packs, thermal states, thresholds), as many values as layers;
// a count of 0 reads as that.
constexpr StateField kGr4jSnowState[] = {{"production_store", 1},
                                         {"routing_store", 1},
                                         {"missing_count", 1},
                                         {"uh1", ORVALIS_GR4J_UH1_LENGTH},
                                         {"uh2", ORVALIS_GR4J_UH2_LENGTH},
                                         {"snowpack", 0},
                                         {"thermal_state", 0},
                                         {"melt_threshold", 0}};
constexpr StateField kGr5jSnowState[] = {{"production_store", 1}, {"routing_store", 1},   {"missing_count", 1},
                                         {"uh", ORVALIS_GR5J_UH_LENGTH}, {"snowpack", 0}, {"thermal_state", 0},
                                         {"melt_threshold", 0}};
constexpr StateField kGr6jSnowState[] = {{"production_store", 1},         {"routing_store", 1},
                                         {"exponential_store", 1},        {"missing_count", 1},
                                         {"uh1", ORVALIS_GR6J_UH1_LENGTH}, {"uh2", ORVALIS_GR6J_UH2_LENGTH},
                                         {"snowpack", 0},                 {"thermal_state", 0},
                                         {"melt_threshold", 0}};

} // namespace

// C1 and C2 follow the base model's own parameters, so the leading ones keep their indexes:
// GR5J+SNOW has X1 to X5 at 0 to 4, C1 at 5 and C2 at 6. The state length given here is the base
// model's alone.
const Model kSnowModels[3] = {
    {ORVALIS_MODEL_GR4J_SNOW,
     "gr4j+snow",
     "GR4J+SNOW",
     6,
     {kCapacity1, kExchange2, kCapacity3, kTimeBase4, kThermalWeight, kDegreeDay},
     "X1,X2,X3,X4,C1,C2",
     24.0,
     ORVALIS_GR4J_STATE_LENGTH,
     kDividingTheDay,
     2,
     count_of(kGr4jSnowColumns),
     kGr4jSnowColumns,
     count_of(kGr4jSnowState),
     kGr4jSnowState,
     nullptr,
     nullptr,
     &kModels[0]},
    {ORVALIS_MODEL_GR5J_SNOW,
     "gr5j+snow",
     "GR5J+SNOW",
     7,
     {kCapacity1, kExchange2, kCapacity3, kTimeBase4, kThreshold5, kThermalWeight, kDegreeDay},
     "X1,X2,X3,X4,X5,C1,C2",
     24.0,
     ORVALIS_GR5J_STATE_LENGTH,
     kDividingTheDay,
     2,
     count_of(kGr5jSnowColumns),
     kGr5jSnowColumns,
     count_of(kGr5jSnowState),
     kGr5jSnowState,
     nullptr,
     nullptr,
     &kModels[2]},
    {ORVALIS_MODEL_GR6J_SNOW,
     "gr6j+snow",
     "GR6J+SNOW",
     8,
     {kCapacity1, kExchange2, kCapacity3, kTimeBase4, kThreshold5, kExponential6, kThermalWeight, kDegreeDay},
     "X1,X2,X3,X4,X5,X6,C1,C2",
     24.0,
     ORVALIS_GR6J_STATE_LENGTH,
     kDividingTheDay,
     2,
     count_of(kGr6jSnowColumns),
     kGr6jSnowColumns,
     count_of(kGr6jSnowState),
     kGr6jSnowState,
     nullptr,
     nullptr,
     &kModels[3]},
};

int state_length_of(const Model& model, int layers)
{
    // Storage for a coupled state must be sized from this, not from the row's state_length, which
    // leaves the layers out. By the layouts above each layer adds three values, so 5 layers add
    // 15. For a plain model the layer count is ignored.
    return model.base ? orvalis_snow_model_state_length(model.code, layers) : model.state_length;
}

orvalis_snow_parameters snow_layers(const std::vector<double>& elevations, double reference)
{
    orvalis_snow_parameters p;
    orvalis_snow_defaults(&p);
    p.layers = static_cast<int>(elevations.size());
    // Only the pointer is kept: the vector must outlive the returned parameters and must not be
    // resized meanwhile. A temporary passed in would leave it dangling.
    p.elevations = elevations.data();
    p.reference_elevation = reference;
    return p;
}

const Model& kGR4J = kModels[0];
const Model& kGR2M = kModels[1];

// The last field says whether a criterion is offered for calibration. BIAS alone is not, so
// criterion_named("bias", true) gives null while criterion_named("bias", false) finds it.
const Criterion kCriteria[5] = {
    {ORVALIS_NSE, "NSE", true}, {ORVALIS_KGE, "KGE", true},    {ORVALIS_KGE2, "KGE2", true},
    {ORVALIS_RMSE, "RMSE", true}, {ORVALIS_BIAS, "BIAS", false},
};

// The array size comes from the interface's code count. A code added there without a row here
// would leave a zero-filled row, which the name lookups would still read.
const Transform kTransforms[ORVALIS_TRANSFORM_CODES] = {
    {ORVALIS_TRANSFORM_NONE, "none"},
    {ORVALIS_TRANSFORM_SQRT, "sqrt"},
    {ORVALIS_TRANSFORM_LOG, "log"},
    {ORVALIS_TRANSFORM_INV, "inv"},
    // Composites: the mean of a criterion on both parts.
    {ORVALIS_TRANSFORM_NONE_SQRT, "none+sqrt"},
    {ORVALIS_TRANSFORM_NONE_LOG, "none+log"},
    {ORVALIS_TRANSFORM_NONE_INV, "none+inv"},
    {ORVALIS_TRANSFORM_SQRT_LOG, "sqrt+log"},
    {ORVALIS_TRANSFORM_SQRT_INV, "sqrt+inv"},
    {ORVALIS_TRANSFORM_LOG_INV, "log+inv"},
};

namespace {

// Names match in any case.
bool same_name(const std::string& given, const char* name)
{
    std::size_t i = 0;
    // The casts are needed because tolower is undefined for negative char values, which non-ASCII
    // text can hold.
    for (; i < given.size() && name[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(given[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    // Both must end together, or a prefix would match: "gr4" stops before the j of "gr4j", and
    // "gr4j+snow" runs past its end.
    return i == given.size() && name[i] == '\0';
}

} // namespace

const Model* model_of_code(int code)
{
    for (const Model& model : kModels)
        if (model.code == code) return &model;
    for (const Model& model : kSnowModels)
        if (model.code == code) return &model;
    return nullptr;
}

const Model* model_named(const std::string& name)
{
    // Searches plain models only: "gr4j+snow" gives null here and is found by any_model_named.
    for (const Model& model : kModels)
        if (same_name(name, model.name)) return &model;
    return nullptr;
}

const Model* any_model_named(const std::string& name)
{
    if (const Model* m = model_named(name)) return m;
    for (const Model& model : kSnowModels)
        if (same_name(name, model.name)) return &model;
    return nullptr;
}

bool accepts_step(const Model& model, double step)
{
    return orvalis_model_accepts_step(model.code, step) != 0;
}

int default_runs(const Model& model)
{
    return orvalis_default_runs(model.code);
}

void default_bounds(const Model& model, double step, std::vector<double>& lower, std::vector<double>& upper)
{
    // The arrays must hold the longest parameter list, 8 for GR6J+SNOW. Only the first count
    // values are copied, so the caller's vectors end up with exactly that length, whatever they
    // held before.
    double lo[kMaxParameters], hi[kMaxParameters];
    const int count = orvalis_default_bounds(model.code, step, lo, hi);
    lower.assign(lo, lo + count);
    upper.assign(hi, hi + count);
}

double first_year_steps(double step)
{
    // A 24-hour step gives 365 and a 720-hour step 12 (12.17 rounded). Both 8760 and 8784 hours
    // give 1, so a leap-year step still counts as one year. A NaN step is answered with 12 instead
    // of spreading NaN.
    return std::isnan(step) ? 12.0 : std::round(8760.0 / step);
}

int starting_state(const Model& model, const double* params, const double* start, std::size_t count,
                   double* state)
{
    const std::size_t length = static_cast<std::size_t>(model.state_length);
    // The count alone tells the two forms of start apart: a full-length array is a whole state and
    // is copied, while any other count is read as two fill fractions. Such an array must therefore
    // hold at least two values. With a null start the default fractions apply.
    if (start != nullptr && count == length) {
        for (std::size_t i = 0; i < length; ++i) state[i] = start[i];
        return ORVALIS_OK;
    }
    double fill[2] = {kDefaultFill[0], kDefaultFill[1]};
    if (start != nullptr) {
        fill[0] = start[0];
        fill[1] = start[1];
    }
    // Snow rows have no initial_state, so only a plain model may reach this call.
    return model.initial_state(params, fill, state);
}

const Criterion* criterion_named(const std::string& name, bool calibrated_only)
{
    for (const Criterion& c : kCriteria)
        if ((c.calibrated || !calibrated_only) && same_name(name, c.name)) return &c;
    return nullptr;
}

std::vector<std::string> criterion_names(bool calibrated_only)
{
    std::vector<std::string> names;
    for (const Criterion& c : kCriteria)
        if (c.calibrated || !calibrated_only) names.emplace_back(c.name);
    return names;
}

const char* criterion_warning(int criterion, int transform)
{
    // A composite counts as log when either part is: "none+log" with KGE returns the warning,
    // while NSE or RMSE with the same transform returns null. The text is a literal and stays
    // valid for the whole run.
    int first = -1, second = -1;
    orvalis_transform_parts(transform, &first, &second);
    const bool log = first == ORVALIS_TRANSFORM_LOG || second == ORVALIS_TRANSFORM_LOG;
    if (!log || (criterion != ORVALIS_KGE && criterion != ORVALIS_KGE2 && criterion != ORVALIS_BIAS)) return nullptr;
    return "on log flows the bias ratio (and KGE2's variability ratio) divides by the mean of the log flows, "
           "which depends on the flow units and lies near 0 for flows near 1, so the value misleads "
           "(Santos, Thirel and Perrin 2018); for low flows use KGE or KGE2 on square-root or inverse "
           "flows, or NSE on log flows";
}

const Transform* transform_named(const std::string& name)
{
    for (const Transform& t : kTransforms)
        if (same_name(name, t.name)) return &t;
    return nullptr;
}

std::vector<std::string> transform_names()
{
    // Names come in table order, single transforms before composites.
    std::vector<std::string> names;
    for (const Transform& t : kTransforms) names.emplace_back(t.name);
    return names;
}

} // namespace orvalis
