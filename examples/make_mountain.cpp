// Writes the synthetic mountain catchment of examples/ as CSV: five
// hydrological years, 2001-10-01 to 2006-09-30, of daily precipitation
// (mm), mean air temperature (degrees C) at the station, at 1,200 m, and
// PE (mm), for a catchment cut into five layers of equal area whose mean
// elevations are 800, 1300, 1800, 2300 and 2800 m (the snow routine's
// layers; examples/README.md).
//
// Wet and dry days follow a two-state Markov chain, wetter in winter and
// spring; the depth of a wet day is geometric in steps of 0.1 mm with a
// seasonal mean. The temperature is a seasonal cycle, coldest in mid-January,
// plus a persistent anomaly (each day 0.7 of the day before plus a new
// draw), rounded to 0.1 degrees C. Random numbers are the raw 32-bit outputs
// of std::mt19937 with integer comparisons and basic IEEE operations, and
// the cosine a short series written here, so that these two columns come
// out byte for byte the same on every conforming compiler. PE is the
// toolbox's Oudin et al. (2005) formula at 45.5 degrees N on the station's
// temperature, rounded to 0.1 mm.
//
// Usage: make_mountain [FILE]   (standard output when FILE is absent)
#include "orvalis.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoTo32 = 4294967296.0;
constexpr std::uint32_t kSeed = 2800;
constexpr int kFirstYear = 2001; // the first hydrological year starts on 1 October
constexpr int kYears = 5;
constexpr double kLatitude = 45.5 * kPi / 180.0;

// cos(2 pi x) from a Taylor series on the reduced angle in [-pi, pi]:
// basic operations only, error below 1e-12.
double cos_turns(double x)
{
    double t = 2.0 * kPi * (x - std::floor(x + 0.5));
    double t2 = t * t;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k <= 13; ++k) {
        term = -term * t2 / ((2.0 * k - 1.0) * (2.0 * k));
        sum += term;
    }
    return sum;
}

std::uint32_t threshold(double p)
{
    return static_cast<std::uint32_t>(std::floor(p * kTwoTo32));
}

bool leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// A value in tenths written as "-12.3".
void put_tenths(std::string& out, long tenths)
{
    if (tenths < 0) out += '-';
    const long a = tenths < 0 ? -tenths : tenths;
    out += std::to_string(a / 10);
    out += '.';
    out += static_cast<char>('0' + a % 10);
}

// A draw of mean 0 and standard deviation 1: the sum of four uniform
// numbers, centred and scaled (an approximately normal law).
double anomaly_draw(std::mt19937& gen)
{
    double sum = 0.0;
    for (int k = 0; k < 4; ++k) sum += gen() / kTwoTo32;
    return (sum - 2.0) * 1.7320508075688772;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: make_mountain [FILE]\n");
        return 2;
    }
    std::mt19937 gen(kSeed);
    std::string out = "date,rainfall,temperature,pe\n";
    bool wet = false;
    double anomaly = 0.0;
    for (int hydro = kFirstYear; hydro < kFirstYear + kYears; ++hydro) {
        for (int m = 0; m < 12; ++m) {
            const int month = (m + 9) % 12 + 1; // October first
            const int year = month >= 10 ? hydro : hydro + 1;
            int before = 0;
            for (int k = 1; k < month; ++k) before += days_in_month(year, k);
            const double length = leap(year) ? 366.0 : 365.0;
            for (int day = 1; day <= days_in_month(year, month); ++day) {
                const double f = (before + day - 0.5) / length; // fraction of the calendar year
                const double p_wet_after_dry = 0.32 + 0.08 * cos_turns(f - 0.1);
                const double p_wet_after_wet = 0.64 + 0.06 * cos_turns(f - 0.1);
                const double mean_mm = 6.0 + 2.0 * cos_turns(f - 0.85);
                wet = gen() < threshold(wet ? p_wet_after_wet : p_wet_after_dry);
                long rain_tenths = 0;
                if (wet) {
                    const std::uint32_t stop = threshold(1.0 / (10.0 * mean_mm));
                    rain_tenths = 1;
                    while (gen() >= stop) ++rain_tenths;
                }
                anomaly = 0.7 * anomaly + 1.5 * anomaly_draw(gen);
                const double t = 7.5 - 11.0 * cos_turns(f - 0.04) + anomaly;
                const long t_tenths = static_cast<long>(std::floor(t * 10.0 + 0.5));
                const double T = t_tenths / 10.0;
                const double code = year * 100000000.0 + month * 1000000.0 + day * 10000.0;
                double pe = 0.0;
                if (orvalis_pe_oudin(1, kLatitude, code, &T, &pe) != ORVALIS_OK) return 1;
                const long pe_tenths = static_cast<long>(std::floor(pe * 10.0 + 0.5));

                char date[32];
                std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
                out += date;
                out += ',';
                put_tenths(out, rain_tenths);
                out += ',';
                put_tenths(out, t_tenths);
                out += ',';
                put_tenths(out, pe_tenths);
                out += '\n';
            }
        }
    }

    std::FILE* file = argc == 2 ? std::fopen(argv[1], "wb") : stdout;
    if (!file) {
        std::fprintf(stderr, "make_mountain: cannot write %s\n", argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if ((file != stdout ? std::fclose(file) : std::fflush(file)) != 0 || !ok) {
        std::fprintf(stderr, "make_mountain: write failed\n");
        return 1;
    }
    return 0;
}
