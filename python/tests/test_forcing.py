"""PEOUDIN and SNOW against their routines called through ctypes, to the
bit: shapes, defaults, split runs from the returned state, refusals."""

import ctypes

import numpy as np
import pytest

import orvalis
from conftest import DOUBLE_P, assert_bits, ptr

MOUNTAIN = [800.0, 1300.0, 1800.0, 2300.0, 2800.0]


class SnowParameters(ctypes.Structure):
    _fields_ = [("layers", ctypes.c_int), ("elevations", DOUBLE_P), ("reference_elevation", ctypes.c_double),
                ("C1", ctypes.c_double), ("C2", ctypes.c_double), ("precipitation_gradient", ctypes.c_double),
                ("gradient_ceiling", ctypes.c_double), ("lapse_rate", ctypes.c_double),
                ("snow_below", ctypes.c_double), ("rain_above", ctypes.c_double),
                ("melt_temperature", ctypes.c_double), ("threshold_share", ctypes.c_double)]


def forcing(n, step=24.0):
    rng = np.random.default_rng(5)
    days = np.arange(n) * step / 24.0
    P = np.where(rng.random(n) < 0.45, rng.exponential(7.0, n), 0.0) * step / 24.0
    T = 6.0 - 10.0 * np.cos(2 * np.pi * (days - 20) / 365.25) + rng.normal(0.0, 2.0, n)
    return P, T


def routine_snow(routines, C1, C2, Z, Zref, P, T, step, thresholds=None):
    """The C routine's run from the thresholds given or those of the series."""
    Z = np.ascontiguousarray(Z, dtype=float)
    p = SnowParameters()
    routines.orvalis_snow_defaults(ctypes.byref(p))
    p.layers, p.elevations, p.reference_elevation, p.C1, p.C2 = len(Z), ptr(Z), Zref, C1, C2
    n = len(P)
    state = np.zeros(3 * len(Z))
    given = ptr(np.asarray(thresholds, dtype=float)) if thresholds is not None else None
    routines.orvalis_snow_initial_state.argtypes = [ctypes.POINTER(SnowParameters), ctypes.c_double, ctypes.c_int,
                                                    DOUBLE_P, DOUBLE_P, DOUBLE_P, DOUBLE_P]
    assert routines.orvalis_snow_initial_state(ctypes.byref(p), step, n, ptr(P), ptr(T), given, ptr(state)) == 0
    liquid = np.zeros(n)
    packs = np.zeros((n, len(Z)), order="F")
    routines.orvalis_snow_run.argtypes = [ctypes.c_int, ctypes.c_double, ctypes.POINTER(SnowParameters), DOUBLE_P,
                                          DOUBLE_P, DOUBLE_P, DOUBLE_P, DOUBLE_P]
    assert routines.orvalis_snow_run(n, step, ctypes.byref(p), ptr(P), ptr(T), ptr(state), ptr(liquid),
                                     packs.ctypes.data_as(DOUBLE_P)) == 0
    return liquid, packs, state


@pytest.mark.parametrize("lat, start, n", [(46.2, 199912300000, 800), (-33.9, 0, 40), (69.0, 202002270000, 400)])
def test_peoudin_equals_the_routine(routines, lat, start, n):
    _, T = forcing(n)
    T[7] = np.nan
    lat = lat * np.pi / 180
    expected = np.zeros(n)
    routines.orvalis_pe_oudin.argtypes = [ctypes.c_int, ctypes.c_double, ctypes.c_double, DOUBLE_P, DOUBLE_P]
    assert routines.orvalis_pe_oudin(n, lat, start, ptr(T), ptr(expected)) == 0
    assert_bits(orvalis.PEOUDIN(lat, T, start), expected)
    # A column keeps its shape; no start is 1 January 1900.
    assert orvalis.PEOUDIN(lat, T.reshape(-1, 1), start).shape == (n, 1)
    assert_bits(orvalis.PEOUDIN(lat, T, None), orvalis.PEOUDIN(lat, T, 190001010000))


@pytest.mark.parametrize("step, Z, Zref", [(24, MOUNTAIN, 1200), (6, MOUNTAIN, 2000), (24, [1500.0], 1500)])
def test_snow_equals_the_routine_and_splits_equal_the_whole(routines, step, Z, Zref):
    n = 3 * 365 * 24 // step
    P, T = forcing(n, step)
    P[40] = -1.0
    liquid, packs, state = orvalis.SNOW(0.3, 4.0, Z, Zref, P, T, step)
    expected = routine_snow(routines, 0.3, 4.0, Z, Zref, P, T, float(step))
    for got, want in zip((liquid, packs, state), expected):
        assert_bits(got, want)
    assert packs.shape == (n, len(Z)) and state.shape == (3 * len(Z),)
    # Thresholds given, then the state returned, continue the whole run.
    thresholds = state[2 * len(Z):]
    for at in (1, 41, n // 2):
        l1, g1, s1 = orvalis.SNOW(0.3, 4.0, Z, Zref, P[:at], T[:at], step, thresholds)
        s1_given = s1.copy()
        l2, g2, s2 = orvalis.SNOW(0.3, 4.0, Z, Zref, P[at:], T[at:], step, s1)
        assert_bits(np.concatenate([l1, l2]), liquid)
        assert_bits(np.vstack([g1, g2]), packs)
        assert_bits(s2, state)
        assert_bits(s1, s1_given)


@pytest.mark.parametrize("call, error, message", [
    (lambda: orvalis.PEOUDIN(46.2, [10.0]), ValueError,
     "PEOUDIN: Wrong value for input argument #1: A latitude in radians from -math.pi/2 to math.pi/2 expected "
     "(degrees times math.pi/180)."),
    (lambda: orvalis.PEOUDIN(0.8, [10.0], 200102300000), ValueError,
     "PEOUDIN: Wrong value for input argument #3: A date code YYYYMMDDhhmm of a date from 1900 on, or 0, expected."),
    (lambda: orvalis.PEOUDIN(0.8, [10.0, 11.0], 999912310000), ValueError,
     "PEOUDIN: Wrong value for input argument #3: A start date code from which the series ends by 31 December 9999 "
     "expected."),
    (lambda: orvalis.PEOUDIN(0.8, np.ones((2, 2))), ValueError,
     "PEOUDIN: Wrong size for input argument #2: A vector expected."),
    (lambda: orvalis.SNOW(1.2, 3, MOUNTAIN, 1200, [1.0], [1.0], 24), ValueError,
     "SNOW: Wrong value for input argument #1: A number from 0 to 1 expected."),
    (lambda: orvalis.SNOW(0.5, -3, MOUNTAIN, 1200, [1.0], [1.0], 24), ValueError,
     "SNOW: Wrong value for input argument #2: A finite number of at least 0 expected."),
    (lambda: orvalis.SNOW(0.5, 3, [800, 12000], 1200, [1.0], [1.0], 24), ValueError,
     "SNOW: Wrong value for input argument #3: Layer elevations from -1000 to 9000 m expected."),
    (lambda: orvalis.SNOW(0.5, 3, np.zeros(101), 1200, [1.0], [1.0], 24), ValueError,
     "SNOW: Wrong size for input argument #3: A vector of 1 to 100 layer elevations expected."),
    (lambda: orvalis.SNOW(0.5, 3, MOUNTAIN, np.nan, [1.0], [1.0], 24), ValueError,
     "SNOW: Wrong value for input argument #4: An elevation from -1000 to 9000 m expected."),
    (lambda: orvalis.SNOW(0.5, 3, MOUNTAIN, 1200, [1.0], [1.0, 2.0], 24), ValueError,
     "SNOW: Wrong size for input argument #5: A vector of 2 elements expected, as long as input argument #6; it has 1."),
    (lambda: orvalis.SNOW(0.5, 3, MOUNTAIN, 1200, [1.0], [1.0], 7), ValueError,
     "SNOW: Wrong value for input argument #7: A positive number of hours expected, dividing the day when below "
     "24."),
    (lambda: orvalis.SNOW(0.5, 3, MOUNTAIN, 1200, [1.0], [1.0], 24, np.zeros(6)), ValueError,
     "SNOW: Wrong size for input argument #8: A vector of 5 or 15 elements expected."),
    (lambda: orvalis.SNOW(0.5, 3, MOUNTAIN, 1200, [1.0], [1.0], 24, -np.ones(5)), ValueError,
     "SNOW: Wrong value for input argument #8: Thresholds that are finite numbers of at least 0 expected."),
    (lambda: orvalis.SNOW(0.5, 3, MOUNTAIN, 1200, [1.0], [1.0], 24, np.ones(15)), ValueError,
     "SNOW: Wrong value for input argument #8: A state within the domain of its layout expected."),
])
def test_forcing_refusals(call, error, message):
    with pytest.raises(error) as e:
        call()
    assert str(e.value) == message
