/*
 * ORVALIS hydrological toolbox: every routine the library ORVALISv01 exports.
 *
 * All routines have C linkage and plain, undecorated names. Matrices are
 * column-major arrays of doubles; counts are 32-bit signed integers passed by
 * value; a 1-by-1 argument is a pointer to its single value.
 *
 * Computation routines never allocate and never call the host: they clamp
 * out-of-range parameters, treat negative inputs (and inputs that are not
 * numbers or infinite) as missing where documented, and write markers into
 * their results:
 *   -9.999  a time step, parameter, latitude or start date refused (first
 *           value only; nothing else is written);
 *   -999.0  a date that cannot be converted.
 */
#ifndef ORVALIS_H
#define ORVALIS_H

#if defined(_WIN32)
#define ORVALIS_API __declspec(dllexport)
#else
#define ORVALIS_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Gateway ---------------------------------------------------------- */

/* The single entry the classic host calls: reads the function number and the
 * input count from the host's common area and dispatches to the interface
 * function of that number (1 AREG, 2 AVRG, 3 CONVDATE, 4 GR4J, 5 GR2M, 6 ETP,
 * 7 PROPAG, 8 GENEPAR, 9 GENEPLUIE, 10 CORRIGE). A number outside 1..10
 * returns 0 without dispatching.
 * Always returns 0. */
ORVALIS_API int ORVALISv01_gateway_(void);

/* Interface functions: the classic frame (count checks, fetching, result
 * creation, shape check, computation, result designations). Each takes the
 * name string the host passes on and returns 0 on every path. */
ORVALIS_API int c_intAREG(char* fname);
ORVALIS_API int c_intAVRG(char* fname);
ORVALIS_API int c_intCONVDATE(char* fname);
ORVALIS_API int c_intGR4J(char* fname);
ORVALIS_API int c_intGR2M(char* fname);
ORVALIS_API int c_intETP(char* fname);
ORVALIS_API int c_intPROPAG(char* fname);
ORVALIS_API int c_intGENEPAR(char* fname);
ORVALIS_API int c_intGENEPLUIE(char* fname);
ORVALIS_API int c_intCORRIGE(char* fname);

/* ---- Calendar ---------------------------------------------------------- */

/* Day number of a date: 1 January 1900 is day 1. A date is valid under the
 * Gregorian rule (29 February 1900 and 2100 are not dates), but every year
 * divisible by 4 counts 366 days, 1900 and 2100 included, so 1 March 1900 is
 * day 61. Returns -999.0 for a year before 1900, a month outside 1..12 or a
 * day outside the month. Exact for every int year (64-bit count). */
ORVALIS_API double DATE2DOUBLE(int year, int month, int day);

/* Advances the date by one day in place (Gregorian February). The incoming
 * day is not checked: a day at or past the month's length gives day 1 of
 * the next month. A month outside 1..12 leaves the date unchanged. */
ORVALIS_API void DEMAIN(int* day, int* month, int* year);

/* ceil(x) when x > ceil(x) - 0.01, else floor(x): 2.991 gives 3, 2.99
 * gives 2. Saturates at INT_MIN / INT_MAX; NaN gives 0. */
ORVALIS_API int ROUND(double x);

/* Converts count values in the direction of *mode:
 *   0  date codes YYYYMMDDhhmm to day numbers (time of day as a fraction);
 *   1  day numbers to date codes (the hour by the ROUND rule, the minute
 *      truncated; hour 24 is possible);
 * any other mode converts nothing. Every output element that cannot be
 * converted (invalid date, non-finite value, year outside 1900..9999999)
 * is -999.0. Prints one trace line per element on standard output:
 * "i=%3d DATES[i]=%17.6f CONV[i]=%17.3f remday=%17.6f year=%4d mon=%2d
 * mday=%2d hour=%2d min=%2d"; remday is 0 in mode 0, and mon and mday are 0
 * when the year is beyond the code format. */
ORVALIS_API void c_CONVDATE(int count, const int* mode, const double* input, double* output);

/* ---- Unit hydrograph ordinates ---------------------------------------- */

/* S-curve of the one-sided GR4J unit hydrograph with time base d steps:
 * 0 for t < 0, (t/d)^2.5 for t < d, 1 otherwise. For d <= 0 the curve is the
 * unit step at 0 (0 for t < 0, else 1). */
ORVALIS_API double SS1(double t, double d);

/* S-curve of the symmetric GR4J unit hydrograph with time base 2d steps:
 * 0 for t < 0, 0.5 (t/d)^2.5 for t <= d, 1 - 0.5 (2 - t/d)^2.5 for t < 2d,
 * 1 otherwise. For d <= 0 the curve takes its limit as d -> 0+: 0 for t <= 0,
 * 1 for t > 0, so a time base of 0 passes the input through in one step. */
ORVALIS_API double SS2(double t, double d);

/* Ordinate blocks: values[index .. index+count-1] is the first block,
 * values[index+count .. index+3*count-1] the second. Each routine writes its
 * whole block and nothing else; count <= 0, or a block whose last position
 * lies beyond the int range, writes nothing. */

/* First block: values[index+i] = SS1(i+1, d) - SS1(i, d). */
ORVALIS_API void UH1(int index, int count, double* values, double d);

/* Second block: values[index+count+i] = SS2(i+1, d) - SS2(i, d). */
ORVALIS_API void UH2(int index, int count, double* values, double d);

/* Second block: a pure lag of x steps, weight floor(x)+1-x on step floor(x)
 * and x-floor(x) on the step after; weight falling outside is lost. */
ORVALIS_API void UHDEC(int index, int count, double* values, double x);

/* ---- GR4J rainfall-runoff model --------------------------------------- */

/* Runs GR4J over n steps of rainfall P and potential evapotranspiration E
 * (same depth unit per step; a negative value, a value that is not a number
 * or an infinite one is missing).
 *   step    time step in hours; below 24 it must divide the day into whole
 *           steps, otherwise Q[0] = -9.999 and nothing else is written (the
 *           same for a parameter that is not a number, checked before
 *           anything else whatever n: with n <= 0 nothing at all is
 *           written, the fill fractions included);
 *   params  X1 production store capacity, X2 exchange coefficient,
 *           X3 routing store reference capacity, X4 unit hydrograph time base
 *           in steps; read only, clamped copies are used
 *           (X1 >= 1, -50 <= X2 <= 50, X3 >= 1, 0.5 <= X4 <= 495);
 *   fill    initial fill fractions of the production and routing stores,
 *           clamped in place into (0, 1] (a fraction <= 0 becomes 0.001).
 * Results, n values each: R routing store level, S production store level,
 * Q total flow, F groundwater exchange, Pr effective rainfall.
 * Up to five replaced missing values are tolerated; the step on which the
 * count passes five runs dry (P = E = 0) and the count restarts. */
ORVALIS_API void c_GR4J(int n, const double* step, const double* params,
                        const double* P, const double* E, double* R,
                        double* S, double* Q, double* fill, double* F,
                        double* Pr);

/* ---- GR2M rainfall-runoff model --------------------------------------- */

/* Runs GR2M over n steps of rainfall P and PE E (negative, not a number or
 * infinite = missing, same rule as GR4J: the step on which the count passes
 * five runs dry).
 *   step    time step length in hours, choosing the percolation factor:
 *           below 12 h 4.0, from 12 h to below 240 h 2.25, 240 h and more
 *           1.0 (monthly); a length that is not a number counts as monthly;
 *           a length of 0 or less gives Q[0] = -9.999 and nothing else (as
 *           does a parameter that is not a number, checked before anything
 *           else whatever n: with n <= 0 nothing at all is written);
 *   params  X1 production store capacity (raised to 1), X2 groundwater
 *           exchange multiplier (clamped to 0..10); read only;
 *   fill    initial fill fractions of the production store (of X1) and of
 *           the routing store (of 60), clamped in place to 0..1.
 * Results, n values each: R routing store, S production store, Q flow,
 * F exchange, Pr effective rainfall. */
ORVALIS_API void c_GR2M(int n, const double* step, const double* params,
                        const double* P, const double* E, double* R,
                        double* S, double* Q, double* fill, double* F,
                        double* Pr);

/* ---- Flow routing ------------------------------------------------------ */

/* Routes n inflow values (negative, not a number or infinite counts as 0)
 * through a unit hydrograph
 * and a store. *mode: tens digit the unit hydrograph (1 a lag of L steps
 * split between floor(L) and floor(L)+1, 2 the symmetric GR4J shape of time
 * base 2L, other: nothing passes), units digit the store (1 linear, outflow
 * V/K with K raised to 1; 2 quadratic, outflow V^2/(V+K) with K raised to 0;
 * other: no outflow). params: L (negative counts as 0; L = 0 with shape 2
 * passes the inflow through, as the lag does) and K; an L or K that is not
 * a number gives outflow[0] = -9.999 and nothing else. At most 330 ordinates:
 * a longer unit hydrograph loses its tail. Results: outflow and store level
 * at the end of each step. Changes none of its inputs. */
ORVALIS_API void c_PROPAG(int n, const double* mode, const double* params,
                          const double* inflow, double* outflow, double* level);

/* ---- Evapotranspiration ------------------------------------------------ */

/* Least-squares fit of a constant and four annual harmonics (frequency
 * omega = 0.017214206388763503 rad/day and its multiples) to twelve monthly
 * totals, matching the integral of the curve over each month (lengths in
 * days, month 1 starting at t = 0). Writes nine coefficients in integral
 * form: I(a, b) = c0 (b - a) + sum over j = 1..4 of
 * c(2j-1) (sin(j omega b) - sin(j omega a)) + c(2j) (cos(j omega b) - cos(j omega a)).
 * Gauss-Jordan without pivoting: on a zero pivot the coefficients are left
 * as they were. */
ORVALIS_API void FOUR(const double* lengths, const double* values, double* coefficients);

/* Daily extraterrestrial radiation term of day of year J at latitude phi
 * (radians, north positive, any value), scaled by 15.2. Always finite and
 * >= 0 for finite arguments; 0 when the sun does not rise. */
ORVALIS_API double RAYONEXT(double J, double phi);

/* Potential evapotranspiration series of nval values at a step of *npas
 * hours from latitude *lat (radians, north positive, -pi/2 to pi/2;
 * southern latitudes are used as given), twelve monthly mean temperatures
 * (January first) and the start date code *start (YYYYMMDDhhmm; 0 or less
 * starts on 1 January 1900 00:00). The daily value of a date is
 * (RAYONEXT x (T + 5)) x 0.01 of that day's fitted temperature T, 0 when
 * T <= -5; 29 February takes the mean of its neighbours. Below 24 h each
 * value is the share of its step in its day's value under a daily cycle
 * peaking at noon; from 24 h each value is the daily value of the day of the
 * last stamp at 00:00 (stamps before any 00:00 stamp take their own day and,
 * below 24 h, the share of their own step). A step that is not a number, not
 * positive, shorter than a minute or not dividing the day (below 24 h), a
 * latitude outside [-pi/2, pi/2] or not a number (a latitude in degrees),
 * or a positive start code that is not a date from 1900 on gives
 * out[0] = -9.999 and nothing else (no trace line) when nval > 0.
 * Prints trace lines on standard output: "\nnval=%5d npas=%5.2f lat=%5.2f
 * dateDep=%5.2f\n", twelve "TEMPinteg[%2d]=%8.2f\n", and those of each
 * date conversion (the start, and every stamp at 00:00). */
ORVALIS_API void c_ETP(int nval, const double* npas, const double* lat, const double* temps,
                       const double* start, double* out);

/* ---- Stochastic daily rainfall ----------------------------------------- */

/* The parameter table is a 7 x 8 column-major matrix: rows 1-6 are the
 * two-month groups (January-February first), row 7 holds the threshold S
 * (column 1) and the mean of the series (column 2). Columns of rows 1-6:
 * 1 mean excess of large rain over S; 2-3 after a dry day, probability of
 * dry and of at most S; 4-5 the same after a small-rain day; 6-7 after a
 * large-rain day; 8 the shape k of the law of small amounts. -9.999 marks a
 * cell left unestimated. */

/* Completes rows 1-6 column by column: a missing cell takes the mean of its
 * two neighbours on the ring of groups. Stops at the first column with two
 * neighbouring groups missing, leaving it and later columns unchanged. */
ORVALIS_API void COMP(double* table);

/* Shape k of the truncated exponential law on [0, 1] (density ~ e^(k t))
 * whose mean is x, 0 <= x <= 1: a start value and one Newton step. Within
 * 2.5e-9 of 0.5 it returns 12 (x - 0.5). Near 0 and 1 the Newton step is
 * returned as computed wherever it and e^|k| are finite (about 1/710 from
 * either end); closer, where it overflows or gives no number (0 and 1
 * included), the shape is held at -700 or +700, where e^k is finite, so
 * generated amounts stay finite. A mean outside [0, 1] (as rounding can give
 * for a quotient of sums) is taken at the nearest end; -0 is 0; NaN gives
 * NaN. */
ORVALIS_API double TRONC(double x);

/* Estimates the parameter table from n daily amounts starting on the date
 * code *start (YYYYMMDDhhmm, only the date is used). Pairs of days are filed
 * under the two-month group of their second day; a pair with a negative,
 * non-numeric or infinite amount is skipped, and amounts that are not
 * numbers or infinite take no part in the mean and the threshold. A class with 5 days or fewer in a group is
 * marked -9.999, then the table is completed (COMP). A start code that is
 * not positive or not a valid date gives a table of -9.999 everywhere. */
ORVALIS_API void c_GENEPAR(int n, const double* start, const double* values, double* table);

/* Generates m daily amounts: out[0] = *first, then days 1 .. m-1 from the
 * parameter table and the random numbers U (m x 2, column-major: U[i]
 * chooses the class of day i, U[m + i] its amount; row 1 is not read). A
 * first amount that is negative or not a number counts as a dry day 0. A
 * table holding -9.999 in any cell but row 7 column 8, or a start code that
 * is not a valid date, gives -9.999 for days 1 .. m-1. Random numbers are
 * expected in [0, 1]; others give amounts that may be NaN or infinite. A
 * large amount is S + (-ln v) x the group's mean excess, v = U[m + i] in
 * (0, 1]: a v of exactly 0 is read as the smallest positive double (4.9e-324),
 * an excess of 744.4 times the mean, so no amount is infinite. */
ORVALIS_API void c_GENEPLUIE(int m, const double* start, const double* U, const double* table,
                             const double* first, double* out);

/* ---- Series utilities -------------------------------------------------- */

/* Fills the gaps (negative values, values that are not numbers, infinities)
 * of n values x into y; x is not changed.
 * *mode exactly 1.0: carry the last valid value forward (a leading gap
 * becomes 0). Exactly 2.0: linear interpolation across each gap (a leading
 * gap ramps from 0); a trailing gap has no closing value and is copied as
 * it is, still missing. Any other mode copies x unchanged. */
ORVALIS_API void c_CORRIGE(int n, const double* x, const double* mode, double* y);

/* Mean and root mean square about zero of each row of the m x n
 * column-major matrix, skipping entries equal to *code (0 and -0 alike)
 * and entries that are not numbers.
 * A row with no other entry gives *code in both results. */
ORVALIS_API void c_AVRG(int m, int n, const double* code, const double* matrix, double* mean,
                        double* rms);

/* Table of ARIMA(1,1,2) forecasts, n rows by L + 1 columns (column-major):
 * column 0 the observation, column k the forecast k steps ahead issued at
 * that row, coefficients phi, theta1, theta2 (differences AR(1), errors
 * MA(2)). L = whole part of *leads, at least 1. Rows 2 .. n-2 are computed;
 * rows 0 and 1 and the last row are 0 throughout. A single value gives
 * -9.99 then zeros. The one-step errors of rows 2 and 3 are taken as 0
 * (start-up). Reads x[2] .. x[n-2] only; constant memory for any n. */
ORVALIS_API void c_AREG(int n, const double* coefficients, const double* leads, const double* x,
                        double* table);

/* ======================================================================
 * Fitting and judging the models: run states, efficiency criteria,
 * calibration. These routines report through a status (0 success, see
 * orvalis_status_message) and never print. Series are plain arrays of n
 * doubles; nothing is allocated except by orvalis_calibrate_many.
 * ====================================================================== */

/* Status codes of the routines below. */
#define ORVALIS_OK 0
#define ORVALIS_E_STEP 1       /* time step refused (not a number, not positive, not dividing the day) */
#define ORVALIS_E_PARAMS 2     /* a parameter is not a finite number */
#define ORVALIS_E_STATE 3      /* a state entry is out of its domain (see the state layouts) */
#define ORVALIS_E_ARGUMENT 4   /* a count, a pointer, a code or an option is invalid */
#define ORVALIS_E_BOUNDS 5     /* calibration bounds not finite or lower > upper */
#define ORVALIS_E_PERIOD 6     /* evaluation period empty or outside the series */
#define ORVALIS_E_MEMORY 7     /* scratch space could not be allocated */
#define ORVALIS_E_RECORD 8     /* a forecast's record shorter than a year or leaving the rain generator unestimated */

/* A short English text for a status code (never NULL). */
ORVALIS_API const char* orvalis_status_message(int status);

/* ---- Cap on the sizes of results ---------------------------------------- */

/* Every array a toolbox call creates (each result, and each copy a surface
 * makes of an input: a reordered or converted array) holds at most the cap
 * in force, in elements (doubles). A call that would pass it is refused
 * before anything is allocated, on every surface: the classic and Scilab 6
 * gateways, Python, the command line. The message names the function, the
 * argument that sets the size, the size asked and the cap, and how to
 * raise it.
 * The cap in force: the one set by orvalis_set_result_cap, else the
 * environment variable ORVALIS_MAX_RESULT_ELEMENTS (a positive whole
 * number, read at each call, so that setenv from a running host counts),
 * else ORVALIS_DEFAULT_RESULT_CAP: 2^28 elements, 2 GiB, far above what a
 * hydrological run asks for and below what a workstation holds. Other
 * limits stay: a Scilab matrix holds fewer than 2^31 elements, a series
 * fewer than 2^31 steps. */
#define ORVALIS_DEFAULT_RESULT_CAP 268435456LL

/* Sets the cap for every later call into this library, from any thread; 0
 * or less returns to the environment variable or the default. Returns the
 * cap in force before the call. (The Scilab 6 gateway and the Python
 * package each hold a cap of their own, set through the environment
 * variable or orvalis.set_result_cap.) */
ORVALIS_API long long orvalis_set_result_cap(long long elements);

/* The cap in force, in elements. */
ORVALIS_API long long orvalis_result_cap(void);

/* ---- Trace lines --------------------------------------------------------- */

/* Where the trace lines of c_CONVDATE and c_ETP go, for the whole process:
 *   ORVALIS_TRACE_PRINT     standard output, as documented with each
 *                           routine (the default);
 *   ORVALIS_TRACE_OFF       nowhere: nothing is formatted;
 *   ORVALIS_TRACE_RECEIVER  each text, formatted as printf would print it
 *                           (one line, or for ETP's first text a newline and
 *                           a line), is handed whole to receiver(text,
 *                           context); calls to the receiver never overlap.
 * Texts of concurrent calls never split or interleave. Returns
 * ORVALIS_E_ARGUMENT for an unknown mode or a missing receiver (the switch
 * is then unchanged). */
#define ORVALIS_TRACE_PRINT 0
#define ORVALIS_TRACE_OFF 1
#define ORVALIS_TRACE_RECEIVER 2
typedef void (*orvalis_trace_receiver)(const char* text, void* context);
ORVALIS_API int orvalis_set_trace(int mode, orvalis_trace_receiver receiver, void* context);

/* The current mode of the switch. */
ORVALIS_API int orvalis_trace_mode(void);

/* ---- Run states -------------------------------------------------------- */

/* GR4J state: ORVALIS_GR4J_STATE_LENGTH doubles,
 *   [0]            S, production store level (0 <= S <= X1)
 *   [1]            R, routing store level (0 <= R <= X3)
 *                  (the upper limits hold within 1e-12 of X1 and X3)
 *   [2]            missing values replaced since the last dry step (0..5)
 *   [3 .. 497]     the first unit hydrograph (495 entries): [3] is what left
 *                  it on the last step (not read by a continued run), [4]
 *                  what leaves it on the next step, [5] the step after, ...
 *   [498 .. 1487]  the second unit hydrograph (990 entries), laid out alike
 * Store levels and contents are depths in the unit of the rainfall series,
 * of effective rainfall before its split between the two unit hydrographs
 * (0.9 to the first, 0.1 to the second): the water still travelling is
 * 0.9 x sum of [4 .. 497] + 0.1 x sum of [499 .. 1487]. Every entry >= 0.
 * A run continued from the state returned by the run before equals the
 * unsplit run to the bit. */
#define ORVALIS_GR4J_STATE_LENGTH 1488
#define ORVALIS_GR4J_UH1_LENGTH 495
#define ORVALIS_GR4J_UH2_LENGTH 990

/* GR2M state: ORVALIS_GR2M_STATE_LENGTH doubles,
 *   [0]  S, production store level (0 <= S <= X1)
 *   [1]  R, routing store level (0 <= R <= 60)
 *   [2]  missing values replaced since the last dry step (0..5) */
#define ORVALIS_GR2M_STATE_LENGTH 3

/* The state a run of c_GR4J starts from: S = X1 f0 and R = X3 f1 with the
 * clamped parameters and fill fractions (fractions into (0, 1], a fraction
 * <= 0 becoming 0.001), empty unit hydrographs, no missing value counted.
 * params X1..X4, fill the two fractions (read only). Returns
 * ORVALIS_E_PARAMS when a parameter is not finite, ORVALIS_E_STATE when a
 * fraction is not a number. */
ORVALIS_API int orvalis_gr4j_initial_state(const double* params, const double* fill, double* state);

/* Runs GR4J over n steps from state, leaving in state the state at the end
 * of the last step. Arguments as for c_GR4J: step in hours, params X1..X4
 * (clamped copies are used, as c_GR4J does), rainfall P and PE E (negative
 * = missing, the same rule, continued through the count in the state).
 * Any of the result arrays Q (total flow), S, R, F (exchange), Pr
 * (effective rainfall) may be NULL when not wanted. From the state of
 * orvalis_gr4j_initial_state it gives the results of c_GR4J bit for bit.
 * Returns ORVALIS_E_STEP, ORVALIS_E_PARAMS (a parameter not finite) or
 * ORVALIS_E_STATE (an entry not finite or out of its domain, S > X1 or
 * R > X3 of the clamped parameters included) without writing anything. */
ORVALIS_API int orvalis_gr4j_run(int n, double step, const double* params, const double* P,
                                 const double* E, double* state, double* Q, double* S, double* R,
                                 double* F, double* Pr);

/* The state a run of c_GR2M starts from: S = X1 f0 (X1 raised to 1),
 * R = 60 f1, fractions clamped to 0..1. Returns ORVALIS_E_PARAMS or
 * ORVALIS_E_STATE as orvalis_gr4j_initial_state does. */
ORVALIS_API int orvalis_gr2m_initial_state(const double* params, const double* fill, double* state);

/* Runs GR2M over n steps from state (see orvalis_gr4j_run; step in hours
 * as for c_GR2M, a step that is not a number counting as monthly). Returns
 * ORVALIS_E_STEP (a step of 0 or less), ORVALIS_E_PARAMS or ORVALIS_E_STATE
 * without writing anything. */
ORVALIS_API int orvalis_gr2m_run(int n, double step, const double* params, const double* P,
                                 const double* E, double* state, double* Q, double* S, double* R,
                                 double* F, double* Pr);

/* ---- GR5J, GR6J and GR1A --------------------------------------------- */

/* GR5J state (Le Moine 2008; Pushpalatha et al. 2011):
 * ORVALIS_GR5J_STATE_LENGTH doubles,
 *   [0]           S, production store level (0 <= S <= X1)
 *   [1]           R, routing store level (0 <= R <= X3)
 *                 (the upper limits hold within 1e-12 of X1 and X3)
 *   [2]           missing values replaced since the last dry step (0..5)
 *   [3 .. 992]    the unit hydrograph of time base 2 X4 (990 entries): [3]
 *                 is what left it on the last step (not read by a continued
 *                 run), [4] what leaves it on the next step, ...
 * Contents are depths of effective rainfall before its split (0.9 to the
 * routing store, 0.1 to the direct flow); every entry >= 0. */
#define ORVALIS_GR5J_STATE_LENGTH 993
#define ORVALIS_GR5J_UH_LENGTH 990

/* The state a GR5J run starts from: S = X1 f0, R = X3 f1 (X1, X3 raised
 * to 1, fractions into (0, 1], a fraction <= 0 becoming 0.001), an empty
 * unit hydrograph, no missing value counted. params X1..X5. Returns
 * ORVALIS_E_PARAMS (a parameter not finite) or ORVALIS_E_STATE (a
 * fraction not a number). */
ORVALIS_API int orvalis_gr5j_initial_state(const double* params, const double* fill, double* state);

/* Runs GR5J over n steps from state, leaving in state the state at the end
 * of the last step.
 *   step    hours, as for GR4J: a positive number that divides the day
 *           below 24; the percolation factor is GR4J's (2.25 from 12 h up,
 *           4 below);
 *   params  X1 production store capacity (mm), X2 exchange coefficient
 *           (mm/step), X3 routing store reference capacity (mm), X4 time
 *           base of the unit hydrograph (2 X4 steps), X5 exchange threshold
 *           (-, a fraction of X3); clamped copies are used: X1 >= 1,
 *           -50 <= X2 <= 50, X3 >= 1, 0.5 <= X4 <= 495, -1e6 <= X5 <= 1e6;
 *   P, E    rainfall and PE per step (negative, not a number or infinite:
 *           missing, GR4J's rule).
 * The exchange of a step is F = X2 (R / X3 - X5), R the routing store
 * level before its inflow; it is added to the routing store (held at 0
 * when a loss would take it lower) and to the direct flow (likewise).
 * Results, n values each, any may be NULL: Q total flow, S, R store levels
 * at the end of the step, F the exchange the step actually made (> 0 a
 * gain): what the routing store and the direct flow took, 2 F when neither
 * is held at 0, Pr effective rainfall. Over a run, rainfall - actual
 * evaporation + the sum of F - the sum of Q = the change of S, R and of the
 * water in the unit hydrograph. Returns ORVALIS_E_STEP, ORVALIS_E_PARAMS
 * or ORVALIS_E_STATE without writing anything. */
ORVALIS_API int orvalis_gr5j_run(int n, double step, const double* params, const double* P,
                                 const double* E, double* state, double* Q, double* S, double* R,
                                 double* F, double* Pr);

/* GR6J state (Pushpalatha et al. 2011): ORVALIS_GR6J_STATE_LENGTH doubles,
 *   [0]            S, production store level (0 <= S <= X1)
 *   [1]            R, routing store level (0 <= R <= X3)
 *   [2]            Exp, exponential store level (any finite depth, negative
 *                  after every step)
 *   [3]            missing values replaced since the last dry step (0..5)
 *   [4 .. 498]     the first unit hydrograph (495 entries, time base X4)
 *   [499 .. 1488]  the second (990 entries, time base 2 X4), laid out as
 *                  GR4J's: the first entry of each is what left it on the
 *                  last step (not read by a continued run). */
#define ORVALIS_GR6J_STATE_LENGTH 1489
#define ORVALIS_GR6J_UH1_LENGTH 495
#define ORVALIS_GR6J_UH2_LENGTH 990

/* The state a GR6J run starts from: S and R as for GR5J from the two fill
 * fractions, the exponential store at 0, empty unit hydrographs. params
 * X1..X6. Returns as orvalis_gr5j_initial_state does. */
ORVALIS_API int orvalis_gr6j_initial_state(const double* params, const double* fill, double* state);

/* Runs GR6J over n steps from state (step, P, E and X1..X5 as for GR5J;
 * X6 the exponential store's parameter in mm, raised to 0.01). The first
 * unit hydrograph's outflow goes 60 % to the routing store, 40 % to the
 * exponential store; F = X2 (R / X3 - X5) is added to the routing store
 * (held at 0), to the exponential store (always) and to the direct flow
 * (held at 0). The exponential store at level L after its inflow releases
 * X6 log(1 + exp(L / X6)), computed as L + X6 log1p(exp(-L / X6)) above 0
 * and X6 log1p(exp(L / X6)) at or below, so that no level overflows it.
 * Results, any may be NULL: Q, S, R, Exp (store levels at the end of the
 * step), F the exchange the step actually made (3 F when nothing is held
 * at 0), Pr. Returns as orvalis_gr5j_run does. */
ORVALIS_API int orvalis_gr6j_run(int n, double step, const double* params, const double* P,
                                 const double* E, double* state, double* Q, double* S, double* R,
                                 double* Exp, double* F, double* Pr);

/* GR1A state (Mouelhi et al. 2006): ORVALIS_GR1A_STATE_LENGTH doubles,
 *   [0]  the rainfall of the last year run, as the model took it (>= 0;
 *        0 when [1] is 0)
 *   [1]  1 when a year was run before, 0 at the start
 *   [2]  missing values replaced since the last dry year (0..5) */
#define ORVALIS_GR1A_STATE_LENGTH 3

/* GR1A runs one-year steps: from 8760 to 8784 hours (365 or 366 days, the
 * calendar year). */
#define ORVALIS_GR1A_SHORTEST_STEP 8760.0
#define ORVALIS_GR1A_LONGEST_STEP 8784.0

/* The state a GR1A run starts from: no year before. params X (the fill
 * fractions are not read and may be NULL). Returns ORVALIS_E_PARAMS when X
 * is not finite. */
ORVALIS_API int orvalis_gr1a_initial_state(const double* params, const double* fill, double* state);

/* Runs GR1A over n years of rainfall P and PE E (mm per year; missing as
 * for GR4J): Q_k = P_k (1 - 1 / sqrt(1 + ((0.7 P_k + 0.3 P_{k-1}) /
 * (X E_k))^2)), X raised to 0.01. The first year of a run from the initial
 * state takes its own rainfall as P_{k-1}. A year without rainfall gives 0;
 * a year with rainfall and no PE gives all of its rainfall. Q may be NULL.
 * Returns ORVALIS_E_STEP (a step outside 8760..8784 hours),
 * ORVALIS_E_PARAMS or ORVALIS_E_STATE without writing anything. */
ORVALIS_API int orvalis_gr1a_run(int n, double step, const double* params, const double* P,
                                 const double* E, double* state, double* Q);

/* Routing state: ORVALIS_PROPAG_STATE_LENGTH doubles,
 *   [0]         V, the store volume (>= 0)
 *   [1 .. 330]  the unit hydrograph contents: [1] what left it on the last
 *               step (not read by a continued run), [2] what leaves it on
 *               the next step, [3] the step after, ... (>= 0)
 * All zero is the empty routing c_PROPAG starts from. */
#define ORVALIS_PROPAG_STATE_LENGTH 331

/* Routes n inflow values from state, as c_PROPAG does (mode, params L and
 * K, the same clamps and missing values), leaving in state the state after
 * the last step: from an all-zero state it gives c_PROPAG's results bit for
 * bit, and a run continued from the returned state equals the unsplit run.
 * Returns ORVALIS_E_PARAMS (L or K not a number), ORVALIS_E_STATE (an entry
 * negative or not finite) or ORVALIS_E_ARGUMENT without writing anything. */
ORVALIS_API int orvalis_propag_run(int n, double mode, const double* params, const double* inflow,
                                   double* state, double* outflow, double* level);

/* ETP state: ORVALIS_ETP_STATE_LENGTH doubles,
 *   [0]  values computed since the start: the index of the next value
 *        (a whole number, 0 .. 2^31 - 1)
 *   [1]  1 once a stamp has fallen on 00:00, else 0
 *   [2]  the daily value of the day of the last stamp at 00:00 (0 before)
 *   [3]  values since that stamp (below 24 h fewer than the steps a day)
 * All zero is the start of a series. */
#define ORVALIS_ETP_STATE_LENGTH 4

/* Values state[0] .. state[0] + n - 1 of the series c_ETP computes for
 * step (hours), latitude lat, the twelve temperatures temps and the start
 * code start, the same arguments for every part of one series, written to
 * out; state is left for the values after. The stamps are those of the
 * whole series (value i at start + i x step on the grid c_ETP places them
 * on), so values computed in any split equal one c_ETP run to the bit.
 * Prints no trace line. Returns ORVALIS_E_STEP (a step c_ETP refuses),
 * ORVALIS_E_PARAMS (a latitude outside [-pi/2, pi/2] or not a number),
 * ORVALIS_E_ARGUMENT (a positive start code that is not a date from 1900
 * on, n < 0 or a NULL array) or ORVALIS_E_STATE (an entry out of its
 * domain, or a series running past 2^31 - 1 values) without writing
 * anything. */
ORVALIS_API int orvalis_etp_run(int n, double step, double lat, const double* temps, double start,
                                double* state, double* out);

/* CORRIGE state: ORVALIS_CORRIGE_STATE_LENGTH doubles,
 *   [0]  1 when rows came before (the anchor holds), 0 at the start
 *   [1]  the anchor, a valid value: the last corrected value (mode 1) or
 *        the last valid value, or the 0 a leading gap ramps from (mode 2)
 * All zero is the start of a series. */
#define ORVALIS_CORRIGE_STATE_LENGTH 2

/* Fills the gaps of the n values x that follow the rows state describes,
 * as c_CORRIGE does for mode exactly 1.0 or 2.0 (same valid values, same
 * leading gap), and sets *settled to the rows whose corrected values are
 * written to y[0 .. *settled - 1]. Mode 1 settles every row. Mode 2
 * settles the rows up to the last valid value: the rows after it, an open
 * gap, are to be passed again at the head of the next call, which closes
 * the gap with the offsets and end values of the whole series; with ends
 * nonzero (the last rows of the series) every row is settled and a
 * trailing gap is copied as it is. state is left for the rows after the
 * settled ones. Rows corrected in any split equal one c_CORRIGE run to the
 * bit. Returns ORVALIS_E_ARGUMENT (any other mode, n < 0, a NULL array) or
 * ORVALIS_E_STATE (an entry out of its domain) without writing anything. */
ORVALIS_API int orvalis_corrige_run(int n, double mode, const double* x, int ends, double* state, double* y,
                                    int* settled);

/* GENEPLUIE state: ORVALIS_GENEPLUIE_STATE_LENGTH doubles,
 *   [0] [1] [2]  year, month and day of the last day generated (or of day 0)
 *   [3]          its class, which sets the next day's: 1 dry, 2 at most S,
 *                3 above S */
#define ORVALIS_GENEPLUIE_STATE_LENGTH 4

/* The first cell (column-major index, 0 .. 54) of the parameter table that
 * holds the -9.999 of a parameter left unestimated, -1 when every cell
 * c_GENEPLUIE reads holds an estimate (row 7 column 8 is never read). */
ORVALIS_API int orvalis_rain_table_unestimated(const double* table);

/* The state of day 0 of c_GENEPLUIE's series: the date of the start code
 * start (only the date is used) and the class of the first amount first
 * (negative or not a number: dry). Returns ORVALIS_E_ARGUMENT (a start code
 * that is not a date, a NULL array) or ORVALIS_E_PARAMS (a table with a
 * cell unestimated) without writing anything. */
ORVALIS_API int orvalis_genepluie_initial_state(double start, double first, const double* table, double* state);

/* Generates the n days after the day of state into out, as c_GENEPLUIE does
 * for its days 1 .. m-1: U[i] chooses the class of day i, V[i] its amount
 * (c_GENEPLUIE's two columns without their row 1). state is left at the
 * last day generated, so days generated in any split from the state of
 * orvalis_genepluie_initial_state equal one c_GENEPLUIE run to the bit.
 * Returns ORVALIS_E_ARGUMENT (n < 0, a NULL array), ORVALIS_E_PARAMS (a
 * table with a cell unestimated) or ORVALIS_E_STATE (not a date, a class
 * other than 1, 2, 3) without writing anything. */
ORVALIS_API int orvalis_genepluie_run(int n, const double* table, const double* U, const double* V,
                                      double* state, double* out);

/* Rows first .. first + count - 1 of the table c_AREG gives for the n
 * values of x, written row after row: lead k (0 the observation) of row
 * first + i at rows[i * (L + 1) + k], L as c_AREG takes it from *leads, so
 * a table of any size can be written row by row in constant memory. state
 * (2 doubles: the one-step forecast and the one-step error of the row
 * before first) is zero for first = 0 and otherwise as the call for the
 * rows before left it; it is left for the rows after. Rows computed in any
 * split equal c_AREG's to the bit. Returns ORVALIS_E_ARGUMENT (n < 1,
 * first < 0, count < 0 or first + count > n) without writing anything. */
#define ORVALIS_AREG_STATE_LENGTH 2
ORVALIS_API int orvalis_areg_rows(int n, const double* coefficients, const double* leads, const double* x,
                                  int first, int count, double* state, double* rows);

/* ---- PE from daily temperatures (Oudin et al., 2005) -------------------- */

/* Daily potential evapotranspiration of Oudin et al. (2005, J. Hydrol. 303,
 * 290-306) from n daily mean air temperatures T (degC), value i being that
 * of the date of the start code plus i days (Gregorian calendar):
 *   PE = Re / (lambda rho) x (T + 5) / 100   where T + 5 > 0, else 0,
 * in mm/day. Re is the extraterrestrial radiation of the day at the
 * latitude, in MJ m-2 day-1: the toolbox's radiation term RAYONEXT(J, lat)
 * taken back from its scale of 15.2 to 1440 Gsc / pi, Gsc = 0.0820
 * MJ m-2 min-1 the solar constant, J the day of the year (1 on 1 January,
 * 366 on 31 December of a leap year); lambda = 2.45 MJ kg-1 the latent
 * heat of vaporisation and rho = 1000 kg m-3 the density of water, so that
 * PE = Re / 2.45 x (T + 5) / 100 mm. A temperature that is not finite gives
 * NaN, a missing PE for the models.
 *   lat    latitude in radians, north positive, -pi/2 .. pi/2 (southern
 *          latitudes are used as given);
 *   start  date code YYYYMMDDhhmm of the first day (only the date is read);
 *          0 or less starts on 1 January 1900.
 * Each value depends on its own date and temperature only: a series split
 * into parts, each started on its first date, equals the whole to the bit.
 * Returns ORVALIS_E_PARAMS (a latitude outside [-pi/2, pi/2] or not a
 * number) or ORVALIS_E_ARGUMENT (n < 0, a NULL array, a positive start code
 * that is not a date from 1900 on, a series running past 31 December 9999)
 * without writing anything. */
ORVALIS_API int orvalis_pe_oudin(int n, double lat, double start, const double* T, double* pe);

/* ---- Snow: a degree-day routine on elevation layers --------------------- */

/* After Valery, Andreassian and Perrin (2014, J. Hydrol. 517, 1176-1187)
 * and Valery (2010, PhD thesis): the catchment is split into N layers of
 * equal area, each with the mean elevation Z of its band. At each step and
 * in each layer:
 *   P_layer = P exp(beta (min(Z, Zcap) - min(Zref, Zcap)))
 *             precipitation from the reference elevation Zref of the
 *             series with an exponential gradient beta, which stops
 *             growing above Zcap (orographic enhancement levels off; the
 *             reference above Zcap is lowered to it the same way);
 *   T_layer = T + lapse (Z - Zref)
 *   solid fraction: 1 at or below snow_below, 0 at or above rain_above,
 *             linear in between (a solid share that falls as the
 *             temperature rises, after the US Army Corps of Engineers'
 *             1956 law Valery uses with daily mean temperatures);
 *   G       = G + solid precipitation                 (the snowpack, mm)
 *   eTG     = min(0, C1 eTG + (1 - C1) T_layer)       (thermal state, degC)
 *   potential melt = min(G, C2 (T_layer - Tmelt)) when eTG = 0 and
 *             T_layer > Tmelt, else 0
 *   melt    = (0.9 min(G / Gthreshold, 1) + 0.1) x potential melt, the
 *             snow-covered share of the layer (1 when G >= Gthreshold, so
 *             also when Gthreshold is 0)
 *   G       = G - melt;   liquid water of the layer = rain + melt.
 * The routine's liquid water is the mean of the layers' (their sum in
 * layer order divided by N): the rainfall input of a rainfall-runoff model
 * run after it. Coupled to a model, a loop over steps (or blocks of steps)
 * calls orvalis_snow_run on the step's P and T with the snow state, then
 * the model's run (orvalis_gr4j_run, say) on the liquid water and the
 * step's PE with the model's state; both states together continue a split
 * run to the bit.
 *
 * Time step: step hours, a positive number dividing the day below 24
 * (as for GR4J). C1 and C2 are daily: at a step of k = step / 24 days the
 * routine uses C2 k per step and C1^k as the weight of the thermal state
 * (so that a constant temperature warms or cools the state as much in a
 * day of sub-daily steps as in one daily step); at 24 h exactly C1 and C2.
 *
 * A step whose precipitation is negative or not finite, or whose
 * temperature is not finite, is missing: the packs and thermal states are
 * left as they were and its liquid water is NaN (missing for the models,
 * which then apply their rule for missing values). */

#define ORVALIS_SNOW_MAX_LAYERS 100
/* Elevations the routine takes, in metres: from below the shore of the Dead
 * Sea to above the highest summits. */
#define ORVALIS_SNOW_LOWEST_ELEVATION (-1000.0)
#define ORVALIS_SNOW_HIGHEST_ELEVATION 9000.0

typedef struct orvalis_snow_parameters {
    int layers;                    /* N, 1 .. ORVALIS_SNOW_MAX_LAYERS */
    const double* elevations;      /* N mean elevations of the layers, m, -1000 .. 9000 */
    double reference_elevation;    /* Zref, m, -1000 .. 9000: the elevation of P and T */
    double C1;                     /* weight of the thermal state, 0 .. 1 (per day) */
    double C2;                     /* degree-day melt factor, mm degC-1 day-1, >= 0 */
    double precipitation_gradient; /* beta, m-1, finite (default 0.0004), the factor of every
                                      layer finite too */
    double gradient_ceiling;       /* Zcap, m, not NaN (default 4000; +inf: no ceiling) */
    double lapse_rate;             /* degC m-1, finite (default -0.0065), the offset of every
                                      layer finite too */
    double snow_below;             /* degC: all solid at or below (default -1) */
    double rain_above;             /* degC: all liquid at or above (default 3), > snow_below */
    double melt_temperature;       /* Tmelt, degC, finite (default 0) */
    double threshold_share;        /* Gthreshold as a share of the mean annual solid
                                      precipitation of the layer (default 0.9), >= 0 */
} orvalis_snow_parameters;

/* Sets the defaults above; layers 0, elevations NULL, reference elevation
 * 0, and C1 and C2 NaN, which every routine refuses until they are set. */
ORVALIS_API void orvalis_snow_defaults(orvalis_snow_parameters* p);

/* Snow state: ORVALIS_SNOW_STATE_LENGTH(N) doubles,
 *   [0 .. N-1]      G, the snowpack of each layer, mm water equivalent (>= 0)
 *   [N .. 2N-1]     eTG, the thermal state of each layer, degC (<= 0)
 *   [2N .. 3N-1]    Gthreshold of each layer, mm (>= 0): the pack from which
 *                   the layer counts as wholly snow-covered
 * all finite. Layers in the order of the elevations. */
#define ORVALIS_SNOW_STATE_LENGTH(layers) (3 * (layers))

/* The state a run starts from: empty packs, thermal states at 0, and the
 * thresholds: those given (N values) or, when thresholds is NULL, those of
 * the n steps of P and T (threshold_share times the mean annual solid
 * precipitation of each layer over the steps that are not missing, a year
 * being 365.25 days; 0 when no step is). Returns ORVALIS_E_STEP,
 * ORVALIS_E_PARAMS, ORVALIS_E_STATE (a threshold given negative or not
 * finite) or ORVALIS_E_ARGUMENT (n < 0, a NULL array) without writing
 * anything. */
ORVALIS_API int orvalis_snow_initial_state(const orvalis_snow_parameters* p, double step, int n, const double* P,
                                           const double* T, const double* thresholds, double* state);

/* Runs n steps of precipitation P and temperature T at the reference
 * elevation from state, leaving in state the state after the last step:
 * a run split at any step and continued from the returned state equals the
 * unsplit run to the bit. Writes liquid[i], the mean liquid water of the
 * layers at step i (mm per step), and, when packs is not NULL, the pack of
 * each layer at the end of each step, packs[k * n + i] for layer k (an n x
 * N column-major matrix). Returns ORVALIS_E_STEP, ORVALIS_E_PARAMS,
 * ORVALIS_E_STATE or ORVALIS_E_ARGUMENT (n < 0, a NULL array) without
 * writing anything. */
ORVALIS_API int orvalis_snow_run(int n, double step, const orvalis_snow_parameters* p, const double* P, const double* T,
                                 double* state, double* liquid, double* packs);

/* ---- Models fed by the snow routine ------------------------------------ */

/* GR4J, GR5J and GR6J with the snow routine before them (the model codes
 * ORVALIS_MODEL_GR4J_SNOW, _GR5J_SNOW, _GR6J_SNOW of the calibration): at
 * every step the snow routine runs on the step's precipitation P and
 * temperature T at the reference elevation, and the layers' mean liquid
 * water (rain + melt) is the model's rainfall; PE goes to the model as
 * given. GR4J+snow runs at GR4J's steps (daily or sub-daily); GR5J and GR6J
 * at theirs.
 *   params  the model's parameters, then C1 (weight of the thermal state,
 *           0 .. 1) and C2 (degree-day factor, mm degC-1 day-1, >= 0): 6
 *           values for GR4J+snow, 7 for GR5J+snow, 8 for GR6J+snow; C1 and
 *           C2 of snow are not read;
 *   snow    the layers, reference elevation, gradients and thresholds of
 *           the snow routine (orvalis_snow_parameters);
 *   state   the model's state, then the snow state:
 *           orvalis_snow_model_state_length(model, N) doubles.
 * A run split at any step and continued from the returned state equals the
 * unsplit run to the bit. */

/* The base model of a snow-coupled code (ORVALIS_MODEL_GR4J for
 * ORVALIS_MODEL_GR4J_SNOW ...), -1 for another code. */
ORVALIS_API int orvalis_snow_model_base(int model);

/* The length of the state of a snow-coupled model on N layers: the base
 * model's state length + ORVALIS_SNOW_STATE_LENGTH(N); 0 for another code
 * or N outside 1 .. ORVALIS_SNOW_MAX_LAYERS. */
ORVALIS_API int orvalis_snow_model_state_length(int model, int layers);

/* The state a run starts from: the model's from its fill fractions (fill,
 * as for its initial-state routine), then empty packs, thermal states at 0
 * and the thresholds given (N values) or, when thresholds is NULL, those of
 * the n steps of P and T (orvalis_snow_initial_state). Returns
 * ORVALIS_E_ARGUMENT (an unknown code, a NULL array), ORVALIS_E_STEP,
 * ORVALIS_E_PARAMS or ORVALIS_E_STATE without writing anything. */
ORVALIS_API int orvalis_snow_model_initial_state(int model, const double* params, const double* fill,
                                                 const orvalis_snow_parameters* snow, double step, int n,
                                                 const double* P, const double* T, const double* thresholds,
                                                 double* state);

/* Columns of a run: the base model's columns (5 for GR4J and GR5J, 6 for
 * GR6J, in the order of its run routine), then
 *   precipitation  the layers' mean precipitation (after the elevation
 *                  gradient), mm per step,
 *   liquid_water   the layers' mean liquid water, the model's rainfall,
 *   snowpack       the layers' mean pack at the end of the step, mm.
 * A step whose P or T is missing has NaN precipitation and liquid water
 * (the model then counts its rainfall missing) and keeps its packs. */
#define ORVALIS_SNOW_MODEL_EXTRA_COLUMNS 3

/* Runs n steps from state; series (NULL, or one pointer per column, the
 * base model's columns + ORVALIS_SNOW_MODEL_EXTRA_COLUMNS) receives column k
 * in series[k] (any may be NULL), packs, when not NULL, the pack of each layer
 * at the end of each step (packs[k * n + i], an n x N column-major matrix).
 * Returns ORVALIS_E_ARGUMENT, ORVALIS_E_STEP, ORVALIS_E_PARAMS or
 * ORVALIS_E_STATE (either part of the state) without writing anything.
 * A run whose state leaves its domain part way (forcing or parameters
 * beyond what the arithmetic holds take a store or a pack out of the finite
 * numbers) writes NaN in every column and pack from the block of 64 steps
 * where it did so to the end, leaves the state out of its domain and
 * returns ORVALIS_E_STATE. */
ORVALIS_API int orvalis_snow_model_run(int model, int n, double step, const double* params,
                                       const orvalis_snow_parameters* snow, const double* P, const double* E,
                                       const double* T, double* state, double* const* series, double* packs);

/* ---- Efficiency criteria ----------------------------------------------- */

#define ORVALIS_NSE 0   /* Nash-Sutcliffe efficiency, 1 - sum (s-o)^2 / sum (o-mean o)^2 */
#define ORVALIS_KGE 1   /* Kling-Gupta efficiency (Gupta et al. 2009): r, alpha, beta */
#define ORVALIS_KGE2 2  /* modified KGE (Kling et al. 2012): r, beta, gamma = CVsim / CVobs */
#define ORVALIS_RMSE 3  /* root mean square error, in flow units of the transformed series */
#define ORVALIS_BIAS 4  /* relative bias, sum s / sum o - 1 */
#define ORVALIS_CRITERIA 5

#define ORVALIS_TRANSFORM_NONE 0
#define ORVALIS_TRANSFORM_SQRT 1
#define ORVALIS_TRANSFORM_LOG 2 /* log(q + eps) */
#define ORVALIS_TRANSFORM_INV 3 /* 1 / (q + eps) */
#define ORVALIS_TRANSFORMS 4    /* the simple transforms, codes 0 .. 3 */

/* Composite transforms: a criterion on a composite is the mean of its
 * values on the two simple transforms of the pair, e.g. NSE on flows and on
 * log flows, the usual compromise between high and low flows (Oudin et al.
 * 2006), or KGE on flows and on inverse flows (Garcia et al. 2017). Their
 * names join the two with '+': "none+log". */
#define ORVALIS_TRANSFORM_NONE_SQRT 4
#define ORVALIS_TRANSFORM_NONE_LOG 5
#define ORVALIS_TRANSFORM_NONE_INV 6
#define ORVALIS_TRANSFORM_SQRT_LOG 7
#define ORVALIS_TRANSFORM_SQRT_INV 8
#define ORVALIS_TRANSFORM_LOG_INV 9
#define ORVALIS_TRANSFORM_CODES 10 /* simple and composite */

/* Why a criterion is NaN (orvalis_score.reason); 0 when it is a number. */
#define ORVALIS_UNDEFINED_FEW_STEPS 1     /* fewer than 2 usable steps */
#define ORVALIS_UNDEFINED_OBS_CONSTANT 2  /* observed (transformed) flows without variance */
#define ORVALIS_UNDEFINED_SIM_CONSTANT 3  /* simulated flows without variance (r undefined) */
#define ORVALIS_UNDEFINED_OBS_ZERO_MEAN 4 /* observed mean or sum 0 (beta, gamma, bias, eps), or so small that eps underflows */
#define ORVALIS_UNDEFINED_SIM_ZERO_MEAN 5 /* simulated mean 0 (gamma) */
#define ORVALIS_UNDEFINED_SIM_DOMAIN 6    /* a simulated flow outside the transform's domain */
#define ORVALIS_UNDEFINED_OVERFLOW 7      /* sums beyond the range of doubles (flows near 1e154 and
                                             beyond, inverse flows of a vanishing eps) */

/* One criterion: its value, its components (NaN where they do not apply:
 * KGE has r, alpha, beta; KGE2 r, beta, gamma; the others none), the
 * number of steps used and, when value is NaN, the reason. */
typedef struct orvalis_score {
    double value;
    double r, alpha, beta, gamma;
    int steps;
    int reason;
} orvalis_score;

/* A short English text for a reason code (never NULL; "" for 0). */
ORVALIS_API const char* orvalis_undefined_reason(int reason);

/* The simple transforms of transform: writes the first and second of a
 * composite and returns 2, writes transform itself to first (and -1 to
 * second) and returns 1 for a simple one, returns 0 for an unknown code.
 * Either pointer may be NULL. */
ORVALIS_API int orvalis_transform_parts(int transform, int* first, int* second);

/* The score of a criterion on a composite transform from its scores on the
 * two parts: value (first + second) / 2, no components (NaN), the steps of
 * the first; undefined (NaN) with the reason of the first part undefined
 * when either is. Returns ORVALIS_E_ARGUMENT for a NULL pointer. */
ORVALIS_API int orvalis_composite_score(const orvalis_score* first, const orvalis_score* second, orvalis_score* score);

/* Computes criterion over n steps of simulated flows sim and observed
 * flows obs, after transform (simple or composite). A step is used when its observation is a
 * finite number >= 0 and its simulation is finite; others are skipped.
 * For the log and inverse transforms eps = (mean of the observed flows
 * used) / 100 is added to both series first. The criterion is computed on
 * the transformed series (BIAS and RMSE too). Returns ORVALIS_E_ARGUMENT
 * for an unknown criterion or transform, a negative n or a NULL series
 * (n > 0); an undefined criterion is a success with value NaN and reason. */
ORVALIS_API int orvalis_criterion(int criterion, int transform, int n, const double* sim,
                                  const double* obs, orvalis_score* score);

/* The sums every criterion of one transform is computed from, gathered
 * over a series given in blocks, in passes over the same steps in the same
 * order: the offset eps (log and inverse transforms), the sums of the
 * transformed flows, then their sums centred on the means. Every criterion
 * of the transform is then scored from them, as orvalis_criterion scores it
 * over the whole series, to the bit (a composite transform gathers the sums
 * of each part and scores them with orvalis_composite_score):
 *     orvalis_criteria_start(transform, &sums);
 *     do { for each block: orvalis_criteria_add(&sums, n, sim, obs); }
 *     while (orvalis_criteria_next_pass(&sums));
 *     orvalis_criteria_score(&sums, criterion, &score);
 * The fields are the routine's own. */
typedef struct orvalis_criteria_sums {
    int transform, pass;
    int offset_steps;
    double offset_sum, eps;
    int steps;
    double sum_sim, sum_obs, mean_sim, mean_obs;
    double var_sim, var_obs, cov, sq_error;
    int sim_domain, obs_domain;
    int reason, reason_steps;
} orvalis_criteria_sums;

/* Starts the sums of a simple transform; ORVALIS_E_ARGUMENT for an
 * unknown or composite one. */
ORVALIS_API int orvalis_criteria_start(int transform, orvalis_criteria_sums* sums);
/* Adds n steps to the pass under way. */
ORVALIS_API int orvalis_criteria_add(orvalis_criteria_sums* sums, int n, const double* sim,
                                     const double* obs);
/* Ends the pass: 1 when another pass over the same steps is needed, 0 when
 * the sums are complete. */
ORVALIS_API int orvalis_criteria_next_pass(orvalis_criteria_sums* sums);
/* Scores criterion from complete sums (ORVALIS_E_ARGUMENT before). */
ORVALIS_API int orvalis_criteria_score(const orvalis_criteria_sums* sums, int criterion,
                                       orvalis_score* score);

/* Name of a criterion ("NSE", "KGE", "KGE2", "RMSE", "BIAS") or of a
 * transform ("none", "sqrt", "log", "inv", and the composites "none+sqrt",
 * "none+log", "none+inv", "sqrt+log", "sqrt+inv", "log+inv"); NULL for an
 * unknown code. */
ORVALIS_API const char* orvalis_criterion_name(int criterion);
ORVALIS_API const char* orvalis_transform_name(int transform);

/* ---- Calibration -------------------------------------------------------- */

#define ORVALIS_MODEL_GR4J 0
#define ORVALIS_MODEL_GR2M 1
#define ORVALIS_MODEL_GR5J 2
#define ORVALIS_MODEL_GR6J 3
#define ORVALIS_MODEL_GR1A 4
#define ORVALIS_MODEL_GR4J_SNOW 5 /* GR4J fed by the snow routine (orvalis_snow_model_run) */
#define ORVALIS_MODEL_GR5J_SNOW 6
#define ORVALIS_MODEL_GR6J_SNOW 7
#define ORVALIS_MAX_PARAMETERS 8 /* parameters of the model that has most (GR6J+snow) */

/* One calibration problem. The run starts at step 0 from the fill
 * fractions; steps 0 .. warmup-1 are the warm-up, excluded from the
 * criterion, which is computed over steps warmup .. end-1. */
typedef struct orvalis_calibration {
    int model;            /* ORVALIS_MODEL_GR4J, _GR2M, _GR5J, _GR6J, _GR1A or a snow-coupled code */
    double step;          /* time step in hours, as for the model */
    int n;                /* length of the series */
    const double* P;      /* rainfall, n values (negative = missing) */
    const double* E;      /* PE, n values (negative = missing) */
    const double* Qobs;   /* observed flows, n values (negative, NaN or infinite = missing) */
    double fill[2];       /* initial fill fractions of the production and routing stores (not read by GR1A) */
    int warmup;           /* leading steps excluded from the criterion, 0 <= warmup < end */
    int end;              /* one past the last evaluated step, warmup < end <= n */
    int criterion;        /* ORVALIS_NSE, ORVALIS_KGE, ORVALIS_KGE2 or ORVALIS_RMSE */
    int transform;        /* ORVALIS_TRANSFORM_..., simple or composite */
    const double* lower;  /* lower bounds, one per parameter; NULL: the defaults */
    const double* upper;  /* upper bounds; NULL: the defaults */
    unsigned long long seed; /* seed of the screening points */
    int max_runs;         /* model runs allowed; 0: orvalis_default_runs */
    /* Snow-coupled models only (not read for the others): the temperature
     * at the reference elevation, n values (degC), and the snow routine's
     * layers and options; the run starts from the thresholds of the steps
     * 0 .. end-1 (orvalis_snow_model_initial_state). */
    const double* T;
    const orvalis_snow_parameters* snow;
} orvalis_calibration;

typedef struct orvalis_calibration_result {
    double params[ORVALIS_MAX_PARAMETERS]; /* best parameters, in model order (GR2M: the first 2 ...); NaN past them */
    orvalis_score score;  /* the criterion at the best parameters */
    int runs;             /* model runs made */
    int status;           /* ORVALIS_OK or the status returned */
} orvalis_calibration_result;

/* Default bounds of a model's parameters for time step step (hours),
 * written to lower and upper (as many values as the model has parameters):
 *   GR4J  X1 10..5000 mm, X2 -20..20 mm/step, X3 1..2000 mm,
 *         X4 0.5..(20 days in steps, at most 495) steps;
 *   GR2M  X1 10..5000 mm, X2 0.05..5;
 *   GR5J  GR4J's four, X5 0..1 (the threshold from an empty to a full
 *         routing store: outside it the exchange keeps one sign, which the
 *         bounds already reach);
 *   GR6J  GR5J's five, X6 0.1..200 mm;
 *   GR1A  X 0.1..10;
 *   a snow-coupled model: its base model's, then C1 0..1 and C2 0..10
 *         mm degC-1 day-1 (a daily factor at every step).
 * Returns the number of parameters, 0 for an unknown model. */
ORVALIS_API int orvalis_default_bounds(int model, double step, double* lower, double* upper);

/* Number of parameters of a model (4 GR4J, 2 GR2M, 5 GR5J, 6 GR6J, 1 GR1A;
 * a snow-coupled model its base model's and 2), 0 if unknown. */
ORVALIS_API int orvalis_model_parameters(int model);

/* Whether a model runs at time step step (hours): 1 when it does, 0 when
 * its run refuses the step (ORVALIS_E_STEP) or the model is unknown.
 * GR4J, GR5J and GR6J take a positive number of hours that divides the day
 * when below 24; GR2M a positive number of hours, or a step that is not a
 * number (monthly); GR1A 8760 to 8784 hours; a snow-coupled model its base
 * model's steps. */
ORVALIS_API int orvalis_model_accepts_step(int model, double step);

/* Model runs a calibration makes when its max_runs is 0: 500 for GR4J,
 * 100 for GR2M, 1500 for GR5J, 2500 for GR6J, 100 for GR1A, 1500 for
 * GR4J+snow, 3000 for GR5J+snow, 4000 for GR6J+snow; 0 for an unknown
 * model. */
ORVALIS_API int orvalis_default_runs(int model);

/* Finds the parameters within the bounds that maximise the criterion
 * (minimise RMSE): a screening of quasi-random points in the transformed
 * parameter space (Halton sequence shifted by the seed), a bounded
 * quasi-Newton descent (BFGS on finite-difference gradients, bounds held as
 * in L-BFGS-B) from the best of them with a poll across the folds of the
 * criterion, then restarts from the next best points that lie apart (three
 * starts at most) until a restart gains nothing. GR5J, GR6J and these two
 * fed by the snow routine, whose criteria hold several optima close in
 * value, restart from up to eight points until three restarts in a row
 * gain nothing, then hop: descend from quasi-random points within 0.1 of
 * the best point (search coordinates) until four hops in a row gain
 * nothing. Deterministic for a given
 * seed; a search cut by max_runs made the same runs as a longer one. On log flows KGE and
 * KGE2 have local optima along X4: seeds may end a little apart. work holds n
 * doubles of scratch space (simulated flows). An undefined criterion
 * counts as the worst value. At most max_runs model runs are made; the
 * score reported is that of the best run. Returns ORVALIS_E_ARGUMENT, ORVALIS_E_STEP,
 * ORVALIS_E_BOUNDS or ORVALIS_E_PERIOD before any run, else ORVALIS_OK
 * (the score may still be NaN when no parameter set gives a defined
 * criterion). */
ORVALIS_API int orvalis_calibrate(const orvalis_calibration* problem, double* work,
                                  orvalis_calibration_result* result);

/* Calibrates count problems on up to threads threads (0: every core);
 * each result equals orvalis_calibrate of that problem alone. Allocates
 * its scratch space; returns ORVALIS_E_ARGUMENT for a bad count or NULL
 * arrays, else ORVALIS_OK (each result holds its own status). */
ORVALIS_API int orvalis_calibrate_many(int count, const orvalis_calibration* problems,
                                       orvalis_calibration_result* results, int threads);

/* ======================================================================
 * Ensemble flow forecasts from a model state, their references and their
 * verification. These routines never print and never allocate (but for
 * the threads of orvalis_hindcast); the caller sizes the scratch space with
 * the *_work_size routines.
 * ====================================================================== */

/* A model's run from a state: n steps of rainfall P and PE E from state
 * (left at the end of the last step), the flows into Q; model is the
 * caller's description of the model, passed back as given (the surfaces
 * pass an entry of their model table, so any model it holds forecasts).
 * Returns ORVALIS_OK or the model's refusal. */
typedef int (*orvalis_model_run_fn)(const void* model, int n, double step, const double* params, const double* P,
                                    const double* E, double* state, double* Q);

/* The ensemble size and the lead times (days) a forecast has when none are given. */
#define ORVALIS_FORECAST_MEMBERS 100
#define ORVALIS_FORECAST_LEADS 30


/* A forecast issued on day n of a daily record (days 0 .. n-1 observed, day
 * 0 on the date of the code start), for days n .. n + leads - 1:
 *   members      rainfall drawn by the rain generator, its table estimated
 *                by c_GENEPAR on days 0 .. n-1, with the uniform numbers of
 *                the stream of (seed, day number of day n, member): a
 *                SplitMix64 counter (Steele, Lea & Flood 2014) whose draw i
 *                is a pure function of the three, so members come out the
 *                same in any order and on any thread; draws 2i and 2i + 1
 *                choose the class and the amount of lead i + 1. The chain
 *                starts from the class of day n-1's rainfall. PE is the
 *                calendar's: the mean of the record's PE (values >= 0) on
 *                the same month and day (29 February: the mean of the 28th
 *                where the record holds no 29th).
 *   climatology  one member per past year as ensemble streamflow prediction
 *                does: the rainfall and PE of the record from the same
 *                month and day (28 February for a 29th in a common year)
 *                over the leads, for every year whose window ends before
 *                day n, oldest first.
 *   persistence  the last observed flow (the latest finite one >= 0).
 * Every member runs the model from state (the state at the end of day n-1,
 * as a run over the record or a saved state gives it; not changed).
 * With correct, the model's errors in log flows,
 *   e_i = log(Qobs_i + c) - log(Qsim_i + c),   c = mean observed flow / 100
 * (the offset of Pushpalatha et al. 2012, 1 when the mean is 0), over days
 * warmup .. n-1 (a missing observation carries the error before, 0 at
 * first), are forecast over the leads by the ARIMA(1,1,2) of c_AREG, its
 * coefficients fitted to those errors by the two-stage regression of
 * Hannan & Rissanen (1982): a long autoregression (order 10, Yule-Walker
 * through the Levinson-Durbin recursion) of the differenced errors gives
 * their innovations, then least squares of each difference on the
 * difference before and the two innovations before give phi, theta1 and
 * theta2 (|phi| held at 0.99 at most; theta1 and theta2 shrunk by 0.9
 * until the moving average is invertible with a margin of 0.01). The
 * corrected member is (Q + c) exp(e_h) - c, 0 at least. Fewer than 60
 * error days leave the errors at 0. */
typedef struct orvalis_forecast_problem {
    orvalis_model_run_fn run;  /* the model's run from a state */
    const void* model;         /* passed to run */
    int state_length;          /* the model's state length */
    const double* params;      /* the model's parameters */
    double step;               /* time step in hours (daily: 24) */
    int n;                     /* days of the record before the issue day, 365 at least */
    double start;              /* date code YYYYMMDDhhmm of day 0 */
    const double* P;           /* rainfall, n values (negative = missing) */
    const double* E;           /* PE, n values (negative = missing) */
    const double* Qobs;        /* observed flows, n values (negative or not a number = missing) */
    const double* Qsim;        /* the model's flows over the record, n values (read with correct) */
    const double* state;       /* the model's state at the end of day n-1 */
    int warmup;                /* leading days whose errors are left out, 0 <= warmup < n */
    int members;               /* 1 at least */
    int leads;                 /* days, 1 at least */
    unsigned long long seed;
    int correct;               /* nonzero: the error correction */
} orvalis_forecast_problem;

typedef struct orvalis_forecast_result {
    double* members;      /* members x leads: member k, lead h (1..) at [k * leads + h - 1] */
    double* corrected;    /* the same corrected; may be NULL without correct */
    double* climatology;  /* orvalis_forecast_years(n) x leads, laid out alike */
    int years;            /* climatology members written */
    double persistence;   /* NaN when no flow was observed */
    double* error;        /* leads values: the error forecast in log flows; may be NULL */
    double coefficients[3]; /* phi, theta1, theta2 fitted (0 without correct) */
    double offset;        /* c */
} orvalis_forecast_result;

/* Climatology members a record of n days may give at most. */
ORVALIS_API int orvalis_forecast_years(int n);

/* Doubles of scratch space orvalis_forecast needs for the problem. */
ORVALIS_API long long orvalis_forecast_work_size(const orvalis_forecast_problem* problem);

/* The forecast of the problem. Returns ORVALIS_E_ARGUMENT (a NULL array, a
 * count out of range, start not a date), ORVALIS_E_RECORD, or the model's
 * status (ORVALIS_E_STEP, ORVALIS_E_PARAMS, ORVALIS_E_STATE). */
ORVALIS_API int orvalis_forecast(const orvalis_forecast_problem* problem, double* work,
                                 orvalis_forecast_result* result);

/* The uniform number of draw i of the stream of (seed, day, member), in
 * (0, 1): SplitMix64's output of the counter, its top 53 bits plus 1/2,
 * times 2^-53. */
ORVALIS_API double orvalis_forecast_uniform(unsigned long long seed, long long day, long long member,
                                            long long draw);

/* ---- Verification of ensembles ---------------------------------------- */

/* The continuous ranked probability score of the m members' empirical
 * distribution for the observation y (Hersbach 2000; Gneiting & Raftery
 * 2007, eq. 21): mean |x_i - y| - sum_ij |x_i - x_j| / (2 m^2), computed
 * from the members sorted into work (m doubles; may be members itself).
 * NaN for m < 1 or a member or y that is not a number. */
ORVALIS_API double orvalis_crps(int m, const double* members, double y, double* work);

/* Quantile p of m sorted values, by linear interpolation between order
 * statistics (Hyndman & Fan 1996, definition 7). */
ORVALIS_API double orvalis_sorted_quantile(int m, const double* sorted, double p);

/* One issue date and lead of a hindcast. */
typedef struct orvalis_hindcast_row {
    int issue;            /* day index of the issue date */
    int lead;             /* 1 .. leads */
    double observed;      /* NaN when missing */
    double quantiles[5];  /* raw members: 5, 25, 50, 75, 95 % */
    double corrected_quantiles[5];
    double climatology_median;
    double persistence;
    double crps[4];       /* raw, corrected, climatology, persistence (absolute error) */
    double mean[2];       /* ensemble means, raw and corrected */
    double variance[2];   /* ensemble variances (divided by members - 1; 0 for one member) */
    double p_low[2];      /* members below the low threshold, fraction, raw and corrected */
    double p_high[2];     /* members above the high threshold */
    double events[2];     /* 1 when the observation is below the low threshold, above the high one, else 0 */
    int rank[2];          /* rank of the observation among the members, 0 .. members (-1 when missing) */
} orvalis_hindcast_row;

/* The statistics of a row from the members of one lead (raw and corrected,
 * members values each, corrected may be NULL: then the raw ones), the
 * climatology members and persistence. The rank counts the members below
 * y, and places y among the members equal to it by the uniform draw u. */
ORVALIS_API int orvalis_verify_lead(int members, const double* raw, const double* corrected, int years,
                                    const double* climatology, double persistence, double y, double low,
                                    double high, double u, double* work, orvalis_hindcast_row* row);

/* Hindcasts: forecasts issued on days first, first + every, ... <= last of
 * one record, each from the state one model run over the whole record
 * (from initial_state) had at its issue day, with only the days before it. */
typedef struct orvalis_hindcast_problem {
    orvalis_forecast_problem forecast; /* n the whole record; Qsim and state unused */
    const double* initial_state;       /* the state the run over the record starts from */
    int first, last, every;            /* issue days: 365 <= first <= last < n, every >= 1 */
    double low, high;                  /* thresholds of the Brier scores; NaN: the flows the
                                          observations before day first exceed 95 % and 10 % of
                                          the time (quantiles 0.05 and 0.90) */
    int threads;                       /* 0: every core; results do not depend on it */
} orvalis_hindcast_problem;

/* Issue dates of the problem. */
ORVALIS_API int orvalis_hindcast_issues(const orvalis_hindcast_problem* problem);

/* Doubles of scratch space orvalis_hindcast needs with that many threads
 * (0: every core, as orvalis_hindcast takes it). */
ORVALIS_API long long orvalis_hindcast_work_size(const orvalis_hindcast_problem* problem, int threads);

/* Runs the hindcast into rows (issues x leads, issue i lead h at
 * [i * leads + h - 1]); low and high receive the thresholds used. The
 * first refusal of an issue's forecast is returned (rows of that issue
 * are then not written), as orvalis_forecast returns it. */
ORVALIS_API int orvalis_hindcast(const orvalis_hindcast_problem* problem, double* work, int threads,
                                 orvalis_hindcast_row* rows, double* low, double* high);

/* The summary of a hindcast's rows by lead: mean CRPS (leads x 4, the
 * columns of orvalis_hindcast_row.crps) over the rows with an
 * observation, counted in count (leads); Brier scores of the low and high
 * events (leads x 4: raw low, raw high, corrected low, corrected high);
 * spread-skill ratios (leads x 2, raw and corrected): sqrt((m + 1) / m x
 * mean variance) / root mean square error of the ensemble mean (Fortin et
 * al. 2014), 1 for a reliable ensemble; the rank histograms pooled over
 * the leads (2 x (members + 1), raw then corrected); and the reliability
 * tables pooled over the leads, 10 bins of forecast probability [0, 0.1),
 * ... [0.9, 1] per event, raw low, raw high, corrected low, corrected high
 * (4 x 10 x 3: rows, mean forecast probability, observed frequency). */
typedef struct orvalis_hindcast_summary {
    double* crps;
    int* count;
    double* brier;
    double* spread_skill;
    double* ranks;
    double* reliability;
} orvalis_hindcast_summary;

ORVALIS_API int orvalis_hindcast_summarise(int issues, int leads, int members, const orvalis_hindcast_row* rows,
                                           orvalis_hindcast_summary* summary);

#ifdef __cplusplus
}
#endif

#endif /* ORVALIS_H */
