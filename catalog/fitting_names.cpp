/*
 * Looks names up without regard to case among the model records and the library's criteria and
 * transforms, and words the set of accepted names for a refusal.
 */
#include "catalog/fitting_names.h"

#include "orvalis.h"

#include <cctype>

namespace orvalis {

namespace {

std::string upper(std::string s)
{
    // toupper is undefined for a negative char, so a byte beyond ASCII goes through unsigned char
    // first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "{"NSE", "KGE"}" for the refusal of a name outside a set.
std::string set_text(const std::vector<std::string>& names)
{
    std::string text = "{";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", \"" : "\"") + names[i] + "\"";
    return text + "}";
}

} // namespace

const Model* model_named(const std::string& name)
{
    // The names in the model records are upper case, so raising the wanted name is enough to
    // ignore case.
    const std::string wanted = upper(name);
    for (const Model* model : {&kGR4J, &kGR2M})
        if (wanted == model->name) return model;
    return nullptr;
}

std::string model_set()
{
    return set_text({kGR4J.name, kGR2M.name});
}

std::vector<std::string> criterion_names(int count)
{
    std::vector<std::string> names;
    for (int c = 0; c < count; ++c) names.push_back(orvalis_criterion_name(c));
    return names;
}

int criterion_code(const std::string& name, int count)
{
    // count limits the search to the codes below it: a criterion at or beyond count gives -1 even
    // if the library knows its name.
    const std::string wanted = upper(name);
    for (int c = 0; c < count; ++c)
        if (wanted == orvalis_criterion_name(c)) return c;
    return -1;
}

std::string criterion_set(int count)
{
    return set_text(criterion_names(count));
}

int transform_code(const std::string& name)
{
    // Lowered, not raised as for models and criteria, to match names such as "sqrt".
    const std::string wanted = lower(name);
    for (int t = 0; t < ORVALIS_TRANSFORMS; ++t)
        if (wanted == orvalis_transform_name(t)) return t;
    return -1;
}

std::string transform_set()
{
    std::vector<std::string> names;
    for (int t = 0; t < ORVALIS_TRANSFORMS; ++t) names.push_back(orvalis_transform_name(t));
    return set_text(names);
}

} // namespace orvalis
