"""Signatures and documentation of the functions; the work is done by the
extension module orvalis._orvalis."""

import json
import numbers
import os

import numpy as np

from orvalis import _orvalis


def _append_doc(function, text):
    # Shared paragraphs of the docstrings (absent under python -OO).
    if function.__doc__ is not None:
        function.__doc__ += text


# The ten toolbox functions of the extension, each bound to its description
# once, here: a call passes its inputs straight on, all of them in order.
_AREG, _AVRG, _CONVDATE, _GR4J, _GR2M, _ETP, _PROPAG, _GENEPAR, _GENEPLUIE, _CORRIGE = (
    _orvalis.toolbox_function(name)
    for name in ("AREG", "AVRG", "CONVDATE", "GR4J", "GR2M", "ETP", "PROPAG", "GENEPAR", "GENEPLUIE", "CORRIGE"))


def AREG(coefficients, leads, x):
    """Table of ARIMA(1,1,2) forecasts by lead time.

    coefficients: phi, theta1, theta2 (3 values: AR(1) on the differences,
        MA(2) on the errors).
    leads: number of lead times L (whole part of the first element, at
        least 1).
    x: the series (1-d).

    Returns an n-by-(L+1) array: column 0 the observation, column k the
    forecast k steps ahead issued at that row. Rows 0 and 1 and the last
    row are 0; the one-step errors of rows 2 and 3 are taken as 0. A single
    value gives -9.99 then zeros. A table over the cap on result sizes
    (see set_result_cap) raises ValueError before anything is allocated.
    """
    return _AREG(coefficients, leads, x)


def AVRG(code, matrix):
    """Mean and root mean square about zero of every row of a matrix.

    code: missing-value code; entries equal to it (0 and -0 alike) and
        entries that are NaN are skipped.
    matrix: 2-d array (a 1-d array is one column).

    Returns (mean, rms), one value per row; a row with no other entry gives
    the code in both.
    """
    return _AVRG(code, matrix)


def CONVDATE(mode, values):
    """Date codes YYYYMMDDhhmm to day numbers and back.

    mode: 0 date codes to day numbers (1 January 1900 is day 1, the time of
        day as a fraction), 1 day numbers to date codes.
    values: array of any shape, converted element by element.

    Returns an array of the shape of values; -999 where no conversion is
    possible (an invalid date, a value that is not finite, a year outside
    1900..9999999). Every year divisible by 4 counts 366 days (1900 and
    2100 included). Trace lines: see trace().
    """
    return _CONVDATE(mode, values)


_RAINFALL_RUNOFF_RESULTS = """
    Returns (Q, S, R, F, Pr), each shaped like P: total flow, production
    store level, routing store level (at the end of each step), groundwater
    exchange and effective rainfall, in the depth unit of P.
"""


def GR4J(step, X, P, E, fill=None):
    """GR4J rainfall-runoff simulation, daily or sub-daily.

    step: time step in hours; below 24 it must divide the day, otherwise
        Q[0] is -9.999 and the rest NaN (so too for a step that is not a
        positive number).
    X: X1 production store capacity (mm), X2 exchange coefficient (mm per
        step), X3 routing store reference capacity (mm), X4 unit
        hydrograph time base (steps); clamped copies are used.
    P, E: rainfall and potential evapotranspiration, depths per step (1-d,
        same length); a negative, NaN or infinite value is missing. Up to
        five replaced missing values are tolerated; the step on which the
        count passes five runs dry (P = E = 0) and the count restarts.
    fill: initial fill fractions of the production and routing stores
        (default 0.6, 0.7), clamped into (0, 1]; the input is not written.
    """
    return _GR4J(step, X, P, E, fill)


_append_doc(GR4J, _RAINFALL_RUNOFF_RESULTS)


def GR2M(step, X, P, E, fill=None):
    """GR2M rainfall-runoff simulation, monthly (or shorter steps).

    step: time step in hours, choosing the percolation factor (below 12 h
        4.0, up to 240 h 2.25, from 240 h 1.0); NaN counts as monthly; 0 or
        less is refused (ValueError).
    X: X1 production store capacity (mm, raised to 1), X2 groundwater
        exchange multiplier (clamped to 0..10).
    P, E: rainfall and PE depths per step (1-d, same length); negative,
        NaN or infinite is missing, with GR4J's rule of five.
    fill: initial fill fractions of the production store (of X1) and of the
        routing store (of 60), default 0.6, 0.7; clamped to 0..1.
    """
    return _GR2M(step, X, P, E, fill)


_append_doc(GR2M, _RAINFALL_RUNOFF_RESULTS)


def ETP(nval, step, lat, temps, start=None):
    """Potential evapotranspiration series.

    nval: number of values (whole part).
    step: time step in hours (at least one minute; below 24 h dividing the
        day).
    lat: latitude in radians, north positive, -pi/2..pi/2 (a latitude in
        degrees is refused: ValueError "... from -math.pi/2 to math.pi/2
        expected (degrees times math.pi/180).").
    temps: twelve monthly mean temperatures (degrees C), January first.
    start: start date code YYYYMMDDhhmm; None or 0: 1 January 1900 00:00.

    Returns nval values (mm per step). A step the routine refuses gives
    -9.999 then NaN. Trace lines: see trace().
    """
    return _ETP(nval, step, lat, temps, start)


def PROPAG(mode, params, inflow):
    """Flow routing through a unit hydrograph and a store.

    mode: 11, 12, 21 or 22: tens digit the unit hydrograph (1 a lag of L
        steps, 2 the symmetric GR4J shape of time base 2L), units digit the
        store (1 linear, outflow V/K; 2 quadratic, outflow V^2/(V+K)).
    params: L (steps) and K (steps for a linear store, a depth for a
        quadratic one); NaN is refused.
    inflow: 1-d series; a negative, NaN or infinite value counts as 0.

    Returns (outflow, level) shaped like inflow. At most 330 ordinates.
    """
    return _PROPAG(mode, params, inflow)


def GENEPAR(start, values):
    """Parameter table of the stochastic daily rain generator.

    start: date code YYYYMMDDhhmm of the first day (a valid date).
    values: daily rainfall (1-d); pairs of days with a negative, NaN or
        infinite amount are skipped.

    Returns the 7-by-8 table: rows 1-6 the two-month groups, row 7 the
    threshold and the mean; -9.999 marks a cell left unestimated.
    """
    return _GENEPAR(start, values)


def GENEPLUIE(start, U, table, first):
    """Synthetic daily rainfall from the generator's table.

    start: date code of the first day (a valid date).
    U: m-by-2 random numbers in [0, 1]: column 0 chooses the class of each
        day, column 1 its amount (row 0 is not read). A large-rain amount
        is S plus -ln(v) times the mean excess, v in (0, 1]: a v of exactly
        0 (numpy's random() may draw it) is read as the smallest positive
        double, an excess of 744.4 times the mean, never infinite.
    table: the 7-by-8 table of GENEPAR.
    first: rainfall of the first day (negative or NaN: a dry day 0).

    Returns m daily amounts; -9.999 for days 1.. when the table holds a
    marker.
    """
    return _GENEPLUIE(start, U, table, first)


def CORRIGE(x, mode):
    """Gap filling: negative, NaN and infinite values are gaps.

    x: 1-d series, not written.
    mode: 1 carry the last valid value forward (a leading gap becomes 0),
        2 linear interpolation (a leading gap ramps from 0; a trailing gap
        stays missing).

    Returns the filled series, shaped like x.
    """
    return _CORRIGE(x, mode)


def CRITERIA(Qsim, Qobs, names=None, transform=None, warmup=None):
    """Efficiency criteria of simulated against observed flows.

    Qsim, Qobs: 1-d series of the same length. A step is used when its
        observation is a finite number >= 0 and its simulation is finite.
    names: criterion name or list of names among "NSE", "KGE", "KGE2",
        "RMSE", "BIAS" (any case; default all five).
    transform: "none" (default), "sqrt", "log" or "inv"; log and inverse add
        a hundredth of the mean observed flow to both series; or a composite
        of two such as "none+log", on which each criterion is the mean of its
        values on both (components NaN).
    warmup: leading steps left out (default 0).

    Returns (values, components, reasons): one value per name; a k-by-5
    array of r, alpha, beta, gamma and the steps used (NaN where a
    component does not apply); and for each NaN value why it is undefined
    ("" otherwise).
    """
    return _orvalis.criteria(Qsim, Qobs, names, transform, warmup)


def CALIBRATE(model, step, P, E, Qobs, warmup=None, criterion=None, transform=None, fill=None,
              seed=None, max_runs=None, lower=None, upper=None, T=None, layers=None, reference_elevation=None,
              precipitation_gradient=None, lapse_rate=None):
    """Calibration of a model (GR4J, GR5J, GR6J, GR2M, GR1A, or GR4J, GR5J
    and GR6J fed by the snow routine) on one series.

    model: "GR4J", "GR5J", "GR6J", "GR2M", "GR1A", "GR4J+SNOW", "GR5J+SNOW"
        or "GR6J+SNOW" (any case).
    step: time step in hours, as for the model.
    P, E, Qobs: rainfall, PE and observed flow (1-d, same length, depths per
        step); an observed flow that is negative, NaN or infinite is missing.
    warmup: leading steps run but left out of the criterion (default one
        year, round(8760 / step) steps).
    criterion: "NSE" (default), "KGE", "KGE2" (maximised) or "RMSE"
        (minimised).
    transform: flow transform, as for CRITERIA.
    fill: initial fill fractions (default 0.6, 0.7).
    seed: seed of the screening points (whole number, default 0).
    max_runs: model runs allowed (default 0: 500 for GR4J, 100 for GR2M,
        1500 for GR5J, 2500 for GR6J, 100 for GR1A, 1500, 3000 and 4000
        for GR4J+SNOW, GR5J+SNOW and GR6J+SNOW).
    lower, upper: search bounds, one per parameter in model order (default
        GR4J X1 10..5000 mm, X2 -20..20 mm per step, X3 1..2000 mm, X4 0.5 to
        20 days in steps (at most 495); GR5J those and X5 0..1; GR6J those
        and X6 0.1..200 mm; GR2M X1 10..5000 mm, X2 0.05..5; GR1A X
        0.1..10); a lower bound equal to its upper bound holds the parameter
        fixed.

    The search screens quasi-random parameter sets (60 for GR4J, 128 for
    GR5J and GR6J, 16 for GR2M and GR1A), descends from the best by a
    bounded quasi-Newton method (BFGS on finite-difference gradients,
    bounds held as in L-BFGS-B), polls a small
    step either side of each parameter to step over the folds of the
    criterion, then restarts from the next best screening points that lie
    apart (three starts at most); it stops after the first restart that
    gains nothing, or at max_runs.

    The models fed by the snow routine (see GR4JSNOW) take their base
    model's parameters then C1 (0..1) and C2 (0..10 mm per degree C per
    day), calibrated together, and need T (the temperature at the
    reference elevation, one value per step), layers (the mean elevations
    of the equal-area layers, m) and reference_elevation (m), and take
    precipitation_gradient and lapse_rate (see GR4JSNOW); the other
    models refuse them all. The runs start from the fill fractions with the
    melt thresholds of the whole series (its steps run), as 'orvalis
    calibrate gr4j+snow' starts them.

    Returns (X, value, runs, Q): the parameters within the bounds,
    the criterion there, the model runs made, the flows of that run over
    the whole series. Deterministic for a seed; equal to 'orvalis
    calibrate' and the Scilab CALIBRATE for the same series and options.
    """
    return _orvalis.calibrate(model, step, P, E, Qobs, warmup, criterion, transform, fill, seed, max_runs,
                              lower, upper, T, layers, reference_elevation, precipitation_gradient, lapse_rate)


_STATE_RESULTS = """
    Returns (Q, S, R, F, Pr, state): the series of the model (see GR4J)
    and the state at the end. A run continued from that state equals the
    unsplit run to the bit.
"""


def GR4JSTATE(step, X, P, E, start=None):
    """GR4J from fill fractions or from a saved state.

    start: two fill fractions (default 0.6, 0.7) or a state of 1488 values
        (production and routing store levels, missing values counted, the
        two unit hydrographs' contents); not written.
    step, X, P, E: as for GR4J.
    """
    return _orvalis.state_run("GR4JSTATE", step, X, P, E, start)


_append_doc(GR4JSTATE, _STATE_RESULTS)


def GR2MSTATE(step, X, P, E, start=None):
    """GR2M from fill fractions or from a saved state.

    start: two fill fractions (default 0.6, 0.7) or a state of 3 values
        (production and routing store levels, missing values counted); not
        written.
    step, X, P, E: as for GR2M.
    """
    return _orvalis.state_run("GR2MSTATE", step, X, P, E, start)


_append_doc(GR2MSTATE, _STATE_RESULTS)


def GR5J(step, X, P, E, start=None):
    """GR5J (Le Moine 2008; Pushpalatha et al. 2011), daily or sub-daily.

    step: hours, as for GR4J (below 24 it must divide the day).
    X: X1 production store capacity (mm), X2 exchange coefficient (mm per
        step), X3 routing store reference capacity (mm), X4 time base of
        the unit hydrograph (it lasts 2 X4 steps), X5 exchange threshold (a
        fraction of X3): the exchange is X2 (R / X3 - X5).
    P, E: rainfall and PE per step (negative, NaN or infinite: missing).
    start: two fill fractions (default 0.6, 0.7) or a state of 993 values.

    Returns (Q, S, R, F, Pr, state): flow, production and routing store
    levels, the exchange each step actually made (over the routing store
    and the direct flow, > 0 a gain), effective rainfall, and the state at
    the end (a continued run equals the unsplit run to the bit).
    """
    return _orvalis.state_run("GR5J", step, X, P, E, start)


def GR6J(step, X, P, E, start=None):
    """GR6J (Pushpalatha et al. 2011), daily or sub-daily.

    step, P, E and X1..X5: as for GR5J, with GR4J's two unit hydrographs;
    X6 the exponential store's parameter (mm): 40 % of the first unit
    hydrograph's outflow goes to that store, which releases
    X6 log(1 + exp(Exp / X6)) and starts at level 0.
    start: two fill fractions (default 0.6, 0.7) or a state of 1489 values.

    Returns (Q, S, R, Exp, F, Pr, state): as GR5J, with the exponential
    store's level (it may be negative); F counts the exchange on the
    exponential store too.
    """
    return _orvalis.state_run("GR6J", step, X, P, E, start)


def GR1A(step, X, P, E, start=None):
    """GR1A (Mouelhi et al. 2006), annual.

    step: hours of a year, 8760 to 8784.
    X: the one parameter X (a sequence of one value).
    P, E: annual rainfall and PE (missing as for GR4J).
    start: a state of 3 values (default: no year before; the first year
        takes its own rainfall as the year before's).

    Returns (Q, state): Q_k = P_k (1 - 1 / sqrt(1 + ((0.7 P_k +
    0.3 P_{k-1}) / (X E_k))^2)) and the state at the end.
    """
    return _orvalis.state_run("GR1A", step, X, P, E, start)


_SNOW_MODEL_TEXT = """
    step: hours, as for the model (24 daily; below 24 dividing the day).
    X: the model's parameters, then C1, the weight of the snowpack's
        thermal state (0..1, per day), and C2, the degree-day melt factor
        (mm per degree C per day, >= 0).
    Z: mean elevations of the N equal-area layers (m, 1 to
        SNOW_MAX_LAYERS values).
    Zref: elevation of the series P and T (m).
    P, E, T: precipitation and PE (depths per step) and temperature
        (degrees C) at Zref (1-d, same length). A step whose P or T is
        missing has NaN precipitation and liquid water, keeps its packs,
        and the model counts its rainfall missing.
    start: two fill fractions (default 0.6, 0.7; the melt thresholds then
        come from this run's P and T, 0.9 times the mean annual solid
        precipitation of each layer) or a whole state: the model's state,
        then the packs, thermal states and thresholds of the layers (the
        state a run returns; not written).
    precipitation_gradient: BETA, per metre: a layer takes P exp(BETA
        (min(Z, 4000) - min(Zref, 4000))) (None: the routine's 0.0004).
    lapse_rate: L, degrees C per metre: a layer takes T + L (Z - Zref)
        (None: the routine's -0.0065).
    Both are finite numbers (NaN or an infinity raises ValueError); a run
    continued from a state takes the same as the run that gave it.

    Each step the snow routine (see SNOW) runs on the layers and the
    layers' mean liquid water (rain and melt) is the model's rainfall.

    Returns the model's columns, then Psnow (the layers' mean
    precipitation, after the elevation gradient), liquid (the model's
    rainfall) and snowpack (the layers' mean pack at the end of each
    step), the n-by-N packs of the layers and the state at the end. A run
    continued from that state equals the unsplit run to the bit; every
    value equals 'orvalis %s --layers Z1,...,ZN --reference-elevation Zref'
    (with --precipitation-gradient and --lapse-rate when given).
"""


def GR4JSNOW(step, X, Z, Zref, P, E, T, start=None, precipitation_gradient=None, lapse_rate=None):
    """GR4J fed by the snow routine on elevation layers, daily or sub-daily.

    Returns (Q, S, R, F, Pr, Psnow, liquid, snowpack, packs, state).
    """
    return _orvalis.snow_state_run("GR4JSNOW", step, X, Z, Zref, P, E, T, start, precipitation_gradient,
                                   lapse_rate)


def GR5JSNOW(step, X, Z, Zref, P, E, T, start=None, precipitation_gradient=None, lapse_rate=None):
    """GR5J fed by the snow routine on elevation layers, daily or sub-daily.

    Returns (Q, S, R, F, Pr, Psnow, liquid, snowpack, packs, state), F the
    exchange actually made (see GR5J).
    """
    return _orvalis.snow_state_run("GR5JSNOW", step, X, Z, Zref, P, E, T, start, precipitation_gradient,
                                   lapse_rate)


def GR6JSNOW(step, X, Z, Zref, P, E, T, start=None, precipitation_gradient=None, lapse_rate=None):
    """GR6J fed by the snow routine on elevation layers, daily or sub-daily.

    Returns (Q, S, R, Exp, F, Pr, Psnow, liquid, snowpack, packs, state).
    """
    return _orvalis.snow_state_run("GR6JSNOW", step, X, Z, Zref, P, E, T, start, precipitation_gradient,
                                   lapse_rate)


for _function, _name in ((GR4JSNOW, "gr4j+snow"), (GR5JSNOW, "gr5j+snow"), (GR6JSNOW, "gr6j+snow")):
    _append_doc(_function, _SNOW_MODEL_TEXT % _name)


def PEOUDIN(lat, T, start=None):
    """Daily PE of Oudin et al. (2005) from daily mean temperatures.

    lat: latitude in radians, north positive, -pi/2..pi/2 (as for ETP).
    T: daily mean air temperatures, degrees C (1-d); value i is that of
        the start date plus i days.
    start: date code YYYYMMDDhhmm of the first day (only the date is read);
        None or 0: 1 January 1900.

    Returns the PE of each day in mm, shaped like T:
    Re / (lambda rho) x (T + 5) / 100 where T + 5 > 0, else 0, with Re the
    day's extraterrestrial radiation at the latitude (MJ m-2 day-1, from
    the toolbox's radiation routine), lambda = 2.45 MJ/kg, rho = 1000
    kg/m3; NaN where a temperature is not finite. Equal to the Scilab
    PEOUDIN and 'orvalis pe-oudin'.
    """
    return _orvalis.pe_oudin(lat, T, start)


def SNOW(C1, C2, Z, Zref, P, T, step, start=None, precipitation_gradient=None, lapse_rate=None):
    """Degree-day snow routine on equal-area elevation layers.

    C1: weight of the snowpack's thermal state, 0..1 (per day).
    C2: degree-day melt factor, mm per degree C per day, >= 0.
    Z: mean elevations of the N layers (m, 1 to SNOW_MAX_LAYERS values).
    Zref: elevation of the series P and T (m).
    P, T: precipitation (depth per step) and temperature (degrees C) at
        Zref (1-d, same length). A step whose P is negative or not finite,
        or whose T is not finite, is missing: its liquid water is NaN and
        the packs are left as they were.
    step: time step in hours (24 daily; below 24 it must divide the day):
        C2 is taken per day (C2 x step / 24 per step) and C1 as the daily
        weight (C1 ** (step / 24) per step).
    start: None (empty packs, thresholds from this series: 0.9 times the
        mean annual solid precipitation of each layer), N thresholds
        (empty packs) or a whole state of 3 N values: packs (mm), thermal
        states (degrees C, <= 0), thresholds (mm); not written.
    precipitation_gradient: BETA, per metre (None: 0.0004); lapse_rate: L,
        degrees C per metre (None: -0.0065); finite numbers (NaN or an
        infinity raises ValueError).

    In each layer: precipitation P exp(BETA (min(Z, 4000) - min(Zref,
    4000))), temperature T + L (Z - Zref), a solid share of 1 at or
    below -1 degree C, 0 at or above 3, linear between; melt once the
    thermal state reaches 0 and T_layer > 0, min(pack, C2 T_layer) scaled
    by 0.9 min(pack / threshold, 1) + 0.1.

    Returns (liquid, packs, state): the layers' mean liquid water (rain and
    melt, the rainfall of a model run after it) shaped like P, the n-by-N
    packs at the end of each step, the state at the end. A run continued
    from that state equals the unsplit run to the bit.
    """
    return _orvalis.snow(C1, C2, Z, Zref, P, T, step, start, precipitation_gradient, lapse_rate)


# The models (per model: "name", "function", "parameters" as (name, unit,
# search scale) triples, "default_step" in hours, "default_runs" of a
# calibration, "state_length"), the fill fractions a run starts from when
# given none, the criteria (name, whether a calibration can use it) and the
# flow transforms: the tables every surface reads.
MODELS = _orvalis.model_table()
# The models fed by the snow routine, in the same form, each with its
# "base" model's name.
SNOW_MODELS = _orvalis.snow_model_table()
DEFAULT_FILL = _orvalis.DEFAULT_FILL
CRITERION_NAMES = tuple(name for name, _ in _orvalis.criterion_table())
CALIBRATION_CRITERIA = tuple(name for name, calibrated in _orvalis.criterion_table() if calibrated)
TRANSFORM_NAMES = _orvalis.transform_table()


def _model_entry(model):
    # The table's entry of a model name in any case, None for another.
    if isinstance(model, str):
        for entry in MODELS + SNOW_MODELS:
            if entry["name"] == model.lower():
                return entry
    return None


def _number_text(value):
    # A real number as the command line reads it back to the same double.
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        return repr(float(value))
    return str(value)


def _fill_option(fill):
    """fill as 'S,R': two numbers (a sequence), or the text itself."""
    if isinstance(fill, str):
        return fill
    try:
        values = list(fill)
    except TypeError:
        raise ValueError("fill: two fill fractions (S, R) expected, got %r" % (fill,)) from None
    return ",".join(_number_text(v) for v in values)


def _numbers_option(values):
    """values as 'a,b,...': a number, a sequence of numbers, or the text
    itself; '' for None."""
    if values is None or isinstance(values, str):
        return values or ""
    if isinstance(values, numbers.Real):
        return _number_text(values)
    return ",".join(_number_text(v) for v in values)


def _bounds_option(bounds, model, step):
    """bounds as 'lo:hi,...' in model order: a mapping of parameter names
    to pairs (lo, hi), the parameters left out at their default bounds for
    the step; or the text itself; '' for the defaults."""
    if bounds is None or isinstance(bounds, str):
        return bounds or ""
    entry = _model_entry(model)
    if entry is None:
        return ""  # the model itself is refused first
    names = [p[0] for p in entry["parameters"]]
    try:
        items = list(bounds.items())
    except AttributeError:
        raise ValueError("bounds: a mapping of parameter names to pairs (lo, hi) expected, got %r"
                         % (bounds,)) from None
    if step is None:
        step = entry["default_step"]
    pairs = list(_orvalis.default_bounds(entry["name"], float(step)))
    for key, pair in items:
        wanted = str(key).upper()
        if wanted not in names:
            raise ValueError("bounds: %r is not a parameter of %s (one of %s)"
                             % (key, entry["name"], ", ".join(names)))
        try:
            lo, hi = pair
        except (TypeError, ValueError):
            raise ValueError("bounds: %s: a pair (lo, hi) expected, got %r" % (wanted, pair)) from None
        pairs[names.index(wanted)] = (lo, hi)
    return ",".join("%s:%s" % (_number_text(lo), _number_text(hi)) for lo, hi in pairs)


def calibrate_file(path, model="gr4j", criterion="nse", transform="none", warmup="", period="",
                   fill=DEFAULT_FILL, step=None, seed=0, max_runs=0, bounds=None, name=None, fill_gaps=False,
                   layers=None, reference_elevation=None, precipitation_gradient=None, lapse_rate=None,
                   report=None):
    """'orvalis calibrate MODEL FILE' for one file: its JSON line.

    path: CSV 'date,rainfall,PE,observed' (see 'orvalis calibrate --help').
    model: gr4j, gr2m, gr5j, gr6j or gr1a. criterion: nse, kge, kge2 or rmse; transform:
    none, sqrt, log or inv, or a composite such as none+log, the mean of
    the criterion on both (criterion and transform in any case). warmup
    'FIRST:LAST' or 'none' ('' for one year); period 'FIRST:LAST' ('' for
    every row after the warm-up), dates as in the file.
    fill: the two fill fractions (S, R), default (0.6, 0.7).
    step: time step in hours (None: 24 for gr4j, 720 for gr2m).
    seed: seed of the screening points (whole number >= 0).
    max_runs: model runs allowed (0: 500 for gr4j, 100 for gr2m); the search
        is that of CALIBRATE, ending after the first restart that gains
        nothing.
    bounds: search bounds by parameter name, e.g. {"X1": (10, 5000),
    "X4": (1, 3)}; parameters left out keep their default bounds for the
    step (None: every default). A lower bound equal to its upper bound
    holds the parameter fixed.
    The command line's text forms are read too: fill 'S,R', bounds
    'lo:hi,lo:hi,...' (one pair per parameter in model order).
    name: the file's name in the line and in messages (default path).
    fill_gaps: as --fill-gaps. The dates must increase strictly, one time
    step apart (a day at 24 h, N hours at N, a calendar month at 28 to 31
    days): a date not after the one before or closer than a step is
    refused naming the line and both dates, and so is a gap unless
    fill_gaps is true, which fills each missing stamp with a row of
    missing values and adds "filled": {"steps": n, "gaps": k} to the line.

    layers, reference_elevation: for gr4j+snow, gr5j+snow and gr6j+snow,
    whose file is 'date,rainfall,temperature,PE,observed': the mean
    elevations of the layers (a sequence of metres, or the text
    'Z1,...,ZN') and the elevation of the file's precipitation and
    temperature (m), as --layers and --reference-elevation.
    precipitation_gradient (per metre, None: 0.0004) and lapse_rate
    (degrees C per metre, None: -0.0065): the snow routine's, as
    --precipitation-gradient and --lapse-rate (a number or its text).

    report: a path: also writes the report page of the calibration there,
    the page 'orvalis calibrate MODEL FILE --report PATH' writes (the file
    named on it as name), e.g. calibrate_file("catchment.csv",
    report="calibration.html"); a page that would replace the file is
    refused before the calibration.

    Returns the line, ending in a newline; raises ValueError with the
    message the command line prints for a file it refuses, and for an
    argument refused the same message naming the argument ("fill: ..."
    where the command line says "--fill: ...").
    """
    if name is None:
        name = os.fspath(path)
    if int(seed) < 0:
        raise ValueError("seed: a whole number >= 0 expected, got %d" % int(seed))
    return _orvalis.calibrate_file(os.fspath(path), name, model, criterion, transform, warmup, period,
                                   _fill_option(fill), _bounds_option(bounds, model, step), step, int(seed),
                                   int(max_runs), bool(fill_gaps), layers=_numbers_option(layers),
                                   reference_elevation=_numbers_option(reference_elevation),
                                   precipitation_gradient=_numbers_option(precipitation_gradient),
                                   lapse_rate=_numbers_option(lapse_rate), python_names=True,
                                   report=os.fspath(report) if report is not None else "")


def _date_text(value, what):
    """A date as the command line reads it: a text YYYY-MM-DD or
    YYYYMMDDhhmm as given, a date code (a whole number) as its 12 digits, a
    numpy.datetime64 as its day."""
    if isinstance(value, str):
        return value
    if isinstance(value, np.datetime64):
        return str(np.datetime_as_string(value, unit="D"))
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        if np.isfinite(value) and float(value) == int(value) and int(value) >= 0:
            return "%012d" % int(value)
    raise ValueError("%s: a date expected (YYYY-MM-DD, or a date code YYYYMMDDhhmm), got %r" % (what, value))


def _date_texts(dates):
    # The dates of a series, one text each.
    if isinstance(dates, str):
        raise TypeError("dates: a sequence of dates expected, got one text")
    values = np.asarray(dates)
    if values.ndim != 1:
        values = values.ravel() if values.ndim == 2 and 1 in values.shape else None
    if values is None:
        raise ValueError("dates: a 1-d sequence of dates expected")
    if values.dtype.kind == "M":
        return [str(t) for t in np.datetime_as_string(values, unit="D")]
    return [_date_text(v.item() if isinstance(v, np.generic) else v, "dates") for v in values]


def _whole(value, what, lowest, highest):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral) or not lowest <= value <= highest:
        raise ValueError("%s: a whole number from %d to %d expected, got %r" % (what, lowest, highest, value))
    return int(value)


def _params_option(params):
    """params as 'X1,X2,...': a sequence of numbers, or the text itself."""
    if isinstance(params, str):
        return params
    try:
        values = list(np.asarray(params, dtype=np.float64).ravel())
    except (TypeError, ValueError):
        raise ValueError("params: a sequence of the model's parameters expected, got %r" % (params,)) from None
    return ",".join(_number_text(v) for v in values)


def _date_code(value):
    """A date as a date code YYYYMMDDhhmm: a date code as it is, a text
    YYYY-MM-DD or YYYYMMDDhhmm, a numpy.datetime64 to the minute."""
    if isinstance(value, np.datetime64):
        text = str(np.datetime_as_string(value, unit="m"))
        return float(text[0:4] + text[5:7] + text[8:10] + text[11:13] + text[14:16])
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        return float(value)
    if isinstance(value, str):
        digits = value.replace("-", "") + ("0000" if len(value) == 10 else "")
        if digits.isdigit() and len(digits) == 12 and (len(value) == 12 or value[4::3] == "--"):
            return float(digits)
    raise ValueError("dates: a date expected (YYYY-MM-DD, YYYYMMDDhhmm, a date code or a numpy.datetime64), got %r"
                     % (value,))


def _date_codes(dates):
    # The date codes of a series' steps (or of its first step alone).
    if isinstance(dates, (str, numbers.Real, np.datetime64)) and not isinstance(dates, bool):
        return np.array([_date_code(dates)])
    values = np.asarray(dates)
    if values.dtype.kind in "fiu":
        return values
    return np.array([_date_code(v.item() if isinstance(v, np.generic) and v.dtype.kind != "M" else v)
                     for v in values.ravel()])


def _window_option(value, what):
    """A warm-up or period: None, a text ('none', 'FIRST:LAST'), a whole
    number of steps or a pair (first, last) of dates."""
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, numbers.Integral) and not isinstance(value, bool):
        return int(value)
    try:
        first, last = value
    except (TypeError, ValueError):
        raise ValueError("%s: a whole number of steps, 'none', 'FIRST:LAST' or a pair (first, last) of dates "
                         "expected, got %r" % (what, value)) from None
    return _date_text(first, what) + ":" + _date_text(last, what)


def report(page, model, step, X, P, E, Qobs, dates, warmup=None, period=None, fill=DEFAULT_FILL, title=None,
           source="Python", T=None, layers=None, reference_elevation=None, precipitation_gradient=None,
           lapse_rate=None):
    """The report page of a model run against observed flows: one offline
    HTML file with the hydrograph, the criteria, the water balance and, for
    a model fed by the snow routine, the snow panel.

    page: the HTML file to write (a path), written whole or not at all.
    model, step, X: the model (as for CALIBRATE), the time step in hours
        and the model's parameters.
    P, E, Qobs: rainfall, PE and observed flow (1-d, same length); an
        observed flow that is negative, NaN or infinite is missing.
    dates: the date of every step, or of the first alone (the others one
        step apart): date codes YYYYMMDDhhmm, texts YYYY-MM-DD or
        YYYYMMDDhhmm, or numpy.datetime64 values. The page's charts are
        dated: dates are required.
    warmup: steps run but left out of the criteria (shaded): None for one
        year, 'none', 'FIRST:LAST', a pair (first, last) of dates or a
        whole number of leading steps.
    period: steps the criteria use: None for every step after the warm-up,
        'FIRST:LAST', a pair of dates or a whole number of steps after the
        warm-up.
    fill: the two fill fractions (S, R) the run starts from, or 'S,R'.
    title: the page's title (None: the model's name and source).
    source: the name of the series on the page (default "Python"); the
        page may not be the file it names.
    T, layers, reference_elevation, precipitation_gradient, lapse_rate:
        those of a model fed by the snow routine, as for CALIBRATE.

    Returns page. The page equals the one 'orvalis report MODEL --params
    X ... FILE -o page' writes (and the Scilab REPORT) for the same series,
    options and source, byte for byte. Refusals raise TypeError or
    ValueError with the Scilab REPORT's message for the inputs it shares
    ("REPORT: Wrong size for input argument #7: ...") and the command
    line's, the argument named as here, for the window and the fill.

    Example:
        >>> dates, P, E = orvalis.synthetic.read_forcing("synthetic-daily.csv")
        >>> Qobs = orvalis.GR4J(24, [420, -0.6, 120, 2.1], P, E)[0]
        >>> orvalis.report("run.html", "GR4J", 24, [350, 0, 90, 1.7], P, E, Qobs, dates,
        ...                warmup="none", source="synthetic-daily.csv")
        'run.html'
    """
    if dates is None:
        raise ValueError("dates: the page's charts are dated: the date of every step (or of the first) expected")
    return _orvalis.report(os.fspath(page), model, step, X, P, E, Qobs, _date_codes(dates), T, layers,
                           reference_elevation, precipitation_gradient, lapse_rate, _window_option(warmup, "warmup"),
                           _window_option(period, "period"), _fill_option(fill), title or "", str(source))


FORECAST_MEMBERS = _orvalis.FORECAST_MEMBERS
FORECAST_LEADS = _orvalis.FORECAST_LEADS

_FORECAST_METHOD = """
    The model runs over the series from the fill fractions to the day
    before the issue date; from its state there each member runs the leads
    with rainfall drawn by the rain generator (GENEPAR's table estimated on
    the days before the issue date, drawn as GENEPLUIE draws) and the
    calendar's PE (the mean PE of the days before on the same month and
    day). The uniform numbers of member k are a function of the seed, the
    issue date and k alone: the same seed gives the same members on any
    number of threads and in hindcast(). References from the same state:
    climatology (one member per past year of the series, its rainfall and
    PE from the issue's month and day, as ensemble streamflow prediction
    does) and persistence (the last observed flow). correct: the model's
    errors in log flows log(q + c), c a hundredth of the mean observed
    flow, after the first year, are forecast over the leads by AREG's
    ARIMA(1,1,2) fitted by the two-stage regression of Hannan & Rissanen
    (1982); each member becomes (q + c) exp(e) - c (0 at least). A forecast
    needs a year of days before its issue date.

    dates: the days of the series, one a day apart (texts YYYY-MM-DD or
        YYYYMMDDhhmm, date codes, or numpy.datetime64 values).
    P, E, Qobs: rainfall, PE and observed flow per day (1-d, as many as the
        dates); a negative, NaN or infinite flow is missing.
    model: a daily model of the table ("gr4j", "gr5j", "gr6j").
    params: the model's parameters (a sequence, or the text 'X1,X2,...').
    members: ensemble members (default FORECAST_MEMBERS = 100); leads:
        lead times in days (default FORECAST_LEADS = 30); seed: a whole
        number >= 0; fill: the two fill fractions the run starts from.

    Same options, same numbers as the command line ('orvalis forecast',
    'orvalis hindcast') and the Scilab FORECAST and HINDCAST, to the bit.
    Refusals raise ValueError with the command line's message, the argument
    named as here ("params: ..." where it says "--params: ...").
"""


def forecast(dates, P, E, Qobs, model="gr4j", params=None, issue=None, members=FORECAST_MEMBERS,
             leads=FORECAST_LEADS, seed=0, correct=False, fill=DEFAULT_FILL, members_out=False):
    """Ensemble flow forecast from the model's state on the issue date.

    issue: the first day forecast (the command line's --from): one of the
        dates or the day after the last.
    members_out: also return every member.

    Returns a dict: "dates" (the lead days, texts YYYY-MM-DD), "quantiles"
    (leads-by-5: 5, 25, 50, 75 and 95 % of the members, the corrected ones
    with correct, linear between order statistics), "raw_quantiles" (with
    correct), "climatology" (leads-by-5, NaN without a past year),
    "persistence", "years" (climatology members) and with members_out
    "members" (members-by-leads, corrected with correct).
    """
    if params is None or issue is None:
        raise ValueError("forecast: params and issue expected")
    return _orvalis.forecast(_date_texts(dates), P, E, Qobs, str(model), _params_option(params),
                             _fill_option(fill), _date_text(issue, "issue"),
                             _whole(members, "members", 1, 100000), _whole(leads, "leads", 1, 3660),
                             _whole(seed, "seed", 0, 2**64 - 1), bool(correct), bool(members_out))


_append_doc(forecast, _FORECAST_METHOD)


def hindcast(dates, P, E, Qobs, model="gr4j", params=None, period=None, every=1, members=FORECAST_MEMBERS,
             leads=FORECAST_LEADS, seed=0, correct=False, fill=DEFAULT_FILL, threads=0):
    """Ensemble forecasts issued over a period, scored against the
    observed flows.

    period: the first and last issue dates, a pair (first, last) or the
        text 'FIRST:LAST'; both must be dates of the series.
    every: days between issue dates (a whole number >= 1).
    threads: 0 every core; the results do not depend on it.

    Each forecast starts from the state the one run over the series had on
    its issue date and uses only the days before it. Returns (rows,
    summary). rows, a dict with one element per issue date and lead:
    "issue", "date" (texts), "lead", "observed" (NaN when missing or past
    the series), "quantiles" (n-by-5, corrected with correct),
    "raw_quantiles" (with correct), "climatology_median", "persistence",
    "crps" (a dict of arrays: "raw", "corrected" with correct,
    "climatology", "persistence" the absolute error) and "rank" (members
    below the observation, NaN without one). summary: the dict of the
    command line's summary line ("file" being "hindcast"): "thresholds", "by_lead" (per lead its
    count, CRPS, skill against climatology and persistence, Brier scores
    and spread-skill ratio), "rank_histogram" and "reliability".
    """
    if params is None or period is None:
        raise ValueError("hindcast: params and period expected")
    if not isinstance(period, str):
        try:
            first, last = period
        except (TypeError, ValueError):
            raise ValueError("period: a pair (first, last) or a text 'FIRST:LAST' expected, got %r"
                             % (period,)) from None
        period = _date_text(first, "period") + ":" + _date_text(last, "period")
    rows, summary = _orvalis.hindcast(_date_texts(dates), P, E, Qobs, str(model), _params_option(params),
                                      _fill_option(fill), period, _whole(every, "every", 1, 2**31 - 1),
                                      _whole(members, "members", 1, 100000), _whole(leads, "leads", 1, 3660),
                                      _whole(seed, "seed", 0, 2**64 - 1), bool(correct),
                                      _whole(threads, "threads", 0, 2**31 - 1))
    return rows, json.loads(summary)


_append_doc(hindcast, _FORECAST_METHOD)


def trace(on=None):
    """The trace lines of CONVDATE and ETP: trace(True) writes them to
    sys.stdout, trace(False) turns them off (the default); trace() says
    whether they are on."""
    if on is not None:
        _orvalis.set_trace(bool(on))
    return _orvalis.trace_on()


def set_result_cap(elements=None):
    """The cap on the size of the arrays a call creates: each result, and
    each copy of an input (one that is not float64 in Fortran order, or
    that the routine writes), in elements (8-byte values).

    elements: the new cap, a whole number of elements; 0 or less returns
        to the environment variable ORVALIS_MAX_RESULT_ELEMENTS, or when it
        is unset (or not a positive whole number) to the default,
        DEFAULT_RESULT_CAP = 2**28 elements (2 GiB). None leaves the cap as
        it is.

    Returns the cap in force before the call. A call whose arrays would
    pass the cap raises ValueError before anything is read or allocated,
    e.g. "AREG: Wrong value for input argument #2: a result of 1-by-1000000001
    (7.5 GiB) is over the cap of 268435456 elements (2.0 GiB) per array;
    raise it with orvalis.set_result_cap(n) or the environment variable
    ORVALIS_MAX_RESULT_ELEMENTS." The cap holds for every later call of
    the package, from any thread; the environment variable is read at each
    call.
    """
    if elements is None:
        return _orvalis.result_cap()
    if isinstance(elements, bool) or int(elements) != elements:
        raise TypeError("set_result_cap: a whole number of elements expected")
    return _orvalis.set_result_cap(int(elements))
