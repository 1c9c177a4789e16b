// The classic gateway ORVALISv01_gateway_ through the stand-in host, with
// fuzzed function numbers (outside 1..10 too), input counts stored in com_,
// results asked, stack capacities, and inputs of any type and shape.
// Properties checked:
// - the gateway and the interface functions return 0 on every path;
// - a number outside 1..10 dispatches nothing, prints nothing, raises no
//   error and creates nothing;
// - a call that raised an error returns no result; results are real
//   matrices, no more than asked;
// - nothing is written to the host's stack past the variables the call
//   holds (guard values after them), and no variable outgrows the stack's
//   capacity.
#include "classichost/stand_in_host.h"
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <stdexcept>

extern "C" double stack_[];

namespace {

using classichost::HostCall;
using classichost::HostMatrix;

constexpr long kCapacity = 1L << 16; // doubles; keeps every call fast
constexpr long kGuardDoubles = 64;
const double kStackGuard = fuzz::from_bits(0x7ff4c0ffee000000ULL);

// Inputs the toolbox functions take, by function number 1..10.
const int kInputs[11] = {0, 3, 2, 2, 5, 5, 5, 3, 2, 4, 2};

HostMatrix matrix(FuzzedDataProvider& in, long budget)
{
    const int kind = in.ConsumeIntegralInRange<int>(0, 15);
    // Mostly small shapes: scalars, columns, a row or a matrix.
    int rows, cols;
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: rows = cols = 1; break;
    case 1: rows = in.ConsumeIntegralInRange<int>(0, 2000); cols = 1; break;
    case 2: rows = 1; cols = in.ConsumeIntegralInRange<int>(0, 50); break;
    case 3: rows = in.ConsumeIntegralInRange<int>(0, 12); cols = in.ConsumeIntegralInRange<int>(0, 12); break;
    default: rows = in.ConsumeIntegralInRange<int>(0, 7); cols = in.ConsumeIntegralInRange<int>(0, 8); break;
    }
    if (static_cast<long>(rows) * cols > budget) rows = cols = 0;
    const int n = rows * cols;
    if (kind == 0) return HostMatrix::strings(rows, cols, std::vector<std::string>(static_cast<size_t>(n), "x"));
    if (kind == 1) {
        std::vector<std::int32_t> v(static_cast<size_t>(n));
        for (std::int32_t& x : v) x = in.ConsumeIntegral<std::int32_t>();
        return HostMatrix::ints(rows, cols, v);
    }
    // Values fitting the functions' inputs now and then: date codes, time
    // steps, mode codes, parameters.
    const double lo = in.ConsumeBool() ? 0.0 : -10.0;
    const double hi = fuzz::one_of(in, {1.0, 24.0, 100.0, 500.0, 200601011230.0, 1e6});
    return HostMatrix::reals(rows, cols, fuzz::series(in, n, lo, hi));
}

long doubles_of(const HostMatrix& m)
{
    const long n = static_cast<long>(m.rows) * m.cols;
    return m.type == 'd' ? n : m.type == 'i' ? (n + 1) / 2 : 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Date conversion and evapotranspiration print trace lines.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    classichost::toolbox_handle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    int number;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: number = in.ConsumeIntegral<int>(); break;
    case 1: number = in.ConsumeIntegralInRange<int>(-1, 12); break;
    default: number = in.ConsumeIntegralInRange<int>(1, 10); break;
    }
    const bool known = number >= 1 && number <= 10;
    const int inputs = known && in.ConsumeBool() ? kInputs[number] : in.ConsumeIntegralInRange<int>(0, 7);
    const int asked = in.ConsumeIntegralInRange<int>(0, 7);
    std::optional<int> stored;
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) stored = in.ConsumeIntegralInRange<int>(-3, 12);
    const long capacity = in.ConsumeBool() ? kCapacity : in.ConsumeIntegralInRange<long>(0, kCapacity);

    std::vector<HostMatrix> given;
    long used = 0;
    for (int k = 0; k < inputs; ++k) {
        given.push_back(matrix(in, capacity - used));
        used += doubles_of(given.back());
    }
    if (used > capacity) return 0;

    // Guard values over the stack past the inputs, as far as any variable
    // of this call can reach and a little beyond.
    for (long i = used; i < capacity + kGuardDoubles; ++i) stack_[i] = kStackGuard;
    classichost::set_stack_capacity(capacity);

    HostCall c;
    try {
        c = classichost::call(number, given, asked, stored);
    } catch (const std::length_error&) {
        return 0; // the inputs do not fit: the host refuses before the gateway runs
    }

    FUZZ_CHECK(c.gateway_return == 0);
    FUZZ_CHECK(c.interface_return == 0);
    FUZZ_CHECK(c.com_function_after == number);
    if (!known) {
        FUZZ_CHECK(!c.dispatched);
        FUZZ_CHECK(c.console.empty());
        FUZZ_CHECK(c.error == 0);
        FUZZ_CHECK(c.created_numbers.empty());
        FUZZ_CHECK(c.results.empty());
    }
    if (c.error != 0) FUZZ_CHECK(c.results.empty());
    FUZZ_CHECK(static_cast<int>(c.results.size()) <= asked);
    for (const HostMatrix& m : c.results) FUZZ_CHECK(m.type == 'd');
    FUZZ_CHECK(c.inputs.size() == given.size());
    for (std::size_t k = 0; k < given.size(); ++k) {
        FUZZ_CHECK(c.inputs[k].rows == given[k].rows && c.inputs[k].cols == given[k].cols);
        if (given[k].type == 'c') FUZZ_CHECK(c.inputs[k].type == 'c');
    }

    // Variables sit one after the other (an input turned into integers
    // keeps its storage); nothing past the last one changed.
    long end = used;
    for (const HostMatrix& m : c.created) end += doubles_of(m);
    FUZZ_CHECK(end <= capacity);
    for (long i = end; i < capacity + kGuardDoubles; ++i) FUZZ_CHECK(fuzz::same_bits(stack_[i], kStackGuard));
    return 0;
}
