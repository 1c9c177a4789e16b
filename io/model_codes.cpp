/*
 * Translates between the names typed on the command line and the entries of the model, criterion
 * and transform tables, and words the refusals. A lookup returns the entry or its code, or throws
 * an Error listing the accepted names, joined by listed. check_model_step applies the limits
 * common to the models before it asks the model itself. The remaining functions format the tables'
 * defaults as text.
 */
#include "io/model_codes.h"

#include "io/error.h"
#include "io/series_io.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <cctype>
#include <cmath>

namespace orvalis::io {

namespace {

std::string lower_case(std::string s)
{
    // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
    // the cast to unsigned char.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "a, b, c" of the names in the order of the table.
std::string listed(const std::vector<std::string>& names, const char* last_separator)
{
    std::string text;
    // The last separator is used only before the final name: a, b and c with " or " give "a, b or
    // c", while a single name gets none.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? last_separator : ", ") + names[i];
    return text;
}

std::string one_of(const std::vector<std::string>& names)
{
    return " (one of " + listed(names, ", ") + ")";
}

} // namespace

std::vector<std::string> model_names()
{
    std::vector<std::string> names;
    for (const Model& m : kModels)
        names.emplace_back(m.name);
    for (const Model& m : kSnowModels)
        names.emplace_back(m.name);
    return names;
}

std::string model_names_text()
{
    return listed(model_names(), " or ");
}

const ModelInfo& model_info(const std::string& name)
{
    // The command line spells model names in lower case only, as its
    // subcommands name them.
    const Model* model = any_model_named(name);
    if (model == nullptr || name != model->name)
        throw Error("MODEL: expected " + model_names_text() + ", got '" + name + "'");
    return *model;
}

std::vector<std::string> criterion_names(bool calibrated_only)
{
    std::vector<std::string> names;
    // The orvalis:: qualifier is needed: without it the name would find this function, which would
    // call itself without end.
    for (const std::string& name : orvalis::criterion_names(calibrated_only))
        names.push_back(lower_case(name));
    return names;
}

std::vector<std::string> transform_names()
{
    return orvalis::transform_names();
}

int criterion_code(const std::string& name, const std::string& where, bool calibrated_only)
{
    const Criterion* found = criterion_named(name, calibrated_only);
    // The names offered are filtered by the same calibrated_only as the lookup, so a criterion
    // left out of the search is not suggested.
    if (found == nullptr)
        throw Error(where + ": unknown criterion " + quote_field(name) + one_of(criterion_names(calibrated_only)));
    return found->code;
}

int transform_code(const std::string& name, const std::string& where)
{
    const Transform* found = transform_named(name);
    if (found == nullptr)
        throw Error(where + ": unknown transform " + quote_field(name) + one_of(transform_names()));
    return found->code;
}

void check_model_step(const ModelInfo& model, double step)
{
    // Finiteness has to be tested first: a NaN compares false with everything and would pass this
    // sign test and the range test below.
    if (!std::isfinite(step) || step <= 0.0)
        throw Error("--step: the time step must be a positive number of hours, got " + format_number(step));
    // Dates are written to the minute, and the default warm-up of one year
    // takes round(8760 / step) rows: a step outside a minute to a year has
    // no row dates or no warm-up row.
    if (step < kShortestStep || step > kLongestStep)
        throw Error("--step " + format_number(step)
                      + ": a time step must be from one minute to one year (1/60 to 8784 hours)");
    // A step within the common range can still be refused by the model. GR1A is picked out first
    // because the wording of the last refusal, about dividing the day, would not explain its
    // yearly steps.
    if (!accepts_step(model, step) && model.code == ORVALIS_MODEL_GR1A)
        throw Error("--step " + format_number(step) + ": " + model.name
                    + " runs one-year steps, from 8760 to 8784 hours (365 or 366 days)");
    if (!accepts_step(model, step))
        throw Error("--step " + format_number(step)
                      + ": a time step below 24 hours must divide the day into whole steps");
}

std::string default_fill_option()
{
    return format_number(kDefaultFill[0]) + "," + format_number(kDefaultFill[1]);
}

std::string default_steps_text()
{
    std::string text;
    // An empty text marks the first entry, which takes no comma before it. The models of
    // kSnowModels are not listed here, unlike in default_runs_text.
    for (const Model& m : kModels)
        text += (text.empty() ? "" : ", ") + format_number(m.default_step) + " for " + m.name;
    return text;
}

std::string default_runs_text()
{
    std::string text;
    for (const Model& m : kModels)
        text += (text.empty() ? "" : ", ") + std::to_string(default_runs(m)) + " for " + m.name;
    // The comma is unconditional here, which relies on the loop above having written at least one
    // entry.
    for (const Model& m : kSnowModels)
        text += ", " + std::to_string(default_runs(m)) + " for " + m.name;
    return text;
}

} // namespace orvalis::io
