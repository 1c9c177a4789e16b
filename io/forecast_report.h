// The report pages of 'orvalis forecast --report' and 'orvalis hindcast
// --report': the forecast or hindcast made, as its tables show it, turned
// into the content of its page.
#ifndef ORVALIS_IO_FORECAST_REPORT_H
#define ORVALIS_IO_FORECAST_REPORT_H

#include "io/forecast_run.h"
#include "report/forecast_page.h"

#include <string>

namespace orvalis::io {

// Days of the observed past the fan chart draws before the issue date.
constexpr std::size_t kForecastPastDays = 90;

report::ForecastPageContent forecast_page_content(const ForecastMade& f, const ForecastSettings& s);
report::HindcastPageContent hindcast_page_content(const HindcastMade& h, const ForecastSettings& s);

} // namespace orvalis::io

#endif
