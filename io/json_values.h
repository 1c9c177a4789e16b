// Values of the fitting subcommands' JSON output: numbers that read back
// exactly (NaN as null), criterion scores with their components, and the
// dates of a run window.
#ifndef ORVALIS_IO_JSON_VALUES_H
#define ORVALIS_IO_JSON_VALUES_H

#include "io/json_input.h"
#include "io/run_window.h"
#include "io/row_dates.h"

#include <cstdint>
#include "orvalis.h"

#include <vector>

namespace orvalis::io {

// A finite number as itself, anything else as null.
Json number_or_null(double value);

// An array of numbers.
Json number_array(const std::vector<double>& values);

// {"value": v, components..., "steps": n} with the components of the
// criterion (KGE: r, alpha, beta; KGE2: r, beta, gamma; the others none),
// and "reason" when the value is undefined (null).
Json score_json(int criterion, const orvalis_score& score);

// The score of a criterion on a composite transform: {"value": v, "steps":
// n, "reason" when undefined, "parts": {"none": score_json, "log": ...}},
// the criterion on each of the two simple transforms it is the mean of.
Json composite_score_json(int criterion, const orvalis_score& score, const int part_transforms[2],
                          const orvalis_score part_scores[2]);

// Adds "warning": why the criterion misleads on the transform
// (criterion_warning), to a score and to its parts, when it does.
void add_warning(Json& score, int criterion, int transform);

// {"first": date, "last": date} of the warm-up (null without one) and of
// the period, dates as written in the file.
Json warmup_json(const RowDates& dates, const RunWindow& window);
Json period_json(const RowDates& dates, const RunWindow& window);

// {"steps": n, "gaps": k}: the rows filled in gaps of the series' stamps.
Json filled_json(std::uint64_t steps, std::uint64_t gaps);

// One line of JSON text (no spaces), followed by a newline.
std::string json_line(const Json& value);

} // namespace orvalis::io

#endif
