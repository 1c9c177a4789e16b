#include "catalog/model_table.h"

#include "orvalis.h"

#include <cctype>
#include <cmath>

namespace orvalis {

const Model kModels[2] = {
    {ORVALIS_MODEL_GR4J,
     "gr4j",
     "GR4J",
     4,
     {{"X1", "mm", "log"}, {"X2", "mm/step", "asinh"}, {"X3", "mm", "log"}, {"X4", "steps", "log"}},
     "X1,X2,X3,X4",
     24.0,
     ORVALIS_GR4J_STATE_LENGTH,
     "A positive number of hours expected, dividing the day when below 24.",
     orvalis_gr4j_initial_state,
     orvalis_gr4j_run},
    {ORVALIS_MODEL_GR2M,
     "gr2m",
     "GR2M",
     2,
     {{"X1", "mm", "log"}, {"X2", "-", "log"}, {nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}},
     "X1,X2",
     720.0,
     ORVALIS_GR2M_STATE_LENGTH,
     "A positive number of hours expected.",
     orvalis_gr2m_initial_state,
     orvalis_gr2m_run},
};
const Model& kGR4J = kModels[0];
const Model& kGR2M = kModels[1];

const Criterion kCriteria[5] = {
    {ORVALIS_NSE, "NSE", true}, {ORVALIS_KGE, "KGE", true},    {ORVALIS_KGE2, "KGE2", true},
    {ORVALIS_RMSE, "RMSE", true}, {ORVALIS_BIAS, "BIAS", false},
};

const Transform kTransforms[4] = {
    {ORVALIS_TRANSFORM_NONE, "none"},
    {ORVALIS_TRANSFORM_SQRT, "sqrt"},
    {ORVALIS_TRANSFORM_LOG, "log"},
    {ORVALIS_TRANSFORM_INV, "inv"},
};

namespace {

// Names match in any case.
bool same_name(const std::string& given, const char* name)
{
    std::size_t i = 0;
    for (; i < given.size() && name[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(given[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return i == given.size() && name[i] == '\0';
}

} // namespace

const Model* model_named(const std::string& name)
{
    for (const Model& model : kModels)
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
    double lo[4], hi[4];
    const int count = orvalis_default_bounds(model.code, step, lo, hi);
    lower.assign(lo, lo + count);
    upper.assign(hi, hi + count);
}

double first_year_steps(double step)
{
    return std::isnan(step) ? 12.0 : std::round(8760.0 / step);
}

int starting_state(const Model& model, const double* params, const double* start, std::size_t count,
                   double* state)
{
    const std::size_t length = static_cast<std::size_t>(model.state_length);
    if (start != nullptr && count == length) {
        for (std::size_t i = 0; i < length; ++i) state[i] = start[i];
        return ORVALIS_OK;
    }
    double fill[2] = {kDefaultFill[0], kDefaultFill[1]};
    if (start != nullptr) {
        fill[0] = start[0];
        fill[1] = start[1];
    }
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

const Transform* transform_named(const std::string& name)
{
    for (const Transform& t : kTransforms)
        if (same_name(name, t.name)) return &t;
    return nullptr;
}

std::vector<std::string> transform_names()
{
    std::vector<std::string> names;
    for (const Transform& t : kTransforms) names.emplace_back(t.name);
    return names;
}

} // namespace orvalis
