#include "io/state_file.h"

#include "io/error.h"
#include "io/json_input.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <cmath>
#include <set>

namespace orvalis::io {

const char* const kStateFileHelp =
    "State files: --state-out FILE writes the state at the end of the last row,\n"
    "--state-in FILE starts the run from such a state instead of --fill (giving\n"
    "both is an error): a JSON object {\"model\": \"gr4j\", \"production_store\": S,\n"
    "\"routing_store\": R, \"missing_count\": k, \"uh1\": [495 numbers], \"uh2\": [990\n"
    "numbers]} (GR2M: model \"gr2m\", no uh1 or uh2). Levels and unit hydrograph\n"
    "contents are depths in the unit of the rainfall; missing_count is the number\n"
    "of missing values replaced since the last dry step (0 to 5); uh1[0] and\n"
    "uh2[0] hold what left on the last step (a continued run does not read them),\n"
    "uh1[1] and uh2[1] what leaves on the next step, and so on. Numbers read back\n"
    "exactly, so a run continued from the state of the run before equals the\n"
    "unsplit run to the bit. The state must suit the parameters (levels within X1\n"
    "and X3, or 60 for GR2M's routing store; no water in uh1 past its first\n"
    "floor(X4) + 1 entries nor in uh2 past its first floor(2 X4) + 1, the entries\n"
    "a run with that X4 fills). Both files are named files, not standard input or\n"
    "output. A run whose flows or stores leave the finite numbers (rainfall or PE\n"
    "too large for the model) is refused and writes no state.\n";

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
