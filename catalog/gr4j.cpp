// GR4J: time step, parameters, rainfall, PE and initial fill fractions in;
// flow, production store, routing store, exchange and effective rainfall out.
#include "catalog/catalog.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputSpec kInputs[] = {
    {"time step in hours", ElementType::real, {DimRule::fixed, 1}, {DimRule::fixed, 1}, false},
    {"parameters X1, X2, X3, X4", ElementType::real, {DimRule::fixed, 4}, {DimRule::fixed, 1}, false},
    {"rainfall series", ElementType::real, {DimRule::any, 0}, {DimRule::fixed, 1}, false},
    {"PE series", ElementType::real, {DimRule::rows_of_input, 2}, {DimRule::fixed, 1}, false},
    {"initial fill fractions of the production and routing stores", ElementType::real,
     {DimRule::fixed, 2}, {DimRule::fixed, 1}, true},
};

// Variable order: 6 effective rainfall ... 10 total flow.
constexpr SizeRule kSeriesRows{SizeRule::rows_of_input, 2};
constexpr SizeRule kSeriesCols{SizeRule::cols_of_input, 2};
const ResultSpec kResults[] = {
    {"effective_rainfall", "effective rainfall Pr (input of both unit hydrographs)", kSeriesRows, kSeriesCols},
    {"exchange", "groundwater exchange F (negative for a loss)", kSeriesRows, kSeriesCols},
    {"routing_store", "routing store level R at the end of the step", kSeriesRows, kSeriesCols},
    {"production_store", "production store level S at the end of the step", kSeriesRows, kSeriesCols},
    {"flow", "total flow Q", kSeriesRows, kSeriesCols},
};

const int kDesignations[] = {4, 3, 2, 1, 0};

void run(const Arg* in, const Arg* out)
{
    c_GR4J(in[2].rows, in[0].real(), in[1].real(), in[2].real(), in[3].real(),
           out[2].real(), out[3].real(), out[4].real(), in[4].real(),
           out[1].real(), out[0].real());
}

} // namespace

extern const FunctionSpec GR4J_function;
const FunctionSpec GR4J_function = {
    4, "GR4J", "c_GR4J",
    5, 5, 1, 5,
    5, kInputs,
    5, kResults,
    Creation::before_shape_check, nullptr, nullptr,
    kDesignations,
    run,
};

} // namespace orvalis
