// Pieces of description that several toolbox functions share.
#ifndef ORVALIS_CATALOG_SHARED_H
#define ORVALIS_CATALOG_SHARED_H

#include "catalog/catalog.h"
#include "catalog/model_table.h"

namespace orvalis {

// GR4J and GR2M: the same five inputs shapes and five results. The
// results, in variable order (effective rainfall ... flow), each with the
// rows and columns of the rainfall series, and returned flow first.
extern const ResultDescription kRainfallRunoffResults[5];

// Their last input: the initial fill fractions of the production and
// routing stores, clamped in place by the routine; a call that leaves them
// out starts the stores at the models' default fill, as the command line does.
constexpr InputDescription kInitialFillInput =
    real_input("initial fill fractions of the production and routing stores", exactly(2), exactly(1))
        .written_in_place()
        .defaulting_to(kDefaultFill[0], kDefaultFill[1]);
extern const int kRainfallRunoffDesignations[5];

// The call of a rainfall-runoff routine over the host's variables: n is
// the rainfall's row count; results go to variables 8 (routing store),
// 9 (production store), 10 (flow), 7 (exchange), 6 (effective rainfall).
using RainfallRunoffRoutine = void (*)(int, const double*, const double*, const double*,
                                       const double*, double*, double*, double*, double*,
                                       double*, double*);
template <RainfallRunoffRoutine routine>
void run_rainfall_runoff(const Arg* in, const Arg* out)
{
    routine(in[2].rows, in[0].real(), in[1].real(), in[2].real(), in[3].real(), out[2].real(),
            out[3].real(), out[4].real(), in[4].real(), out[1].real(), out[0].real());
}

// Input 1 of the rain generator functions must be the date code of a
// valid date.
int check_start_date(const Arg* in, const char** expected);

// A latitude in radians, from -pi/2 to pi/2 (one in degrees lies beyond a
// pole), and what a refused one should be.
bool latitude_ok(double lat);
extern const char kLatitudeExpected[];

// A start date code: 0 or less (1 January 1900), or the code of a date from
// 1900 on; and what a refused one should be.
bool start_code_ok(double code);
extern const char kStartCodeExpected[];

// Whether none of the count values is NaN.
bool no_nan(const double* values, int count);

} // namespace orvalis

#endif
