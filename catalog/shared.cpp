/*
 * Gives several toolbox functions one result table and common input checks. check_start_date
 * returns 0 or the number of the refused input and sets the wording itself; latitude_ok and
 * start_code_ok only answer yes or no, their wording standing beside them as constants. Nothing
 * here keeps state between calls.
 */
#include "catalog/shared.h"

#include "internal/date_code.h"
#include "orvalis.h"

namespace orvalis {

// Every result has the rows and columns of the rainfall series (input 2).
const ResultDescription kRainfallRunoffResults[5] = {
    result("effective_rainfall", "effective rainfall Pr (net rainfall left over plus percolation)", rows_of(2),
           cols_of(2)),
    result("exchange", "groundwater exchange F of the step", rows_of(2), cols_of(2)),
    result("routing_store", "routing store level R at the end of the step", rows_of(2), cols_of(2)),
    result("production_store", "production store level S at the end of the step", rows_of(2), cols_of(2)),
    result("flow", "total flow Q", rows_of(2), cols_of(2)),
};

// Indices into the results above, in the order returned: 4, the flow, comes first.
const int kRainfallRunoffDesignations[5] = {4, 3, 2, 1, 0};

bool no_nan(const double* values, int count)
{
    // NaN is the one value unequal to itself; a count of 0 gives true.
    for (int i = 0; i < count; ++i)
        if (values[i] != values[i]) return false;
    return true;
}

int check_start_date(const Arg* in, const char** expected)
{
    CalendarDate date;
    if (start_date(in[0].real()[0], &date)) return 0;
    *expected = "A date code YYYYMMDDhhmm of a valid date expected.";
    return 1;
}

bool latitude_ok(double lat)
{
    // NaN fails both comparisons and is refused.
    return lat >= -1.5707963267948966 && lat <= 1.5707963267948966;
}

const char kLatitudeExpected[] = "A latitude in radians from -{pi}/2 to {pi}/2 expected (degrees times {pi}/180).";

bool start_code_ok(double code)
{
    CalendarDate date;
    // The order matters: start_date must fill date before DATE2DOUBLE reads it, and a code of 0 or
    // less reaches neither.
    return !(code > 0.0) || (start_date(code, &date) && DATE2DOUBLE(date.year, date.month, date.day) != -999.0);
}

const char kStartCodeExpected[] = "A date code YYYYMMDDhhmm of a date from 1900 on, or 0, expected.";

} // namespace orvalis
