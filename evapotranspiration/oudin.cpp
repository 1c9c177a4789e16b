// Daily potential evapotranspiration of Oudin et al. (2005) from a daily
// temperature series: the extraterrestrial radiation of each day of the
// year at the site's latitude (the toolbox's radiation term, taken back to
// MJ m-2 day-1) over the latent heat of vaporisation and the density of
// water, times (T + 5) / 100 where T + 5 > 0.
#include "internal/date_code.h"
#include "orvalis.h"

#include <cmath>

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;
// RAYONEXT's scale: the daily radiation term it returns is the day's
// dr (omega_s sin phi sin delta + cos phi cos delta sin omega_s) times 15.2.
constexpr double kRadiationTermScale = 15.2;
// 1440 Gsc / pi, MJ m-2 day-1: the solar constant Gsc = 0.0820 MJ m-2 min-1
// over a day of 1440 minutes.
constexpr double kDailySolarConstant = (1440.0 * 0.0820) / kPi;
// lambda rho: 2.45 MJ kg-1 x 1000 kg m-3, in MJ m-2 per mm of water.
constexpr double kLatentHeatPerMm = 2.45;

const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int day_of_year(const CalendarDate& d)
{
    return kDaysBefore[d.month - 1] + d.day + (d.month > 2 && leap(d.year) ? 1 : 0);
}

int days_in_year(int year)
{
    return leap(year) ? 366 : 365;
}

} // namespace

extern "C" int orvalis_pe_oudin(int n, double lat, double start, const double* T, double* pe)
{
    if (n < 0 || (n > 0 && (!T || !pe))) return ORVALIS_E_ARGUMENT;
    if (!(lat >= -kHalfPi && lat <= kHalfPi)) return ORVALIS_E_PARAMS;
    CalendarDate date = {1900, 1, 1};
    if (start > 0.0) {
        if (!start_date(start, &date) || DATE2DOUBLE(date.year, date.month, date.day) == -999.0)
            return ORVALIS_E_ARGUMENT;
    }
    // The last day must be a date of the code format (year 9999 at most).
    int year = date.year;
    long long left = static_cast<long long>(n) - 1 - (days_in_year(year) - day_of_year(date));
    while (left > 0 && year < 9999) left -= days_in_year(++year);
    if (left > 0) return ORVALIS_E_ARGUMENT;

    int J = day_of_year(date);
    year = date.year;
    for (int i = 0; i < n; ++i) {
        const double t = T[i];
        if (!std::isfinite(t)) {
            pe[i] = NAN;
        } else if (t + 5.0 > 0.0) {
            const double Re = (RAYONEXT(J, lat) / kRadiationTermScale) * kDailySolarConstant;
            pe[i] = (Re / kLatentHeatPerMm) * ((t + 5.0) / 100.0);
        } else {
            pe[i] = 0.0;
        }
        if (++J > days_in_year(year)) {
            J = 1;
            ++year;
        }
    }
    return ORVALIS_OK;
}
