// A small stand-in for the classic Scilab host, enough to load ORVALISv01.so
// and drive its gateway the way the interpreter does: it owns the common
// areas com_, stack_ and intersci_ and the host routines the toolbox imports
// (sci_gateway, checkrhs_, checklhs_, getrhsvar_, createvar_, sciprint,
// error_), loads the toolbox with the system loader and runs one call at a
// time.
//
// How this host behaves where a real interpreter would have its own ways:
// - Variables live in one stack of doubles with a fixed capacity
//   (kStackDoubles, lowered with set_stack_capacity). Inputs are variables
//   1..n, placed in argument order; created variables take any later
//   number. A real matrix with stack index l starts 8 (l - 1) bytes into
//   stack_, an integer matrix 4 (l - 1) bytes in.
// - A new variable holds kFreshValue in every element until someone writes.
// - getrhsvar_ with type "i" on a real input converts it in place to 32-bit
//   integers (whole part, toward zero; NaN gives 0, values beyond the int
//   range saturate) and hands back the integer stack index. It refuses a
//   string matrix, an integer matrix asked as "d", a number that is not an
//   input and any other type letter.
// - createvar_ creates real ("d") matrices only; it refuses a negative size,
//   a size with no room left in the stack and a number that is an input.
// - checkrhs_ compares the input count stored in com_ (byte 44), checklhs_
//   the number of results asked.
// - Every refusal prints one line on the console in the host's own words
//   and gives 0. error_ records the error number and prints nothing.
// - sci_gateway clears the result designations, calls the interface
//   function, and, unless an error was raised, collects the variables named
//   by designations 1..(results asked); it stops at the first designation
//   that names no variable.
#ifndef ORVALIS_CLASSICHOST_STAND_IN_HOST_H
#define ORVALIS_CLASSICHOST_STAND_IN_HOST_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace classichost {

// Doubles the stack can hold at most.
constexpr long kStackDoubles = 1L << 20;
// What every element of a newly created variable holds.
constexpr double kFreshValue = -7777.0;
// Result designations the host clears and reports.
constexpr int kDesignationWords = 16;

// A host matrix, column-major. 'd' keeps its values in real, 'i' in int32,
// 'c' (a string matrix, which the host never delivers as numbers) in text.
struct HostMatrix {
    char type = 'd';
    int rows = 0;
    int cols = 0;
    std::vector<double> real;
    std::vector<std::int32_t> int32;
    std::vector<std::string> text;

    static HostMatrix reals(int rows, int cols, std::vector<double> values);
    static HostMatrix column(std::vector<double> values);   // n x 1
    static HostMatrix scalar(double value);                 // 1 x 1
    static HostMatrix ints(int rows, int cols, std::vector<std::int32_t> values);
    static HostMatrix strings(int rows, int cols, std::vector<std::string> values);
};

struct HostCall {
    std::vector<HostMatrix> results;     // as collected by sci_gateway
    std::vector<HostMatrix> inputs;      // variables 1..n after the call
    std::vector<int> created_numbers;    // numbers of the variables created
    std::vector<HostMatrix> created;     // those variables after the call
    int designations[kDesignationWords]; // intersci_ designations 1.. after the call
    std::string console;                 // everything printed on the host console
    int error = 0;                       // last error number raised, 0 if none
    bool dispatched = false;             // sci_gateway was called
    std::string entry_name;              // name string handed to sci_gateway
    int interface_return = 0;            // what the interface function returned
    int gateway_return = 0;              // what ORVALISv01_gateway_ returned
    int com_function_after = 0;          // com_ byte 32 after the call
    int com_input_count_after = 0;       // com_ byte 44 after the call
};

// Places the inputs as variables 1..n, stores the function number and the
// input count (the number of inputs, or input_count when given) in com_,
// and calls ORVALISv01_gateway_ of the loaded toolbox. Throws
// std::runtime_error when the toolbox cannot be loaded and
// std::length_error when the inputs alone do not fit in the stack.
HostCall call(int function_number, const std::vector<HostMatrix>& inputs, int results_asked,
              std::optional<int> input_count = std::nullopt);

// The console text since the start of the last call, host routines called
// directly afterwards included.
const std::string& console_text();

// Capacity of the stack in doubles, clamped to 0..kStackDoubles.
void set_stack_capacity(long doubles);

// The 32-bit word of com_ at a byte offset (a multiple of 4 below 256):
// read it back after a call, or place a raw value before the next one (call
// itself writes bytes 32 and 44).
int com_word(int byte);
void set_com_word(int byte, int value);

// Path of the toolbox library the host loads, and its loader handle (the
// library is loaded on first use and stays loaded).
const char* toolbox_path();
void* toolbox_handle();

} // namespace classichost

#endif
