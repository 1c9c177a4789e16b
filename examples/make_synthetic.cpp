// Writes the synthetic daily rainfall and PE series of examples/ as CSV:
// five years, 2001-01-01 to 2005-12-31, depths in mm/day.
//
// Wet and dry days follow a two-state Markov chain whose transition
// probabilities vary over the year; the depth of a wet day is geometric in
// steps of 0.1 mm (the discrete form of an exponential law) with a seasonal
// mean; PE is a sinusoid over the year. Everything is computed from the raw
// 32-bit outputs of std::mt19937 (fully specified by the C++ standard) with
// integer comparisons and basic IEEE operations only, so the file comes out
// byte for byte the same with any conforming compiler and library. The
// standard distributions and the library's cosine are not used: their
// results are not specified exactly.
//
// Usage: make_synthetic [FILE]   (standard output when FILE is absent)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoTo32 = 4294967296.0;
constexpr std::uint32_t kSeed = 1987;
constexpr int kFirstYear = 2001;
constexpr int kYears = 5;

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

// Threshold on a raw 32-bit output for an event of probability p.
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

// A depth in tenths of a millimetre written as "12.3".
void put_tenths(std::string& out, long tenths)
{
    out += std::to_string(tenths / 10);
    out += '.';
    out += static_cast<char>('0' + tenths % 10);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: make_synthetic [FILE]\n");
        return 2;
    }
    std::mt19937 gen(kSeed);
    std::string out = "date,rainfall,pe\n";
    bool wet = false;
    for (int year = kFirstYear; year < kFirstYear + kYears; ++year) {
        const double length = leap(year) ? 366.0 : 365.0;
        int day_of_year = 0;
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= days_in_month(year, month); ++day, ++day_of_year) {
                const double f = (day_of_year + 0.5) / length; // fraction of the year
                // Wetter winters: both transition probabilities peak in January.
                const double p_wet_after_dry = 0.30 + 0.08 * cos_turns(f);
                const double p_wet_after_wet = 0.62 + 0.08 * cos_turns(f);
                // Heavier storms in late summer: mean depth peaks in August.
                const double mean_mm = 6.0 + 2.0 * cos_turns(f - 0.6);
                // PE lowest in January, highest in July.
                const double pe_mm = 2.2 + 1.9 * cos_turns(f - 0.54);

                wet = gen() < threshold(wet ? p_wet_after_wet : p_wet_after_dry);
                long rain_tenths = 0;
                if (wet) {
                    const std::uint32_t stop = threshold(1.0 / (10.0 * mean_mm));
                    rain_tenths = 1;
                    while (gen() >= stop)
                        ++rain_tenths;
                }
                const long pe_tenths = static_cast<long>(std::floor(pe_mm * 10.0 + 0.5));

                char date[32];
                std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
                out += date;
                out += ',';
                put_tenths(out, rain_tenths);
                out += ',';
                put_tenths(out, pe_tenths);
                out += '\n';
            }
        }
    }

    std::FILE* file = argc == 2 ? std::fopen(argv[1], "wb") : stdout;
    if (!file) {
        std::fprintf(stderr, "make_synthetic: cannot write %s\n", argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if ((file != stdout ? std::fclose(file) : std::fflush(file)) != 0 || !ok) {
        std::fprintf(stderr, "make_synthetic: write failed\n");
        return 1;
    }
    return 0;
}
