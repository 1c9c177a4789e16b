/*
 * Computes where the water of a finished run went, from the input series, the start and end states
 * and the summed outputs. Each model's function replays the missing-value rule over the inputs,
 * takes store changes as end minus start, derives evaporation as the remainder and finally calls
 * close_balance for the residual. The snow balance is built on a finished base balance, so that
 * one must be computed first. The array overloads reduce their series to a RunSums and pass on to
 * the overloads taking sums.
 */
#include "report/water_balance.h"

#include "internal/missing_values.h"
#include "orvalis.h"

namespace orvalis::report {

namespace {

// Rainfall and PE as the model takes them in, through its missing-value
// rule, from the count of missing values held in the state.
void inputs_taken(std::size_t n, const double* P, const double* E, double missing_count, WaterBalance& b)
{
    // The count is the one held at the start of the run, so that the replacement begins from the
    // same point as the run did.
    int count = static_cast<int>(missing_count);
    double rain = 0.0, pe = 0.0;
    for (std::size_t t = 0; t < n; ++t) {
        double p = P[t], e = E[t];
        replace_missing(p, e, count);
        rain += p;
        pe += e;
    }
    b.rainfall = rain;
    b.pe = pe;
}

// Depth still travelling in the unit hydrographs of a GR4J state: each
// holds effective rainfall before its split, 0.9 to the first and 0.1 to
// the second; the entry before each block is what left it last step.
double travelling(const double* state)
{
    const double* uh1 = state + 3;
    const double* uh2 = uh1 + ORVALIS_GR4J_UH1_LENGTH;
    double first = 0.0, second = 0.0;
    // Entry 0 of a block has already left the hydrograph, so the sum starts at 1; counting it
    // would book that water twice. With 2 mm in the first block and 5 mm in the second, the result
    // is 0.9 * 2 + 0.1 * 5 = 2.3 mm.
    for (int i = 1; i < ORVALIS_GR4J_UH1_LENGTH; ++i)
        first += uh1[i];
    for (int i = 1; i < ORVALIS_GR4J_UH2_LENGTH; ++i)
        second += uh2[i];
    return 0.9 * first + 0.1 * second;
}

// The same for GR5J's one unit hydrograph, and for GR6J's two.
double travelling_gr5j(const double* state)
{
    double s = 0.0;
    for (int i = 1; i < ORVALIS_GR5J_UH_LENGTH; ++i)
        s += state[3 + i];
    // No split weights here: the single hydrograph's entries count in full.
    return s;
}

double travelling_gr6j(const double* state)
{
    // The blocks start at 4, one later than in the other two layouts, because this state has a
    // third store level ahead of the missing count.
    const double* uh1 = state + 4;
    const double* uh2 = uh1 + ORVALIS_GR6J_UH1_LENGTH;
    double first = 0.0, second = 0.0;
    for (int i = 1; i < ORVALIS_GR6J_UH1_LENGTH; ++i)
        first += uh1[i];
    for (int i = 1; i < ORVALIS_GR6J_UH2_LENGTH; ++i)
        second += uh2[i];
    return 0.9 * first + 0.1 * second;
}

// Must run after every other term is set, and again whenever one changes. Where evaporation was
// itself derived from rainfall, effective rainfall and production change, those cancel out, and
// the residual tests only effective rainfall and exchange against flow, routing, hydrographs and
// snowpack.
void close_balance(WaterBalance& b)
{
    b.residual = b.rainfall - b.evaporation + b.exchange - b.flow - b.production_change - b.routing_change
                 - b.unit_hydrographs - b.snowpack_change;
}

} // namespace

// Adds onto the totals already held, one step at a time, so a run fed in consecutive blocks goes
// through the same additions as one fed whole. A null F or Pr leaves its total as it was; Q is
// read for all n steps.
void RunSums::add(std::size_t n, const double* Q, const double* F, const double* Pr)
{
    for (std::size_t t = 0; t < n; ++t)
        flow += Q[t];
    if (F)
        for (std::size_t t = 0; t < n; ++t)
            exchange += F[t];
    if (Pr)
        for (std::size_t t = 0; t < n; ++t)
            effective_rainfall += Pr[t];
}

WaterBalance gr4j_water_balance(std::size_t n, const double* P, const double* E, const double* start,
                                const double* end, const RunSums& sums)
{
    WaterBalance b{};
    inputs_taken(n, P, E, start[2], b);
    b.production_change = end[0] - start[0];
    b.routing_change = end[1] - start[1];
    b.unit_hydrographs = travelling(end) - travelling(start);
    // Rainfall 10, effective rainfall 4 and a production store up by 1 give an evaporation of 5.
    b.evaporation = b.rainfall - sums.effective_rainfall - b.production_change;
    b.exchange = 2.0 * sums.exchange;
    b.flow = sums.flow;
    close_balance(b);
    return b;
}

WaterBalance gr2m_water_balance(std::size_t n, const double* P, const double* E, const double* start,
                                const double* end, const RunSums& sums)
{
    WaterBalance b{};
    inputs_taken(n, P, E, start[2], b);
    b.production_change = end[0] - start[0];
    b.routing_change = end[1] - start[1];
    b.unit_hydrographs = 0.0;
    b.evaporation = b.rainfall - sums.effective_rainfall - b.production_change;
    b.exchange = sums.exchange;
    b.flow = sums.flow;
    close_balance(b);
    return b;
}

WaterBalance gr5j_water_balance(std::size_t n, const double* P, const double* E, const double* start,
                                const double* end, const RunSums& sums)
{
    WaterBalance b{};
    inputs_taken(n, P, E, start[2], b);
    b.production_change = end[0] - start[0];
    b.routing_change = end[1] - start[1];
    b.unit_hydrographs = travelling_gr5j(end) - travelling_gr5j(start);
    b.evaporation = b.rainfall - sums.effective_rainfall - b.production_change;
    b.exchange = sums.exchange;
    b.flow = sums.flow;
    close_balance(b);
    return b;
}

WaterBalance gr6j_water_balance(std::size_t n, const double* P, const double* E, const double* start,
                                const double* end, const RunSums& sums)
{
    WaterBalance b{};
    // The missing count sits at index 3 here, since index 2 holds the second of the two levels
    // summed into the routing change.
    inputs_taken(n, P, E, start[3], b);
    b.production_change = end[0] - start[0];
    b.routing_change = (end[1] - start[1]) + (end[2] - start[2]);
    b.unit_hydrographs = travelling_gr6j(end) - travelling_gr6j(start);
    b.evaporation = b.rainfall - sums.effective_rainfall - b.production_change;
    b.exchange = sums.exchange;
    b.flow = sums.flow;
    close_balance(b);
    return b;
}

WaterBalance gr1a_water_balance(std::size_t n, const double* P, const double* E, const double* start,
                                const RunSums& sums)
{
    WaterBalance b{};
    inputs_taken(n, P, E, start[2], b);
    b.flow = sums.flow;
    // Evaporation is the remainder, so the residual is 0 up to rounding by construction; the terms
    // not set stay 0 from the initialisation.
    b.evaporation = b.rainfall - b.flow;
    close_balance(b);
    return b;
}

WaterBalance snow_water_balance(const WaterBalance& base, std::size_t n, const double* liquid,
                                const double* precipitation, double missing_count, double pack_start,
                                double pack_end, const double* E)
{
    // Evaporation and PE stay as the base has them: evaporation was derived from liquid water, and
    // deriving it again from total precipitation would count snow gone into the packs as
    // evaporated.
    WaterBalance b = base;
    int count = static_cast<int>(missing_count);
    double taken = 0.0;
    for (std::size_t t = 0; t < n; ++t) {
        double p = liquid[t], e = E[t];
        const double given = p;
        replace_missing(p, e, count);
        // Tested first because a missing step has NaN precipitation too, and adding that would
        // turn the whole sum into NaN.
        if (!is_depth(given))
            taken += p;
        else if (p == given)
            taken += precipitation[t];
        else
            taken += p + (precipitation[t] - given);
    }
    b.rainfall = taken;
    b.snowpack_change = pack_end - pack_start;
    // The residual copied from the base belongs to the old rainfall and no snowpack change, so it
    // is worked out anew.
    close_balance(b);
    return b;
}

namespace {

RunSums sums_of(std::size_t n, const double* Q, const double* F, const double* Pr)
{
    RunSums sums;
    sums.add(n, Q, F, Pr);
    return sums;
}

} // namespace

WaterBalance gr4j_water_balance(std::size_t n, const double* P, const double* E, const double* start,
                                const double* end, const double* Q, const double* F, const double* Pr)
{
    return gr4j_water_balance(n, P, E, start, end, sums_of(n, Q, F, Pr));
}

WaterBalance gr2m_water_balance(std::size_t n, const double* P, const double* E, const double* start,
                                const double* end, const double* Q, const double* F, const double* Pr)
{
    return gr2m_water_balance(n, P, E, start, end, sums_of(n, Q, F, Pr));
}

} // namespace orvalis::report
