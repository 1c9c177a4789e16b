// Checks shared by the host tests of the toolbox functions: the routines of
// the loaded toolbox called directly, bitwise comparison, and what a call
// leaves behind on each of the frame's paths.
#ifndef ORVALIS_TESTS_GATEWAY_HOST_CHECKS_H
#define ORVALIS_TESTS_GATEWAY_HOST_CHECKS_H

#include "classichost/stand_in_host.h"
#include "include/orvalis.h"
#include "tests/support/stdout_capture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace host_checks {

using classichost::HostCall;
using classichost::HostMatrix;
using Inputs = std::vector<HostMatrix>;
using Edit = std::function<void(Inputs&)>;

// A routine of the toolbox the host loaded, so that the direct call and the
// call through the host run the very same code.
template <class Fn>
Fn toolbox_routine(const char* name)
{
    void* symbol = dlsym(classichost::toolbox_handle(), name);
    if (symbol == nullptr) throw std::runtime_error(std::string("toolbox lacks ") + name);
    return reinterpret_cast<Fn>(symbol);
}
#define TOOLBOX_ROUTINE(NAME) host_checks::toolbox_routine<decltype(&NAME)>(#NAME)

inline bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size()) return false;
    return a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Output buffer of a direct call, holding what the frame puts in a result
// before the computation runs.
inline std::vector<double> unwritten(long n)
{
    return std::vector<double>(static_cast<size_t>(n), std::nan(""));
}

// A result as the caller receives it: a real matrix of this size holding
// exactly these bits.
inline void expect_result(const HostMatrix& m, int rows, int cols, const std::vector<double>& bits,
                          const char* what)
{
    EXPECT_EQ(m.type, 'd') << what;
    EXPECT_EQ(m.rows, rows) << what;
    EXPECT_EQ(m.cols, cols) << what;
    EXPECT_TRUE(same_bits(m.real, bits)) << what;
}

// A call that went through: nothing on the host console, no error, and the
// designations of the function written whatever the count asked.
inline void expect_completed(const HostCall& c, const std::vector<int>& designations, size_t asked)
{
    EXPECT_TRUE(c.dispatched);
    EXPECT_EQ(c.console, "");
    EXPECT_EQ(c.error, 0);
    EXPECT_EQ(c.interface_return, 0);
    EXPECT_EQ(c.gateway_return, 0);
    for (int k = 0; k < classichost::kDesignationWords; ++k) {
        const int expected = k < static_cast<int>(designations.size()) ? designations[k] : 0;
        EXPECT_EQ(c.designations[k], expected) << "designation " << k + 1;
    }
    EXPECT_EQ(c.results.size(), asked);
}

// Real inputs the frame hands over as they are come back unchanged.
inline void expect_real_inputs_unchanged(const HostCall& c, const Inputs& given,
                                         const std::vector<int>& skip = {})
{
    ASSERT_EQ(c.inputs.size(), given.size());
    for (size_t k = 0; k < given.size(); ++k) {
        bool skipped = false;
        for (int s : skip) skipped = skipped || s == static_cast<int>(k);
        if (skipped) continue;
        EXPECT_EQ(c.inputs[k].type, given[k].type) << "input " << k + 1;
        EXPECT_EQ(c.inputs[k].rows, given[k].rows) << "input " << k + 1;
        EXPECT_EQ(c.inputs[k].cols, given[k].cols) << "input " << k + 1;
        EXPECT_TRUE(same_bits(c.inputs[k].real, given[k].real)) << "input " << k + 1;
        EXPECT_EQ(c.inputs[k].int32, given[k].int32) << "input " << k + 1;
    }
}

struct Size {
    int rows, cols;
};

// Nothing designated, nothing returned, the interface function returned 0.
inline void expect_nothing_designated(const HostCall& c)
{
    EXPECT_TRUE(c.dispatched);
    EXPECT_EQ(c.interface_return, 0);
    EXPECT_EQ(c.gateway_return, 0);
    EXPECT_TRUE(c.results.empty());
    for (int k = 0; k < classichost::kDesignationWords; ++k)
        EXPECT_EQ(c.designations[k], 0) << "designation " << k + 1;
}

// The wrong-inputs path: the one line naming the computation, error 999,
// and the results created before the check (numbered from first_created)
// still as the host made them. Functions that create their results after
// the check pass no sizes: then no variable exists at all.
inline void expect_wrong_inputs(const HostCall& c, const std::string& routine, int first_created,
                                const std::vector<Size>& created)
{
    EXPECT_EQ(c.console, routine + ": Wrong inputs \r\n");
    EXPECT_EQ(c.error, 999);
    expect_nothing_designated(c);
    std::vector<int> numbers;
    for (size_t r = 0; r < created.size(); ++r) numbers.push_back(first_created + static_cast<int>(r));
    ASSERT_EQ(c.created_numbers, numbers);
    for (size_t r = 0; r < created.size(); ++r) {
        EXPECT_EQ(c.created[r].rows, created[r].rows) << "variable " << numbers[r];
        EXPECT_EQ(c.created[r].cols, created[r].cols) << "variable " << numbers[r];
        for (double x : c.created[r].real) ASSERT_EQ(x, classichost::kFreshValue) << "variable " << numbers[r];
    }
}

// The cap on result sizes set through the environment variable the
// toolbox reads at each call, for the life of the object (the value before
// it restored after), so that a test reaches the host's own limits or a
// lower cap.
class ResultCapFromEnvironment {
public:
    explicit ResultCapFromEnvironment(const char* elements)
    {
        const char* before = std::getenv(kName);
        had_ = before != nullptr;
        if (had_) before_ = before;
        setenv(kName, elements, 1);
    }
    ~ResultCapFromEnvironment()
    {
        if (had_) setenv(kName, before_.c_str(), 1);
        else unsetenv(kName);
    }
    ResultCapFromEnvironment(const ResultCapFromEnvironment&) = delete;
    ResultCapFromEnvironment& operator=(const ResultCapFromEnvironment&) = delete;

private:
    static constexpr const char* kName = "ORVALIS_MAX_RESULT_ELEMENTS";
    bool had_ = false;
    std::string before_;
};

// A call refused by the cap on result sizes: the toolbox's message (the
// function, the argument, the size, the cap, how to raise it), error 999,
// nothing created or designated.
inline void expect_over_cap(const HostCall& c, const std::string& start)
{
    EXPECT_EQ(c.console.find(start), 0u) << c.console;
    EXPECT_NE(c.console.find("is over the cap of"), std::string::npos) << c.console;
    EXPECT_NE(c.console.find("ORVALIS_MAX_RESULT_ELEMENTS"), std::string::npos) << c.console;
    EXPECT_EQ(c.error, 999);
    EXPECT_TRUE(c.created_numbers.empty());
    expect_nothing_designated(c);
}

// A refusal by the host itself (a count out of bounds, an input it cannot
// deliver, a result it cannot create): the host's words only, no error,
// nothing designated.
inline void expect_refused_by_host(const HostCall& c, const std::string& routine, const char* host_words)
{
    EXPECT_NE(c.console, "");
    EXPECT_NE(c.console.find(host_words), std::string::npos) << c.console;
    EXPECT_EQ(c.console.find(routine), std::string::npos) << c.console;
    EXPECT_EQ(c.error, 0);
    expect_nothing_designated(c);
}

} // namespace host_checks

#endif
