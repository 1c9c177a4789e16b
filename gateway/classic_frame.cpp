#include "gateway/classic_frame.h"

#include "catalog/call_plan.h"
#include "catalog/catalog.h"
#include "gateway/classic_host.h"

#include <cstring>
#include <string>

namespace orvalis {

namespace {

constexpr int kMaxArgs = 8;
constexpr int kWrongInputsError = 999;

// Argument descriptors handed to the host by address. The host is called
// from one thread, one call at a time; every call rewrites them.
struct Descriptors {
    int number;               // variable number, and error code 999
    int minimum, maximum;     // count bounds under test
    int rows[kMaxArgs], cols[kMaxArgs], index[kMaxArgs];         // inputs
    int out_rows[kMaxArgs], out_cols[kMaxArgs], out_index[kMaxArgs]; // results
};
Descriptors d;

char kReal[] = "d";
char kInt32[] = "i";

void* stack_data(ElementType type, int index)
{
    char* base = reinterpret_cast<char*>(stack_);
    const long offset = static_cast<long>(index) - 1;
    return type == ElementType::int32 ? base + 4 * offset : base + 8 * offset;
}

int* designation_word(int k)
{
    return reinterpret_cast<int*>(reinterpret_cast<char*>(intersci_) +
                                  ORVALIS_INTERSCI_DESIGNATION_BYTE + 4 * (k - 1));
}

// Every result within the cap on result sizes, else the refusal printed
// (what the function, the argument and the sizes are, how to raise the
// cap) and error 999 raised: nothing is created.
bool results_within_cap(const FunctionDescription& f)
{
    const ToolboxWording classic{"%pi",
                                 "raise it with orvalis_set_result_cap or the environment variable "
                                 "ORVALIS_MAX_RESULT_ELEMENTS"};
    for (int r = 0; r < f.n_results; ++r) {
        const Refusal refused = result_within_cap(f, r, d.out_rows[r], d.out_cols[r]);
        if (!refused) continue;
        sciprint("%s \r\n", worded_refusal(refused, classic).c_str());
        d.number = kWrongInputsError;
        error_(&d.number);
        return false;
    }
    return true;
}

bool create_results(const FunctionDescription& f)
{
    if (!results_within_cap(f)) return false;
    for (int r = 0; r < f.n_results; ++r) {
        d.number = f.n_inputs + 1 + r;
        if (!createvar_(&d.number, kReal, &d.out_rows[r], &d.out_cols[r], &d.out_index[r], 1))
            return false;
    }
    return true;
}

} // namespace

int run_classic_frame(const FunctionDescription& f, char* fname)
{
    const unsigned long name_len = std::strlen(fname);

    d.minimum = f.min_inputs;
    d.maximum = f.max_inputs;
    if (!checkrhs_(fname, &d.minimum, &d.maximum, name_len)) return 0;
    d.minimum = f.min_outputs;
    d.maximum = f.max_outputs;
    if (!checklhs_(fname, &d.minimum, &d.maximum, name_len)) return 0;

    for (int k = 0; k < f.n_inputs; ++k) {
        d.number = k + 1;
        char* type = f.inputs[k].type == ElementType::int32 ? kInt32 : kReal;
        if (!getrhsvar_(&d.number, type, &d.rows[k], &d.cols[k], &d.index[k], 1)) return 0;
    }

    if (f.creation == Creation::before_shape_check) {
        for (int r = 0; r < f.n_results; ++r)
            result_size(f, r, d.rows, d.cols, &d.out_rows[r], &d.out_cols[r]);
        if (!create_results(f)) return 0;
    }

    Arg in[kMaxArgs];
    for (int k = 0; k < f.n_inputs; ++k)
        in[k] = {stack_data(f.inputs[k].type, d.index[k]), d.rows[k], d.cols[k]};

    // The classic frame reports no detail, and passes the values the plain
    // routine answers without computing (an unknown mode) to it.
    bool inputs_ok = !check_shapes(f, d.rows, d.cols);
    inputs_ok = inputs_ok && !check_values(f, in, Strictness::description);
    if (inputs_ok && f.creation == Creation::after_shape_check) {
        for (int r = 0; r < f.n_results && inputs_ok; ++r)
            inputs_ok = f.size_from_values(in, r, &d.out_rows[r], &d.out_cols[r]);
    }
    // Wrong shapes, and values the computation cannot take.
    if (!inputs_ok) {
        sciprint("%s: Wrong inputs \r\n", f.routine);
        d.number = kWrongInputsError;
        error_(&d.number);
        return 0;
    }
    if (f.creation == Creation::after_shape_check && !create_results(f)) return 0;

    // Result values the computation leaves unwritten (after a rejected time
    // step, for instance) read as not-a-number rather than stale stack data.
    Arg out[kMaxArgs];
    for (int r = 0; r < f.n_results; ++r) {
        out[r] = {stack_data(ElementType::real, d.out_index[r]), d.out_rows[r], d.out_cols[r]};
        fill_unwritten(out[r]);
    }

    f.run(in, out);

    for (int k = 0; k < f.n_results; ++k)
        *designation_word(k + 1) = f.n_inputs + 1 + f.designations[k];
    return 0;
}

} // namespace orvalis
