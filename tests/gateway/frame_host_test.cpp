// The frame of the nine functions besides GR4J through the stand-in host:
// count bounds, result designations for every count asked, and inputs the
// host cannot deliver.
#include "tests/gateway/function_calls.h"
#include "tests/gateway/host_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace host_checks;
using namespace function_calls;

struct Function {
    int number;
    const char* routine;
    Inputs (*well_formed)();
    int min_outputs, max_outputs;
    std::vector<int> designations; // variable returned 1st, 2nd, ...
};

const std::vector<Function>& functions()
{
    // The inputs come from captureless lambdas because the helpers have differing parameter lists
    // with default arguments, which a plain function pointer cannot carry. Designations are listed
    // in return order, which is not always ascending: PROPAG returns variable 5 before 4.
    static const std::vector<Function> table = {
        {kAreg, "c_AREG", [] { return areg(); }, 1, 1, {4}},
        {kAvrg, "c_AVRG", [] { return avrg(); }, 1, 2, {3, 4}},
        {kConvdate, "c_CONVDATE", [] { return convdate(); }, 1, 1, {3}},
        {kGr2m, "c_GR2M", [] { return gr2m(); }, 1, 5, {10, 9, 8, 7, 6}},
        {kEtp, "c_ETP", [] { return etp(); }, 1, 1, {6}},
        {kPropag, "c_PROPAG", [] { return propag(); }, 1, 2, {5, 4}},
        {kGenepar, "c_GENEPAR", [] { return genepar(); }, 1, 1, {3}},
        {kGenepluie, "c_GENEPLUIE", [] { return genepluie(); }, 1, 1, {5}},
        {kCorrige, "c_CORRIGE", [] { return corrige(); }, 1, 1, {3}},
    };
    return table;
}

// CONVDATE and ETP print trace lines: keep them out of the test log.
HostCall quiet_call(int number, const Inputs& in, int asked)
{
    // The record is filled through the captured reference, and the captured text is dropped. Tests
    // that check the printed text call capture_stdout themselves.
    HostCall c;
    capture_stdout([&] { c = classichost::call(number, in, asked); });
    return c;
}

TEST(FrameOfEachFunction, EveryCountAskedGetsThatManyResultsAndAllDesignations)
{
    for (const Function& f : functions()) {
        const Inputs in = f.well_formed();
        // Variables are numbered with the inputs first, so GR2M with 5 inputs has its first result
        // at 6.
        const int first_result = static_cast<int>(in.size()) + 1;
        for (int asked = f.min_outputs; asked <= f.max_outputs; ++asked) {
            SCOPED_TRACE(testing::Message() << f.routine << ", " << asked << " asked");
            const HostCall c = quiet_call(f.number, in, asked);
            expect_completed(c, f.designations, static_cast<size_t>(asked));
            // This has to be fatal, because the loop below uses the designations to index the
            // created variables.
            ASSERT_EQ(c.created_numbers.size(), f.designations.size());
            EXPECT_EQ(c.created_numbers.front(), first_result);
            // The k-th result is the variable its designation names.
            for (int k = 0; k < asked && k < static_cast<int>(c.results.size()); ++k) {
                // Designations are variable numbers, while the created list starts at zero. For
                // GR2M the first result is variable 10, so 10 - 6 picks created[4], the last one.
                const HostMatrix& named = c.created[f.designations[k] - first_result];
                EXPECT_TRUE(same_bits(c.results[k].real, named.real)) << "result " << k + 1;
            }
        }
    }
}

TEST(FrameOfEachFunction, CountsOutsideTheBoundsAreLeftToTheHostsCheck)
{
    for (const Function& f : functions()) {
        const Inputs in = f.well_formed();
        const int n = static_cast<int>(in.size());
        // Every function in the table takes at least two inputs, so dropping the last never leaves
        // an empty list.
        Inputs fewer(in.begin(), in.end() - 1);
        Inputs more = in;
        more.push_back(HostMatrix::scalar(1.0));
        // The number of inputs is fixed, so both bounds are equal, as in "3 to 3" for AREG.
        const std::string inputs_bounds = std::to_string(n) + " to " + std::to_string(n);
        const std::string outputs_bounds =
            std::to_string(f.min_outputs) + " to " + std::to_string(f.max_outputs);
        struct Case { const char* what; Inputs in; int asked; std::string words; };
        // Each case breaks one count only: the input cases ask for one result, which every
        // function allows, and the output cases keep the right inputs. For AVRG the last case
        // expects "3 given, 1 to 2".
        const Case cases[] = {
            {"one input fewer", fewer, 1, "input arguments: " + std::to_string(n - 1) + " given, " + inputs_bounds},
            {"one input more", more, 1, "input arguments: " + std::to_string(n + 1) + " given, " + inputs_bounds},
            {"no input", {}, 1, "input arguments: 0 given, " + inputs_bounds},
            {"no result asked", in, 0, "output arguments: 0 given, " + outputs_bounds},
            {"one result too many", in, f.max_outputs + 1,
             "output arguments: " + std::to_string(f.max_outputs + 1) + " given, " + outputs_bounds},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << f.routine << ", " << c.what);
            std::string printed;
            HostCall r;
            // The output is kept here instead of using quiet_call, since CONVDATE and ETP print
            // trace lines when they compute and silence shows that they were not reached.
            printed = capture_stdout([&] { r = classichost::call(f.number, c.in, c.asked); });
            expect_refused_by_host(r, f.routine, c.words.c_str());
            EXPECT_TRUE(r.created_numbers.empty());
            EXPECT_EQ(printed, "") << "no computation ran";
            // A refused call must also leave the caller's matrices as they were.
            expect_real_inputs_unchanged(r, c.in);
        }
    }
}

TEST(FrameOfEachFunction, InputTheHostCannotDeliverStopsBeforeAnyResultIsCreated)
{
    for (const Function& f : functions()) {
        const Inputs well_formed = f.well_formed();
        // Each position is spoiled in turn while the other inputs stay well formed, so the refusal
        // can only come from that one.
        for (size_t position = 0; position < well_formed.size(); ++position) {
            struct Case { HostMatrix matrix; const char* words; };
            const Case cases[] = {
                {HostMatrix::strings(1, 1, {"1"}), "is a string matrix"},
                // Only the mode of the date conversion is fetched as integers.
                {HostMatrix::ints(1, 1, {1}), "is an integer matrix"},
            };
            for (const Case& c : cases) {
                // An integer matrix is deliverable as the first input of CONVDATE, so that pair
                // would not be refused. The string case still runs there.
                if (f.number == kConvdate && position == 0 && c.matrix.type == 'i') continue;
                SCOPED_TRACE(testing::Message() << f.routine << ", input " << position + 1 << " "
                                                << c.words);
                Inputs in = well_formed;
                in[position] = c.matrix;
                HostCall r;
                const std::string printed = capture_stdout([&] { r = classichost::call(f.number, in, 1); });
                expect_refused_by_host(r, f.routine, c.words);
                // This holds even when the last input is the bad one, so all inputs must be
                // fetched before the first result is created.
                EXPECT_TRUE(r.created_numbers.empty());
                EXPECT_EQ(printed, "");
            }
        }
    }
}

} // namespace
