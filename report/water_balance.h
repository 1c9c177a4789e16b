// The water balance of a run of a GR model, from what the run returns and
// the states it started from and ended in: depths summed over the run, in
// the unit of the rainfall series (mm for mm per step).
#ifndef ORVALIS_REPORT_WATER_BALANCE_H
#define ORVALIS_REPORT_WATER_BALANCE_H

#include <cstddef>

namespace orvalis::report {

struct WaterBalance {
    double rainfall;          // rainfall the model took in: missing values as 0, dry steps as 0
    double pe;                // PE the model took in, the same way
    double evaporation;       // actual evaporation: interception and evaporation from the production store
    double exchange;          // groundwater exchange (> 0 a gain), as the model computes it
    double flow;              // total flow
    double production_change; // production store level, end minus start
    double routing_change;    // routing store level, end minus start
    double unit_hydrographs;  // water travelling in the unit hydrographs, end minus start (GR2M: 0)
    // A model fed by the snow routine: the layers' mean snowpack, end minus
    // start (0 for a model without snow), and rainfall is then the layers'
    // mean precipitation, rain and snow.
    double snowpack_change;
    // rainfall - evaporation + exchange - flow - the four changes: 0 up to
    // rounding, except for exchange the model could not take (see below).
    double residual;
};

// GR4J over n steps of rainfall P and PE E (the run's inputs), from the
// state start to the state end (the layout of orvalis_gr4j_run), with the
// run's flow Q, exchange F and effective rainfall Pr.
// Actual evaporation is what left the production store other than as
// effective rainfall: rainfall - effective rainfall - production change.
// The exchange F of a step acts on the routing store and on the direct
// flow, so it counts twice; where a loss would take the routing store or
// the direct flow below 0 the model takes less, and the residual is minus
// the loss it did not take (rounding alone whenever F >= 0).
WaterBalance gr4j_water_balance(std::size_t n, const double* P, const double* E, const double* start,
                                const double* end, const double* Q, const double* F, const double* Pr);

// Sums over the steps of a run of its flow, exchange and effective
// rainfall, added in the order of the steps (for a run made in blocks); a
// model without exchange or effective rainfall (GR1A) gives them as null.
struct RunSums {
    double flow = 0.0, exchange = 0.0, effective_rainfall = 0.0;
    void add(std::size_t n, const double* Q, const double* F, const double* Pr);
};

// The same balances from those sums.
WaterBalance gr4j_water_balance(std::size_t n, const double* P, const double* E, const double* start,
                                const double* end, const RunSums& sums);
WaterBalance gr2m_water_balance(std::size_t n, const double* P, const double* E, const double* start,
                                const double* end, const RunSums& sums);

// GR2M likewise (states of orvalis_gr2m_run): its exchange acts on the
// routing store only and is never cut, so the residual is rounding alone.
WaterBalance gr2m_water_balance(std::size_t n, const double* P, const double* E, const double* start,
                                const double* end, const double* Q, const double* F, const double* Pr);

// GR5J and GR6J likewise, from the sums of their runs (states of
// orvalis_gr5j_run, orvalis_gr6j_run), the exchange summed being the
// exchange each step actually made (over the routing store, the
// exponential store and the direct flow), so the residual is rounding
// alone. GR6J's routing change is that of its routing and exponential
// stores together.
WaterBalance gr5j_water_balance(std::size_t n, const double* P, const double* E, const double* start,
                                const double* end, const RunSums& sums);
WaterBalance gr6j_water_balance(std::size_t n, const double* P, const double* E, const double* start,
                                const double* end, const RunSums& sums);

// GR1A (state of orvalis_gr1a_run at the start), from the sum of its
// flows: no store, what did not flow evaporated.
WaterBalance gr1a_water_balance(std::size_t n, const double* P, const double* E, const double* start,
                                const RunSums& sums);

// The balance of a model fed by the snow routine from its base model's
// balance on the liquid water it took in (base), over the n steps of the
// layers' mean liquid water and precipitation (NaN on a missing step), the
// layers' mean pack at the start and at the end. The precipitation counted
// is what the routine took in: a missing step keeps its packs and gives the
// model no water; where the model's missing-value rule set a step's liquid
// water to 0 the water that reached the packs still counts.
WaterBalance snow_water_balance(const WaterBalance& base, std::size_t n, const double* liquid,
                                const double* precipitation, double missing_count, double pack_start,
                                double pack_end, const double* E);

} // namespace orvalis::report

#endif
