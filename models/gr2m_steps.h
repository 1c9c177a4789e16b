// The time stepping of GR2M shared by c_GR2M and the runs from a state.
#ifndef ORVALIS_MODELS_GR2M_STEPS_H
#define ORVALIS_MODELS_GR2M_STEPS_H

constexpr double kGr2mRoutingScale = 60.0; // depth unit of the rainfall series

// Percolation factor by time step length (hours). A length that is not a
// number is taken as a monthly step, the model's own.
double gr2m_percolation_factor(double hours);

// A fill fraction as GR2M takes it: clamped to 0..1 (not a number stays so).
inline double gr2m_fill_fraction(double f)
{
    return f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
}

// The capacity X1 as GR2M takes it: raised to 1.
inline double gr2m_capacity(double x)
{
    return x < 1.0 ? 1.0 : x;
}

// Clamped parameters: X1 raised to 1, X2 clamped to 0..10.
struct Gr2mSetup {
    double K, X1, X2;
};
void gr2m_setup(double hours, const double* params, Gr2mSetup& setup);

struct Gr2mStores {
    double S, R;
    int missing;
};

// Runs n steps from stores, leaving in them the state after the last step.
// Result arrays may be null when not wanted.
void gr2m_steps(const Gr2mSetup& setup, Gr2mStores& stores, int n, const double* P_in,
                const double* E_in, double* R_out, double* S_out, double* Q_out, double* F_out,
                double* Pr_out);

#endif
