/*
 * Takes a call from its argument counts to the sizes of its results, or stops it with a Refusal
 * that says why. Each check returns an empty Refusal to go on, or one holding the fields its kind
 * needs, which worded_refusal can later turn into text. The order matters: values are to be
 * checked only once the shapes are accepted, and size_results may read values, so it comes after
 * check_values. Arrays are indexed from 0 like the description's inputs or results, whereas the
 * argument and result numbers kept in a Refusal count from 1.
 */
#include "catalog/call_plan.h"

#include "catalog/input_shapes.h"
#include "catalog/input_values.h"
#include "catalog/result_cap.h"

#include "orvalis.h"

#include <cstdio>
#include <limits>

namespace orvalis {

namespace {

// The refusal keeps a pointer to f and not a copy, so f must outlive it.
Refusal refusal(const FunctionDescription& f, Refusal::Kind kind, int argument = 0)
{
    Refusal r;
    r.kind = kind;
    r.function = &f;
    r.argument = argument;
    return r;
}

Refusal counts(const FunctionDescription& f, Refusal::Kind kind, int fewest, int most, int given)
{
    Refusal r = refusal(f, kind);
    r.fewest = fewest;
    r.most = most;
    r.given = given;
    return r;
}

Refusal over_cap(const FunctionDescription& f, int argument, bool copy, long long rows, long long cols)
{
    Refusal r = refusal(f, Refusal::over_cap, argument);
    r.copy = copy;
    r.rows = rows;
    r.cols = cols;
    return r;
}

} // namespace

Refusal check_counts(const FunctionDescription& f, int nin, int nout)
{
    const int fewest = fewest_inputs(f);
    if (nin < fewest || nin > f.max_inputs) return counts(f, Refusal::input_count, fewest, f.max_inputs, nin);
    if (nout < f.min_outputs || nout > f.max_outputs)
        return counts(f, Refusal::output_count, f.min_outputs, f.max_outputs, nout);
    return check_frame(f);
}

Refusal check_frame(const FunctionDescription& f)
{
    // Later loops run over n_inputs, so a description whose max_inputs differs from the length of
    // its input table is refused as well.
    if (f.n_inputs > kMaxCallArguments || f.n_results > kMaxCallArguments || f.max_inputs != f.n_inputs)
        return refusal(f, Refusal::unavailable);
    return {};
}

Refusal check_input_count(const FunctionDescription& f, int nin)
{
    // A Refusal converts to true when it holds a reason, so !check_frame(f) means that the frame
    // fits.
    if (!check_frame(f) && nin == f.n_inputs) return {};
    return counts(f, Refusal::input_count, f.n_inputs, f.n_inputs, nin);
}

Refusal wrong_type(const FunctionDescription& f, int k)
{
    Refusal r = refusal(f, Refusal::input_type, k + 1);
    r.type = f.inputs[k].type;
    return r;
}

void described_shape(const FunctionDescription& f, int k, int given_rows, int given_cols, int* rows, int* cols)
{
    *rows = given_rows;
    *cols = given_cols;
    // A 3 by 4 element-wise main series becomes 12 by 1, and a 1 by 5 row where a column is asked
    // becomes 5 by 1. The product is an int, so the element count must fit one.
    if (f.element_wise && k == f.main_series) {
        *rows = given_rows * given_cols;
        *cols = 1;
    } else if (column_vector(f, k) && given_rows == 1 && given_cols != 1) {
        *rows = given_cols;
        *cols = 1;
    }
}

Refusal check_shapes(const FunctionDescription& f, const int* rows, const int* cols)
{
    for (int k = 0; k < f.n_inputs; ++k) {
        if (rows[k] >= 0 && input_shape_ok(f, k, rows, cols)) continue;
        Refusal r = refusal(f, Refusal::input_shape, k + 1);
        r.expected = expected_shape(f, k, rows);
        r.rows = rows[k];
        r.cols = cols[k];
        // A series whose length must be another's: the shorter of the two
        // is blamed, with both lengths.
        const DimRule& rule = f.inputs[k].rows;
        // Only a single column or an empty input can be compared by length; other shapes keep the
        // plain shape refusal.
        const bool vector = rows[k] >= 0 && (cols[k] == 1 || rows[k] == 0 || cols[k] == 0);
        if (vector && column_vector(f, k) && rule.kind == DimRule::rows_of_input) {
            const int j = rule.value;
            // Zero columns hold no elements whatever the row count, so 5 by 0 has length 0.
            const int given = cols[k] == 0 ? 0 : rows[k];
            // With 800 elements in input #4 and 799 in #5, #5 is blamed; with 801 in #5, #4 is
            // blamed for its 800 even though the loop stopped at #5.
            const int short_one = given < rows[j] ? k : j;
            const int long_one = short_one == k ? j : k;
            const int short_length = short_one == k ? given : rows[j];
            const int long_length = short_one == k ? rows[j] : given;
            r.argument = short_one + 1;
            r.expected = series_length_expected(long_length, long_one, short_length);
            r.rows = short_one == k ? rows[k] : rows[j];
            r.cols = short_one == k ? cols[k] : cols[j];
        }
        return r;
    }
    return {};
}

std::string series_length_expected(long long length, int like, long long given)
{
    return "A vector of " + std::to_string(length) + " elements expected, as long as input argument #" +
           std::to_string(like + 1) + "; it has " + std::to_string(given) + ".";
}

Refusal element_wise_within_cap(const FunctionDescription& f, long long count)
{
    // The result has one element per element of the series, so count by 1 is the size to test;
    // functions that are not element-wise pass at once.
    if (!f.element_wise || within_result_cap(count, 1)) return {};
    return over_cap(f, f.main_series + 1, false, count, 1);
}

Refusal copy_within_cap(const FunctionDescription& f, int k, long long rows, long long cols)
{
    if (within_result_cap(rows, cols)) return {};
    return over_cap(f, k + 1, true, rows, cols);
}

Refusal whole_values(const FunctionDescription& f, int k, const double* values, long long count)
{
    for (long long i = 0; i < count; ++i)
        if (!whole_int32(values[i])) return refusal(f, Refusal::integer_values, k + 1);
    return {};
}

Refusal check_values(const FunctionDescription& f, const Arg* in, Strictness strictness)
{
    // Starts as an empty text, so a check that refuses without setting it still leaves a valid
    // string; a null is turned into the same below.
    const char* expected = "";
    int refused = 0;
    if (strictness == Strictness::strict) {
        refused = refused_input(f, in, &expected);
    } else if (f.check_values != nullptr) {
        // Only the description's own check runs here; a function without one leaves refused at 0
        // and passes.
        refused = f.check_values(in, &expected);
    }
    if (refused == 0) return {};
    Refusal r = refusal(f, Refusal::input_value, refused);
    r.expected = expected != nullptr ? expected : "";
    return r;
}

Refusal result_within_cap(const FunctionDescription& f, int r, long long rows, long long cols)
{
    if (within_result_cap(rows, cols)) return {};
    return over_cap(f, size_argument(f, r), false, rows, cols);
}

Refusal shape_sized_results_within_cap(const FunctionDescription& f, const int* rows, const int* cols)
{
    for (int r = 0; r < f.n_results; ++r) {
        // Results sized from values cannot be sized yet and are left to size_results; AREG's
        // forecast table, whose width is L + 1, is one. A function that creates its results before
        // the shape check is sized from the shapes here even so.
        if (f.creation != Creation::before_shape_check && f.size_from_values != nullptr) continue;
        int result_rows = 0, result_cols = 0;
        result_size(f, r, rows, cols, &result_rows, &result_cols);
        if (Refusal refused = result_within_cap(f, r, result_rows, result_cols)) return refused;
    }
    return {};
}

Refusal size_results(const FunctionDescription& f, const Arg* in, const int* rows, const int* cols,
                     int* result_rows, int* result_cols)
{
    // Sizes are written one result at a time, so after a refusal the later entries of both arrays
    // are unset; use them only when the returned Refusal is empty.
    for (int r = 0; r < f.n_results; ++r) {
        if (!result_size_of(f, r, in, rows, cols, &result_rows[r], &result_cols[r])) {
            Refusal refused = refusal(f, Refusal::no_result_size);
            refused.result = r + 1;
            return refused;
        }
        if (Refusal refused = result_within_cap(f, r, result_rows[r], result_cols[r])) return refused;
    }
    return {};
}

bool shaped_like_main_series(const FunctionDescription& f, int r, int cols)
{
    return follows_main_series(f, f.main_series, r) && (f.element_wise || cols == 1);
}

void shown_shape(const FunctionDescription& f, int r, int rows, int cols, int main_rows, int main_cols,
                 int* shown_rows, int* shown_cols)
{
    *shown_rows = rows;
    *shown_cols = cols;
    // What follows undoes described_shape: a 12 by 1 result of a 3 by 4 element-wise series shows
    // as 3 by 4, and a 5 by 1 result of a 1 by 5 row as 1 by 5. Only the dimensions change; no
    // element is moved.
    if (!shaped_like_main_series(f, r, cols)) return;
    if (f.element_wise) {
        *shown_rows = main_rows;
        *shown_cols = main_cols;
    } else if (main_rows == 1 && main_cols > 1) {
        *shown_rows = 1;
        *shown_cols = rows;
    }
}

void fill_unwritten(const Arg& result)
{
    // The cast comes before the product, which is then 64-bit. The fill must come before the
    // routine runs, or it would erase the routine's values.
    const long long count = static_cast<long long>(result.rows) * result.cols;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (long long i = 0; i < count; ++i) result.real()[i] = nan;
}

std::string worded_expectation(const std::string& expected, const char* pi)
{
    static const std::string marker = "{pi}";
    std::string text;
    std::size_t from = 0;
    // from skips past each marker and the inserted text is not searched again, so a pi that itself
    // held the marker could not loop. "at most {pi}" with "%pi" becomes "at most %pi".
    for (std::size_t at = expected.find(marker); at != std::string::npos; at = expected.find(marker, from)) {
        text.append(expected, from, at - from);
        text += pi;
        from = at + marker.size();
    }
    text.append(expected, from, std::string::npos);
    return text;
}

namespace {

// "input argument #3", "input arguments #12 and #13", "input arguments #3 to #5".
std::string arguments_text(const Refusal& refusal)
{
    const int k = refusal.argument, last = refusal.last_argument;
    if (last <= k) return "input argument #" + std::to_string(k);
    return "input arguments #" + std::to_string(k) + (last == k + 1 ? " and #" : " to #") + std::to_string(last);
}

const char* type_expected(ElementType type)
{
    switch (type) {
    case ElementType::real: return "A real matrix expected.";
    case ElementType::int32: return "An int32 or real matrix expected.";
    case ElementType::text: return "A string expected.";
    case ElementType::texts: return "A matrix of strings expected.";
    }
    return "";
}

} // namespace

std::string worded_refusal(const Refusal& refusal, const ToolboxWording& wording)
{
    const char* name = refusal.function != nullptr ? refusal.function->name : "ORVALIS";
    const int k = refusal.argument;
    // snprintf cuts what does not fit, so the kinds that carry expected, a text of free length,
    // build a std::string instead.
    char text[512];
    switch (refusal.kind) {
    case Refusal::none:
        return "";
    case Refusal::input_count:
    case Refusal::output_count: {
        const char* what = refusal.kind == Refusal::input_count ? "input" : "output";
        if (refusal.fewest == refusal.most)
            std::snprintf(text, sizeof text, "%s: Wrong number of %s arguments: %d expected.", name, what,
                          refusal.fewest);
        else
            std::snprintf(text, sizeof text, "%s: Wrong number of %s arguments: %d to %d expected.", name, what,
                          refusal.fewest, refusal.most);
        return text;
    }
    case Refusal::unavailable:
        std::snprintf(text, sizeof text, "%s: This function is not available in this build.", name);
        return text;
    case Refusal::input_type:
        std::snprintf(text, sizeof text, "%s: Wrong type for input argument #%d: %s", name, k,
                      type_expected(refusal.type));
        return text;
    case Refusal::input_shape:
        return std::string(name) + ": Wrong size for " + arguments_text(refusal) + ": " + refusal.expected;
    case Refusal::integer_values:
        std::snprintf(text, sizeof text, "%s: Wrong value for input argument #%d: Integer values expected.", name,
                      k);
        return text;
    // The expectation of a value may hold {pi}, so this kind goes through worded_expectation,
    // which the shape refusal above does not need.
    case Refusal::input_value:
        return std::string(name) + ": Wrong value for " + arguments_text(refusal) + ": " +
               worded_expectation(refusal.expected, wording.pi);
    case Refusal::no_result_size:
        std::snprintf(text, sizeof text, "%s: Wrong value for the input arguments: no valid size for result #%d.",
                      name, refusal.result);
        return text;
    case Refusal::over_cap:
        // k is the input that sets the result's size, or the one being copied.
        return over_cap_refusal(name, k, refusal.copy ? "a copy of the input" : "a result", refusal.rows,
                                refusal.cols, wording.raise_cap);
    case Refusal::internal:
        std::snprintf(text, sizeof text, "%s: Internal error: %s.", name, orvalis_status_message(refusal.status));
        return text;
    }
    return "";
}

} // namespace orvalis
