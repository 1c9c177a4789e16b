// Calling a toolbox function through its description: inputs as matrices,
// the shape rules and value checks of the description, results sized and
// created as it says, the routine run with its trace lines kept off the
// command line's own standard output.
#ifndef ORVALIS_IO_FUNCTION_CALL_H
#define ORVALIS_IO_FUNCTION_CALL_H

#include <vector>

namespace orvalis {
struct FunctionDescription;
}

namespace orvalis::io {

// A column-major matrix of doubles. Inputs of integer type are converted by
// truncation when the routine is called.
struct Matrix {
    std::vector<double> values;
    int rows = 0;
    int cols = 0;
};

Matrix scalar(double value);
Matrix column(const std::vector<double>& values);

// Where the trace lines that some routines print on standard output go.
enum class TraceSink { discard, standard_error };

// The routines' trace lines are discarded (nothing is formatted) or sent to
// standard error while an object lives, through the library's trace
// switch; standard output is left alone.
class TraceRedirect {
public:
    explicit TraceRedirect(TraceSink sink);
    ~TraceRedirect();
    TraceRedirect(const TraceRedirect&) = delete;
    TraceRedirect& operator=(const TraceRedirect&) = delete;

private:
    int saved_ = -1;
};

struct CallResult {
    std::vector<Matrix> results; // in the variable order of the description
    std::vector<Matrix> inputs;  // as the routine left them (clamps in place)
};

// Calls function f on the inputs. A shape or value the description refuses
// throws Error naming the input; the callers check their options first,
// so this is the last guard.
CallResult call_function(const FunctionDescription& f, std::vector<Matrix> inputs, TraceSink sink);

} // namespace orvalis::io

#endif
