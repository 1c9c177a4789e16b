"""Forecasts and hindcasts of arrays against 'orvalis forecast' and
'orvalis hindcast' on the same series, to the bit, and their refusals."""

import json
import subprocess

import numpy as np
import pytest

import orvalis
from conftest import assert_bits
from orvalis.synthetic import read_forcing

PARAMS = [350.0, 0.0, 90.0, 1.7]


@pytest.fixture(scope="module")
def series(example_csv):
    """Three years of the example forcing, flows of GR4J with errors that
    persist from day to day (so that the error model has something to
    correct), some missing."""
    dates, P, E = read_forcing(example_csv)
    dates, P, E = dates[:3 * 365], P[:3 * 365], E[:3 * 365]
    Q = orvalis.GR4J(24, [420, -0.6, 120, 2.1], P, E)[0]
    Q = Q * np.exp(0.2 * np.sin(np.arange(Q.size) / 9.0))
    Q[::17] = np.nan
    return dates, P, E, Q


@pytest.fixture(scope="module")
def series_csv(series, tmp_path_factory):
    dates, P, E, Q = series
    path = tmp_path_factory.mktemp("forecast") / "catchment.csv"
    with open(path, "w", encoding="utf-8") as f:
        f.write("date,rainfall,pe,observed\n")
        for d, p, e, q in zip(dates, P, E, Q):
            f.write("%s,%r,%r,%s\n" % (d, float(p), float(e), "" if np.isnan(q) else repr(float(q))))
    return str(path)


def run_cli(cli, *args):
    return subprocess.run([cli, *args], capture_output=True, text=True, timeout=120, check=True).stdout


def csv_columns(text):
    lines = text.strip().split("\n")
    header = lines[0].split(",")
    rows = [line.split(",") for line in lines[1:]]
    return {name: [r[k] for r in rows] for k, name in enumerate(header)}


def numbers(texts):
    return np.array([float(t) if t != "" else np.nan for t in texts])


@pytest.mark.parametrize("correct", [False, True])
def test_forecast_equals_orvalis_forecast(cli, series, series_csv, tmp_path, correct):
    dates, P, E, Q = series
    options = ["--params", ",".join(repr(x) for x in PARAMS), "--from", "2003-03-10", "--members", "25",
               "--leads", "6", "--seed", "11"] + (["--correct"] if correct else [])
    members_csv = str(tmp_path / "members.csv")
    table = csv_columns(run_cli(cli, "forecast", "gr4j", *options, "--members-out", members_csv, series_csv))
    with open(members_csv, encoding="utf-8") as f:
        members = csv_columns(f.read())

    f = orvalis.forecast(dates, P, E, Q, "gr4j", PARAMS, "2003-03-10", members=25, leads=6, seed=11,
                         correct=correct, members_out=True)
    assert f["dates"] == table["date"]
    names = ["q05", "q25", "q50", "q75", "q95"]
    assert_bits(f["quantiles"], np.column_stack([numbers(table[n]) for n in names]))
    assert_bits(f["climatology"], np.column_stack([numbers(table["climatology_" + n]) for n in names]))
    assert_bits(np.full(6, f["persistence"]), numbers(table["persistence"]))
    assert_bits(f["members"], np.array([numbers(members["m%d" % (k + 1)]) for k in range(25)]))
    if correct:
        assert_bits(f["raw_quantiles"], np.column_stack([numbers(table["raw_" + n]) for n in names]))
        assert not np.array_equal(f["quantiles"], f["raw_quantiles"])
    else:
        assert "raw_quantiles" not in f


def test_hindcast_equals_orvalis_hindcast_on_any_threads(cli, series, series_csv):
    dates, P, E, Q = series
    lines = run_cli(cli, "hindcast", "gr4j", "--params", ",".join(repr(x) for x in PARAMS), "--period",
                    "2002-06-01:2003-05-31", "--every", "20", "--members", "15", "--leads", "5", "--seed", "3",
                    "--correct", series_csv).strip().split("\n")
    expected = [json.loads(line) for line in lines[:-1]]
    summary_cli = json.loads(lines[-1])["summary"]

    for threads in (1, 3):
        rows, summary = orvalis.hindcast(dates, P, E, Q, "gr4j", PARAMS, ("2002-06-01", "2003-05-31"), every=20,
                                         members=15, leads=5, seed=3, correct=True, threads=threads)
        assert rows["issue"] == [j["issue"] for j in expected]
        assert rows["date"] == [j["date"] for j in expected]

        def column(key):
            return np.array([np.nan if key(j) is None else key(j) for j in expected], dtype=np.float64)
        assert_bits(rows["lead"], column(lambda j: j["lead"]))
        assert_bits(rows["observed"], column(lambda j: j["observed"]))
        assert_bits(rows["quantiles"], np.array([j["quantiles"] for j in expected]))
        assert_bits(rows["raw_quantiles"], np.array([j["raw_quantiles"] for j in expected]))
        assert_bits(rows["climatology_median"], column(lambda j: j["climatology_median"]))
        assert_bits(rows["persistence"], column(lambda j: j["persistence"]))
        for name in ("raw", "corrected", "climatology", "persistence"):
            assert_bits(rows["crps"][name], column(lambda j: j["crps"][name]))
        assert_bits(rows["rank"], column(lambda j: j["rank"]))
        summary_cli["file"] = summary["file"]
        assert summary == summary_cli


def test_dates_in_every_form_give_the_same_forecast(series):
    dates, P, E, Q = series
    codes = np.array([float(d.replace("-", "") + "0000") for d in dates])
    forms = [(dates, "2002-11-30"), (codes, 200211300000), (np.array(dates, dtype="datetime64[D]"),
                                                            np.datetime64("2002-11-30"))]
    results = [orvalis.forecast(d, P, E, Q, "gr4j", PARAMS, issue, members=5, leads=3, seed=1)
               for d, issue in forms]
    for r in results[1:]:
        assert_bits(r["quantiles"], results[0]["quantiles"])
        assert r["dates"] == results[0]["dates"]
    # The day after the last date is an issue date too.
    after = orvalis.forecast(dates, P, E, Q, "gr4j", PARAMS, "2003-12-31", members=5, leads=3, seed=1)
    assert after["dates"] == ["2003-12-31", "2004-01-01", "2004-01-02"]


@pytest.mark.parametrize("change, message", [
    (dict(params=[350, 0, 90]), "params: expected 4 numbers X1,X2,X3,X4, got 3"),
    (dict(model="gr2m"), "model: gr2m is not a daily model; forecasts are daily"),
    (dict(fill=[0.5]), "fill: expected 2 numbers S,R, got 1"),
    (dict(issue="2009-01-01"), "forecast: issue 2009-01-01 is not one of the dates nor the day after the last"),
    (dict(issue="2001-06-01"), "forecast: issue 2001-06-01 leaves 151 rows before it; a forecast needs a year"),
    (dict(issue="2001-02-30"), "issue: "),
    (dict(members=0), "members: a whole number from 1 to 100000 expected, got 0"),
    (dict(leads=2.5), "leads: a whole number from 1 to 3660 expected, got 2.5"),
    (dict(seed=-1), "seed: a whole number from 0 to"),
    (dict(P=slice(1, None)), "forecast: Wrong size for input argument #2: A vector of 1095 elements expected"),
    (dict(dates=[10, 11]), "dates: the dates must follow one another a day apart; date 11 (2001-01-13) follows 2001-01-10"),
])
def test_forecast_refusals(series, change, message):
    dates, P, E, Q = series
    args = dict(dates=list(dates), P=P, E=E, Qobs=Q, model="gr4j", params=PARAMS, issue="2002-11-30")
    for key, value in change.items():
        if key == "P":
            args["P"] = P[value]
        elif key == "dates":
            args["dates"] = [d for k, d in enumerate(dates) if k not in value]
            args.update(P=np.delete(P, value), E=np.delete(E, value), Qobs=np.delete(Q, value))
        else:
            args[key] = value
    with pytest.raises(ValueError) as refused:
        orvalis.forecast(**args)
    assert str(refused.value).startswith(message)


@pytest.mark.parametrize("period, message", [
    ("2003-01-01", "period: expected FIRST:LAST, got"),
    (("2003-02-01", "2003-01-01"), "hindcast: period 2003-02-01:2003-01-01: FIRST is after LAST"),
    (("2002-01-01", "2009-01-01"), "hindcast: period 2009-01-01 is not one of the dates"),
    (5, "period: a pair (first, last) or a text 'FIRST:LAST' expected"),
])
def test_hindcast_refusals(series, period, message):
    dates, P, E, Q = series
    with pytest.raises(ValueError) as refused:
        orvalis.hindcast(dates, P, E, Q, "gr4j", PARAMS, period, members=3, leads=2)
    assert str(refused.value).startswith(message)
