// The classic gateway through the stand-in host: dispatch by function
// number, the input count in com_, the count checks, the result
// designations, the wrong-inputs path and the host's own refusals.
#include "classichost/stand_in_host.h"
#include "tests/gateway/gr4j_call.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

using classichost::HostCall;
using classichost::HostMatrix;
using namespace gr4j_call;

const std::string kWrongInputsLine = "c_GR4J: Wrong inputs \r\n";

// A call that ran the interface function and stopped before the computation:
// nothing designated, nothing returned, inputs as they were given.
void expect_stopped_before_computation(const HostCall& c, const std::vector<HostMatrix>& given)
{
    // The function number was accepted, so the stop happened inside the interface function and not
    // in the dispatch.
    EXPECT_TRUE(c.dispatched);
    EXPECT_EQ(c.interface_return, 0);
    EXPECT_EQ(c.gateway_return, 0);
    EXPECT_TRUE(c.results.empty());
    // Designations still at zero mean that no variable was handed over as a result, even if some
    // had already been created.
    for (int k = 0; k < classichost::kDesignationWords; ++k)
        EXPECT_EQ(c.designations[k], 0) << "designation " << k + 1;
    // The sizes must match before the loop indexes both lists. A failure here leaves this helper
    // only, and the calling test goes on.
    ASSERT_EQ(c.inputs.size(), given.size());
    for (size_t k = 0; k < given.size(); ++k) {
        EXPECT_EQ(c.inputs[k].type, given[k].type) << "input " << k + 1;
        // Exact comparison is intended: fill fractions given out of range would show a change here
        // if the computation had clamped them.
        EXPECT_EQ(c.inputs[k].real, given[k].real) << "input " << k + 1;
        EXPECT_EQ(c.inputs[k].int32, given[k].int32) << "input " << k + 1;
    }
}

// Created variables still hold what the host put in them.
void expect_untouched(const HostCall& c, const std::vector<int>& numbers)
{
    EXPECT_EQ(c.created_numbers, numbers);
    // One changed element is enough to show that something wrote to a result, so the check stops
    // at the first.
    for (const HostMatrix& m : c.created)
        for (double x : m.real) ASSERT_EQ(x, classichost::kFreshValue);
}

TEST(GatewayDispatch, FunctionNumbersSelectTheTableInOrder)
{
    const std::vector<HostMatrix> in = inputs(24.0, forcing(10));
    const HostCall gr4j = call(kFunctionNumber, in, 5);
    EXPECT_TRUE(gr4j.dispatched);
    EXPECT_EQ(gr4j.entry_name, "error msg");
    EXPECT_EQ(gr4j.results.size(), 5u);

    // Empty inputs, as many as each function takes, fail its shape check:
    // the wrong-inputs line names the function the number selected.
    struct Entry { const char* routine; int inputs; };
    const Entry table[10] = {{"c_AREG", 3},  {"c_AVRG", 2},   {"c_CONVDATE", 2}, {"c_GR4J", 5},
                             {"c_GR2M", 5},  {"c_ETP", 5},    {"c_PROPAG", 3},   {"c_GENEPAR", 2},
                             {"c_GENEPLUIE", 4}, {"c_CORRIGE", 2}};
    for (int number = 1; number <= 10; ++number) {
        // Function numbers start at 1 and the array at 0, so number 4 reads table[3], c_GR4J.
        const Entry& e = table[number - 1];
        const HostCall c = call(number, std::vector<HostMatrix>(e.inputs, HostMatrix::reals(0, 0, {})), 1);
        EXPECT_TRUE(c.dispatched) << number;
        EXPECT_EQ(c.console, std::string(e.routine) + ": Wrong inputs \r\n") << number;
        // The rejection is signalled through the error number; both return values below remain 0.
        EXPECT_EQ(c.error, 999) << number;
        EXPECT_EQ(c.interface_return, 0) << number;
        EXPECT_EQ(c.gateway_return, 0) << number;
    }

    // Numbers outside the table.
    for (int number : {0, 11, -1, INT_MIN, INT_MAX}) {
        const HostCall c = call(number, in, 5);
        EXPECT_FALSE(c.dispatched) << number;
        EXPECT_EQ(c.gateway_return, 0) << number;
        EXPECT_EQ(c.console, "") << number;
        EXPECT_EQ(c.error, 0) << number;
        EXPECT_TRUE(c.created_numbers.empty()) << number;
        EXPECT_TRUE(c.results.empty()) << number;
        // The rejected number stays in com_ as given and is not reset.
        EXPECT_EQ(c.com_function_after, number);
    }
}

TEST(GatewayDispatch, NegativeInputCountIsStoredBackAsZero)
{
    struct Case { int stored; int after; };
    // Only negative counts change. Counts of 0 or more are kept even when they differ from the
    // five matrices passed, as 3 and 12 do.
    const Case cases[] = {{-1, 0}, {-5, 0}, {INT_MIN, 0}, {0, 0}, {3, 3}, {5, 5}, {12, 12}};
    const std::vector<HostMatrix> in = inputs(24.0, forcing(10));
    // GR4J takes five inputs, function 7 takes three, and 11 is outside the table, so the
    // correction must happen whether or not a function is dispatched.
    for (int number : {kFunctionNumber, 7, 11}) {
        for (const Case& c : cases) {
            // The last argument is the count stored in com_ for the call, independent of how many
            // matrices are passed.
            const HostCall r = call(number, in, 5, c.stored);
            EXPECT_EQ(r.com_input_count_after, c.after) << "function " << number << ", count " << c.stored;
        }
    }
    // GR4J sees the corrected count: 0 inputs, outside 5..5.
    const HostCall r = call(kFunctionNumber, in, 5, -2);
    // A stored -2 becomes 0 before the count check reads it, so the message reports 0 rather than
    // -2.
    EXPECT_NE(r.console.find("0 given"), std::string::npos) << r.console;
    expect_stopped_before_computation(r, in);
}

TEST(GatewayDispatch, RawComWordsAroundTheCountsAreLeftAlone)
{
    // Distinct nonzero values surround the input count at offset 44. A store that was too wide or
    // misplaced would alter one of them, while the count itself goes from -1 to 0.
    classichost::set_com_word(36, 123);
    classichost::set_com_word(40, -456);
    classichost::set_com_word(48, 789);
    call(kFunctionNumber, inputs(24.0, forcing(10)), 5, -1);
    EXPECT_EQ(classichost::com_word(36), 123);
    EXPECT_EQ(classichost::com_word(40), -456);
    EXPECT_EQ(classichost::com_word(44), 0);
    EXPECT_EQ(classichost::com_word(48), 789);
}

TEST(Gr4jCounts, WrongInputOrOutputCountIsLeftToTheHostsCheck)
{
    const std::vector<HostMatrix> five = inputs(24.0, forcing(10));
    const std::vector<HostMatrix> four(five.begin(), five.begin() + 4);
    std::vector<HostMatrix> six = five;
    six.push_back(HostMatrix::scalar(1.0));
    struct Case { const char* what; std::vector<HostMatrix> in; int asked; const char* host_words; };
    // The input cases ask for five results and the output cases pass five inputs, so each message
    // can come from one bound only.
    const Case cases[] = {
        {"four inputs", four, 5, "input arguments: 4 given, 5 to 5"},
        {"six inputs", six, 5, "input arguments: 6 given, 5 to 5"},
        {"no result asked", five, 0, "output arguments: 0 given, 1 to 5"},
        {"six results asked", five, 6, "output arguments: 6 given, 1 to 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HostCall r = call(kFunctionNumber, c.in, c.asked);
        // The routine's name must be absent, since the host's check does the reporting and the
        // interface function adds nothing.
        EXPECT_EQ(r.console.find("c_GR4J"), std::string::npos) << r.console;
        EXPECT_NE(r.console.find(c.host_words), std::string::npos) << r.console;
        EXPECT_EQ(r.error, 0);
        // Both counts are checked before any result is created, unlike the shape check, which
        // comes after creation.
        EXPECT_TRUE(r.created_numbers.empty());
        expect_stopped_before_computation(r, c.in);
    }
}

TEST(Gr4jDesignations, OneResultAskedStillDesignatesAllFive)
{
    const HostCall one = call(kFunctionNumber, inputs(24.0, forcing(30)), 1);
    EXPECT_EQ(one.interface_return, 0);
    EXPECT_EQ(one.console, "");
    // The order is reversed: the first result returned is the last variable created.
    const int expected[classichost::kDesignationWords] = {10, 9, 8, 7, 6};
    for (int k = 0; k < classichost::kDesignationWords; ++k)
        EXPECT_EQ(one.designations[k], expected[k]) << "designation " << k + 1;
    ASSERT_EQ(one.results.size(), 1u);
    // The next lines index the created list up to 4, where variable 10 sits because the list
    // starts at 6.
    ASSERT_EQ(one.created_numbers, (std::vector<int>{6, 7, 8, 9, 10}));
    EXPECT_EQ(one.results[0].real, one.created[4].real) << "the caller receives variable 10";
    // Variable 9 must hold different data, otherwise the check above could not tell which of the
    // two was returned.
    EXPECT_NE(one.results[0].real, one.created[3].real);

    const HostCall three = call(kFunctionNumber, inputs(24.0, forcing(30)), 3);
    ASSERT_EQ(three.results.size(), 3u);
    // The third result, k = 2, is created[2], which is variable 8.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(three.results[k].real, three.created[4 - k].real) << k;
}

TEST(Gr4jWrongInputs, EveryWrongShapeTakesTheWrongInputsPath)
{
    using Edit = std::function<void(std::vector<HostMatrix>&)>;
    struct Case { const char* what; Edit edit; };
    const Case cases[] = {
        {"parameters 3x1", [](auto& in) { in[kParams] = HostMatrix::column({350, 0.5, 90}); }},
        {"parameters 1x4", [](auto& in) { in[kParams] = HostMatrix::reals(1, 4, {350, 0.5, 90, 1.7}); }},
        {"parameters 5x1", [](auto& in) { in[kParams] = HostMatrix::column({350, 0.5, 90, 1.7, 1}); }},
        {"time step 1x2", [](auto& in) { in[kStep] = HostMatrix::reals(1, 2, {24, 24}); }},
        {"time step 2x1", [](auto& in) { in[kStep] = HostMatrix::column({24, 24}); }},
        {"time step 0x0", [](auto& in) { in[kStep] = HostMatrix::reals(0, 0, {}); }},
        {"rainfall 5x2", [](auto& in) {
             // PE is shortened to 5 rows as well, so the row counts agree and the second rainfall
             // column is what remains wrong.
             in[kRain] = HostMatrix::reals(5, 2, std::vector<double>(10, 1.0));
             in[kPe] = HostMatrix::column(std::vector<double>(5, 1.0));
         }},
        {"rainfall and PE 5x2", [](auto& in) {
             // Here rainfall and PE have the same shape, which shows that agreement between them
             // is not enough: both must be single columns.
             in[kRain] = HostMatrix::reals(5, 2, std::vector<double>(10, 1.0));
             in[kPe] = HostMatrix::reals(5, 2, std::vector<double>(10, 1.0));
         }},
        {"PE one row short", [](auto& in) { in[kPe].rows -= 1; in[kPe].real.pop_back(); }},
        {"PE one row more", [](auto& in) { in[kPe].rows += 1; in[kPe].real.push_back(1.0); }},
        {"PE as a row", [](auto& in) { std::swap(in[kPe].rows, in[kPe].cols); }},
        {"fill 1x2", [](auto& in) { in[kFill] = HostMatrix::reals(1, 2, {0.0, 1.5}); }},
        {"fill 3x1", [](auto& in) { in[kFill] = HostMatrix::column({0.0, 1.5, 0.5}); }},
        {"fill 1x1", [](auto& in) { in[kFill] = HostMatrix::scalar(0.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fill fractions to be clamped: any computation would change them.
        std::vector<HostMatrix> in = inputs(24.0, forcing(20), {0.0, 1.5});
        // The edited list is also the reference for the unchanged-inputs check below, so it must
        // not be modified after this point.
        c.edit(in);
        const HostCall r = call(kFunctionNumber, in, 5);
        EXPECT_EQ(r.console, kWrongInputsLine);
        EXPECT_EQ(r.error, 999);
        expect_stopped_before_computation(r, in);
        // Results are created before the shape check, sized like the rainfall.
        expect_untouched(r, {6, 7, 8, 9, 10});
        // The results take even a wrong rainfall shape: with 5x2 rainfall all five are created 5x2
        // before the call is rejected.
        for (const HostMatrix& m : r.created) {
            EXPECT_EQ(m.rows, in[kRain].rows);
            EXPECT_EQ(m.cols, in[kRain].cols);
        }
    }
}

TEST(Gr4jHostRefusals, UndeliverableInputStopsWithoutAMessageOfItsOwn)
{
    struct Case { int position; HostMatrix matrix; };
    // The matrices keep the shapes GR4J accepts, such as 4x1 for the parameters and 20x1 for the
    // rainfall, so only the element type can cause the refusal.
    const Case cases[] = {
        {kStep, HostMatrix::strings(1, 1, {"24"})},
        {kParams, HostMatrix::strings(4, 1, {"a", "b", "c", "d"})},
        {kFill, HostMatrix::strings(2, 1, {"0.6", "0.7"})},
        {kRain, HostMatrix::ints(20, 1, std::vector<std::int32_t>(20, 3))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position + 1);
        std::vector<HostMatrix> in = inputs(24.0, forcing(20), {0.0, 1.5});
        in[c.position] = c.matrix;
        const HostCall r = call(kFunctionNumber, in, 5);
        EXPECT_NE(r.console, "") << "the host reports the refusal";
        EXPECT_EQ(r.console.find("c_GR4J"), std::string::npos) << r.console;
        // Error 999 belongs to the shape check, which an undeliverable input never reaches.
        EXPECT_EQ(r.error, 0);
        EXPECT_TRUE(r.created_numbers.empty()) << "no result is created before every input is fetched";
        expect_stopped_before_computation(r, in);
    }
}

class Gr4jNoRoom : public ::testing::Test {
protected:
    // The capacity outlives a single call, so it is restored here. TearDown also runs after a
    // fatal assertion, which keeps a reduced stack from failing later tests.
    void TearDown() override { classichost::set_stack_capacity(classichost::kStackDoubles); }
};

TEST_F(Gr4jNoRoom, ResultTheHostCannotCreateStopsTheCall)
{
    const int n = 20;
    std::vector<HostMatrix> in = inputs(24.0, forcing(n), {0.0, 1.5});
    // Step, parameters, rainfall, PE and fill fractions take 1 + 4 + 20 + 20 + 2 = 47 doubles.
    const long inputs_size = 1 + 4 + n + n + 2;
    // Room for results 6, 7 and 8, one element short for 9.
    classichost::set_stack_capacity(inputs_size + 4 * n - 1);
    const HostCall r = call(kFunctionNumber, in, 5);
    EXPECT_NE(r.console.find("variable 9"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("c_GR4J"), std::string::npos) << r.console;
    EXPECT_EQ(r.error, 0);
    expect_stopped_before_computation(r, in);
    // The three results created before the stop remain in the record, but nothing was computed
    // into them.
    expect_untouched(r, {6, 7, 8});

    // Exactly enough room: the call goes through.
    classichost::set_stack_capacity(inputs_size + 5 * n);
    const HostCall fits = call(kFunctionNumber, in, 5);
    EXPECT_EQ(fits.console, "");
    EXPECT_EQ(fits.results.size(), 5u);
}

} // namespace
