// The stand-in classic host: common areas, host routines and the call driver.
#include "classichost/stand_in_host.h"

#include "gateway/classic_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

// ---- Common areas -----------------------------------------------------------

namespace {
// 64 words of 4 bytes: the byte offsets com_at accepts run from 0 to 252 in steps of 4.
constexpr int kComWords = 64;
constexpr int kDesignationFirstWord = ORVALIS_INTERSCI_DESIGNATION_BYTE / 4;
} // namespace

extern "C" {
// These have C linkage and external names so that the toolbox can share them with the host; the
// layout is addressed by byte offsets and stack indices, so sizes and element types must stay in
// step with both sides.
int com_[kComWords];
double stack_[classichost::kStackDoubles];
int intersci_[kDesignationFirstWord + classichost::kDesignationWords];
}

namespace classichost {

namespace {

constexpr int kMaxVariables = 64;

// A numbered variable of the call. Real and integer data live in stack_ from offset on; strings
// take no stack room and live in text.
struct Variable {
    bool exists = false;
    char type = 'd';     // 'd', 'i' or 'c'
    int rows = 0, cols = 0;
    long offset = 0;     // first double of its storage in stack_
    std::vector<std::string> text; // a string matrix keeps its text here
};

// What one call leaves behind. call() replaces it whole before each run and carries over only
// capacity, so there is one call at a time and its results must be copied out before the next.
struct HostState {
    Variable vars[kMaxVariables + 1]; // numbers 1..kMaxVariables
    int input_count_placed = 0;
    long top = 0;                      // doubles in use
    long capacity = kStackDoubles;
    int results_asked = 0;
    std::string console;
    int error = 0;
    bool dispatched = false;
    std::string entry_name;
    int interface_return = 0;
    std::vector<HostMatrix> results;
};
HostState host;

// Turns a byte offset into a word of com_: byte 12 is com_[3]. Returns a reference, so the same
// check guards reads and writes.
int& com_at(int byte)
{
    if (byte < 0 || byte % 4 != 0 || byte / 4 >= kComWords)
        throw std::out_of_range("com_ word outside the common area");
    return com_[byte / 4];
}

// The variable number designated for result k, counted from 1; callers keep k within 1 to
// kDesignationWords.
int& designation(int k)
{
    return intersci_[kDesignationFirstWord + k - 1];
}

long element_count(int rows, int cols)
{
    // Widened before multiplying: where long has 64 bits, 50000 by 50000 gives 2.5e9 rather than
    // overflowing an int.
    return static_cast<long>(rows) * cols;
}

long doubles_for(char type, long elements)
{
    // Two 32-bit integers share a double, rounded up: 5 integers take 3 doubles.
    return type == 'i' ? (elements + 1) / 2 : type == 'c' ? 0 : elements;
}

double* real_data(const Variable& v)
{
    return stack_ + v.offset;
}

std::int32_t* int_data(const Variable& v)
{
    return reinterpret_cast<std::int32_t*>(stack_ + v.offset);
}

// Stack index handed to the toolbox: real data at 8 (l - 1) bytes, integer
// data at 4 (l - 1) bytes.
int stack_index(const Variable& v)
{
    // Both forms count from 1 and name the same byte: at offset 10 a real gets index 11, 8 * 10 =
    // 80, and an integer index 21, 4 * 20 = 80.
    return static_cast<int>(v.type == 'i' ? 2 * v.offset + 1 : v.offset + 1);
}

// Appends formatted text to the console, whatever its length.
void console_vprint(const char* format, va_list args)
{
    va_list again;
    // The measuring vsnprintf uses up args, so the second one needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    if (length > 0) {
        // One more char for the terminator, which is not appended to the console.
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        host.console.append(text.data(), static_cast<size_t>(length));
    }
    va_end(again);
}

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// arguments against the format.
void host_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void host_print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    console_vprint(format, args);
    va_end(args);
}

// Reserves storage for a variable; false when the stack has no room.
bool reserve(Variable& v, char type, int rows, int cols)
{
    const long need = doubles_for(type, element_count(rows, cols));
    // Storage is handed out from the top upwards and none is given back during a call; a variable
    // reserved twice moves to new storage.
    if (need > host.capacity - host.top) return false;
    v.exists = true;
    v.type = type;
    v.rows = rows;
    v.cols = cols;
    v.offset = host.top;
    v.text.clear();
    host.top += need;
    return true;
}

// Copies the contents out, so the matrix stays valid when the next call reuses the stack.
HostMatrix read_variable(const Variable& v)
{
    HostMatrix m;
    m.type = v.type;
    m.rows = v.rows;
    m.cols = v.cols;
    const long n = element_count(v.rows, v.cols);
    if (v.type == 'd') m.real.assign(real_data(v), real_data(v) + n);
    if (v.type == 'i') m.int32.assign(int_data(v), int_data(v) + n);
    if (v.type == 'c') m.text = v.text;
    return m;
}

std::int32_t whole_part(double x)
{
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so these cases
    // are settled before the cast: NaN gives 0, the rest the nearest limit. Otherwise 2.9 gives 2
    // and -2.9 gives -2.
    if (std::isnan(x)) return 0;
    if (x <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (x >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<std::int32_t>(x); // truncation toward zero
}

// Real input turned into 32-bit integers in the same storage: integer i is
// written at byte 4i, after double i (at byte 8i) has been read.
void convert_to_int32(Variable& v)
{
    const long n = element_count(v.rows, v.cols);
    char* bytes = reinterpret_cast<char*>(real_data(v));
    // Must run upwards: integer 1 lands on bytes 4 to 7, inside double 0, which has been read by
    // then. Downwards, it would overwrite doubles still to be read. memcpy avoids accessing the
    // storage through the wrong type.
    for (long i = 0; i < n; ++i) {
        double x;
        std::memcpy(&x, bytes + 8 * i, sizeof x);
        const std::int32_t k = whole_part(x);
        std::memcpy(bytes + 4 * i, &k, sizeof k);
    }
    // The offset stays, but from here on stack_index and read_variable treat the storage as
    // integers.
    v.type = 'i';
}

const char* type_words(char type)
{
    return type == 'd' ? "a real matrix" : type == 'i' ? "an integer matrix" : "a string matrix";
}

// Shared by checkrhs_ and checklhs_. Names come with a length, as Fortran passes them, hence the
// %.*s; the bounds are inclusive.
bool check_count(const char* which, const char* fname, unsigned long fname_len, int given,
                 int minimum, int maximum)
{
    if (given >= minimum && given <= maximum) return true;
    host_print("%.*s: wrong number of %s arguments: %d given, %d to %d expected\n",
               static_cast<int>(fname_len), fname, which, given, minimum, maximum);
    return false;
}

// Kept from the first successful load on and reused by later calls.
void* loaded_toolbox = nullptr;

} // namespace

// ---- Host routines the toolbox imports --------------------------------------

extern "C" {

// Runs one interface function and collects its results. The designations are cleared first so that
// those read afterwards were written by this function; its return value is only recorded, and this
// routine returns 0 either way.
int sci_gateway(char* name, orvalis_interface_fn fn)
{
    for (int k = 1; k <= kDesignationWords; ++k) designation(k) = 0;
    host.dispatched = true;
    host.entry_name = name;
    host.interface_return = fn(name);
    // An error raised during the function leaves the call without results.
    if (host.error != 0) return 0;
    for (int k = 1; k <= host.results_asked && k <= kDesignationWords; ++k) {
        const int number = designation(k);
        // Collection stops at the first designation that names no existing variable: with 3
        // results asked and designations 10, 9, 0, two are returned if both variables exist.
        if (number < 1 || number > kMaxVariables || !host.vars[number].exists) break;
        host.results.push_back(read_variable(host.vars[number]));
    }
    return 0;
}

int checkrhs_(char* fname, int* minimum, int* maximum, unsigned long fname_len)
{
    // Reads the count from the common area, not from the inputs placed, so an input_count given to
    // call() is what gets checked.
    return check_count("input", fname, fname_len, com_at(ORVALIS_COM_INPUT_COUNT_BYTE),
                       *minimum, *maximum);
}

int checklhs_(char* fname, int* minimum, int* maximum, unsigned long fname_len)
{
    return check_count("output", fname, fname_len, host.results_asked, *minimum, *maximum);
}

// Hands the toolbox the shape and stack index of an input, without copying. The outputs are
// written only on success; a refusal prints a line and returns 0.
int getrhsvar_(int* number, char* type, int* rows, int* cols, int* index, unsigned long type_len)
{
    const int k = *number;
    if (k < 1 || k > host.input_count_placed) {
        host_print("getrhsvar: argument %d does not exist (%d given)\n", k, host.input_count_placed);
        return 0;
    }
    Variable& v = host.vars[k];
    // A type of any length but 1 becomes '?', which matches nothing and ends in the unknown type
    // message.
    const char asked = type_len == 1 ? type[0] : '?';
    const bool deliverable = (asked == 'd' && v.type == 'd') ||
                             (asked == 'i' && (v.type == 'd' || v.type == 'i'));
    if (!deliverable) {
        if (asked == 'd' || asked == 'i')
            host_print("getrhsvar: argument %d is %s; %s was expected\n", k, type_words(v.type),
                       type_words(asked));
        else
            host_print("getrhsvar: argument %d: unknown type \"%.*s\"\n", k,
                       static_cast<int>(type_len), type);
        return 0;
    }
    // The conversion changes the input itself: a later request for it as 'd' is refused, and
    // call() reports it as integers.
    if (asked == 'i' && v.type == 'd') convert_to_int32(v);
    *rows = v.rows;
    *cols = v.cols;
    *index = stack_index(v);
    return 1;
}

int createvar_(int* number, char* type, int* rows, int* cols, int* index, unsigned long type_len)
{
    const int k = *number;
    if (k < 1 || k > kMaxVariables) {
        host_print("createvar: variable number %d out of range 1 to %d\n", k, kMaxVariables);
        return 0;
    }
    // Numbers up to the count of inputs placed belong to the inputs, so with 5 inputs the first
    // variable that can be created is 6.
    if (k <= host.input_count_placed) {
        host_print("createvar: variable %d is an input of the call\n", k);
        return 0;
    }
    if (type_len != 1 || type[0] != 'd') {
        host_print("createvar: variable %d: only real matrices (\"d\") can be created\n", k);
        return 0;
    }
    if (*rows < 0 || *cols < 0) {
        host_print("createvar: variable %d: negative size %d x %d\n", k, *rows, *cols);
        return 0;
    }
    Variable& v = host.vars[k];
    if (!reserve(v, 'd', *rows, *cols)) {
        host_print("createvar: no room left in the stack for variable %d (%d x %d)\n", k, *rows,
                   *cols);
        return 0;
    }
    const long n = element_count(v.rows, v.cols);
    // Elements the toolbox never writes read back as kFreshValue, not as leftovers of an earlier
    // call, since the stack is not cleared between calls.
    for (long i = 0; i < n; ++i) real_data(v)[i] = kFreshValue;
    *index = stack_index(v);
    return 1;
}

void sciprint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    console_vprint(format, args);
    va_end(args);
}

int error_(int* number)
{
    // Only records the number; the interface function keeps running until it returns, and
    // sci_gateway then looks at it.
    host.error = *number;
    return 0;
}

} // extern "C"

// ---- Test-facing driver -----------------------------------------------------

HostMatrix HostMatrix::reals(int rows, int cols, std::vector<double> values)
{
    // The number of values is not compared with the shape here; call() does that when it places
    // the matrix.
    HostMatrix m;
    m.type = 'd';
    m.rows = rows;
    m.cols = cols;
    m.real = std::move(values);
    return m;
}

HostMatrix HostMatrix::column(std::vector<double> values)
{
    // The size is taken before the move, because the order in which arguments are evaluated is not
    // fixed.
    const int n = static_cast<int>(values.size());
    return reals(n, 1, std::move(values));
}

HostMatrix HostMatrix::scalar(double value)
{
    return reals(1, 1, {value});
}

HostMatrix HostMatrix::ints(int rows, int cols, std::vector<std::int32_t> values)
{
    HostMatrix m;
    m.type = 'i';
    m.rows = rows;
    m.cols = cols;
    m.int32 = std::move(values);
    return m;
}

HostMatrix HostMatrix::strings(int rows, int cols, std::vector<std::string> values)
{
    HostMatrix m;
    m.type = 'c';
    m.rows = rows;
    m.cols = cols;
    m.text = std::move(values);
    return m;
}

const std::string& console_text()
{
    return host.console;
}

void set_stack_capacity(long doubles)
{
    // Clamped to 0 to kStackDoubles, the real size of stack_. It holds for later calls until set
    // again.
    host.capacity = doubles < 0 ? 0 : doubles > kStackDoubles ? kStackDoubles : doubles;
}

int com_word(int byte)
{
    return com_at(byte);
}

void set_com_word(int byte, int value)
{
    // call() overwrites the function number and input count words, so values set there beforehand
    // do not last; other words keep theirs.
    com_at(byte) = value;
}

const char* toolbox_path()
{
    return ORVALIS_TOOLBOX_PATH;
}

void* toolbox_handle()
{
    if (loaded_toolbox == nullptr) {
        // RTLD_NOW resolves the toolbox's symbols at load, so a missing host routine fails here
        // rather than in the middle of a call. A failed load leaves the handle null and the next
        // request tries again.
        loaded_toolbox = dlopen(toolbox_path(), RTLD_NOW);
        if (loaded_toolbox == nullptr)
            throw std::runtime_error(std::string("cannot load the toolbox: ") + dlerror());
    }
    return loaded_toolbox;
}

// Places the inputs as variables 1, 2 and so on, fills in the common area, runs the gateway and
// copies out what it left. Throws when the toolbox cannot be loaded or lacks the gateway, or when
// the inputs do not fit.
HostCall call(int function_number, const std::vector<HostMatrix>& inputs, int results_asked,
              std::optional<int> input_count)
{
    using Gateway = int (*)();
    auto gateway = reinterpret_cast<Gateway>(dlsym(toolbox_handle(), "ORVALISv01_gateway_"));
    if (gateway == nullptr)
        throw std::runtime_error("the toolbox exports no ORVALISv01_gateway_");
    if (static_cast<int>(inputs.size()) > kMaxVariables)
        throw std::length_error("more inputs than the host has variables");

    const long capacity = host.capacity;
    host = HostState{};
    host.capacity = capacity;
    host.results_asked = results_asked;
    // sci_gateway clears these too, but a call that never reaches it must not report the
    // designations of the call before.
    for (int k = 1; k <= kDesignationWords; ++k) designation(k) = 0;

    for (const HostMatrix& m : inputs) {
        Variable& v = host.vars[++host.input_count_placed];
        const long n = element_count(m.rows, m.cols);
        // Signs are checked before reserve, as two negative sizes would multiply to a positive
        // count.
        if (m.rows < 0 || m.cols < 0 || !reserve(v, m.type, m.rows, m.cols))
            throw std::length_error("the inputs do not fit in the host's stack");
        if (m.type == 'd') {
            if (static_cast<long>(m.real.size()) != n) throw std::length_error("real data size");
            std::copy(m.real.begin(), m.real.end(), real_data(v));
        } else if (m.type == 'i') {
            if (static_cast<long>(m.int32.size()) != n) throw std::length_error("integer data size");
            std::copy(m.int32.begin(), m.int32.end(), int_data(v));
        } else {
            v.text = m.text;
        }
    }

    com_at(ORVALIS_COM_FUNCTION_BYTE) = function_number;
    // input_count lets a test announce another number of inputs than it places.
    com_at(ORVALIS_COM_INPUT_COUNT_BYTE) =
        input_count.value_or(static_cast<int>(inputs.size()));

    HostCall out;
    out.gateway_return = gateway();

    out.results = std::move(host.results);
    // Read after the gateway has run, so values written in place and conversions to integers show.
    for (int k = 1; k <= host.input_count_placed; ++k) out.inputs.push_back(read_variable(host.vars[k]));
    // Variables the toolbox created, in ascending number, whether or not they were designated as
    // results.
    for (int k = host.input_count_placed + 1; k <= kMaxVariables; ++k) {
        if (!host.vars[k].exists) continue;
        out.created_numbers.push_back(k);
        out.created.push_back(read_variable(host.vars[k]));
    }
    for (int k = 1; k <= kDesignationWords; ++k) out.designations[k - 1] = designation(k);
    out.console = host.console;
    out.error = host.error;
    out.dispatched = host.dispatched;
    out.entry_name = host.entry_name;
    out.interface_return = host.interface_return;
    // Read back from the common area to show any change the toolbox made to these words.
    out.com_function_after = com_at(ORVALIS_COM_FUNCTION_BYTE);
    out.com_input_count_after = com_at(ORVALIS_COM_INPUT_COUNT_BYTE);
    return out;
}

} // namespace classichost
