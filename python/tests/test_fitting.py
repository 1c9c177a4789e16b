"""Criteria, calibration and runs from a state against their routines, to
the bit, on synthetic flows and on the shared catchment's daily series."""

import ctypes
import os

import numpy as np
import pytest

import orvalis
from conftest import DOUBLE_P, assert_bits, nan_array, ptr
from orvalis.synthetic import read_forcing


class Score(ctypes.Structure):
    _fields_ = [("value", ctypes.c_double), ("r", ctypes.c_double), ("alpha", ctypes.c_double),
                ("beta", ctypes.c_double), ("gamma", ctypes.c_double), ("steps", ctypes.c_int),
                ("reason", ctypes.c_int)]


class Problem(ctypes.Structure):
    _fields_ = [("model", ctypes.c_int), ("step", ctypes.c_double), ("n", ctypes.c_int),
                ("P", DOUBLE_P), ("E", DOUBLE_P), ("Qobs", DOUBLE_P), ("fill", ctypes.c_double * 2),
                ("warmup", ctypes.c_int), ("end", ctypes.c_int), ("criterion", ctypes.c_int),
                ("transform", ctypes.c_int), ("lower", DOUBLE_P), ("upper", DOUBLE_P),
                ("seed", ctypes.c_ulonglong), ("max_runs", ctypes.c_int)]


class Result(ctypes.Structure):
    _fields_ = [("params", ctypes.c_double * 8), ("score", Score), ("runs", ctypes.c_int),
                ("status", ctypes.c_int)]


CRITERIA = ["NSE", "KGE", "KGE2", "RMSE", "BIAS"]
# The simple transforms, then the composites, in the order of their codes.
TRANSFORMS = ["none", "sqrt", "log", "inv", "none+sqrt", "none+log", "none+inv", "sqrt+log", "sqrt+inv", "log+inv"]


@pytest.fixture(scope="module")
def catchment(example_csv):
    """Three years of the example forcing and GR4J flows of known
    parameters, some missing."""
    _, P, E = read_forcing(example_csv)
    P, E = P[:3 * 365], E[:3 * 365]
    Q = orvalis.GR4J(24, [620, -1.2, 140, 2.3], P, E)[0]
    Q[::23] = np.nan
    Q[5] = -1.0
    return P, E, Q


@pytest.fixture(scope="module")
def shared_daily():
    folder = os.environ.get("ORVALIS_SHARED_DATA", "")
    path = os.path.join(folder, "catchment-L0123001", "daily.csv")
    if not folder or not os.path.exists(path):
        pytest.skip("shared data set absent")
    with open(path, encoding="utf-8") as f:
        header = f.readline().strip().split(",")
        rows = [line.strip().split(",") for line in f if line.strip()]
    column = {name: k for k, name in enumerate(header)}

    def values(name):
        return np.array([float(r[column[name]]) if r[column[name]] not in ("", "NA") else np.nan for r in rows])
    return values("P"), values("E"), values("Qmm")


def c_criterion(routines, criterion, transform, sim, obs):
    score = Score()
    status = routines.orvalis_criterion(criterion, transform, sim.size, ptr(sim), ptr(obs), ctypes.byref(score))
    assert status == 0
    return score


@pytest.mark.parametrize("transform", TRANSFORMS)
def test_criteria_equal_orvalis_criterion(routines, catchment, transform):
    P, E, Q = catchment
    sim = orvalis.GR4J(24, [500, -0.5, 100, 2.0], P, E)[0]
    warmup = 365
    values, components, reasons = orvalis.CRITERIA(sim, Q, [c.lower() for c in CRITERIA], transform, warmup)
    assert components.shape == (5, 5)
    for k in range(5):
        s = c_criterion(routines, k, TRANSFORMS.index(transform), sim[warmup:], Q[warmup:])
        assert_bits(values[k], s.value)
        assert_bits(components[k], [s.r, s.alpha, s.beta, s.gamma, float(s.steps)])
        assert reasons[k] == ""


@pytest.mark.parametrize("sim, obs, name, reason", [
    ([1.0, 2.0, 3.0], [2.0, 2.0, 2.0], "NSE", 2),
    ([1.0], [1.0], "kge", 1),
    ([2.0, 2.0, 2.0], [1.0, 2.0, 3.0], "KGE", 3),
])
def test_criteria_say_why_they_are_undefined(routines, sim, obs, name, reason):
    values, _, reasons = orvalis.CRITERIA(sim, obs, name)
    routines.orvalis_undefined_reason.restype = ctypes.c_char_p
    assert np.isnan(values[0])
    assert reasons == [routines.orvalis_undefined_reason(reason).decode()]


def c_calibrate(routines, P, E, Q, warmup, criterion=0, transform=0, fill=(0.6, 0.7), seed=0, max_runs=0,
                model=0, step=24.0, lower=None, upper=None):
    bounds = [None if b is None else np.array(b, dtype=float) for b in (lower, upper)]
    pb = Problem(model=model, step=step, n=P.size, P=ptr(P), E=ptr(E), Qobs=ptr(Q),
                 fill=(ctypes.c_double * 2)(*fill), warmup=warmup, end=P.size, criterion=criterion,
                 transform=transform, lower=None if lower is None else ptr(bounds[0]),
                 upper=None if upper is None else ptr(bounds[1]), seed=seed, max_runs=max_runs)
    work = nan_array(P.size)
    result = Result()
    assert routines.orvalis_calibrate(ctypes.byref(pb), ptr(work), ctypes.byref(result)) == 0
    return result


@pytest.mark.parametrize("options, codes", [
    ({}, {}),
    ({"criterion": "kge", "transform": "sqrt", "warmup": 200, "seed": 3, "max_runs": 120},
     {"criterion": 1, "transform": 1, "warmup": 200, "seed": 3, "max_runs": 120}),
    ({"criterion": "RMSE", "fill": [0.3, 0.5], "warmup": 0, "max_runs": 80},
     {"criterion": 3, "fill": (0.3, 0.5), "warmup": 0, "max_runs": 80}),
    ({"lower": [100, -5, 20, 2.3], "upper": [1200, 3, 300, 2.3], "max_runs": 100},   # X4 held fixed
     {"lower": [100, -5, 20, 2.3], "upper": [1200, 3, 300, 2.3], "max_runs": 100}),
    ({"upper": [700, 0, 500, 4], "max_runs": 100}, {"upper": [700, 0, 500, 4], "max_runs": 100}),
])
def test_calibrate_equals_orvalis_calibrate(routines, catchment, options, codes):
    P, E, Q = catchment
    X, value, runs, Qsim = orvalis.CALIBRATE("GR4J", 24, P, E, Q, **options)
    expected = c_calibrate(routines, P, E, Q, codes.pop("warmup", 365), **codes)
    assert_bits(X, list(expected.params)[:4])
    assert_bits(value, expected.score.value)
    assert runs == expected.runs
    assert_bits(Qsim, orvalis.GR4J(24, X, P, E, options.get("fill"))[0])
    if "lower" in options:
        assert X[3] == 2.3 and np.all(X >= options["lower"]) and np.all(X <= options["upper"])


def test_calibrate_gr2m_equals_orvalis_calibrate(routines, catchment):
    P, E, _ = catchment
    months = 36
    Pm = P[:months * 30].reshape(months, 30).sum(axis=1)
    Em = E[:months * 30].reshape(months, 30).sum(axis=1)
    Qm = orvalis.GR2M(720, [300, 0.9], Pm, Em)[0]
    X, value, runs, _ = orvalis.CALIBRATE("gr2m", 720, Pm, Em, Qm)
    expected = c_calibrate(routines, Pm, Em, Qm, 12, model=1, step=720.0)
    assert_bits(X, list(expected.params)[:2])
    assert_bits(value, expected.score.value)
    assert runs == expected.runs


def test_shared_catchment_calibration_and_criteria(routines, shared_daily):
    P, E, Q = shared_daily
    X, value, runs, Qsim = orvalis.CALIBRATE("GR4J", 24, P, E, Q, criterion="KGE2", transform="sqrt")
    expected = c_calibrate(routines, P, E, Q, 365, criterion=2, transform=1)
    assert_bits(X, list(expected.params)[:4])
    assert_bits(value, expected.score.value)
    assert value > 0.6
    values, _, _ = orvalis.CRITERIA(Qsim, Q, "KGE2", "sqrt", 365)
    assert_bits(values[0], value)


@pytest.mark.parametrize("function, model, X, state_length", [
    (orvalis.GR4JSTATE, orvalis.GR4J, [620, -1.2, 140, 2.3], orvalis.GR4J_STATE_LENGTH),
    (orvalis.GR2MSTATE, orvalis.GR2M, [300, 0.9], orvalis.GR2M_STATE_LENGTH),
])
def test_state_runs_continue_to_the_bit(routines, catchment, function, model, X, state_length):
    P, E, _ = catchment
    step = 24 if model is orvalis.GR4J else 720
    whole = model(step, X, P, E, [0.4, 0.8])
    first = function(step, X, P[:400], E[:400], [0.4, 0.8])
    state = first[5]
    saved = state.copy()
    second = function(step, X, P[400:], E[400:], state)
    assert state.shape == (state_length,)
    assert_bits(state, saved)  # the state given is not advanced in place
    for k in range(5):
        assert_bits(np.concatenate([first[k], second[k]]), whole[k])
    # The end state equals the routine's.
    c_state = nan_array(state_length)
    name = "gr4j" if model is orvalis.GR4J else "gr2m"
    fill = np.array([0.4, 0.8])
    getattr(routines, "orvalis_%s_initial_state" % name)(ptr(np.array(X, dtype=float)), ptr(fill), ptr(c_state))
    run = getattr(routines, "orvalis_%s_run" % name)
    run.argtypes = [ctypes.c_int, ctypes.c_double] + [DOUBLE_P] * 4 + [ctypes.c_void_p] * 5
    assert run(P.size, float(step), ptr(np.array(X, dtype=float)), ptr(P), ptr(E), ptr(c_state),
               None, None, None, None, None) == 0
    assert_bits(second[5], c_state)


@pytest.mark.parametrize("call, error, message", [
    (lambda: orvalis.CRITERIA([1.0, 2.0], [1.0]), ValueError,
     "CRITERIA: Wrong size for input argument #2: A vector of 2 elements expected, as long as input argument #1; it has 1."),
    (lambda: orvalis.CRITERIA([1.0, 2.0], [1.0, 2.0], ["NSE", "R2"]), ValueError,
     'CRITERIA: Wrong value for input argument #3: Must be in the set {"NSE", "KGE", "KGE2", "RMSE", "BIAS"}.'),
    (lambda: orvalis.CRITERIA([1.0, 2.0], [1.0, 2.0], [1]), TypeError,
     "CRITERIA: Wrong type for input argument #3: A matrix of strings expected."),
    (lambda: orvalis.CRITERIA([1.0, 2.0], [1.0, 2.0], None, "cube"), ValueError,
     'CRITERIA: Wrong value for input argument #4: Must be in the set {"none", "sqrt", "log", "inv", '
     '"none+sqrt", "none+log", "none+inv", "sqrt+log", "sqrt+inv", "log+inv"}.'),
    (lambda: orvalis.CRITERIA([1.0, 2.0], [1.0, 2.0], None, None, 3), ValueError,
     "CRITERIA: Wrong value for input argument #5: An integer from 0 to 2 expected."),
    (lambda: orvalis.CALIBRATE("GR7J", 24, np.ones(400), np.ones(400), np.ones(400)), ValueError,
     'CALIBRATE: Wrong value for input argument #1: Must be in the set {"GR4J", "GR2M", "GR5J", "GR6J", "GR1A", "GR4J+SNOW", "GR5J+SNOW", "GR6J+SNOW"}.'),
    (lambda: orvalis.CALIBRATE("GR4J", 5, np.ones(400), np.ones(400), np.ones(400)), ValueError,
     "CALIBRATE: Wrong value for input argument #2: A positive number of hours expected, dividing the day "
     "when below 24."),
    (lambda: orvalis.CALIBRATE("GR4J", 24, np.ones(30), np.ones(30), np.ones(30)), ValueError,
     "CALIBRATE: Wrong size for input arguments #3 to #5: More than 365 steps expected (the default warm-up "
     "of one year), or give the warm-up as input argument #6."),
    (lambda: orvalis.CALIBRATE("GR4J", 24, np.ones(30), np.ones(30), np.ones(30), 5, "BIAS"), ValueError,
     'CALIBRATE: Wrong value for input argument #7: Must be in the set {"NSE", "KGE", "KGE2", "RMSE"}.'),
    (lambda: orvalis.CALIBRATE("GR4J", 24, np.ones(30), np.ones(30), np.ones(30), 5, fill=[np.nan, 1]),
     ValueError, "CALIBRATE: Wrong value for input argument #9: Fill fractions that are numbers expected."),
    (lambda: orvalis.CALIBRATE("GR2M", 720, np.ones(30), np.ones(30), np.ones(30), 5, lower=[1, 2, 3, 4]),
     ValueError, "CALIBRATE: Wrong size for input argument #12: A vector of 2 elements expected."),
    (lambda: orvalis.CALIBRATE("GR2M", 720, np.ones(30), np.ones(30), np.arange(30.0), 5, upper=[5, 0.01]),
     ValueError, "CALIBRATE: Wrong value for input arguments #12 and #13: Finite bounds expected, each lower "
     "bound at most its upper bound."),
    (lambda: orvalis.CALIBRATE(4, 24, np.ones(30), np.ones(30), np.ones(30)), TypeError,
     "CALIBRATE: Wrong type for input argument #1: A string expected."),
    (lambda: orvalis.GR4JSTATE(24, [350, 0, 90, 1.7], [1.0], [1.0], np.zeros(5)), ValueError,
     "GR4JSTATE: Wrong size for input argument #5: A vector of 2 or 1488 elements expected."),
    (lambda: orvalis.GR4JSTATE(24, [350, 0, 90, 1.7], [1.0], [1.0], -np.ones(1488)), ValueError,
     "GR4JSTATE: Wrong value for input argument #5: A state within the domain of its layout expected."),
    (lambda: orvalis.GR4JSTATE(24, [350, 0, 90, 1.7], [1.0], [1.0], np.r_[-1.0, np.zeros(1487)]), ValueError,
     "GR4JSTATE: Wrong value for input argument #5: A state within the domain of its layout expected: entry 1, "
     "the production store level S, is -1: a level of 0 or more expected."),
    (lambda: orvalis.GR4JSTATE(24, [350, 0, 90, 1.7], [1.0], [1.0], np.r_[400.0, np.zeros(1487)]), ValueError,
     "GR4JSTATE: Wrong value for input argument #5: A state within the domain of its layout expected: entry 1, "
     "the production store level S, 400, exceeds X1 = 350, the capacity of the store (a state saved with a "
     "larger X1?)."),
    (lambda: orvalis.GR2MSTATE(720, [350, 1], [1.0], [1.0], [10.0, 70.0, 0.0]), ValueError,
     "GR2MSTATE: Wrong value for input argument #5: A state within the domain of its layout expected: entry 2, "
     "the routing store level R, 70, exceeds the capacity of the store, 60."),
    (lambda: orvalis.GR2MSTATE(24, [350, np.inf], [1.0], [1.0]), ValueError,
     "GR2MSTATE: Wrong value for input argument #2: Finite values expected."),
    (lambda: orvalis.GR2MSTATE(-1, [350, 1], [1.0], [1.0]), ValueError,
     "GR2MSTATE: Wrong value for input argument #1: A positive number of hours expected."),
])
def test_fitting_refusals(call, error, message):
    with pytest.raises(error) as caught:
        call()
    assert str(caught.value) == message


NOTHING = "CALIBRATE: Wrong value for input argument #"
PERIOD = "the period of steps 366 to 400"


@pytest.mark.parametrize("change, options, message", [
    (lambda P, Q: (P, Q * np.nan), {}, NOTHING + "5: " + PERIOD + " holds 0 observed flows; calibration needs 2 or more."),
    (lambda P, Q: (P, Q), {"warmup": 399},
     NOTHING + "5: the period of steps 400 to 400 holds 1 observed flow; calibration needs 2 or more."),
    (lambda P, Q: (P, 0 * Q + 2), {}, NOTHING + "5: every observed flow of " + PERIOD
     + " is 2: flows without variance leave no criterion to calibrate on."),
    (lambda P, Q: (P, Q * 1e300), {}, NOTHING + "5: the observed flows of " + PERIOD
     + " or their squares are beyond the range of doubles: give the flows in other units."),
    (lambda P, Q: (P * np.nan, Q), {}, NOTHING + "3: the run of steps 1 to 400 holds no rainfall (every value is "
     "missing or 0): nothing for the model to fit."),
    (lambda P, Q: (P, Q), {"step": 720, "warmup": 12}, NOTHING + "2: at a step of 720 h the default bounds of X4 are "
     "0.5 to 0.666667 steps, under one step (X4 is at most 20 days): the unit hydrographs' time base cannot be "
     "fitted; give bounds of your own, or calibrate GR2M at monthly steps."),
])
def test_calibrate_refuses_data_that_leave_nothing_to_fit(catchment, change, options, message):
    P, E, Q = catchment
    P, Q = change(P[:400].copy(), Q[:400].copy())
    options = dict(options)
    step = options.pop("step", 24)
    with pytest.raises(ValueError) as caught:
        orvalis.CALIBRATE("GR4J", step, P, E[:400], Q, **options)
    assert str(caught.value) == message
