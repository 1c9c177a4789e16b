// The error model of the forecasts: the ARIMA(1,1,2) coefficients of
// c_AREG fitted to a series of model errors, and the forecast of those
// errors over the lead times.
#ifndef ORVALIS_FORECAST_ERROR_MODEL_H
#define ORVALIS_FORECAST_ERROR_MODEL_H

// Days of errors below which no error model is fitted.
constexpr int kFewestErrorDays = 60;

// Order of the long autoregression of the first stage.
constexpr int kLongOrder = 10;

// phi, theta1, theta2 of the m errors e (Hannan & Rissanen 1982, see
// orvalis_forecast): scratch holds m doubles.
void fit_error_model(int m, const double* e, double* scratch, double* coefficients);

// Forecasts of the errors after e[m-1] for leads 1 .. leads, through
// orvalis_areg_rows over the m errors (e holds m + 1 values, the last
// unread); row holds leads + 1 scratch doubles, out receives leads values.
void forecast_errors(int m, const double* e, const double* coefficients, int leads, double* row, double* out);

#endif
