"""The calibration of one file against 'orvalis calibrate', and a batch on
a local cluster in this process: its lines, its error lines, its resumption."""

import json
import os
import subprocess

import numpy as np
import pytest

import orvalis
from conftest import calibrate_cli
from orvalis.synthetic import write_catchments


@pytest.fixture(scope="module")
def catchments(tmp_path_factory, example_csv):
    folder = tmp_path_factory.mktemp("catchments")
    paths, _ = write_catchments(example_csv, str(folder), 6, years=3)
    bad = folder / "bad.csv"
    bad.write_text("date,rainfall,pe,observed\n2001-01-01,1.0,abc,2.0\n")
    short = folder / "short.csv"
    short.write_text("date,rainfall,pe,observed\n2001-01-01,1.0,1.0,2.0\n2001-01-02,1.0,1.0,NA\n")
    return paths, str(bad), str(short)


@pytest.mark.parametrize("options, cli_options", [
    ({}, []),
    ({"criterion": "kge", "transform": "sqrt", "seed": 7, "max_runs": 90},
     ["--criterion", "kge", "--transform", "sqrt", "--seed", "7", "--max-runs", "90"]),
    ({"warmup": "none", "period": "2001-06-01:2002-12-31", "fill": "0.3,0.9", "max_runs": 60},
     ["--warmup", "none", "--period", "2001-06-01:2002-12-31", "--fill", "0.3,0.9", "--max-runs", "60"]),
    ({"warmup": "2001-01-01:2001-03-31", "criterion": "rmse", "transform": "log", "step": 24.0, "max_runs": 60},
     ["--warmup", "2001-01-01:2001-03-31", "--criterion", "rmse", "--transform", "log", "--step", "24",
      "--max-runs", "60"]),
    ({"bounds": "100:1200,-5:3,20:300,2.3:2.3", "max_runs": 80},
     ["--bounds", "100:1200,-5:3,20:300,2.3:2.3", "--max-runs", "80"]),
])
def test_calibrate_file_writes_the_line_of_orvalis_calibrate(cli, catchments, options, cli_options):
    paths = catchments[0][:2]
    expected = calibrate_cli(cli, paths, "gr4j", *cli_options)
    for path in paths:
        assert orvalis.calibrate_file(path, **options) == expected[path]


def test_calibrate_file_of_a_monthly_series_with_gr2m(cli, example_csv, tmp_path):
    from orvalis.synthetic import read_forcing
    dates, rain, pe = read_forcing(example_csv)
    months = {}
    for date, p, e in zip(dates, rain, pe):
        total = months.setdefault(date[:7] + "-01", [0.0, 0.0])
        total[0] += p
        total[1] += e
    P = np.array([v[0] for v in months.values()])
    E = np.array([v[1] for v in months.values()])
    Q = orvalis.GR2M(720, [420, 0.85], P, E)[0]
    path = tmp_path / "monthly.csv"
    with open(path, "w") as f:
        f.write("date,rainfall,pe,observed\n")
        for date, p, e, q in zip(months, P, E, Q):
            f.write("%s,%r,%r,%r\n" % (date, p, e, q))
    expected = calibrate_cli(cli, [str(path)], "gr2m", "--criterion", "kge2")[str(path)]
    assert orvalis.calibrate_file(str(path), model="gr2m", criterion="kge2") == expected
    assert json.loads(expected)["value"] > 0.99


def test_calibrations_in_threads_equal_those_made_one_by_one(catchments):
    from concurrent.futures import ThreadPoolExecutor
    paths = catchments[0]
    alone = [orvalis.calibrate_file(p, max_runs=150) for p in paths]
    with ThreadPoolExecutor(4) as pool:
        together = list(pool.map(lambda p: orvalis.calibrate_file(p, max_runs=150), paths))
    assert together == alone


def cli_error(cli, *args):
    run = subprocess.run([cli, "calibrate", *args], capture_output=True, text=True, timeout=60)
    assert run.returncode == 2 and run.stdout == ""
    prefix = "orvalis calibrate: "
    assert run.stderr.startswith(prefix)
    return run.stderr[len(prefix):].rstrip("\n")


@pytest.mark.parametrize("which, options", [
    ("bad", {}),
    ("short", {"warmup": "none"}),
    ("missing", {}),
    ("good", {"period": "1990-01-01:1990-12-31"}),
    ("good", {"fill": "0.5"}),
    ("good", {"bounds": "1:2,3:4"}),
    ("good", {"bounds": "1:2,3:4,5:x,7:8"}),
    ("good", {"bounds": "1:2,3:4,9:5,7:8"}),
])
def test_refusals_carry_the_message_of_orvalis_calibrate(cli, catchments, tmp_path, which, options):
    path = {"bad": catchments[1], "short": catchments[2], "missing": str(tmp_path / "none.csv"),
            "good": catchments[0][0]}[which]
    args = ["gr4j"]
    for key, value in options.items():
        args += ["--" + key, value]
    with pytest.raises(ValueError) as caught:
        orvalis.calibrate_file(path, **options)
    assert str(caught.value) == cli_error(cli, *args, path)


def test_a_file_read_by_its_absolute_path_keeps_the_name_given(cli, catchments, monkeypatch):
    folder, name = os.path.split(catchments[0][0])
    monkeypatch.chdir(folder)
    expected = calibrate_cli(cli, [name], "gr4j", "--max-runs", "50")[name]
    assert orvalis.calibrate_file(os.path.abspath(name), max_runs=50, name=name) == expected
    with pytest.raises(ValueError, match=r"^short\.csv: the period"):
        orvalis.calibrate_file(os.path.abspath("short.csv"), warmup="none", name="short.csv")


def test_batch_on_a_local_cluster_writes_each_file_once_and_resumes(cli, catchments, tmp_path):
    distributed = pytest.importorskip("distributed")
    from orvalis import batch

    paths, bad, short = catchments
    files = paths + [bad, short]
    expected = calibrate_cli(cli, paths, "gr4j", "--max-runs", "60")
    options = batch.calibration_options(max_runs=60)
    out = str(tmp_path / "results.jsonl")
    # A line cut short by an interruption, left by an earlier run.
    with open(out, "w") as f:
        f.write(expected[paths[0]] + expected[paths[1]][:40])

    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=False,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        first = batch.run_batch(client, files + [paths[2]], out, options)
        again = batch.run_batch(client, files, out, options)

    assert (first.skipped, first.written, first.errors, first.undone) == (1, 7, 2, [])
    assert (again.skipped, again.written) == (8, 0)
    with open(out) as f:
        lines = f.read().splitlines(keepends=True)
    by_file = {json.loads(line)["file"]: line for line in lines}
    assert len(lines) == len(by_file) == 8
    for path in paths:
        assert by_file[path] == expected[path]
    assert json.loads(by_file[bad])["error"] == cli_error(cli, "gr4j", bad)
    assert json.loads(by_file[short])["error"] == cli_error(cli, "gr4j", short)


def test_batch_refuses_bad_options_and_outputs_before_any_task(tmp_path, capsys):
    from orvalis import batch
    out = tmp_path / "r.jsonl"
    assert batch.main(["--out", str(out), "--warmup", "2001-01-01", "x.csv"]) == 2
    assert not out.exists()
    assert capsys.readouterr().err.startswith("orvalis.batch: --warmup")
    assert batch.main(["--out", str(tmp_path / "no" / "r.jsonl"), "x.csv"]) == 2
    assert "No such file or directory" in capsys.readouterr().err
