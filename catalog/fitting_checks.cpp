/*
 * Builds the wording of refusals: formats printf-style messages and lists the accepted model,
 * criterion or transform names as a quoted set in braces.
 */
#include "catalog/fitting_checks.h"

#include <cstdio>
#include <vector>

namespace orvalis {

std::string refusal_text(const char* format, std::va_list args)
{
    char text[512];
    // Longer messages are cut to 511 characters, as the terminator takes the last byte.
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

namespace {

// "{"NSE", "KGE"}" for the refusal of a name outside a set.
std::string set_text(const std::vector<std::string>& names)
{
    std::string text = "{";
    // The comma goes before each name but the first.
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", \"" : "\"") + names[i] + "\"";
    return text + "}";
}

} // namespace

std::string model_set()
{
    std::vector<std::string> names;
    for (const Model& model : kModels) names.emplace_back(model.function);
    return set_text(names);
}

std::string criterion_set(bool calibrated_only)
{
    return set_text(criterion_names(calibrated_only));
}

std::string transform_set()
{
    return set_text(transform_names());
}

} // namespace orvalis
