// Lead times of the forecast table, shared by the routine and the size of
// the table its callers create.
#ifndef ORVALIS_INTERNAL_FORECAST_H
#define ORVALIS_INTERNAL_FORECAST_H

// Whole part of the lead-time value, raised to 1 when below 1 (or not a
// number) and held below INT_MAX.
int forecast_lead_times(double value);

#endif
