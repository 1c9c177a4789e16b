/*
 * Converts a run state between the flat vector the models use and one line of JSON. Both
 * directions walk the model's field table with a running offset, so the table's order fixes each
 * value's place in the vector, while reading finds fields by name whatever their order in the
 * file. Fields sized by the snow layers need the same layer count on writing and reading.
 */
#include "io/state_file.h"

#include "io/error.h"
#include "io/json_input.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <cmath>
#include <set>

namespace orvalis::io {

namespace {

constexpr const char* kMissing = "missing_count";

Json numbers(const std::vector<double>& state, std::size_t first, std::size_t count)
{
    Json array = Json::array();
    // The caller must keep first + count within the state: nothing is checked here.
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
    // The length is settled before anything is stored, so a long array cannot spill into the next
    // field's entries.
    if (!array.is_array() || array.size() != count)
        throw Error(where + name + " must be an array of " + std::to_string(count) + " numbers");
    for (std::size_t i = 0; i < count; ++i)
        state[first + i] = number_field(array[i], where, std::string(name) + "[" + std::to_string(i) + "]");
}

} // namespace

std::string state_text(const Model& model, const std::vector<double>& state, int layers)
{
    Json j = Json::object();
    j["model"] = model.name;
    std::size_t at = 0;
    for (int k = 0; k < model.state_fields; ++k) {
        const StateField& field = model.state_field[k];
        // A table count of 0 means one entry per layer. The tests on field.count, not count, keep
        // such a field an array even with a single layer, which is the form read_state expects.
        const std::size_t count = static_cast<std::size_t>(field.count == 0 ? layers : field.count);
        if (std::string(field.key) == kMissing)
            j[field.key] = static_cast<int>(state[at]);
        else if (field.count == 1)
            j[field.key] = state[at];
        else
            j[field.key] = numbers(state, at, count);
        at += count;
    }
    // The JSON library writes a NaN or an infinity as null, which number_field would refuse on
    // reading.
    return j.dump() + "\n";
}

std::vector<double> read_state(const InputText& input, const Model& model, int layers)
{
    const std::string model_name = model.name;
    const std::string where = input.source + ": ";
    const Json doc = read_json(input.text, input.source, 1, "a JSON state file");
    if (!doc.is_object())
        throw Error(where + "not a JSON state file (expected an object)");

    // The same set serves both ways: names outside it are refused first, so a misspelt field is
    // reported as unknown rather than as missing.
    std::set<std::string> fields = {"model"};
    for (int k = 0; k < model.state_fields; ++k)
        fields.insert(model.state_field[k].key);
    for (const auto& item : doc.items())
        if (!fields.count(item.key()))
            throw Error(where + "unknown field " + quote_field(item.key()) + " in a " + model_name + " state");
    for (const std::string& name : fields)
        if (!doc.contains(name))
            throw Error(where + "no field '" + name + "' in a " + model_name + " state");
    const Json& named = doc.at("model");
    if (!named.is_string() || named.get<std::string>() != model_name) {
        // Bytes that are not UTF-8 replaced, a long value cut.
        const std::string shown = named.dump(-1, ' ', false, Json::error_handler_t::replace);
        throw Error(where + "a state of model " + (shown.size() > 60 ? quote_field(shown) : shown) + ", not of "
                    + model_name);
    }

    // The table's counts must add up to no more than this length, as the writes below rely on it.
    std::vector<double> state(
        static_cast<std::size_t>(model.state_length + (model.base ? ORVALIS_SNOW_STATE_LENGTH(layers) : 0)), 0.0);
    std::size_t at = 0;
    for (int k = 0; k < model.state_fields; ++k) {
        const StateField& field = model.state_field[k];
        const std::size_t count = static_cast<std::size_t>(field.count == 0 ? layers : field.count);
        if (field.count != 1) {
            read_array(doc, field.key, count, where, state, at);
        } else {
            state[at] = number_field(doc.at(field.key), where, field.key);
            // 2.5 fails because its floor is 2; state_text writes this field as an int and would
            // drop the fraction.
            if (std::string(field.key) == kMissing
                && !(state[at] >= 0.0 && state[at] <= 5.0 && state[at] == std::floor(state[at])))
                throw Error(where + kMissing + " must be a whole number from 0 to 5");
        }
        at += count;
    }
    return state;
}

} // namespace orvalis::io
