#include "io/state_file.h"

#include "io/error.h"
#include "io/json_input.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <cmath>
#include <set>

namespace orvalis::io {

namespace {

constexpr const char* kProduction = "production_store";
constexpr const char* kRouting = "routing_store";
constexpr const char* kMissing = "missing_count";
constexpr const char* kUh1 = "uh1";
constexpr const char* kUh2 = "uh2";

bool is_gr4j(const std::string& model) { return model == "gr4j"; }

Json numbers(const std::vector<double>& state, std::size_t first, std::size_t count)
{
    Json array = Json::array();
    for (std::size_t i = first; i < first + count; ++i)
        array.push_back(state[i]);
    return array;
}

double number_field(const Json& value, const std::string& where, const std::string& name)
{
    if (!value.is_number())
        throw Error(where + name + " is not a number");
    return value.get<double>();
}

void read_array(const Json& doc, const char* name, std::size_t count, const std::string& where,
                std::vector<double>& state, std::size_t first)
{
    const Json& array = doc.at(name);
    if (!array.is_array() || array.size() != count)
        throw Error(where + name + " must be an array of " + std::to_string(count) + " numbers");
    for (std::size_t i = 0; i < count; ++i)
        state[first + i] = number_field(array[i], where, std::string(name) + "[" + std::to_string(i) + "]");
}

} // namespace

std::string state_text(const std::string& model, const std::vector<double>& state)
{
    Json j = Json::object();
    j["model"] = model;
    j[kProduction] = state[0];
    j[kRouting] = state[1];
    j[kMissing] = static_cast<int>(state[2]);
    if (is_gr4j(model)) {
        j[kUh1] = numbers(state, 3, ORVALIS_GR4J_UH1_LENGTH);
        j[kUh2] = numbers(state, 3 + ORVALIS_GR4J_UH1_LENGTH, ORVALIS_GR4J_UH2_LENGTH);
    }
    return j.dump() + "\n";
}

std::vector<double> read_state(const InputText& input, const std::string& model)
{
    const std::string where = input.source + ": ";
    const Json doc = read_json(input.text, input.source, 1, "a JSON state file");
    if (!doc.is_object())
        throw Error(where + "not a JSON state file (expected an object)");

    std::set<std::string> fields = {"model", kProduction, kRouting, kMissing};
    if (is_gr4j(model))
        fields.insert({kUh1, kUh2});
    for (const auto& item : doc.items())
        if (!fields.count(item.key()))
            throw Error(where + "unknown field " + quote_field(item.key()) + " in a " + model + " state");
    for (const std::string& name : fields)
        if (!doc.contains(name))
            throw Error(where + "no field '" + name + "' in a " + model + " state");
    const Json& named = doc.at("model");
    if (!named.is_string() || named.get<std::string>() != model) {
        // Bytes that are not UTF-8 replaced, a long value cut.
        const std::string shown = named.dump(-1, ' ', false, Json::error_handler_t::replace);
        throw Error(where + "a state of model " + (shown.size() > 60 ? quote_field(shown) : shown) + ", not of "
                      + model);
    }

    std::vector<double> state(is_gr4j(model) ? ORVALIS_GR4J_STATE_LENGTH : ORVALIS_GR2M_STATE_LENGTH, 0.0);
    state[0] = number_field(doc.at(kProduction), where, kProduction);
    state[1] = number_field(doc.at(kRouting), where, kRouting);
    state[2] = number_field(doc.at(kMissing), where, kMissing);
    if (!(state[2] >= 0.0 && state[2] <= 5.0 && state[2] == std::floor(state[2])))
        throw Error(where + kMissing + " must be a whole number from 0 to 5");
    if (is_gr4j(model)) {
        read_array(doc, kUh1, ORVALIS_GR4J_UH1_LENGTH, where, state, 3);
        read_array(doc, kUh2, ORVALIS_GR4J_UH2_LENGTH, where, state, 3 + ORVALIS_GR4J_UH1_LENGTH);
    }
    return state;
}

} // namespace orvalis::io
