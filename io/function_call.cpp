/*
 * Runs one function of the catalog on matrices and returns its results along with its inputs. The
 * shapes, then the values, then the result sizes are checked, and a refusal at any stage becomes
 * an Error before the function runs. Trace output is redirected only while the function itself is
 * running.
 */
#include "io/function_call.h"

#include "catalog/call_plan.h"
#include "catalog/catalog.h"
#include "io/error.h"
#include "orvalis.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace orvalis::io {

Matrix scalar(double value) { return Matrix{{value}, 1, 1}; }

Matrix column(const std::vector<double>& values)
{
    return Matrix{values, static_cast<int>(values.size()), 1};
}

namespace {

void to_standard_error(const char* text, void*)
{
    std::fputs(text, stderr);
}

} // namespace

// Saves the mode before changing it, so that the destructor can tell whether tracing was on.
TraceRedirect::TraceRedirect(TraceSink sink)
{
    saved_ = orvalis_trace_mode();
    if (sink == TraceSink::standard_error)
        orvalis_set_trace(ORVALIS_TRACE_RECEIVER, to_standard_error, nullptr);
    else
        orvalis_set_trace(ORVALIS_TRACE_OFF, nullptr, nullptr);
}

// Only the mode was saved, so tracing comes back either off or printing.
TraceRedirect::~TraceRedirect()
{
    // The command line never sets a receiver of its own around a call.
    orvalis_set_trace(saved_ == ORVALIS_TRACE_OFF ? ORVALIS_TRACE_OFF : ORVALIS_TRACE_PRINT, nullptr, nullptr);
}

namespace {

// The command line's wording of a refusal of the call plan: the function,
// then the input by what it is.
Error refused(const FunctionDescription& f, const Refusal& refusal)
{
    // Arguments are numbered from 1 in a refusal, hence the - 1 when indexing the inputs below.
    const std::string name = f.name;
    switch (refusal.kind) {
    case Refusal::input_shape:
        return Error(name + ": wrong shape of the " + f.inputs[refusal.argument - 1].name);
    case Refusal::input_value:
        return Error(name + ": " + f.inputs[refusal.argument - 1].name + ": " +
                       worded_expectation(refusal.expected, "pi"));
    case Refusal::no_result_size:
        return Error(name + ": the inputs give no valid result size");
    case Refusal::over_cap:
        return Error(worded_refusal(
            refusal, {"pi", "raise it with the environment variable ORVALIS_MAX_RESULT_ELEMENTS"}));
    default:
        return Error(name + ": wrong inputs");
    }
}

} // namespace

CallResult call_function(const FunctionDescription& f, std::vector<Matrix> inputs, TraceSink sink)
{
    // Comes first because the loops below index f.inputs by the position of each matrix given.
    if (static_cast<int>(inputs.size()) != f.n_inputs)
        throw Error(std::string(f.name) + ": wrong number of inputs", Error::output_failed);
    std::vector<int> rows(inputs.size()), cols(inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        rows[k] = inputs[k].rows;
        cols[k] = inputs[k].cols;
    }
    if (const Refusal refusal = check_shapes(f, rows.data(), cols.data())) throw refused(f, refusal);

    // Integer inputs get storage of their own type.
    std::vector<std::vector<int>> integers(inputs.size());
    // Holds pointers into integers and inputs, so neither may be resized once its entry is set.
    std::vector<Arg> in(inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        if (f.inputs[k].type == ElementType::int32) {
            // Fractions are cut towards zero, so -2.7 becomes -2, and check_values sees the
            // converted number.
            for (double x : inputs[k].values)
                integers[k].push_back(static_cast<int>(std::trunc(x)));
            in[k] = Arg{integers[k].data(), rows[k], cols[k]};
        } else {
            in[k] = Arg{inputs[k].values.data(), rows[k], cols[k]};
        }
    }
    if (const Refusal refusal = check_values(f, in.data())) throw refused(f, refusal);

    // Every result's size, within the cap on result sizes, before any is
    // created.
    std::vector<int> result_rows(f.n_results), result_cols(f.n_results);
    if (const Refusal refusal = size_results(f, in.data(), rows.data(), cols.data(), result_rows.data(),
                                             result_cols.data()))
        throw refused(f, refusal);

    CallResult call;
    call.results.resize(f.n_results);
    std::vector<Arg> out(f.n_results);
    for (int r = 0; r < f.n_results; ++r) {
        const int m = result_rows[r], n = result_cols[r];
        Matrix& result = call.results[r];
        result.rows = m;
        result.cols = n;
        // Each factor is widened before multiplying, so the product is not limited to the range of
        // int.
        result.values.resize(static_cast<std::size_t>(m) * static_cast<std::size_t>(n));
        out[r] = Arg{result.values.data(), m, n};
        // Must come before the run, or it could overwrite results.
        fill_unwritten(out[r]);
    }
    {
        // The inner block ends the redirect straight after the run, even when the run throws.
        TraceRedirect redirect(sink);
        f.run(in.data(), out.data());
    }
    // Moved only now, because the function read its inputs through pointers into these matrices.
    call.inputs = std::move(inputs);
    return call;
}

} // namespace orvalis::io
