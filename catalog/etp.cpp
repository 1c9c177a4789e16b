// ETP: number of values, time step, latitude, monthly temperatures and start
// date in; the PE series out, created after the shape check with as many
// rows as values asked.
#include "catalog/catalog.h"
#include "catalog/shared.h"
#include "orvalis.h"

#include <climits>
#include <cmath>

namespace orvalis {

namespace {

// A call that gives no start starts on 1 January 1900 (code 0, as the
// routine takes 0).
const InputDescription kInputs[] = {
    real_input("number of values (whole part)", exactly(1), exactly(1)),
    real_input("time step in hours", exactly(1), exactly(1)),
    real_input("latitude in radians, north positive", exactly(1), exactly(1)),
    real_input("twelve monthly mean temperatures, January first", exactly(12), exactly(1)),
    real_input("start date code YYYYMMDDhhmm", exactly(1), exactly(1)).defaulting_to(0.0),
};

const ResultDescription kResults[] = {
    result("pe", "potential evapotranspiration of the step", from_values(), from_values()),
};

const int kDesignations[] = {0};

// The number of values is the whole part of input 1: it must be a number,
// not negative, and within the int range.
bool count_ok(const Arg* in)
{
    const double nval = std::trunc(in[0].real()[0]);
    return nval >= 0.0 && nval <= static_cast<double>(INT_MAX);
}

int check_values(const Arg* in, const char** expected)
{
    if (!count_ok(in)) {
        *expected = "A non-negative number of values below 2^31 expected.";
        return 1;
    }
    // Radians: a latitude in degrees lies beyond a pole.
    if (!latitude_ok(in[2].real()[0])) {
        *expected = kLatitudeExpected;
        return 3;
    }
    // 0 or less starts on 1 January 1900; a positive code must be a date
    // with a day number.
    if (!start_code_ok(in[4].real()[0])) {
        *expected = kStartCodeExpected;
        return 5;
    }
    return 0;
}

// A temperature that is not a number makes the whole PE series NaN, which
// the models then read as missing PE: the strict surfaces refuse it,
// naming the month (the classic gateway passes it to the routine).
int check_temperatures(const Arg* in, const char** expected)
{
    static const char* const kMonths[12] = {
        "A number expected for every month: January's temperature is not a number.",
        "A number expected for every month: February's temperature is not a number.",
        "A number expected for every month: March's temperature is not a number.",
        "A number expected for every month: April's temperature is not a number.",
        "A number expected for every month: May's temperature is not a number.",
        "A number expected for every month: June's temperature is not a number.",
        "A number expected for every month: July's temperature is not a number.",
        "A number expected for every month: August's temperature is not a number.",
        "A number expected for every month: September's temperature is not a number.",
        "A number expected for every month: October's temperature is not a number.",
        "A number expected for every month: November's temperature is not a number.",
        "A number expected for every month: December's temperature is not a number.",
    };
    const double* t = in[3].real();
    for (int m = 0; m < 12; ++m)
        if (std::isnan(t[m])) {
            *expected = kMonths[m];
            return 4;
        }
    return 0;
}

bool size_from_values(const Arg* in, int, int* rows, int* cols)
{
    if (!count_ok(in)) return false;
    *rows = static_cast<int>(std::trunc(in[0].real()[0]));
    *cols = in[2].cols;
    return true;
}

void run(const Arg* in, const Arg* out)
{
    c_ETP(out[0].rows, in[1].real(), in[2].real(), in[3].real(), in[4].real(), out[0].real());
}

} // namespace

extern const FunctionDescription ETP_function;
const FunctionDescription ETP_function = describe(6, "ETP", "c_ETP")
                                             .with_inputs(kInputs)
                                             .with_results(kResults, kDesignations)
                                             .with_value_checks(check_values)
                                             .with_strict_checks(check_temperatures)
                                             .with_sizes_from_values(size_from_values, 1)
                                             .running(run);

} // namespace orvalis
