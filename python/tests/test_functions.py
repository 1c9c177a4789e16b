"""The ten toolbox functions against their C routines, to the bit, and the
refusals of inputs they cannot take."""

import ctypes
import tracemalloc

import numpy as np
import pytest

import orvalis
from conftest import INT_P, assert_bits, nan_array, ptr

RNG = np.random.default_rng(20240601)


def forcing(n, missing=True):
    P = RNG.gamma(0.6, 8.0, n) * (RNG.random(n) < 0.5)
    E = 1.0 + 2.0 * np.sin(np.arange(n) / 58.0) ** 2
    if missing:
        P[[3, 40, 41]] = [-1.0, np.nan, np.inf]
        E[[7, 90]] = [-9.0, np.nan]
    return P, E


def run_model(routines, routine, n, step, X, P, E, fill):
    out = [nan_array(n) for _ in range(5)]  # R, S, Q, F, Pr
    s = np.array([float(step)])
    x = np.array(X, dtype=float)
    f = np.array(fill, dtype=float)
    getattr(routines, routine)(ctypes.c_int(n), ptr(s), ptr(x), ptr(P), ptr(E), ptr(out[0]), ptr(out[1]),
                               ptr(out[2]), ptr(f), ptr(out[3]), ptr(out[4]))
    R, S, Q, F, Pr = out
    return Q, S, R, F, Pr


@pytest.mark.parametrize("step, X, fill", [
    (24, [350, 0, 90, 1.7], None),
    (24, [1200, -3.5, 40, 4.2], [0.1, 0.9]),
    (6, [250, 1.0, 120, 7.9], [0.0, 1.5]),          # fractions clamped into (0, 1]
    (24, [0.5, 80.0, 0.0, 0.1], [0.6, 0.7]),        # parameters clamped
    (5, [350, 0, 90, 1.7], None),                   # a step not dividing the day: -9.999 then NaN
    (24, [350, 0, 90, 600.0], None),                # X4 beyond 495 steps
])
def test_gr4j_equals_c_gr4j(routines, step, X, fill):
    P, E = forcing(700)
    fill_given = None if fill is None else np.array(fill, dtype=float)
    results = orvalis.GR4J(step, X, P, E, fill_given)
    expected = run_model(routines, "c_GR4J", len(P), step, X, P, E, [0.6, 0.7] if fill is None else fill)
    for a, e in zip(results, expected):
        assert_bits(a, e)
    if fill is not None:
        assert_bits(fill_given, fill)  # the input is not clamped in place


@pytest.mark.parametrize("step, X, fill", [
    (720, [400, 0.8], None),
    (float("nan"), [10, 12.0], [1.5, -0.2]),
    (6, [0.2, 0.05], [0.3, 0.3]),
])
def test_gr2m_equals_c_gr2m(routines, step, X, fill):
    P, E = forcing(240)
    results = orvalis.GR2M(step, X, P * 10, E * 20, fill)
    expected = run_model(routines, "c_GR2M", len(P), step, X, P * 10, E * 20, [0.6, 0.7] if fill is None else fill)
    for a, e in zip(results, expected):
        assert_bits(a, e)


@pytest.mark.parametrize("mode, L, K", [(11, 2.4, 5.0), (12, 0.0, 30.0), (21, 3.3, 0.2), (22, 160.0, 12.0)])
def test_propag_equals_c_propag(routines, mode, L, K):
    inflow, _ = forcing(500)
    outflow, level = orvalis.PROPAG(mode, [L, K], inflow)
    o, v = nan_array(500), nan_array(500)
    routines.c_PROPAG(500, ptr(np.array([float(mode)])), ptr(np.array([L, K])), ptr(inflow), ptr(o), ptr(v))
    assert_bits(outflow, o)
    assert_bits(level, v)


@pytest.mark.parametrize("nval, step, lat, start", [
    (800, 24, 0.8, 0), (300, 6, -0.6, 200002271800), (100, 48, 1.5707963267948966, 199912310000),
    (50, 10, 0.1, 0),  # a step not dividing the day: -9.999 then NaN
])
def test_etp_equals_c_etp(routines, nval, step, lat, start):
    temps = np.array([-2.0, 0.5, 4.0, 8.0, 12.5, 16.0, 18.5, 18.0, 14.5, 9.5, 4.0, 0.0])
    pe = orvalis.ETP(nval, step, lat, temps, None if start == 0 else start)
    out = nan_array(nval)
    routines.c_ETP(nval, ptr(np.array([float(step)])), ptr(np.array([lat])), ptr(temps),
                   ptr(np.array([float(start)])), ptr(out))
    assert_bits(pe, out)


def test_convdate_converts_every_element_and_keeps_the_shape(routines):
    codes = np.array([[190001010000.0, 200002291230.0, 199013010000.0],
                      [210003010000.0, np.nan, 202412312359.0]])
    days = orvalis.CONVDATE(0, codes)
    back = orvalis.CONVDATE(1, days)
    assert days.shape == codes.shape
    for mode, values, result in ((0, codes, days), (1, days, back)):
        flat = np.ascontiguousarray(values.ravel(order="F"))
        out = nan_array(flat.size)
        m = ctypes.c_int(mode)
        routines.c_CONVDATE(flat.size, ctypes.byref(m), ptr(flat), ptr(out))
        assert_bits(result, out.reshape(values.shape, order="F"))
    assert days[0, 2] == -999.0


@pytest.mark.parametrize("mode", [1, 2, 3])
def test_corrige_equals_c_corrige(routines, mode):
    x = np.array([-1.0, 2.0, np.nan, np.inf, 5.0, -3.0, 1.0, -2.0, -2.0])
    y = orvalis.CORRIGE(x, mode) if mode != 3 else None
    if mode == 3:
        with pytest.raises(ValueError, match=r"^CORRIGE: Wrong value for input argument #2: A mode of 1"):
            orvalis.CORRIGE(x, mode)
        return
    out = nan_array(x.size)
    routines.c_CORRIGE(x.size, ptr(x), ptr(np.array([float(mode)])), ptr(out))
    assert_bits(y, out)


def test_avrg_reads_matrices_in_either_order(routines):
    m = RNG.normal(size=(30, 7))
    m[2, :] = -99.0
    m[5, 3] = np.nan
    m[6, 1] = -99.0
    mean, rms = orvalis.AVRG(-99, m)           # C order: copied to columns
    mean_f, rms_f = orvalis.AVRG(-99, np.asfortranarray(m))
    f = np.asfortranarray(m)
    e_mean, e_rms = nan_array(30), nan_array(30)
    routines.c_AVRG(30, 7, ptr(np.array([-99.0])), ptr(f), ptr(e_mean), ptr(e_rms))
    for a in (mean, mean_f):
        assert_bits(a, e_mean)
    for a in (rms, rms_f):
        assert_bits(a, e_rms)


@pytest.mark.parametrize("leads, n", [(1, 40), (5, 200), (3, 1)])
def test_areg_equals_c_areg(routines, leads, n):
    x = np.cumsum(RNG.normal(size=n))
    coefficients = np.array([0.4, -0.3, 0.1])
    table = orvalis.AREG(coefficients, leads, x)
    assert table.shape == (n, leads + 1)
    out = nan_array(n * (leads + 1))
    routines.c_AREG(n, ptr(coefficients), ptr(np.array([float(leads)])), ptr(x), ptr(out))
    assert_bits(table, out.reshape((n, leads + 1), order="F"))


def test_rain_generator_equals_its_routines(routines, example_csv):
    from orvalis.synthetic import read_forcing
    _, rain, _ = read_forcing(example_csv)
    table = orvalis.GENEPAR(200101010000, rain)
    expected = nan_array(56)
    routines.c_GENEPAR(rain.size, ptr(np.array([200101010000.0])), ptr(rain), ptr(expected))
    assert_bits(table, expected.reshape((7, 8), order="F"))

    U = RNG.random((400, 2))
    generated = orvalis.GENEPLUIE(200101010000, U, table, 3.5)
    Uf = np.asfortranarray(U)
    tf = np.asfortranarray(table)
    out = nan_array(400)
    routines.c_GENEPLUIE(400, ptr(np.array([200101010000.0])), ptr(Uf), ptr(tf), ptr(np.array([3.5])), ptr(out))
    assert_bits(generated, out)


def test_inputs_of_other_layouts_give_the_same_bits():
    P, E = forcing(300)
    X = [350, 0, 90, 2]  # whole numbers: the integer array holds them exactly
    reference = orvalis.GR4J(24, X, P, E)
    strided = np.empty(600)
    strided[::2] = P
    variants = [
        orvalis.GR4J(24, np.array(X, dtype=np.int64), strided[::2], list(E)),
        orvalis.GR4J(np.float32(24), tuple(X), P.astype(np.float64), E.reshape(1, -1)),
    ]
    for results in variants:
        for a, e in zip(results, reference):
            assert_bits(np.ravel(a), e)
    # A series given as a 2-d row or column gives results of its shape.
    Q_row = orvalis.GR4J(24, X, P.reshape(1, -1), E)[0]
    Q_col = orvalis.GR4J(24, X, P.reshape(-1, 1), E)[0]
    assert Q_row.shape == (1, 300) and Q_col.shape == (300, 1)
    assert orvalis.GR4J(24, X, np.array([]), np.array([]))[0].shape == (0,)


def test_contiguous_float64_inputs_are_read_in_place():
    """Numpy allocations are traced: a call that returns a few numbers from
    two long contiguous series allocates nothing near their size, while a
    strided or integer series is first copied into one contiguous array."""
    n = 1_000_000
    obs = 1.0 + np.abs(np.sin(np.arange(n) / 50.0))
    sim = obs * 0.9
    size = obs.nbytes

    def peak_of(a, b):
        tracemalloc.start()
        try:
            orvalis.CRITERIA(a, b, "nse")
            return tracemalloc.get_traced_memory()[1]
        finally:
            tracemalloc.stop()

    assert peak_of(sim, obs) < size // 10
    wide = np.empty(2 * n)
    wide[::2] = sim
    assert peak_of(wide[::2], obs) >= size
    assert peak_of(np.rint(sim * 100).astype(np.int64), obs) >= size


@pytest.mark.parametrize("call, error, message", [
    (lambda: orvalis.GR4J(24, [350, 0, 90], [1.0], [1.0]), ValueError,
     "GR4J: Wrong size for input argument #2: A vector of 4 elements expected."),
    (lambda: orvalis.GR4J(24, [350, 0, 90, 1.7], [1.0, 2.0], [1.0]), ValueError,
     "GR4J: Wrong size for input argument #4: A vector of 2 elements expected, as long as input argument #3; it has 1."),
    (lambda: orvalis.GR4J("24", [350, 0, 90, 1.7], [1.0], [1.0]), TypeError,
     "GR4J: Wrong type for input argument #1: A real matrix expected."),
    (lambda: orvalis.GR4J(24, [350, 0, 90, 1.7 + 1j], [1.0], [1.0]), TypeError,
     "GR4J: Wrong type for input argument #2: A real matrix expected."),
    (lambda: orvalis.GR4J(24, [350, np.nan, 90, 1.7], [1.0], [1.0]), ValueError,
     "GR4J: Wrong value for input argument #2: Parameters that are numbers expected (no NaN)."),
    (lambda: orvalis.GR4J(24, [350, 0, 90, 1.7], [[1.0, 2.0], [3.0, 4.0]], [1.0]), ValueError,
     "GR4J: Wrong size for input argument #3: A vector expected."),
    (lambda: orvalis.GR4J(24, [350, 0, 90, 1.7], np.zeros((2, 2, 2)), [1.0]), ValueError,
     "GR4J: Wrong size for input argument #3: A vector expected."),
    (lambda: orvalis.GR4J(24, [350, 0, 90, 1.7], [[1.0], [2.0, 3.0]], [1.0]), TypeError,
     "GR4J: Wrong type for input argument #3: A real matrix expected."),
    (lambda: orvalis.GR4J(None, [350, 0, 90, 1.7], [1.0], [1.0]), TypeError,
     "GR4J: Wrong type for input argument #1: A real matrix expected."),
    (lambda: orvalis.GR2M(0, [400, 1], [1.0], [1.0]), ValueError,
     "GR2M: Wrong value for input argument #1: A time step of more than 0 hours expected."),
    (lambda: orvalis.ETP(5, 24, 46.2, np.zeros(12)), ValueError,
     "ETP: Wrong value for input argument #3: A latitude in radians from -math.pi/2 to math.pi/2 expected "
     "(degrees times math.pi/180)."),
    (lambda: orvalis.ETP(-1, 24, 0.8, np.zeros(12)), ValueError,
     "ETP: Wrong value for input argument #1: A non-negative number of values below 2^31 expected."),
    (lambda: orvalis.ETP(5, 24, 0.8, np.zeros(11)), ValueError,
     "ETP: Wrong size for input argument #4: A vector of 12 elements expected."),
    (lambda: orvalis.PROPAG(13, [1.0, 2.0], [1.0]), ValueError,
     "PROPAG: Wrong value for input argument #1: A mode code of 11, 12, 21 or 22 expected."),
    (lambda: orvalis.CONVDATE(0.5, [1.0]), ValueError,
     "CONVDATE: Wrong value for input argument #1: Integer values expected."),
    (lambda: orvalis.CONVDATE([0, 1], [1.0]), ValueError,
     "CONVDATE: Wrong size for input argument #1: A 1-by-1 matrix expected."),
    # Integer values are checked with the types, before the shapes, as the
    # Scilab 6 gateway checks them.
    (lambda: orvalis.CONVDATE([0.5, 1], np.zeros((2, 2, 2))), ValueError,
     "CONVDATE: Wrong value for input argument #1: Integer values expected."),
    (lambda: orvalis.GENEPAR(200102300000, [1.0, 2.0]), ValueError,
     "GENEPAR: Wrong value for input argument #1: A date code YYYYMMDDhhmm of a valid date expected."),
    (lambda: orvalis.GENEPLUIE(200101010000, np.zeros((4, 3)), np.zeros((7, 8)), 0.0), ValueError,
     "GENEPLUIE: Wrong size for input argument #2: A matrix with 2 columns expected."),
    (lambda: orvalis.GENEPLUIE(200101010000, np.zeros((4, 2)), np.zeros((8, 7)), 0.0), ValueError,
     "GENEPLUIE: Wrong size for input argument #3: A 7-by-8 matrix expected."),
    (lambda: orvalis.AREG([0.4, 0.1, 0.1], np.inf, [1.0, 2.0]), ValueError,
     "AREG: Wrong value for input argument #2: A finite number of lead times expected."),
    (lambda: orvalis.AVRG("x", [[1.0]]), TypeError,
     "AVRG: Wrong type for input argument #1: A real matrix expected."),
])
def test_refusals(call, error, message):
    with pytest.raises(error) as caught:
        call()
    assert str(caught.value) == message


def test_trace_lines_go_to_sys_stdout_when_on(capsys):
    assert orvalis.trace() is False
    orvalis.CONVDATE(0, [200101010000.0])
    assert capsys.readouterr().out == ""
    orvalis.trace(True)
    try:
        orvalis.CONVDATE(0, [200101010000.0, 200101020000.0])
    finally:
        orvalis.trace(False)
    lines = capsys.readouterr().out.splitlines()
    assert len(lines) == 2 and lines[0].startswith("i=  0 DATES[i]=")


def valid_arguments():
    P, E = forcing(400)
    table = orvalis.GENEPAR(200101010000, P)
    return {
        orvalis.AREG: ([0.4, 0.1, 0.1], 3, P),
        orvalis.AVRG: (-9, np.ones((3, 2))),
        orvalis.CONVDATE: (0, [200101010000.0]),
        orvalis.GR4J: (24, [350, 0, 90, 1.7], P, E, [0.6, 0.7]),
        orvalis.GR2M: (720, [350, 1], P, E, [0.6, 0.7]),
        orvalis.ETP: (10, 24, 0.8, np.zeros(12), 0),
        orvalis.PROPAG: (11, [1.0, 2.0], P),
        orvalis.GENEPAR: (200101010000, P),
        orvalis.GENEPLUIE: (200101010000, np.full((5, 2), 0.5), table, 1.0),
        orvalis.CORRIGE: (P, 2),
        orvalis.CRITERIA: (P, E, ["NSE"], "sqrt", 10),
        orvalis.CALIBRATE: ("GR4J", 24, P, E, P, 200, "NSE", "none", [0.6, 0.7], 0, 20),
        orvalis.GR4JSTATE: (24, [350, 0, 90, 1.7], P, E, [0.6, 0.7]),
        orvalis.GR2MSTATE: (720, [350, 1], P, E, [0.6, 0.7]),
        orvalis.PEOUDIN: (0.8, E, 200101010000),
        orvalis.SNOW: (0.25, 3.5, [800, 1800, 2800], 1200, P, E - 3, 24, [100, 200, 300]),
    }


JUNK = [None, "x", [], [[1.0, 2.0], [3.0]], np.zeros((2, 2, 2)), np.array([np.nan]), np.array([np.inf, -1.0]),
        object(), True, 1e300, -5, np.zeros((0, 3)), {"a": 1}]


def test_any_argument_gives_a_result_or_a_python_error():
    """Every function, with each argument in turn replaced by values of every
    kind: a result, TypeError or ValueError, never a crash."""
    for function, arguments in valid_arguments().items():
        function(*arguments)
        for k in range(len(arguments)):
            for junk in JUNK:
                call = list(arguments)
                call[k] = junk
                try:
                    function(*call)
                except (TypeError, ValueError) as e:
                    assert str(e).startswith(function.__name__ + ": "), (function.__name__, k, junk, e)


@pytest.mark.parametrize("name", [n for n in orvalis.__all__ if callable(getattr(orvalis, n))])
def test_every_function_documents_each_of_its_arguments(name):
    import inspect
    function = getattr(orvalis, name)
    doc = inspect.getdoc(function)
    assert doc, name + " has no docstring"
    for argument in inspect.signature(function).parameters:
        assert argument in doc, name + ": argument " + argument + " not documented"


CAP_MESSAGE = ("is over the cap of 268435456 elements (2.0 GiB) per array; raise it with "
               "orvalis.set_result_cap(n) or the environment variable ORVALIS_MAX_RESULT_ELEMENTS.")


@pytest.mark.parametrize("call, start", [
    (lambda: orvalis.AREG([0.5, 0.1, 0.1], 1e308, [5.0]),
     "AREG: Wrong value for input argument #2: a result of 1-by-2147483647 (16.0 GiB) "),
    (lambda: orvalis.AREG([0.5, 0.1, 0.1], 1e9, [5.0]),
     "AREG: Wrong value for input argument #2: a result of 1-by-1000000001 (7.5 GiB) "),
    # Zero-copy views of 2^31 and 2^29 elements: converted element by
    # element, each gives a result as large; refused from the shape.
    (lambda: orvalis.CONVDATE(0, np.broadcast_to(0.0, (2 ** 16, 2 ** 15))),
     "CONVDATE: Wrong value for input argument #2: a result of 2147483648-by-1 (16.0 GiB) "),
    (lambda: orvalis.CONVDATE(0, np.broadcast_to(0.0, (2 ** 15, 2 ** 14))),
     "CONVDATE: Wrong value for input argument #2: a result of 536870912-by-1 (4.0 GiB) "),
    # Small results, but the matrix read column by column would be copied.
    (lambda: orvalis.AVRG(-1.0, np.broadcast_to(0.0, (2 ** 10, 2 ** 19))),
     "AVRG: Wrong value for input argument #2: a copy of the input of 1024-by-524288 (4.0 GiB) "),
    (lambda: orvalis.CRITERIA(np.broadcast_to(1.0, (2 ** 29,)), np.broadcast_to(1.0, (2 ** 29,))),
     "CRITERIA: Wrong value for input argument #1: a copy of the input of 536870912-by-1 (4.0 GiB) "),
    (lambda: orvalis.GR4JSTATE(24.0, [350, 0, 90, 1.7], np.broadcast_to(1.0, (2 ** 29,)),
                               np.broadcast_to(1.0, (2 ** 29,))),
     "GR4JSTATE: Wrong value for input argument #3: a copy of the input of 536870912-by-1 (4.0 GiB) "),
])
def test_calls_over_the_cap_are_refused_before_anything_is_allocated(call, start):
    """Each call is refused at once, with the function, the argument that
    sets the size, the size, the cap and how to raise it, having allocated
    nothing near the size asked (numpy allocations are traced)."""
    tracemalloc.start()
    try:
        with pytest.raises(ValueError) as caught:
            call()
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert str(caught.value) == start + CAP_MESSAGE
    assert peak < 1 << 20


@pytest.fixture
def cap_restored():
    yield
    orvalis.set_result_cap(0)


def test_the_cap_can_be_lowered_and_raised(cap_restored, monkeypatch):
    def areg(leads):
        return orvalis.AREG([0.5, 0.1, 0.1], leads, [5.0])

    assert orvalis.set_result_cap() == orvalis.DEFAULT_RESULT_CAP == 2 ** 28
    assert orvalis.set_result_cap(1000) == 2 ** 28
    assert areg(999).shape == (1, 1000)
    with pytest.raises(ValueError, match=r"^AREG: Wrong value for input argument #2: a result of 1-by-1001 "
                                         r"\(0\.0 GiB\) is over the cap of 1000 elements"):
        areg(1000)
    # Raised, the call refused goes through.
    assert orvalis.set_result_cap(100000) == 1000
    table = areg(50000)
    assert table.shape == (1, 50001) and table[0, 0] == -9.99 and not table[0, 1:].any()
    # Back to the environment variable, read at each call, then the default.
    assert orvalis.set_result_cap(0) == 100000
    monkeypatch.setenv("ORVALIS_MAX_RESULT_ELEMENTS", "50")
    assert orvalis.set_result_cap() == 50
    with pytest.raises(ValueError, match="is over the cap of 50 elements"):
        orvalis.CORRIGE(np.zeros(51), 1)
    monkeypatch.setenv("ORVALIS_MAX_RESULT_ELEMENTS", "not a number")
    assert orvalis.set_result_cap() == 2 ** 28
    with pytest.raises(TypeError):
        orvalis.set_result_cap(2.5)


def test_masked_arrays_are_refused_where_anything_is_masked():
    x = np.array([1.0, -1.0, 3.0, 4.0])
    masked = np.ma.masked_array(x, [False, True, False, False])
    with pytest.raises(ValueError) as caught:
        orvalis.CORRIGE(masked, 2)
    assert str(caught.value) == ("CORRIGE: Wrong value for input argument #1: An array with no masked element "
                                 "expected (fill the masked elements first, e.g. a.filled(numpy.nan)).")
    with pytest.raises(ValueError, match="^CRITERIA: Wrong value for input argument #2: An array with no masked"):
        orvalis.CRITERIA(x, masked)
    # Nothing masked: the values as given; filled with NaN: missing values.
    assert_bits(orvalis.CORRIGE(np.ma.masked_array(x, False), 2), orvalis.CORRIGE(x, 2))
    assert_bits(orvalis.CORRIGE(masked.filled(np.nan), 2), orvalis.CORRIGE([1.0, np.nan, 3.0, 4.0], 2))


@pytest.mark.parametrize("P_shape, E_shape, message", [
    ((1, 5), (4,), "#4: A vector of 5 elements expected, as long as input argument #3; it has 4."),
    ((1, 4), (5,), "#3: A vector of 5 elements expected, as long as input argument #4; it has 4."),
    ((5,), (1, 4), "#4: A vector of 5 elements expected, as long as input argument #3; it has 4."),
    ((5, 1), (1, 4), "#4: A vector of 5 elements expected, as long as input argument #3; it has 4."),
    ((1, 1), (3,), "#3: A vector of 3 elements expected, as long as input argument #4; it has 1."),
])
def test_the_shorter_of_rainfall_and_pe_is_blamed_whatever_their_shapes(P_shape, E_shape, message):
    for function in (orvalis.GR4J, orvalis.GR4JSTATE):
        with pytest.raises(ValueError) as caught:
            function(24.0, [350, 0, 90, 1.7], np.ones(P_shape), np.ones(E_shape))
        assert str(caught.value) == function.__name__ + ": Wrong size for input argument " + message


def test_an_amount_number_of_zero_gives_a_finite_large_rain():
    # Large rain every day: the amount is the threshold 4 plus -ln(v) times
    # the mean excess 3, v = 0 read as the smallest positive double.
    table = np.zeros((7, 8))
    table[:6, 0] = 3.0
    table[:6, 7] = -1.0
    table[6, :2] = [4.0, 1.0]
    U = np.array([[0.0, 0.0], [0.9, 0.0], [0.9, -0.0], [0.9, 1.0]])
    rain = orvalis.GENEPLUIE(200101010000, U, table, 0.0)
    assert np.all(np.isfinite(rain))
    tiny = np.nextafter(0.0, 1.0)
    assert_bits(rain, np.array([0.0, 4.0 - np.log(tiny) * 3.0, 4.0 - np.log(tiny) * 3.0, 4.0]))


class FloatOfMine(float):
    pass


# Python numbers are read without numpy.asarray: each must give what the
# array numpy makes of it gives (int64 rounded to the nearest double, uint64
# past 2**63, object past 2**64, bool refused), bit for bit and error for error.
NUMBERS = [24, -7, 0, 2 ** 53 + 1, -2 ** 63, 2 ** 63 - 1, 2 ** 63, 2 ** 64 - 1, 2 ** 64, -2 ** 63 - 1, 3.5, -0.0,
           float("nan"), float("inf"), True, FloatOfMine(2.5), np.float64(1.25), np.int32(-3)]


def outcome(call):
    try:
        results = call()
    except (TypeError, ValueError) as e:
        return type(e), str(e)
    results = results if isinstance(results, tuple) else (results,)
    return [(r.shape, r.dtype, r.tobytes()) for r in results]


@pytest.mark.parametrize("value", NUMBERS, ids=repr)
def test_a_python_number_reads_as_the_array_numpy_makes_of_it(value):
    P, E = forcing(120)
    calls = [
        lambda v: orvalis.AVRG(-99.0, v),                 # a matrix: its value in the row mean
        lambda v: orvalis.CORRIGE(v, 1),                  # the main series: the result's shape
        lambda v: orvalis.CONVDATE(v, [190001010000.0]),  # an integer input
        lambda v: orvalis.GR4J(v, [350, 0, 90, 1.7], P, E),
        lambda v: orvalis.ETP(10, 24, 0.8, np.zeros(12), v),
    ]
    for call in calls:
        assert outcome(lambda: call(value)) == outcome(lambda: call(np.asarray(value)))


def test_arrays_read_in_place_or_copied_give_the_same_results_and_are_left_alone():
    P, E = forcing(120)
    reference = orvalis.GR4J(24, [350, 0, 90, 1.7], P, E, [0.6, 0.7])
    read_only = P.copy()
    read_only.setflags(write=False)
    fill = np.array([0.0, 2.0])  # clamped by the routine, in a copy
    variants = [
        (read_only, E, [0.6, 0.7]),
        (P.astype(">f8"), E.astype(">f8"), np.array([0.6, 0.7], dtype=">f8")),
        (np.asfortranarray(P.reshape(-1, 1)), E.reshape(-1, 1), np.array([[0.6], [0.7]])),
    ]
    for P_given, E_given, fill_given in variants:
        for a, e in zip(orvalis.GR4J(24, [350, 0, 90, 1.7], P_given, E_given, fill_given), reference):
            assert_bits(np.ravel(a), e)
    orvalis.GR4J(24, [350, 0, 90, 1.7], P, E, fill)
    assert fill.tolist() == [0.0, 2.0]
    # A 0-d array is a series of one value, as a number is.
    assert orvalis.CORRIGE(np.array(2.0), 1).shape == orvalis.CORRIGE(2.0, 1).shape == (1,)


def test_a_short_call_allocates_its_results_and_no_copy_of_contiguous_float64_inputs():
    """Numpy allocations are traced: GR4J on contiguous float64 series
    allocates its five results; a strided rainfall adds one copy."""
    n = 200_000
    P, E = forcing(n)
    X = np.array([350.0, 0.0, 90.0, 1.7])
    series = P.nbytes

    def peak_of(rainfall):
        tracemalloc.start()
        try:
            results = orvalis.GR4J(24, X, rainfall, E)
            return tracemalloc.get_traced_memory()[1], results
        finally:
            tracemalloc.stop()

    peak, results = peak_of(P)
    assert 5 * series <= peak < 5 * series + series // 10
    wide = np.empty(2 * n)
    wide[::2] = P
    peak, strided_results = peak_of(wide[::2])
    assert peak >= 6 * series
    for a, e in zip(strided_results, results):
        assert_bits(a, e)


def test_the_bound_functions_refuse_other_counts_and_names():
    from orvalis import _orvalis
    with pytest.raises(TypeError) as caught:
        _orvalis.toolbox_function("GR4J")(24, [350, 0, 90, 1.7])
    assert str(caught.value) == "GR4J: Wrong number of input arguments: 5 expected."
    with pytest.raises(ValueError) as caught:
        _orvalis.toolbox_function("NOSUCH")(1.0)
    assert str(caught.value) == "NOSUCH: This function is not available in this build."
