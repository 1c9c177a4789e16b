#include "io/model_codes.h"

#include "io/error.h"
#include "io/series_io.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <cctype>
#include <cmath>

namespace orvalis::io {

namespace {

const ModelInfo kModels[] = {
    {"gr4j", "GR4J", ORVALIS_MODEL_GR4J, 4, 24.0, "X1,X2,X3,X4", ORVALIS_GR4J_STATE_LENGTH},
    {"gr2m", "GR2M", ORVALIS_MODEL_GR2M, 2, 720.0, "X1,X2", ORVALIS_GR2M_STATE_LENGTH},
};

std::string lower_case(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

const ModelInfo& model_info(const std::string& name)
{
    for (const ModelInfo& m : kModels)
        if (name == m.name)
            return m;
    throw Error("MODEL: expected gr4j or gr2m, got '" + name + "'");
}

std::vector<std::string> criterion_names(bool calibrated_only)
{
    std::vector<std::string> names;
    for (int c = 0; c < ORVALIS_CRITERIA; ++c)
        if (!calibrated_only || c != ORVALIS_BIAS)
            names.push_back(lower_case(orvalis_criterion_name(c)));
    return names;
}

std::vector<std::string> transform_names()
{
    std::vector<std::string> names;
    for (int t = 0; t < ORVALIS_TRANSFORMS; ++t)
        names.emplace_back(orvalis_transform_name(t));
    return names;
}

namespace {

std::string one_of(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return " (one of " + text + ")";
}

} // namespace

int criterion_code(const std::string& name, const std::string& where, bool calibrated_only)
{
    for (int c = 0; c < ORVALIS_CRITERIA; ++c)
        if ((!calibrated_only || c != ORVALIS_BIAS) && lower_case(name) == lower_case(orvalis_criterion_name(c)))
            return c;
    throw Error(where + ": unknown criterion " + quote_field(name) + one_of(criterion_names(calibrated_only)));
}

int transform_code(const std::string& name, const std::string& where)
{
    for (int t = 0; t < ORVALIS_TRANSFORMS; ++t)
        if (lower_case(name) == orvalis_transform_name(t))
            return t;
    throw Error(where + ": unknown transform " + quote_field(name) + one_of(transform_names()));
}

void check_model_step(const ModelInfo& model, double step)
{
    if (!std::isfinite(step) || step <= 0.0)
        throw Error("--step: the time step must be a positive number of hours, got " + format_number(step));
    // Dates are written to the minute, and the default warm-up of one year
    // takes round(8760 / step) rows: a step outside a minute to a year has
    // no row dates or no warm-up row.
    if (step < kShortestStep || step > kLongestStep)
        throw Error("--step " + format_number(step)
                      + ": a time step must be from one minute to one year (1/60 to 8784 hours)");
    if (model.code != ORVALIS_MODEL_GR4J)
        return;
    // The model's own rule, asked through a run of no step.
    const double params[4] = {350.0, 0.0, 90.0, 1.7};
    const double fill[2] = {0.6, 0.7};
    std::vector<double> state(ORVALIS_GR4J_STATE_LENGTH);
    orvalis_gr4j_initial_state(params, fill, state.data());
    if (orvalis_gr4j_run(0, step, params, nullptr, nullptr, state.data(), nullptr, nullptr, nullptr, nullptr,
                         nullptr)
        == ORVALIS_E_STEP)
        throw Error("--step " + format_number(step)
                      + ": a time step below 24 hours must divide the day into whole steps");
}

} // namespace orvalis::io
