// What the report's charts show of a run: the rows the hydrograph draws
// (all of them, or those that keep each bucket's extremes when there are
// too many to draw), the flow duration curves, the mean monthly regime and
// the simulated-observed pairs. Flows are used where the observed flow is
// present (a finite number >= 0) and the simulated flow finite, the steps
// the criteria use.
#ifndef ORVALIS_REPORT_DISPLAY_SERIES_H
#define ORVALIS_REPORT_DISPLAY_SERIES_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvalis::report {

// Rows of n drawn by the hydrograph, ascending. Every row when n <= limit.
// Beyond it the rows are cut into buckets of `bucket` rows (the fewest
// rows per bucket giving at most `buckets` of them); of each bucket and
// each series the rows of its lowest and its highest value are kept (the
// first such row at ties) and the first row where it is missing, so that
// every peak and trough is drawn at its own time with its own value and
// gaps stay gaps. Every series is then drawn at every kept row.
struct DisplayRows {
    std::vector<std::size_t> rows;
    std::size_t bucket = 1; // rows per bucket; 1 when every row is kept
};
DisplayRows display_rows(std::size_t n, const std::vector<const double*>& series, std::size_t limit = 60000,
                         std::size_t buckets = 10000);

// Flow duration curves of the steps used: both series sorted from the
// highest flow down, at the exceedance probability (rank / (steps + 1),
// Weibull's plotting position, rank from 1) of each point. All the steps
// when there are at most max_points, else max_points ranks evenly spread
// from the highest to the lowest.
struct DurationCurves {
    std::vector<double> exceedance, observed, simulated;
    std::size_t steps = 0;
};
DurationCurves duration_curves(std::size_t n, const double* sim, const double* obs, std::size_t max_points = 1000);

// Mean value per step in each calendar month (month[t] 1..12 for step t):
// rainfall and PE over the steps where each is a depth (finite, >= 0),
// observed and simulated flows over the steps used. NaN for a month
// without such steps.
struct MonthlyRegime {
    double rainfall[12], pe[12], observed[12], simulated[12];
};
MonthlyRegime monthly_regime(std::size_t n, const int* month, const double* P, const double* E, const double* sim,
                             const double* obs);
MonthlyRegime monthly_regime(std::size_t n, const unsigned char* month, const double* P, const double* E,
                             const double* sim, const double* obs);

// Observed and simulated flow of the steps used where both are above 0
// (the rest cannot stand on log axes), sorted by observed flow. At most
// max_points: beyond that, evenly spread ranks of the sorted pairs, the
// lowest and highest observed flow included.
struct FlowPairs {
    std::vector<double> observed, simulated;
    std::size_t pairs = 0; // pairs there were, before any thinning
};
FlowPairs flow_pairs(std::size_t n, const double* sim, const double* obs, std::size_t max_points = 20000);

// Both at once, each series sorted once: the simulated flows by value, the
// steps by observed flow (then by time, as a stable sort leaves them),
// which gives the observed duration curve and, of the steps with both
// flows above 0, the pairs.
struct FlowCurves {
    DurationCurves duration;
    FlowPairs pairs;
};
FlowCurves flow_curves(std::size_t n, const double* sim, const double* obs, std::size_t duration_points = 1000,
                       std::size_t pair_points = 20000);

// Whether step t of a flow comparison is used.
bool step_used(double sim, double obs);

} // namespace orvalis::report

#endif
