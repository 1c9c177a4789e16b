// Shared pieces of the fuzzing harnesses: numbers and series drawn from the
// fuzzer's bytes, result buffers with guard values on both sides, read-only
// inputs of exact size, bitwise comparison and the failure report.
#ifndef ORVALIS_FUZZ_FUZZ_SUPPORT_H
#define ORVALIS_FUZZ_FUZZ_SUPPORT_H

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

namespace fuzz {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A broken property: one line naming it, then abort, so that libFuzzer
// keeps the input as a crash reproducer.
[[noreturn]] inline void fail(const char* property, const char* file, int line)
{
    std::fprintf(stderr, "\nORVALIS property broken at %s:%d: %s\n", file, line, property);
    std::fflush(stderr);
    std::abort();
}
#define FUZZ_CHECK(condition)                                                 \
    do {                                                                      \
        if (!(condition)) ::fuzz::fail(#condition, __FILE__, __LINE__);       \
    } while (0)

inline std::uint64_t bits_of(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline double from_bits(std::uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

inline bool same_bits(const double* a, const double* b, long n)
{
    return n <= 0 || std::memcmp(a, b, static_cast<size_t>(n) * sizeof(double)) == 0;
}

inline bool same_bits(double a, double b)
{
    return bits_of(a) == bits_of(b);
}

// A value no routine computes: a quiet NaN with a payload of its own. Every
// element of a result buffer holds it until the routine writes.
inline double unwritten()
{
    return from_bits(0x7ff8dead0000beefULL);
}

// Values where routines change behaviour or where arithmetic breaks down.
inline double special(FuzzedDataProvider& in)
{
    static const double table[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 24.0, 12.0, 720.0, -9.999, -999.0, -9.99,
        1e-300, -1e-300, 4.9406564584124654e-324, 2.2250738585072014e-308,
        1.7976931348623157e308, -1.7976931348623157e308, 2147483647.0, 2147483648.0,
        -2147483648.0, -2147483649.0, 9.2233720368547758e18, 1e15, 1e300, -1e300,
        kInf, -kInf, kNaN, -kNaN, 330.0, 495.0, 165.0, 990.0, 200601011230.0,
        190001010000.0, 210002290000.0, 200002290000.0, 999912312359.0, 1.0 - 1e-16,
        1.0 + 2.2e-16, 0.49999999, 0.50000001, 1e-9, 700.0, 13.0};
    return table[in.ConsumeIntegralInRange<size_t>(0, sizeof table / sizeof table[0] - 1)];
}

// A number: mostly in [lo, hi]; when wild, now and then a special value or
// any 64-bit pattern (NaN payloads, infinities, subnormals included).
inline double number(FuzzedDataProvider& in, double lo, double hi, bool wild = true)
{
    const unsigned choice = in.ConsumeIntegral<std::uint8_t>();
    if (wild && choice < 24) return special(in);
    if (wild && choice < 36) return from_bits(in.ConsumeIntegral<std::uint64_t>());
    if (!(lo < hi)) return lo == lo ? lo : 0.0; // an empty or unordered range: its lower end
    return in.ConsumeFloatingPointInRange<double>(lo, hi);
}

// One of the listed values, or (one time in eight) any number.
inline double one_of(FuzzedDataProvider& in, std::initializer_list<double> values)
{
    const size_t k = in.ConsumeIntegralInRange<size_t>(0, values.size() + values.size() / 7);
    if (k < values.size()) return values.begin()[k];
    return number(in, -1e6, 1e6);
}

// Small deterministic generator, so that long series cost few input bytes.
struct Lcg {
    std::uint64_t s;
    double uniform() // [0, 1)
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
    }
};

// A series of n values: a shape chosen by the input (constant, uniform in
// [lo, hi], mostly zero with bursts like rainfall, or every value from the
// input), then a few values replaced by special ones at chosen places.
inline std::vector<double> series(FuzzedDataProvider& in, int n, double lo, double hi, bool wild = true)
{
    std::vector<double> v(static_cast<size_t>(n > 0 ? n : 0));
    Lcg g{in.ConsumeIntegral<std::uint64_t>()};
    const int shape = in.ConsumeIntegralInRange<int>(0, 3);
    const double c = number(in, lo, hi, wild);
    for (size_t i = 0; i < v.size(); ++i) {
        switch (shape) {
        case 0: v[i] = c; break;
        case 1: v[i] = lo + (hi - lo) * g.uniform(); break;
        case 2: v[i] = g.uniform() < 0.5 ? 0.0 : -std::log(1.0 - g.uniform()) * (hi > 0 ? hi : 1.0) * 0.1; break;
        default: v[i] = in.remaining_bytes() > 0 ? number(in, lo, hi, wild) : lo + (hi - lo) * g.uniform(); break;
        }
    }
    const int edits = v.empty() ? 0 : in.ConsumeIntegralInRange<int>(0, 6);
    for (int k = 0; k < edits; ++k) {
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, v.size() - 1);
        v[at] = wild ? (in.ConsumeBool() ? special(in) : number(in, lo, hi, true)) : number(in, lo, hi, false);
    }
    return v;
}

// A read-only input of exactly its size, so that AddressSanitizer reports
// any read past either end.
class Exact {
public:
    explicit Exact(const std::vector<double>& values)
        : n_(static_cast<long>(values.size())), p_(new double[values.size()])
    {
        if (n_ > 0) std::memcpy(p_.get(), values.data(), values.size() * sizeof(double));
    }
    double* data() { return p_.get(); }
    const double* data() const { return p_.get(); }
    long size() const { return n_; }
    double operator[](long i) const { return p_[static_cast<size_t>(i)]; }
    std::vector<double> values() const { return std::vector<double>(p_.get(), p_.get() + n_); }
    bool unchanged_from(const std::vector<double>& original) const
    {
        return static_cast<long>(original.size()) == n_ && same_bits(p_.get(), original.data(), n_);
    }

private:
    long n_;
    std::unique_ptr<double[]> p_;
};

// A result buffer of n values between two runs of guard values, allocated
// to the exact total size: a write just outside the result changes a guard,
// one farther out is an AddressSanitizer report.
class Guarded {
public:
    static constexpr long kGuard = 4;

    explicit Guarded(long n, double initial = unwritten())
        : n_(n > 0 ? n : 0), p_(new double[static_cast<size_t>(n_ + 2 * kGuard)])
    {
        for (long i = 0; i < n_ + 2 * kGuard; ++i) p_[static_cast<size_t>(i)] = guard_value(i);
        for (long i = 0; i < n_; ++i) data()[i] = initial;
    }
    Guarded(const std::vector<double>& values) : Guarded(static_cast<long>(values.size()))
    {
        if (n_ > 0) std::memcpy(data(), values.data(), values.size() * sizeof(double));
    }
    double* data() { return p_.get() + kGuard; }
    const double* data() const { return p_.get() + kGuard; }
    long size() const { return n_; }
    double& operator[](long i) { return data()[i]; }
    double operator[](long i) const { return data()[i]; }
    std::vector<double> values() const { return std::vector<double>(data(), data() + n_); }

    bool guards_intact() const
    {
        for (long i = 0; i < kGuard; ++i) {
            if (!same_bits(p_[static_cast<size_t>(i)], guard_value(i))) return false;
            const long j = n_ + kGuard + i;
            if (!same_bits(p_[static_cast<size_t>(j)], guard_value(j))) return false;
        }
        return true;
    }
    // Every element from first on still holds the value it was made with.
    bool untouched_from(long first, double initial = unwritten()) const
    {
        for (long i = first; i < n_; ++i)
            if (!same_bits(data()[i], initial)) return false;
        return true;
    }

private:
    static double guard_value(long i) { return from_bits(0x7ff4a5a5a5a50000ULL + static_cast<std::uint64_t>(i)); }
    long n_;
    std::unique_ptr<double[]> p_;
};

// Whether every value lies in [-limit, limit] (so not NaN either).
inline bool all_within(const std::vector<double>& v, double limit)
{
    for (double x : v)
        if (!(std::fabs(x) <= limit)) return false;
    return true;
}

} // namespace fuzz

#endif
