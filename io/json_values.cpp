/*
 * Builds the pieces of a JSON report: numbers, scores, date ranges and fill counts, each returned
 * as a value for a caller to place in a larger object, which json_line can then turn into text.
 * Score values and components pass through number_or_null, and a score without a finite value also
 * carries a reason. Keys appear in the order they are first assigned, because Json keeps insertion
 * order, so reordering the assignments changes the output. add_warning is applied afterwards, to a
 * score already built.
 */
#include "io/json_values.h"

#include "catalog/model_table.h"

#include <cmath>

namespace orvalis::io {

Json number_or_null(double value)
{
    // JSON has no literal for NaN or the infinities.
    if (!std::isfinite(value))
        return nullptr;
    return value;
}

Json number_array(const std::vector<double>& values)
{
    Json array = Json::array();
    for (double v : values)
        array.push_back(number_or_null(v));
    return array;
}

Json score_json(int criterion, const orvalis_score& score)
{
    Json j = Json::object();
    j["value"] = number_or_null(score.value);
    if (criterion == ORVALIS_KGE) {
        j["r"] = number_or_null(score.r);
        j["alpha"] = number_or_null(score.alpha);
        j["beta"] = number_or_null(score.beta);
    } else if (criterion == ORVALIS_KGE2) {
        j["r"] = number_or_null(score.r);
        j["beta"] = number_or_null(score.beta);
        j["gamma"] = number_or_null(score.gamma);
    }
    j["steps"] = score.steps;
    if (!std::isfinite(score.value))
        j["reason"] = orvalis_undefined_reason(score.reason);
    return j;
}

Json composite_score_json(int criterion, const orvalis_score& score, const int part_transforms[2],
                          const orvalis_score part_scores[2])
{
    Json j = Json::object();
    j["value"] = number_or_null(score.value);
    j["steps"] = score.steps;
    if (!std::isfinite(score.value))
        j["reason"] = orvalis_undefined_reason(score.reason);
    Json parts = Json::object();
    // Each part is keyed by its transform's name, which is how add_warning later finds the
    // transform of a part.
    for (int k = 0; k < 2; ++k)
        parts[orvalis_transform_name(part_transforms[k])] = score_json(criterion, part_scores[k]);
    j["parts"] = parts;
    return j;
}

void add_warning(Json& score, int criterion, int transform)
{
    if (const char* why = criterion_warning(criterion, transform))
        score["warning"] = why;
    // The warning of a part is judged on its own transform, not the composite one. Parts made by
    // score_json have no "parts" key, so the recursion ends one level down; a part whose name is
    // not a known transform is left as it is.
    if (score.contains("parts"))
        for (auto& [name, part] : score["parts"].items())
            if (const Transform* t = transform_named(name))
                add_warning(part, criterion, t->code);
}

namespace {

Json range(const RowDates& dates, std::size_t first, std::size_t last)
{
    Json j = Json::object();
    j["first"] = dates.text(first);
    j["last"] = dates.text(last);
    return j;
}

} // namespace

Json warmup_json(const RowDates& dates, const RunWindow& window)
{
    if (!window.warmup)
        return nullptr;
    return range(dates, window.warmup_first, window.warmup_last);
}

Json period_json(const RowDates& dates, const RunWindow& window)
{
    return range(dates, window.period_first, window.period_last);
}

Json filled_json(std::uint64_t steps, std::uint64_t gaps)
{
    Json j = Json::object();
    j["steps"] = steps;
    j["gaps"] = gaps;
    return j;
}

// An indent of -1 keeps the text on one line, and dump escapes newlines inside strings, so the
// newline added here is the only one.
std::string json_line(const Json& value)
{
    // File names need not be UTF-8: bytes that are not are replaced.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace orvalis::io
