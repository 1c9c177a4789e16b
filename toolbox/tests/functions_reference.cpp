// Writes reference runs of the plain routines c_CONVDATE, c_GR2M, c_PROPAG,
// c_ETP, c_GENEPAR, c_GENEPLUIE, c_CORRIGE, c_AVRG and c_AREG for the Scilab
// tests: fixed inputs and the routine's results, one file per function in
// the given directory, 17 significant digits so that every double reads back
// exactly. Each file starts with one line naming its columns; the inputs
// given to a call are written as they were before the call.
//
//   convdate.txt   mode, value, converted
//   gr2m.txt       case, step, X1, X2, fill1, fill2, P, E, Q, S, R, F, Pr
//   propag.txt     case, mode, L, K, inflow, outflow, level
//   etp.txt        case, step, lat, start, T1 .. T12, pe  (one row a value)
//   genepar.txt    case, start, rainfall                  (the series)
//   tables.txt     case, the 56 cells of the 7 x 8 table in column-major
//                  order (cases 1-3 estimated by c_GENEPAR from genepar.txt,
//                  cases 11-12 tables given to c_GENEPLUIE)
//   genepluie.txt  case, table case, start, first, U1, U2, rainfall
//   corrige.txt    case, mode, x, y
//   avrg.txt       code, the 6 entries of the row, mean, rms
//   areg.txt       case, phi, theta1, theta2, leads, x, table columns 0 .. 5
//                  (columns past L padded with 0)
//
// The trace lines of c_CONVDATE and c_ETP are sent to /dev/null.
#include "orvalis.h"
#include "reference_table.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using reference::Generator;
using reference::Table;

bool write_convdate(const std::string& dir)
{
    Table t(dir + "/convdate.txt", "mode value converted");
    // Mode 0: valid codes (with time of day, hour and minute past range),
    // invalid dates and codes out of the format.
    const std::vector<double> codes = {200601011230.0, 200601010000.0, 190001010000.0, 190001010002.0,
                                       200002291545.0, 199912312359.0, 200601012575.0, 190002290000.0,
                                       200602300000.0, 189912310000.0, 200613010000.0, 0.0,
                                       -200601010000.0, 1e30, 999999991231.0};
    // Mode 1: day numbers, the 29 February of 1900 and 2100, hour 24, below 1.
    const std::vector<double> days = {38718.520833333336, 36526.0, 36525.75, 1461.0, 1462.0, 60.0, 73110.0,
                                      38718.9999, 1.0013888888888889, 0.5, -1.0, 2958465.25};
    for (int mode = 0; mode <= 1; ++mode) {
        const std::vector<double>& in = mode == 0 ? codes : days;
        std::vector<double> out(in.size());
        c_CONVDATE(static_cast<int>(in.size()), &mode, in.data(), out.data());
        for (std::size_t i = 0; i < in.size(); ++i) t.row({static_cast<double>(mode), in[i], out[i]});
    }
    return t.close();
}

bool write_gr2m(const std::string& dir, Generator& g)
{
    struct Case {
        int id;
        double step, X1, X2, fill1, fill2;
        int n;
        double rain_mean, pe_mean;
        int missing_every;
    };
    // 1 thirty years monthly with missing values; 2 daily, fractions out of
    // range (1.5, -0.2); 3 six-hourly, X1 below 1 and X2 above 10.
    const Case cases[] = {
        {1, 720.0, 380.0, 0.9, 0.3, 0.5, 360, 80.0, 60.0, 13},
        {2, 24.0, 250.0, 1.2, 1.5, -0.2, 730, 6.0, 2.5, 0},
        {3, 6.0, 0.3, 25.0, 0.6, 0.4, 400, 2.0, 0.6, 0},
    };
    Table t(dir + "/gr2m.txt", "case step X1 X2 fill1 fill2 P E Q S R F Pr");
    const double pi = 3.14159265358979323846;
    for (const Case& c : cases) {
        std::vector<double> P(c.n), E(c.n), Q(c.n), S(c.n), R(c.n), F(c.n), Pr(c.n);
        for (int i = 0; i < c.n; ++i) {
            P[i] = g.rain(c.rain_mean / 0.35);
            E[i] = c.pe_mean * (1.0 + 0.8 * std::sin(2.0 * pi * i / (c.step >= 240 ? 12.0 : 365.0)));
            if (c.missing_every > 0) {
                if (i % c.missing_every == c.missing_every - 1) P[i] = -1.0;
                if (i % (c.missing_every + 4) == 2) E[i] = -9.99;
            }
        }
        const double params[2] = {c.X1, c.X2};
        double fill[2] = {c.fill1, c.fill2};
        c_GR2M(c.n, &c.step, params, P.data(), E.data(), R.data(), S.data(), Q.data(), fill, F.data(), Pr.data());
        for (int i = 0; i < c.n; ++i)
            t.row({static_cast<double>(c.id), c.step, c.X1, c.X2, c.fill1, c.fill2, P[i], E[i], Q[i], S[i], R[i],
                   F[i], Pr[i]});
    }
    return t.close();
}

bool write_propag(const std::string& dir, Generator& g)
{
    struct Case {
        int id;
        double mode, L, K;
    };
    // Lag split with a linear store; GR4J shape with a quadratic store;
    // quadratic store with K raised to 0; mode 12.7 (lag, quadratic); a lag
    // longer than the ordinates; an unknown store kind.
    const Case cases[] = {
        {1, 11.0, 2.25, 3.0}, {2, 22.0, 4.5, 10.0}, {3, 12.0, 0.0, -3.0},
        {4, 12.7, 1.5, 5.0},  {5, 21.0, 200.0, 0.4}, {6, 23.0, 3.0, 2.0},
    };
    Table t(dir + "/propag.txt", "case mode L K inflow outflow level");
    const int n = 500;
    for (const Case& c : cases) {
        std::vector<double> inflow(n), outflow(n), level(n);
        for (int i = 0; i < n; ++i) inflow[i] = i % 37 == 5 ? -2.0 : g.rain(10.0);
        const double params[2] = {c.L, c.K};
        c_PROPAG(n, &c.mode, params, inflow.data(), outflow.data(), level.data());
        for (int i = 0; i < n; ++i) t.row({static_cast<double>(c.id), c.mode, c.L, c.K, inflow[i], outflow[i], level[i]});
    }
    return t.close();
}

bool write_etp(const std::string& dir)
{
    struct Case {
        int id;
        double step, lat, start;
        int nval;
        double temps[12];
    };
    // Daily over three years from a leap year (the worked example's site); a
    // three-hourly series starting at 06:30; a southern site at 36-hour
    // steps; hourly with winter days at or below -5.
    const Case cases[] = {
        {1, 24.0, 0.8, 200401010000.0, 1100, {2, 3, 6, 9, 13, 16, 19, 19, 16, 12, 6, 3}},
        {2, 3.0, 0.8, 200402270630.0, 600, {2, 3, 6, 9, 13, 16, 19, 19, 16, 12, 6, 3}},
        {3, 36.0, -0.6, 200112310000.0, 300, {22, 22, 20, 17, 14, 11, 10, 11, 13, 16, 18, 21}},
        {4, 1.0, 1.1, 199901150000.0, 900, {-15, -12, -6, 1, 8, 13, 16, 14, 8, 2, -5, -11}},
    };
    Table t(dir + "/etp.txt", "case step lat start T1 T2 T3 T4 T5 T6 T7 T8 T9 T10 T11 T12 pe");
    for (const Case& c : cases) {
        std::vector<double> out(c.nval);
        c_ETP(c.nval, &c.step, &c.lat, c.temps, &c.start, out.data());
        for (int i = 0; i < c.nval; ++i) {
            std::vector<double> row = {static_cast<double>(c.id), c.step, c.lat, c.start};
            row.insert(row.end(), c.temps, c.temps + 12);
            row.push_back(out[i]);
            t.row(row);
        }
    }
    return t.close();
}

void write_table(Table& t, int id, const double* table)
{
    std::vector<double> row = {static_cast<double>(id)};
    row.insert(row.end(), table, table + 56);
    t.row(row);
}

bool write_raingen(const std::string& dir, Generator& g)
{
    Table series(dir + "/genepar.txt", "case start rainfall");
    Table tables(dir + "/tables.txt", "case cells 1 .. 56 (column-major 7 x 8)");
    Table generated(dir + "/genepluie.txt", "case table start first U1 U2 rainfall");

    // Estimation: 1 twelve years with missing days; 2 one hundred days from
    // 28 February 2001 (most groups marked, then completed); 3 a dry series.
    struct Estimation {
        int id;
        double start;
        int n;
        double wet_mean;
    };
    const Estimation estimations[] = {
        {1, 199001010000.0, 4383, 6.0}, {2, 200102280000.0, 100, 4.0}, {3, 200001310000.0, 60, 0.0}};
    std::vector<double> first_table(56);
    for (const Estimation& e : estimations) {
        std::vector<double> x(e.n);
        for (int i = 0; i < e.n; ++i) {
            x[i] = e.wet_mean > 0.0 ? g.rain(e.wet_mean) : 0.0;
            if (i % 211 == 100) x[i] = -1.0;
            series.row({static_cast<double>(e.id), e.start, x[i]});
        }
        std::vector<double> table(56);
        c_GENEPAR(e.n, &e.start, x.data(), table.data());
        write_table(tables, e.id, table.data());
        if (e.id == 1) first_table = table;
    }

    // Generation: with the estimated table (two starts, a dry and a wet
    // first day, a negative first amount); with a marker in row 7 column 8
    // (ignored) and in row 7 column 2 (no generation).
    std::vector<double> ignored = first_table, stopping = first_table;
    ignored[6 + 7 * 7] = -9.999;
    stopping[6 + 1 * 7] = -9.999;
    write_table(tables, 11, ignored.data());
    write_table(tables, 12, stopping.data());
    struct Generation {
        int id;
        int table_case;
        const std::vector<double>* table;
        double start, first;
        int m;
    };
    const Generation generations[] = {
        {1, 1, &first_table, 200101010000.0, 0.0, 3000},
        {2, 1, &first_table, 200402280000.0, 12.5, 800},
        {3, 1, &first_table, 199912311200.0, -1.0, 50},
        {4, 11, &ignored, 200006010000.0, 3.0, 400},
        {5, 12, &stopping, 200006010000.0, 3.0, 20},
    };
    for (const Generation& c : generations) {
        std::vector<double> U(2 * static_cast<std::size_t>(c.m)), out(c.m);
        for (double& u : U) u = g.uniform();
        c_GENEPLUIE(c.m, &c.start, U.data(), c.table->data(), &c.first, out.data());
        for (int i = 0; i < c.m; ++i)
            generated.row({static_cast<double>(c.id), static_cast<double>(c.table_case), c.start, c.first, U[i],
                           U[c.m + i], out[i]});
    }
    const bool ok_series = series.close();
    const bool ok_tables = tables.close();
    const bool ok_generated = generated.close();
    return ok_series && ok_tables && ok_generated;
}

bool write_series_utilities(const std::string& dir, Generator& g)
{
    // Gap filling: leading, inner and trailing gaps, zeros among the values;
    // the two modes, and modes 1.5 and 0 (copied).
    {
        Table t(dir + "/corrige.txt", "case mode x y");
        const int n = 300;
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            x[i] = std::floor(g.uniform() * 50.0) * 0.5;
            if (i < 3 || i > n - 5 || g.uniform() < 0.2) x[i] = -(1.0 + std::floor(g.uniform() * 3.0));
        }
        const double modes[] = {1.0, 2.0, 1.5, 0.0};
        for (int c = 0; c < 4; ++c) {
            c_CORRIGE(n, x.data(), &modes[c], y.data());
            for (int i = 0; i < n; ++i) t.row({static_cast<double>(c + 1), modes[c], x[i], y[i]});
        }
        if (!t.close()) return false;
    }
    // Row statistics: one matrix of 40 rows per code, rows of code only
    // included, -0 among the entries for code 0.
    {
        Table t(dir + "/avrg.txt", "code x1 x2 x3 x4 x5 x6 mean rms");
        const double codes[] = {-999.0, 0.0};
        const int m = 40, cols = 6;
        for (double code : codes) {
            std::vector<double> x(static_cast<std::size_t>(m) * cols), mean(m), rms(m);
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < cols; ++j) {
                    double v = (g.uniform() - 0.3) * 20.0;
                    if (i % 7 == 3 || g.uniform() < 0.25) v = (j % 2 == 0) ? code : -code;
                    x[i + static_cast<std::size_t>(j) * m] = v;
                }
            c_AVRG(m, cols, &code, x.data(), mean.data(), rms.data());
            for (int i = 0; i < m; ++i) {
                std::vector<double> row = {code};
                for (int j = 0; j < cols; ++j) row.push_back(x[i + static_cast<std::size_t>(j) * m]);
                row.push_back(mean[i]);
                row.push_back(rms[i]);
                t.row(row);
            }
        }
        if (!t.close()) return false;
    }
    // Forecast tables: a random walk with several coefficient sets and
    // lead-time values (truncated, raised to 1), and the short series.
    {
        Table t(dir + "/areg.txt", "case phi theta1 theta2 leads x c0 c1 c2 c3 c4 c5");
        struct Case {
            int id;
            double phi, theta1, theta2, leads;
            int n;
        };
        const Case cases[] = {{1, 0.5, 0.3, -0.2, 5.0, 200}, {2, -0.4, 0.0, 0.6, 2.9, 150},
                              {3, 0.9, 0.7, 0.1, 0.5, 80},   {4, 0.2, 0.1, 0.1, 3.0, 1},
                              {5, 0.2, 0.1, 0.1, 3.0, 2},    {6, 0.2, 0.1, 0.1, 3.0, 3}};
        for (const Case& c : cases) {
            std::vector<double> x(c.n);
            double level = 100.0;
            for (double& v : x) v = (level += (g.uniform() - 0.5) * 6.0);
            int L = static_cast<int>(std::trunc(c.leads));
            if (L < 1) L = 1;
            // Cells the routine leaves unwritten read as 0 here: the Scilab
            // function must give the same.
            std::vector<double> table(static_cast<std::size_t>(c.n) * (L + 1), 0.0);
            const double coefficients[3] = {c.phi, c.theta1, c.theta2};
            c_AREG(c.n, coefficients, &c.leads, x.data(), table.data());
            for (int i = 0; i < c.n; ++i) {
                std::vector<double> row = {static_cast<double>(c.id), c.phi, c.theta1, c.theta2, c.leads, x[i]};
                for (int k = 0; k <= 5; ++k)
                    row.push_back(k <= L ? table[i + static_cast<std::size_t>(k) * c.n] : 0.0);
                t.row(row);
            }
        }
        if (!t.close()) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // The date conversion and the evapotranspiration series trace on
    // standard output; those lines are not part of the reference runs.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    Generator g{20240602u};
    bool ok = write_convdate(dir);
    ok = write_gr2m(dir, g) && ok;
    ok = write_propag(dir, g) && ok;
    ok = write_etp(dir) && ok;
    ok = write_raingen(dir, g) && ok;
    ok = write_series_utilities(dir, g) && ok;
    return ok ? 0 : 1;
}
