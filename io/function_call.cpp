#include "io/function_call.h"

#include "catalog/catalog.h"
#include "catalog/input_values.h"
#include "catalog/result_cap.h"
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

TraceRedirect::TraceRedirect(TraceSink sink)
{
    saved_ = orvalis_trace_mode();
    if (sink == TraceSink::standard_error)
        orvalis_set_trace(ORVALIS_TRACE_RECEIVER, to_standard_error, nullptr);
    else
        orvalis_set_trace(ORVALIS_TRACE_OFF, nullptr, nullptr);
}

TraceRedirect::~TraceRedirect()
{
    // The command line never sets a receiver of its own around a call.
    orvalis_set_trace(saved_ == ORVALIS_TRACE_OFF ? ORVALIS_TRACE_OFF : ORVALIS_TRACE_PRINT, nullptr, nullptr);
}

CallResult call_function(const FunctionSpec& f, std::vector<Matrix> inputs, TraceSink sink)
{
    if (static_cast<int>(inputs.size()) != f.n_inputs)
        throw Error(std::string(f.name) + ": wrong number of inputs", Error::output_failed);
    std::vector<int> rows(inputs.size()), cols(inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        rows[k] = inputs[k].rows;
        cols[k] = inputs[k].cols;
    }
    for (int k = 0; k < f.n_inputs; ++k)
        if (!input_shape_ok(f, k, rows.data(), cols.data()))
            throw Error(std::string(f.name) + ": wrong shape of the " + f.inputs[k].name);

    // Integer inputs get storage of their own type.
    std::vector<std::vector<int>> integers(inputs.size());
    std::vector<Arg> in(inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        if (f.inputs[k].type == ElementType::int32) {
            for (double x : inputs[k].values)
                integers[k].push_back(static_cast<int>(std::trunc(x)));
            in[k] = Arg{integers[k].data(), rows[k], cols[k]};
        } else {
            in[k] = Arg{inputs[k].values.data(), rows[k], cols[k]};
        }
    }
    const char* expected = "";
    if (const int refused = refused_input(f, in.data(), &expected))
        throw Error(std::string(f.name) + ": " + f.inputs[refused - 1].name + ": " + expected);

    // Every result's size, within the cap on result sizes, before any is
    // created.
    std::vector<int> result_rows(f.n_results), result_cols(f.n_results);
    for (int r = 0; r < f.n_results; ++r) {
        int& m = result_rows[r];
        int& n = result_cols[r];
        if (!result_size_of(f, r, in.data(), rows.data(), cols.data(), &m, &n))
            throw Error(std::string(f.name) + ": the inputs give no valid result size");
        if (!within_result_cap(m, n))
            throw Error(over_cap_refusal(f.name, size_argument(f, r), "a result", m, n,
                                           "raise it with the environment variable ORVALIS_MAX_RESULT_ELEMENTS"));
    }

    CallResult call;
    call.results.resize(f.n_results);
    std::vector<Arg> out(f.n_results);
    for (int r = 0; r < f.n_results; ++r) {
        const int m = result_rows[r], n = result_cols[r];
        Matrix& result = call.results[r];
        result.rows = m;
        result.cols = n;
        result.values.assign(static_cast<std::size_t>(m) * static_cast<std::size_t>(n), 0.0);
        out[r] = Arg{result.values.data(), m, n};
    }
    {
        TraceRedirect redirect(sink);
        f.run(in.data(), out.data());
    }
    call.inputs = std::move(inputs);
    return call;
}

} // namespace orvalis::io
