// The time stepping of GR4J shared by c_GR4J and the runs from a state:
// the clamped parameters and unit hydrograph ordinates of one run, the
// stores and convolution contents it carries from step to step, and the
// loop over the steps.
#ifndef ORVALIS_INTERNAL_GR4J_STEPS_H
#define ORVALIS_INTERNAL_GR4J_STEPS_H

#include "models/sweep.h"

constexpr int kGr4jOrdinates = 495; // first unit hydrograph; the second has twice as many

// Whether the time step (hours) is accepted. Below a day it must split the
// day into a positive whole number of steps; a step that is not positive or
// not a number never does.
bool gr4j_step_divides_day(double hours);

// What one run needs besides its state: the percolation factor, the
// clamped parameters (X1 >= 1, -50 <= X2 <= 50, X3 >= 1, 0.5 <= X4 <= 495)
// followed by the two ordinate blocks, and the number of ordinates of each
// block that may be non-zero.
struct Gr4jSetup {
    double c;
    double work[1500];
    int n1, n2;
    double X1() const { return work[0]; }
    double X2() const { return work[1]; }
    double X3() const { return work[2]; }
    double X4() const { return work[3]; }
    const double* o1() const { return work + 4; }
    const double* o2() const { return work + 4 + kGr4jOrdinates; }
};

// Which ordinates a setup computes: those that can be non-zero (the first
// floor(X4) + 1 and floor(2 X4) + 1 positions; the others are 0), or every
// position of both blocks, as a reference for checking.
enum class OrdinateBuild { active, every_position };

// A fill fraction as GR4J takes it: into (0, 1], a fraction <= 0 becoming
// 0.001 (not a number stays so).
inline double gr4j_fill_fraction(double f)
{
    return f <= 0.0 ? 0.001 : (f > 1.0 ? 1.0 : f);
}

// The capacities X1 and X3 as GR4J takes them: raised to 1.
inline double gr4j_capacity(double x)
{
    return x < 1.0 ? 1.0 : x;
}

// Clamps the parameters and builds the ordinates; hours must be accepted.
void gr4j_setup(double hours, const double* params, Gr4jSetup& setup,
                OrdinateBuild build = OrdinateBuild::active);

// Stores and unit hydrograph contents. Each content array is one entry
// longer than its ordinates: the extra entry stays 0 and stands for the
// contents beyond the last ordinate.
struct Gr4jStores {
    double S, R;
    int missing;
    double s1[kGr4jOrdinates + 1];
    double s2[2 * kGr4jOrdinates + 1];
};

// Empty unit hydrographs, no missing value counted, the stores at S and R:
// the contents a sweep reads are set to 0 (all of them for the full sweep).
void gr4j_empty_stores(const Gr4jSetup& setup, UnitHydrographSweep sweep, double S, double R, Gr4jStores& stores);

// Runs n steps from stores, leaving in them the state after the last step.
// Result arrays may be null when not wanted. contents1 and contents2 are
// the numbers of leading entries of s1 and s2 that may be non-zero (0 for
// empty stores); with the active-ordinates sweep the entries swept are
// those that can be non-zero for these ordinates or for the incoming
// contents, so any valid state is drained.
void gr4j_steps(const Gr4jSetup& setup, UnitHydrographSweep sweep, Gr4jStores& stores, int contents1,
                int contents2, int n, const double* P, const double* E, double* R_out, double* S_out,
                double* Q_out, double* F_out, double* Pr_out);

#endif
