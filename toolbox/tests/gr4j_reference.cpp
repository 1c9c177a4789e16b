// Writes reference runs of c_GR4J for the Scilab tests: fixed synthetic
// inputs and the routine's results, one line per time step, 17 significant
// digits so that every double reads back exactly.
//
// Columns: case, step, X1, X2, X3, X4, fill1, fill2, P, E, Q, S, R, F, Pr.
// The fill fractions are the values given to the call, before the routine
// clamps them. Cases:
//   1  three years daily, rain and PE with missing values (negative), enough
//      of them to force dry steps;
//   2  sixty days hourly, fill fractions 0 and 1.5 (clamped to 0.001 and 1);
//   3  twelve-hour steps with every parameter out of range (clamped).
#include "orvalis.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// 64-bit linear congruential generator (Knuth's MMIX constants): the same
// numbers on every platform.
struct Generator {
    std::uint64_t state;
    double uniform()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
    }
};

struct Case {
    int id;
    double step;
    double params[4];
    double fill[2];
    int n;
    double steps_per_day;
    int missing_every; // every k-th rainfall and every (k+3)-th PE missing; 0: none
};

bool write_case(std::FILE* out, const Case& c, Generator& g)
{
    std::vector<double> P(c.n), E(c.n), Q(c.n), S(c.n), R(c.n), F(c.n), Pr(c.n);
    const double pi = 3.14159265358979323846;
    for (int t = 0; t < c.n; ++t) {
        const double day = t / c.steps_per_day;
        // Wet spells: rain on about a third of the steps, exponential depths.
        P[t] = g.uniform() < 0.35 ? -std::log(1.0 - g.uniform()) * 8.0 / c.steps_per_day : 0.0;
        E[t] = (3.0 + 2.5 * std::sin(2.0 * pi * (day - 80.0) / 365.25)) / c.steps_per_day;
        if (c.missing_every > 0) {
            if (t % c.missing_every == c.missing_every - 1) P[t] = -1.0;
            if (t % (c.missing_every + 3) == 1) E[t] = -9.99;
        }
    }
    double fill[2] = {c.fill[0], c.fill[1]};
    c_GR4J(c.n, &c.step, c.params, P.data(), E.data(), R.data(), S.data(), Q.data(), fill, F.data(), Pr.data());
    for (int t = 0; t < c.n; ++t) {
        const double row[] = {static_cast<double>(c.id), c.step, c.params[0], c.params[1], c.params[2],
                              c.params[3], c.fill[0], c.fill[1], P[t], E[t], Q[t], S[t], R[t], F[t], Pr[t]};
        for (double v : row)
            if (std::fprintf(out, " %.17g", v) < 0) return false;
        if (std::fputc('\n', out) == EOF) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FILE\n", argv[0]);
        return 2;
    }
    const Case cases[] = {
        {1, 24.0, {350.0, -0.5, 90.0, 1.7}, {0.6, 0.7}, 1096, 1.0, 97},
        {2, 1.0, {250.0, 0.3, 40.0, 14.5}, {0.0, 1.5}, 1440, 24.0, 0},
        {3, 12.0, {0.5, 80.0, 0.2, 600.0}, {0.3, 0.5}, 400, 2.0, 0},
    };
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    Generator g{20240601u};
    bool ok = std::fprintf(out, "case step X1 X2 X3 X4 fill1 fill2 P E Q S R F Pr\n") > 0;
    for (const Case& c : cases) ok = ok && write_case(out, c, g);
    ok = (std::fclose(out) == 0) && ok;
    if (!ok) {
        std::fprintf(stderr, "%s: write failed\n", argv[1]);
        return 1;
    }
    return 0;
}
