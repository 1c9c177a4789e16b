// Writes reference values of the plain routines orvalis_pe_oudin and
// orvalis_snow_run for the Scilab tests of PEOUDIN and SNOW: fixed inputs
// and the routines' results, one file per table in the given directory, 17
// significant digits so that every double reads back exactly (NaN as nan).
// Each file starts with one line naming its columns.
//
//   pe_oudin.txt    case, lat, start, T, pe                      (one row a day)
//   snow.txt        case, step, C1, C2, Zref, P, T, liquid, G1 .. G5
//                   (one row a step; the layers at 800, 1300, 1800,
//                   2300 and 2800 m, the state from the series' thresholds)
//   snow_state.txt  case, the 15 values of the state at the end
//
// Given the mountain example (examples/mountain-daily.csv) as well, it
// writes beside them mountain_observed.csv, the example with an observed
// flow column, 'date,rainfall,temperature,pe,observed', for the command
// line's calibration of gr4j+snow that CALIBRATE is compared with: the
// observed flow is 0.95 times the flow of GR4J+snow (350, -0.5, 90, 1.7,
// 0.4, 3.5) on the layers at 800 .. 2800 m, reference elevation 1200 m,
// precipitation gradient 0.00065 per m, lapse rate -0.0049 degC per m.
#include "orvalis.h"
#include "reference_table.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using reference::Generator;
using reference::Table;

const double kPi = 3.14159265358979323846;
const double kMountain[5] = {800, 1300, 1800, 2300, 2800};

bool write_pe(const std::string& dir, Generator& g)
{
    Table table(dir + "/pe_oudin.txt", "case lat start T pe");
    const struct {
        double lat_deg, start;
        int n;
    } cases[] = {{46.2, 199912300000.0, 800}, {-33.9, 0.0, 60}, {69.0, 202002270000.0, 400}};
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        std::vector<double> T(c.n), pe(c.n);
        for (int i = 0; i < c.n; ++i) T[i] = 8.0 - 12.0 * std::cos(2.0 * kPi * i / 365.25) + 4.0 * (g.uniform() - 0.5);
        T[3] = NAN;
        const double lat = c.lat_deg * kPi / 180.0;
        if (orvalis_pe_oudin(c.n, lat, c.start, T.data(), pe.data()) != ORVALIS_OK) return false;
        for (int i = 0; i < c.n; ++i) table.row({double(id), lat, c.start, T[i], pe[i]});
    }
    return table.close();
}

bool write_snow(const std::string& dir, Generator& g)
{
    Table series(dir + "/snow.txt", "case step C1 C2 Zref P T liquid G1 G2 G3 G4 G5");
    Table states(dir + "/snow_state.txt", "case state");
    const struct {
        double step, C1, C2, zref;
        int n;
    } cases[] = {{24.0, 0.25, 3.5, 1200.0, 730}, {6.0, 0.6, 5.0, 2000.0, 1460}};
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        orvalis_snow_parameters p;
        orvalis_snow_defaults(&p);
        p.layers = 5;
        p.elevations = kMountain;
        p.reference_elevation = c.zref;
        p.C1 = c.C1;
        p.C2 = c.C2;
        std::vector<double> P(c.n), T(c.n), liquid(c.n), packs(5 * c.n), state(15);
        for (int i = 0; i < c.n; ++i) {
            const double day = i * c.step / 24.0;
            P[i] = g.rain(8.0) * c.step / 24.0;
            T[i] = 5.0 - 10.0 * std::cos(2.0 * kPi * (day - 100.0) / 365.25) + 3.0 * (g.uniform() - 0.5);
        }
        P[10] = -1.0;
        if (orvalis_snow_initial_state(&p, c.step, c.n, P.data(), T.data(), nullptr, state.data()) != ORVALIS_OK
            || orvalis_snow_run(c.n, c.step, &p, P.data(), T.data(), state.data(), liquid.data(), packs.data())
                   != ORVALIS_OK)
            return false;
        for (int i = 0; i < c.n; ++i) {
            std::vector<double> row = {double(id), c.step, c.C1, c.C2, c.zref, P[i], T[i], liquid[i]};
            for (int k = 0; k < 5; ++k) row.push_back(packs[k * c.n + i]);
            series.row(row);
        }
        std::vector<double> row = {double(id)};
        row.insert(row.end(), state.begin(), state.end());
        states.row(row);
    }
    return series.close() && states.close();
}

bool write_mountain_observed(const std::string& dir, const std::string& mountain)
{
    std::FILE* in = std::fopen(mountain.c_str(), "r");
    if (in == nullptr) {
        std::perror(mountain.c_str());
        return false;
    }
    std::vector<std::string> dates;
    std::vector<double> P, T, E;
    char line[256];
    bool header = true;
    while (std::fgets(line, sizeof line, in) != nullptr) {
        if (header) {
            header = false;
            continue;
        }
        char date[32];
        double p = 0.0, t = 0.0, e = 0.0;
        if (std::sscanf(line, "%31[^,],%lf,%lf,%lf", date, &p, &t, &e) != 4) break;
        dates.emplace_back(date);
        P.push_back(p);
        T.push_back(t);
        E.push_back(e);
    }
    std::fclose(in);
    const int n = static_cast<int>(P.size());
    if (n == 0) {
        std::fprintf(stderr, "%s: no rows read\n", mountain.c_str());
        return false;
    }

    orvalis_snow_parameters snow;
    orvalis_snow_defaults(&snow);
    snow.layers = 5;
    snow.elevations = kMountain;
    snow.reference_elevation = 1200.0;
    snow.precipitation_gradient = 0.00065;
    snow.lapse_rate = -0.0049;
    const double X[6] = {350.0, -0.5, 90.0, 1.7, 0.4, 3.5};
    const double fill[2] = {0.6, 0.7};
    std::vector<double> state(
        static_cast<std::size_t>(orvalis_snow_model_state_length(ORVALIS_MODEL_GR4J_SNOW, snow.layers)));
    std::vector<double> Q(P.size());
    double* series[8] = {Q.data()};
    if (orvalis_snow_model_initial_state(ORVALIS_MODEL_GR4J_SNOW, X, fill, &snow, 24.0, n, P.data(), T.data(),
                                         nullptr, state.data()) != ORVALIS_OK
        || orvalis_snow_model_run(ORVALIS_MODEL_GR4J_SNOW, n, 24.0, X, &snow, P.data(), E.data(), T.data(),
                                  state.data(), series, nullptr) != ORVALIS_OK)
        return false;

    const std::string path = dir + "/mountain_observed.csv";
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    bool ok = std::fprintf(out, "date,rainfall,temperature,pe,observed\n") > 0;
    for (std::size_t i = 0; ok && i < P.size(); ++i)
        ok = std::fprintf(out, "%s,%.17g,%.17g,%.17g,%.17g\n", dates[i].c_str(), P[i], T[i], E[i], 0.95 * Q[i]) > 0;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) std::fprintf(stderr, "%s: write failed\n", path.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: forcing_reference DIRECTORY [MOUNTAIN_CSV]\n");
        return 2;
    }
    Generator g{20261225u};
    const std::string dir = argv[1];
    if (!(write_pe(dir, g) && write_snow(dir, g))) return 1;
    return argc == 3 && !write_mountain_observed(dir, argv[2]) ? 1 : 0;
}
