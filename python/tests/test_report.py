"""Report pages from arrays: orvalis.report and calibrate_file(report=...)
write the page 'orvalis report' and 'orvalis calibrate --report' write for
the same series, byte for byte, and refuse what they refuse."""

import os
import subprocess

import numpy as np
import pytest

import orvalis
from orvalis.synthetic import read_forcing

PARAMS = [350.0, -0.5, 90.0, 1.7]
SNOW_PARAMS = [350.0, -0.5, 90.0, 1.7, 0.4, 3.5]
LAYERS = [800.0, 1300.0, 1800.0, 2300.0, 2800.0]
# A precipitation gradient and a lapse rate other than the routine's.
GRADIENT, LAPSE = 0.00065, -0.0049
SNOW_OPTIONS = ["--layers", "800,1300,1800,2300,2800", "--reference-elevation", "1200",
                "--precipitation-gradient", repr(GRADIENT), "--lapse-rate", repr(LAPSE)]


def observed_flows(P, E, params):
    """Flows of a run with errors that vary from day to day, some missing."""
    Q = orvalis.GR4J(24, params, P, E)[0]
    Q = Q * np.exp(0.2 * np.sin(np.arange(Q.size) / 9.0))
    Q[::23] = np.nan
    return Q


def write_csv(path, header, columns):
    with open(path, "w") as f:
        f.write(header + "\n")
        for row in zip(*columns):
            f.write(",".join(v if isinstance(v, str) else ("-1" if np.isnan(v) else repr(float(v)))
                             for v in row) + "\n")


@pytest.fixture(scope="module")
def plain(example_csv, tmp_path_factory):
    """Two years of the example series with observed flows, and its file."""
    dates, P, E = read_forcing(example_csv)
    dates, P, E = dates[:730], P[:730], E[:730]
    Q = observed_flows(P, E, [420.0, -0.6, 120.0, 2.1])
    folder = tmp_path_factory.mktemp("plain")
    write_csv(folder / "flows.csv", "date,rainfall,PE,observed", [dates, P, E, Q])
    return folder, dates, P, E, Q


@pytest.fixture(scope="module")
def mountain(tmp_path_factory):
    """The mountain catchment with observed flows, and its file."""
    path = os.environ.get("ORVALIS_MOUNTAIN", "")
    if not path or not os.path.exists(path):
        pytest.skip("ORVALIS_MOUNTAIN names no file (the tests are run by ctest)")
    rows = [line.strip().split(",") for line in open(path)][1:]
    dates = [r[0] for r in rows]
    P, T, E = (np.array([float(r[k]) for r in rows]) for k in (1, 2, 3))
    Q = orvalis.GR4JSNOW(24, SNOW_PARAMS, LAYERS, 1200.0, P, E, T)[0] * 1.1
    folder = tmp_path_factory.mktemp("mountain")
    write_csv(folder / "mountain.csv", "date,rainfall,temperature,PE,observed", [dates, P, T, E, Q])
    return folder, dates, P, T, E, Q


def cli_page(cli, folder, args):
    """The page the command line writes, run in folder on its files."""
    subprocess.run([cli, *args, "-o", "cli.html"], cwd=folder, check=True, capture_output=True, timeout=60)
    return (folder / "cli.html").read_bytes()


@pytest.mark.parametrize("warmup, period, dates", [
    ("2001-01-01:2001-03-31", None, "texts"),
    (("2001-01-01", "2001-03-31"), "2001-04-01:2001-12-31", "first code"),
    (90, 275, "datetime64"),
])
def test_a_run_writes_the_page_of_the_command_line(plain, cli, warmup, period, dates):
    folder, texts, P, E, Q = plain
    args = ["report", "gr4j", "--params", "350,-0.5,90,1.7", "--fill", "0.5,0.8",
            "--warmup", "2001-01-01:2001-03-31", "flows.csv"]
    if period is not None:
        args[-1:-1] = ["--period", "2001-04-01:2001-12-31"]
    expected = cli_page(cli, folder, args)
    given = {"texts": texts, "first code": 200101010000,
             "datetime64": np.array(texts, dtype="datetime64[D]")}[dates]
    page = folder / "python.html"
    written = orvalis.report(page, "GR4J", 24, PARAMS, P, E, Q, given, warmup=warmup, period=period,
                             fill=(0.5, 0.8), source="flows.csv")
    assert written == str(page)
    assert page.read_bytes() == expected


def test_a_snow_model_run_writes_the_page_of_the_command_line(mountain, cli):
    folder, dates, P, T, E, Q = mountain
    expected = cli_page(cli, folder, ["report", "gr4j+snow", "--params", "350,-0.5,90,1.7,0.4,3.5",
                                      *SNOW_OPTIONS, "--warmup", "2001-10-01:2002-03-31", "mountain.csv"])
    page = folder / "python.html"
    orvalis.report(page, "GR4J+SNOW", 24, SNOW_PARAMS, P, E, Q, dates[0], warmup="2001-10-01:2002-03-31",
                   source="mountain.csv", T=T, layers=LAYERS, reference_elevation=1200,
                   precipitation_gradient=GRADIENT, lapse_rate=LAPSE)
    text = page.read_bytes()
    assert text == expected
    assert b"precipitation gradient 0.00065 per m, lapse rate -0.0049 degC per m" in text


def test_a_calibration_writes_the_page_of_the_command_line(plain, cli):
    folder, *_ = plain
    options = ["--criterion", "kge", "--transform", "sqrt", "--seed", "3", "--max-runs", "200"]
    subprocess.run([cli, "calibrate", "gr4j", *options, "--report", "cli.html", "flows.csv"], cwd=folder,
                   check=True, capture_output=True, timeout=60)
    page = folder / "calibration.html"
    cwd = os.getcwd()
    os.chdir(folder)
    try:
        orvalis.calibrate_file("flows.csv", criterion="kge", transform="sqrt", seed=3, max_runs=200,
                               report=page)
    finally:
        os.chdir(cwd)
    assert page.read_bytes() == (folder / "cli.html").read_bytes()


def test_refusals(plain, mountain):
    folder, dates, P, E, Q = plain
    page = str(folder / "refused.html")
    n = P.size
    cases = [
        (lambda: orvalis.report("-", "GR4J", 24, PARAMS, P, E, Q, dates), ValueError,
         "REPORT: Wrong value for input argument #1: A file name expected."),
        (lambda: orvalis.report(page, "GR4J", 24, PARAMS, P, E, Q, None), ValueError,
         "dates: the page's charts are dated: the date of every step (or of the first) expected"),
        (lambda: orvalis.report(page, "GR4J", 24, PARAMS, P, E, Q, dates[:2]), ValueError,
         "REPORT: Wrong size for input argument #8: A date code per step (%d) or the first step's expected." % n),
        (lambda: orvalis.report(page, "GR4J", 24, PARAMS, P, E, Q[:10], dates), ValueError,
         "REPORT: Wrong size for input argument #7: A vector of %d elements expected, as long as input argument "
         "#5; it has 10." % n),
        (lambda: orvalis.report(page, "GR4J", 24, PARAMS, P, E, Q, dates, period=0), ValueError,
         "period: a whole number of steps from 1 to %d expected (the steps after the warm-up), got 0" % (n - 365)),
        (lambda: orvalis.report(page, "GR4J", 24, PARAMS, P, E, Q, dates, fill=(1, 2, 3)), ValueError, "fill: "),
        (lambda: orvalis.report(page, "GR4J", 24, PARAMS, P, E, Q, "2001-02-30"), ValueError, "dates"),
        (lambda: orvalis.report(page, "GR4J", 24, PARAMS, P, E, Q, dates, T=P), ValueError,
         "REPORT: Wrong value for "),
        (lambda: orvalis.report(page, 4, 24, PARAMS, P, E, Q, dates), TypeError,
         "REPORT: Wrong type for input argument #2: A string expected."),
    ]
    for call, error, message in cases:
        with pytest.raises(error) as refused:
            call()
        assert str(refused.value).startswith(message), str(refused.value)
        assert not os.path.exists(page)


def test_a_page_that_would_replace_the_series_file_is_refused(plain):
    folder, dates, P, E, Q = plain
    series = folder / "flows.csv"
    before = series.read_bytes()
    with pytest.raises(ValueError, match="REPORT: .*flows.csv"):
        orvalis.report(series, "GR4J", 24, PARAMS, P, E, Q, dates, source=str(series))
    with pytest.raises(ValueError, match="report.*flows.csv"):
        orvalis.calibrate_file(series, max_runs=20, report=series)
    assert series.read_bytes() == before
