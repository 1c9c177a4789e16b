// One description per toolbox function: its inputs with their types and
// shape rules, its results with their sizes and when they are created, the
// result designations and the call of the computation routine. Every surface
// (the classic gateway, the Scilab 6 gateway, the command line) is driven by
// these descriptions.
#ifndef ORVALIS_CATALOG_CATALOG_H
#define ORVALIS_CATALOG_CATALOG_H

namespace orvalis {

constexpr int kGatewayEntries = 10;

// Element type of a host matrix: 'd' real (double), 'i' 32-bit integer.
enum class ElementType : char { real = 'd', int32 = 'i' };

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

struct InputDescription {
    const char* name;      // what the argument is, in the field's words
    ElementType type;      // type the input is fetched as
    DimRule rows;
    DimRule cols;
    bool written;          // the computation writes into it (clamps in place)
};

// Size of one dimension of a result created before the shape check.
struct SizeRule {
    enum Kind { fixed, rows_of_input, cols_of_input } kind;
    int value; // the fixed size, or the 0-based index of the input
};

// Results created before the shape check take their size from these rules;
// those created after it take it from size_from_values.
struct ResultDescription {
    const char* name;      // column name on the command line, in snake_case
    const char* meaning;   // one line for help texts
    SizeRule rows;
    SizeRule cols;
};

enum class Creation { before_shape_check, after_shape_check };

struct FunctionDescription {
    int number;            // position in the gateway table, 1-based
    const char* name;      // name users call, e.g. "GR4J"
    const char* routine;   // computation name in the wrong-inputs message
    int min_inputs, max_inputs;
    int min_outputs, max_outputs;
    int n_inputs;
    const InputDescription* inputs;
    int n_results;
    const ResultDescription* results;      // in variable order (created in this order)
    Creation creation;
    // Checks of input values, made after the shape check (null: none).
    // Returns 0 when the values are acceptable, else the 1-based number of
    // the first input refused, with *expected saying what it should hold.
    int (*check_values)(const Arg* in, const char** expected);
    // Results created after the shape check take their size from input
    // values; false means the values give no valid size (wrong inputs).
    bool (*size_from_values)(const Arg* in, int result, int* rows, int* cols);
    const int* designations;        // n_results entries: result returned k-th
    void (*run)(const Arg* in, const Arg* out);
    // Checks that the Scilab 6 gateway and the command line make on top of
    // check_values (null: none), same contract: values the plain routine
    // answers without computing (an unknown mode), which the classic
    // gateway passes through as the routine's description says.
    int (*check_strict)(const Arg* in, const char** expected);
    // The 1-based input whose value sets the size of the results created
    // after the shape check (for messages about sizes that cannot be
    // served); 0 when sizes come from input shapes.
    int size_input;
};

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

} // namespace orvalis

#endif
