// The call plan of a toolbox function: from its description and the inputs
// a surface has fetched, the checks of the inputs' shapes and values, the
// sizes of the results within the cap on result sizes, and the shapes the
// results take on surfaces that take vectors either way. Every surface
// (classic gateway, Scilab 6, Python, the command line) fetches its inputs,
// runs these steps, allocates the results and words the refusals; none
// checks an input by itself.
//
// A refusal is data: which function, which argument, what was expected and
// what was given. Each surface words it in its users' language
// (worded_refusal gives the toolbox wording Scilab and Python share).
#ifndef ORVALIS_CATALOG_CALL_PLAN_H
#define ORVALIS_CATALOG_CALL_PLAN_H

#include "catalog/catalog.h"

#include <string>

namespace orvalis {

// The most inputs or results a description may have on the surfaces.
constexpr int kMaxCallArguments = 18;

struct Refusal {
    enum Kind {
        none,
        input_count,    // fewest..most inputs expected
        output_count,   // fewest..most results expected
        unavailable,    // the description has more arguments than a call frame holds
        input_type,     // the argument is not a matrix of the description's type
        input_shape,    // the argument's shape breaks its rules: expected is the shape asked
        integer_values, // a real matrix where integers are asked holds a value that is none
        input_value,    // the argument's values are refused: expected says what it should hold
        no_result_size, // the values give no valid size for result number `result`
        over_cap,       // an array of rows by cols is over the cap on result sizes
        internal,       // a routine's status no input explains: status
    };
    Kind kind = none;
    const FunctionDescription* function = nullptr;
    int argument = 0;      // 1-based input concerned, 0: the inputs as a whole
    // input_shape, input_value: the last of the inputs argument.. refused
    // together (0: argument alone).
    int last_argument = 0;
    int status = 0;        // internal: the routine's status
    int result = 0;        // no_result_size: the 1-based result
    int fewest = 0;        // input_count, output_count: the counts expected
    int most = 0;
    int given = 0;         // input_count, output_count: the count given
    ElementType type = ElementType::real; // input_type: the type asked
    // input_shape: the shape asked ("A vector of 4 elements expected.");
    // input_value: what the input should hold, neutral: the constant pi is
    // written {pi}.
    std::string expected;
    bool copy = false;     // over_cap: a copy of an input, not a result
    // over_cap: the array asked for; input_shape: the shape given, as the
    // description sees it (rows -1: no shape the rules can fit).
    long long rows = 0;
    long long cols = 0;

    explicit operator bool() const { return kind != none; }
};

// The counts of a call on a surface with optional trailing inputs: nin
// inputs given (trailing ones with a default may be left out), nout results
// asked for.
Refusal check_counts(const FunctionDescription& f, int nin, int nout);

// Whether a call frame of kMaxCallArguments holds the description.
Refusal check_frame(const FunctionDescription& f);

// The counts of a call on a surface where every input is given (None or
// the like standing for a default): exactly the description's inputs.
Refusal check_input_count(const FunctionDescription& f, int nin);

// Input k (0-based) is not a matrix of the type its description asks for.
Refusal wrong_type(const FunctionDescription& f, int k);

// The shape input k given as given_rows by given_cols takes on a surface
// that takes vectors either way: a row where a column is asked is that
// column; the element-wise main series is the column of all its elements.
void described_shape(const FunctionDescription& f, int k, int given_rows, int given_cols, int* rows, int* cols);

// The shape rules of every input, in order (rows[], cols[] indexed like the
// inputs; a row count below 0 stands for a shape no rule can fit).
Refusal check_shapes(const FunctionDescription& f, const int* rows, const int* cols);

// The shape a series of given elements should have taken: the length of
// the longer series like (0-based input), which it must match: "A vector
// of 800 elements expected, as long as input argument #4; it has 799."
std::string series_length_expected(long long length, int like, long long given);

// The result of an element-wise function over a main series of count
// elements within the cap on result sizes: a surface that reads a matrix of
// any shape whole checks it from the count alone.
Refusal element_wise_within_cap(const FunctionDescription& f, long long count);

// A copy of input k of rows by cols within the cap on result sizes.
Refusal copy_within_cap(const FunctionDescription& f, int k, long long rows, long long cols);

// The integers of a real matrix given for an int32 input: every value whole
// and within range; false for the first that is not.
Refusal whole_values(const FunctionDescription& f, int k, const double* values, long long count);

// The description's checks of input values, then the strict ones (values
// the plain routine answers without computing). The classic gateway makes
// only the former: it passes the others to the routine as described.
enum class Strictness { description, strict };
Refusal check_values(const FunctionDescription& f, const Arg* in, Strictness strictness = Strictness::strict);

// Result r of rows by cols within the cap on result sizes (the refusal
// names the input that sets its size).
Refusal result_within_cap(const FunctionDescription& f, int r, long long rows, long long cols);

// The results sized from the input shapes alone, each within the cap: a
// surface that reads its inputs late checks these first.
Refusal shape_sized_results_within_cap(const FunctionDescription& f, const int* rows, const int* cols);

// Every result's size (result_rows[], result_cols[] indexed like the
// results), from the input shapes or values, each within the cap on result
// sizes, in order.
Refusal size_results(const FunctionDescription& f, const Arg* in, const int* rows, const int* cols,
                     int* result_rows, int* result_cols);

// Whether result r, of cols columns, takes the shape the main series was
// given in on a surface that takes vectors either way: a result shaped like
// the main series, one column or element-wise.
bool shaped_like_main_series(const FunctionDescription& f, int r, int cols);

// The shape result r of rows by cols takes on a surface that takes vectors
// either way, the main series given as main_rows by main_cols: a result
// shaped like the main series takes the shape it was given in (a row for a
// row of more than one value; any matrix for an element-wise series).
void shown_shape(const FunctionDescription& f, int r, int rows, int cols, int main_rows, int main_cols,
                 int* shown_rows, int* shown_cols);

// What a result holds before the routine runs: the elements a routine
// leaves unwritten (after GR4J refuses its time step, all but the first)
// read as not-a-number, never as stale memory.
void fill_unwritten(const Arg& result);

// The neutral text of an expectation with the constant pi worded as pi
// ("%pi" for Scilab, "math.pi" for Python).
std::string worded_expectation(const std::string& expected, const char* pi);

// How a surface that words refusals the toolbox way names what differs
// between hosts.
struct ToolboxWording {
    const char* pi;          // the constant pi in the host's language
    const char* raise_cap;   // how the host's user raises the cap on result sizes
};

// The toolbox wording of a refusal, as Scilab and Python give it:
// "GR4J: Wrong size for input argument #2: A vector of 4 elements expected."
std::string worded_refusal(const Refusal& refusal, const ToolboxWording& wording);

} // namespace orvalis

#endif
