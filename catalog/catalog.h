// One description per toolbox function: its inputs with their types and
// shape rules, its results with their sizes and when they are created, the
// result designations, the call of the computation routine, and how the
// surfaces that take vectors either way read it (the main series, an input
// converted element by element, inputs with a default). Every surface (the
// classic gateway, the Scilab 6 gateway, Python, the command line) is driven
// by these descriptions; catalog/call_plan.h holds the checks they share.
// The functions for fitting and judging the models are described with the
// same builders, their inputs ruled by shaped() and valued() (below), and
// checked by catalog/fitting_plan.h.
//
// A description is written with the builders below, so that it reads on its
// own:
//
//   const InputDescription kInputs[] = {
//       real_input("time step in hours", exactly(1), exactly(1)),
//       real_input("rainfall series", any_size(), exactly(1)),
//       real_input("PE series", rows_of(1), exactly(1)),
//   };
//   const FunctionDescription X_function = describe(4, "X", "c_X")
//       .with_inputs(kInputs).with_results(kResults, kDesignations)
//       .with_value_checks(check_values).with_main_series(1).running(run);
#ifndef ORVALIS_CATALOG_CATALOG_H
#define ORVALIS_CATALOG_CATALOG_H

namespace orvalis {

constexpr int kGatewayEntries = 10;

// Element type of a host matrix: 'd' real (double), 'i' 32-bit integer;
// the fitting functions also take names: 's' a single string, 'S' a
// matrix of strings.
enum class ElementType : char { real = 'd', int32 = 'i', text = 's', texts = 'S' };

// A matrix handed to or produced by a computation: column-major data.
struct Arg {
    void* data;
    int rows;
    int cols;
    double* real() const { return static_cast<double*>(data); }
    int* int32() const { return static_cast<int*>(data); }
};

// Rule on one dimension of an input.
struct DimRule {
    enum Kind { any, fixed, rows_of_input } kind;
    int value; // the fixed size, or the 0-based index of the input
};

// Size of one dimension of a result created before the shape check.
struct SizeRule {
    enum Kind { fixed, rows_of_input, cols_of_input } kind;
    int value; // the fixed size, or the 0-based index of the input
};

// The words of a dimension rule: exactly(4), rows_of(2) (the rows of the
// 0-based input 2), cols_of(2), any_size(); exactly and rows_of serve inputs
// and results alike.
struct Exactly {
    int size;
    constexpr operator DimRule() const { return {DimRule::fixed, size}; }
    constexpr operator SizeRule() const { return {SizeRule::fixed, size}; }
};
struct RowsOf {
    int input;
    constexpr operator DimRule() const { return {DimRule::rows_of_input, input}; }
    constexpr operator SizeRule() const { return {SizeRule::rows_of_input, input}; }
};
constexpr Exactly exactly(int size) { return {size}; }
constexpr RowsOf rows_of(int input) { return {input}; }
constexpr SizeRule cols_of(int input) { return {SizeRule::cols_of_input, input}; }
constexpr DimRule any_size() { return {DimRule::any, 0}; }
// A result sized from input values (size_from_values), not from shapes.
constexpr SizeRule from_values() { return {SizeRule::fixed, 0}; }

// The shape of an input of the functions for fitting and judging the
// models, which take vectors either way: a matrix (the rows and columns
// rules), one value, a vector, a non-empty vector, a vector of as many
// elements as input `value` (0-based), of `value` elements, of the
// parameters of model `value` (-1: the model another input names), a run
// state of model `value` (2 fill fractions or a whole state), one string,
// a matrix of strings, a snow state of the layers of input `value` (one
// threshold per layer or a whole state of 3 values per layer), a run state
// of the snow-coupled model `value` on the layers of the function's layer
// elevations (2 fill fractions or a whole state: the model's, then the snow
// state of every layer).
struct VectorRule {
    enum Kind {
        matrix,
        scalar,
        vector,
        non_empty,
        count_of,
        fixed_count,
        parameters_of,
        state_of,
        single,
        strings,
        layer_state_of,
        snow_model_state_of,
    };
    Kind kind;
    int value;
};

// What the values of an input of a fitting function must be: the name of a
// model; a time step of model `value` (-1: the named model); a whole number
// of steps from 0 to the count of input `value` (0-based); a warm-up of the
// series input `value`, at most all its steps but one, one year when left
// out; criterion names (all when left out); the name of a criterion a
// calibration uses (NSE when left out); a flow transform's name (none when
// left out); two fill fractions that are numbers (the model table's when
// left out); a seed; a number of model runs. The forcing routines' inputs
// (PE from daily temperatures, snow): a latitude in radians; a start date
// code (0, 1 January 1900, when left out); a share from 0 to 1; a finite
// number not below 0; an elevation, or layer elevations, in metres; the
// snow routine's precipitation gradient (per metre) and temperature lapse
// rate (degrees C per metre), finite numbers, the routine's defaults when
// left out; a time step of hours dividing the day below 24. The forecasts' counts: ensemble
// members (1 to 100000), lead days (1 to 3660), days between issue dates
// (1 at least), each its default when left out.
struct ValueRule {
    enum Kind {
        none,
        model,
        time_step,
        steps_within,
        warmup,
        criteria,
        criterion,
        transform,
        fill,
        seed,
        runs,
        latitude,
        start_code,
        share,
        non_negative,
        elevation,
        elevations,
        precipitation_gradient,
        lapse_rate,
        day_step,
        members,
        leads,
        every,
    };
    Kind kind;
    int value;
};

struct InputDescription {
    const char* name;      // what the argument is, in the field's words
    ElementType type;      // type the input is fetched as
    DimRule rows;
    DimRule cols;
    bool written;          // the computation writes into it (clamps in place)
    // The value a caller that leaves the input out gets (surfaces with
    // optional trailing inputs): a column of default_count values; 0: none.
    int default_count;
    double default_values[2];
    // The fitting functions' own rules (the ten toolbox functions: a
    // matrix, no value rule, never optional).
    VectorRule vector;
    ValueRule value;
    bool optional;         // may be left out, and takes the value rule's default

    // The computation writes into the input (a surface that keeps its
    // inputs intact hands it a copy).
    constexpr InputDescription written_in_place() const
    {
        InputDescription d = *this;
        d.written = true;
        return d;
    }
    constexpr InputDescription defaulting_to(double value) const
    {
        InputDescription d = *this;
        d.default_count = 1;
        d.default_values[0] = value;
        d.default_values[1] = 0.0;
        return d;
    }
    constexpr InputDescription defaulting_to(double first, double second) const
    {
        InputDescription d = *this;
        d.default_count = 2;
        d.default_values[0] = first;
        d.default_values[1] = second;
        return d;
    }
    constexpr InputDescription shaped(VectorRule::Kind kind, int of = 0) const
    {
        InputDescription d = *this;
        d.vector = {kind, of};
        return d;
    }
    constexpr InputDescription valued(ValueRule::Kind kind, int of = 0) const
    {
        InputDescription d = *this;
        d.value = {kind, of};
        return d;
    }
    constexpr InputDescription left_out_allowed() const
    {
        InputDescription d = *this;
        d.optional = true;
        return d;
    }
};

constexpr InputDescription real_input(const char* name, DimRule rows, DimRule cols)
{
    return {name, ElementType::real, rows, cols, false, 0, {0.0, 0.0}, {VectorRule::matrix, 0},
            {ValueRule::none, 0}, false};
}
constexpr InputDescription int32_input(const char* name, DimRule rows, DimRule cols)
{
    return {name, ElementType::int32, rows, cols, false, 0, {0.0, 0.0}, {VectorRule::matrix, 0},
            {ValueRule::none, 0}, false};
}
// The inputs of the fitting functions: real values, a name, names; their
// shape and values ruled by shaped() and valued().
constexpr InputDescription fitting_input(const char* name, VectorRule::Kind shape, int of = 0)
{
    return real_input(name, any_size(), any_size()).shaped(shape, of);
}
constexpr InputDescription name_input(const char* name)
{
    InputDescription d = fitting_input(name, VectorRule::single);
    d.type = ElementType::text;
    return d;
}
constexpr InputDescription names_input(const char* name)
{
    InputDescription d = fitting_input(name, VectorRule::strings);
    d.type = ElementType::texts;
    return d;
}

// Results created before the shape check take their size from these rules;
// those created after it take it from size_from_values.
struct ResultDescription {
    const char* name;      // column name on the command line, in snake_case
    const char* meaning;   // one line for help texts
    SizeRule rows;
    SizeRule cols;
};

constexpr ResultDescription result(const char* name, const char* meaning, SizeRule rows, SizeRule cols)
{
    return {name, meaning, rows, cols};
}

enum class Creation { before_shape_check, after_shape_check };

// A value check: 0 when the values are acceptable, else the 1-based number
// of the first input refused, with *expected saying what it should hold.
// The text is neutral: the constant pi is written {pi}, which each surface
// words in its users' language (catalog/call_plan.h, worded_expectation).
using ValueCheck = int (*)(const Arg* in, const char** expected);

struct FunctionDescription {
    int number;            // position in the gateway table, 1-based
    const char* name;      // name users call, e.g. "GR4J"
    const char* routine;   // computation name in the wrong-inputs message
    int min_inputs, max_inputs;
    int min_outputs, max_outputs;
    int n_inputs;
    const InputDescription* inputs;
    int n_results;
    const ResultDescription* results; // in variable order (created in this order)
    Creation creation;
    // Checks of input values, made after the shape check (null: none).
    ValueCheck check_values;
    // Results created after the shape check take their size from input
    // values; false means the values give no valid size (wrong inputs).
    bool (*size_from_values)(const Arg* in, int result, int* rows, int* cols);
    const int* designations;        // n_results entries: result returned k-th
    void (*run)(const Arg* in, const Arg* out);
    // Checks that the Scilab 6 gateway, Python and the command line make on
    // top of check_values (null: none), same contract: values the plain
    // routine answers without computing (an unknown mode), which the classic
    // gateway passes through as the routine's description says.
    ValueCheck check_strict;
    // The 1-based input whose value sets the size of the results created
    // after the shape check (for messages about sizes that cannot be
    // served); 0 when sizes come from input shapes.
    int size_input;
    // The 0-based input whose orientation (or shape) the results shaped
    // like it follow on surfaces that take vectors either way; -1: none.
    int main_series;
    // The main series is converted element by element (CONVDATE's values):
    // such surfaces take a matrix of any shape whole, and its results have
    // that shape.
    bool element_wise;

    // Builders: each returns the description with one more part set.
    template <int N>
    constexpr FunctionDescription with_inputs(const InputDescription (&list)[N]) const
    {
        FunctionDescription d = *this;
        d.n_inputs = d.min_inputs = d.max_inputs = N;
        d.inputs = list;
        return d;
    }
    // The results in variable order, and which is returned first, second...
    // A call asks for one result up to all of them.
    template <int N>
    constexpr FunctionDescription with_results(const ResultDescription (&list)[N], const int (&returned)[N]) const
    {
        FunctionDescription d = *this;
        d.n_results = d.max_outputs = N;
        d.min_outputs = 1;
        d.results = list;
        d.designations = returned;
        return d;
    }
    // The first count inputs of a list (a surface that offers fewer of a
    // function's trailing inputs).
    template <int N>
    constexpr FunctionDescription with_leading_inputs(const InputDescription (&list)[N], int count) const
    {
        FunctionDescription d = *this;
        d.n_inputs = d.min_inputs = d.max_inputs = count <= N ? count : N;
        d.inputs = list;
        return d;
    }
    // The 1-based input whose values set the size of the series results
    // (the fitting functions, which size their results from values).
    constexpr FunctionDescription with_series_sized_by(int input) const
    {
        FunctionDescription d = *this;
        d.creation = Creation::after_shape_check;
        d.size_input = input;
        return d;
    }
    constexpr FunctionDescription with_value_checks(ValueCheck check) const
    {
        FunctionDescription d = *this;
        d.check_values = check;
        return d;
    }
    constexpr FunctionDescription with_strict_checks(ValueCheck check) const
    {
        FunctionDescription d = *this;
        d.check_strict = check;
        return d;
    }
    // Results created after the shape check, sized by the values of the
    // 1-based input size_input.
    constexpr FunctionDescription with_sizes_from_values(bool (*sizes)(const Arg*, int, int*, int*),
                                                         int sized_by) const
    {
        FunctionDescription d = *this;
        d.creation = Creation::after_shape_check;
        d.size_from_values = sizes;
        d.size_input = sized_by;
        return d;
    }
    constexpr FunctionDescription with_main_series(int input) const
    {
        FunctionDescription d = *this;
        d.main_series = input;
        return d;
    }
    constexpr FunctionDescription with_element_wise(int input) const
    {
        FunctionDescription d = with_main_series(input);
        d.element_wise = true;
        return d;
    }
    constexpr FunctionDescription running(void (*routine)(const Arg*, const Arg*)) const
    {
        FunctionDescription d = *this;
        d.run = routine;
        return d;
    }
};

// The start of a description: function number, the name users call and the
// computation's name; no inputs, results or checks yet.
constexpr FunctionDescription describe(int number, const char* name, const char* routine)
{
    return {number, name, routine, 0, 0, 0, 0, 0, nullptr, 0, nullptr, Creation::before_shape_check,
            nullptr, nullptr, nullptr, nullptr, nullptr, 0, -1, false};
}

// The description of function number 1..10, or nullptr when this build has
// no such function.
const FunctionDescription* function_by_number(int number);
// The description of a function by the name users call, or nullptr.
const FunctionDescription* function_by_name(const char* name);

// Whether input k of the given shape satisfies its rules, given the shapes
// of all inputs (rows[], cols[] indexed like the inputs).
bool input_shape_ok(const FunctionDescription& f, int k, const int* rows, const int* cols);

// Size of result r when created before the shape check.
void result_size(const FunctionDescription& f, int r, const int* rows, const int* cols,
                 int* out_rows, int* out_cols);

// The fewest inputs a call may give on a surface with optional trailing
// inputs: the description's count, less the trailing inputs with a default
// or that may be left out.
int fewest_inputs(const FunctionDescription& f);

} // namespace orvalis

#endif
