"""What the tests of the Python package share: the build's command line and
the routines library (named by ctest in ORVALIS_CLI and ORVALIS_ROUTINES),
the example series, and the routines called through ctypes."""

import ctypes
import os
import subprocess

import numpy as np
import pytest

DOUBLE_P = ctypes.POINTER(ctypes.c_double)
INT_P = ctypes.POINTER(ctypes.c_int)


def env_path(name):
    value = os.environ.get(name, "")
    if not value or not os.path.exists(value):
        pytest.skip("%s names no file (the tests are run by ctest)" % name)
    return value


@pytest.fixture(scope="session")
def routines():
    """The computation routines under their C names."""
    return ctypes.CDLL(env_path("ORVALIS_ROUTINES"))


@pytest.fixture(scope="session")
def cli():
    return env_path("ORVALIS_CLI")


@pytest.fixture(scope="session")
def example_csv():
    return env_path("ORVALIS_EXAMPLE")


def ptr(a):
    """A float64 array's data for a routine (the array must stay alive)."""
    assert a.dtype == np.float64 and (a.flags.f_contiguous or a.ndim <= 1)
    return a.ctypes.data_as(DOUBLE_P)


def nan_array(n):
    return np.full(n, np.nan)


def assert_bits(actual, expected):
    """Equal to the bit: the same shape, the same 64-bit patterns (NaN
    included)."""
    actual = np.asarray(actual, dtype=np.float64)
    expected = np.asarray(expected, dtype=np.float64)
    assert actual.shape == expected.shape
    a = np.ascontiguousarray(actual.ravel(order="F")).view(np.uint64)
    e = np.ascontiguousarray(expected.ravel(order="F")).view(np.uint64)
    differ = np.flatnonzero(a != e)
    assert differ.size == 0, "first difference at %d: %r != %r" % (
        differ[0], actual.ravel(order="F")[differ[0]], expected.ravel(order="F")[differ[0]])


def calibrate_cli(cli, files, *options):
    """The lines 'orvalis calibrate' writes for the files, by file name."""
    out = subprocess.run([cli, "calibrate", *options, *files], capture_output=True, text=True, timeout=300,
                         check=True).stdout
    return {line.split('"file":', 1)[1].split('"')[1]: line + "\n" for line in out.splitlines()}
