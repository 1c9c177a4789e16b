#include "catalog/shared.h"

#include "internal/date_code.h"

namespace orvalis {

namespace {
constexpr SizeRule kSeriesRows{SizeRule::rows_of_input, 2};
constexpr SizeRule kSeriesCols{SizeRule::cols_of_input, 2};
} // namespace

const ResultSpec kRainfallRunoffResults[5] = {
    {"effective_rainfall", "effective rainfall Pr (net rainfall left over plus percolation)", kSeriesRows, kSeriesCols},
    {"exchange", "groundwater exchange F of the step", kSeriesRows, kSeriesCols},
    {"routing_store", "routing store level R at the end of the step", kSeriesRows, kSeriesCols},
    {"production_store", "production store level S at the end of the step", kSeriesRows, kSeriesCols},
    {"flow", "total flow Q", kSeriesRows, kSeriesCols},
};

const int kRainfallRunoffDesignations[5] = {4, 3, 2, 1, 0};

bool no_nan(const double* values, int count)
{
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

} // namespace orvalis
