"""The calibration of one file against 'orvalis calibrate', and a batch on
a local cluster in this process: its lines, its error lines, its resumption;
what it refuses before writing anything (an --out that is an input, results
another batch holds, names that are not UTF-8, addresses Dask cannot read),
the lines it skips reading results back, and the faults that stop it (a
full disk, no scheduler) with a message and its summary."""

import json
import os
import re
import subprocess

import numpy as np
import pytest

import orvalis
import orvalis.synthetic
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
    ({"criterion": "kge", "transform": "none+log", "max_runs": 70},
     ["--criterion", "kge", "--transform", "none+log", "--max-runs", "70"]),
    ({"bounds": "100:1200,-5:3,20:300,2.3:2.3", "max_runs": 80},
     ["--bounds", "100:1200,-5:3,20:300,2.3:2.3", "--max-runs", "80"]),
    # Typed forms: the fill fractions as numbers, the bounds by parameter
    # name (those left out at their defaults for the step, X4 0.5:20).
    ({"fill": (0.3, 0.9), "max_runs": 60}, ["--fill", "0.3,0.9", "--max-runs", "60"]),
    ({"bounds": {"X1": (100, 1200), "x4": (2.3, 2.3)}, "max_runs": 80},
     ["--bounds", "100:1200,-20:20,1:2000,2.3:2.3", "--max-runs", "80"]),
    ({"bounds": {}, "max_runs": 40}, ["--max-runs", "40"]),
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
    # A refused option is named as the argument: "fill: ..." for "--fill: ...".
    expected = re.sub(r"^--([a-z-]+)", lambda m: m.group(1).replace("-", "_"), cli_error(cli, *args, path))
    assert str(caught.value) == expected


@pytest.mark.parametrize("options, message", [
    ({"seed": -1}, "seed: a whole number >= 0 expected, got -1"),
    ({"max_runs": -3}, "max_runs: a positive number of model runs expected"),
    ({"model": "gr7j"}, "model: expected gr4j, gr2m, gr5j, gr6j, gr1a, gr4j+snow, gr5j+snow or gr6j+snow, got 'gr7j'"),
    ({"criterion": "bias"}, "criterion: unknown criterion 'bias' (one of nse, kge, kge2, rmse)"),
    ({"transform": "exp"}, "transform: unknown transform 'exp' (one of none, sqrt, log, inv, none+sqrt, none+log, none+inv, "
     "sqrt+log, sqrt+inv, log+inv)"),
    ({"step": 5}, "step 5: a time step below 24 hours must divide the day into whole steps"),
    ({"fill": (0.5,)}, "fill: expected 2 numbers S,R, got 1"),
    ({"fill": 0.5}, "fill: two fill fractions (S, R) expected, got 0.5"),
    ({"bounds": {"X5": (1, 2)}}, "bounds: 'X5' is not a parameter of gr4j (one of X1, X2, X3, X4)"),
    ({"bounds": {"X1": 10}}, "bounds: X1: a pair (lo, hi) expected, got 10"),
    ({"bounds": {"X1": (20, 10)}}, "bounds: the lower bound of X1, 20, is above its upper bound 10"),
    ({"bounds": [(1, 2)]}, "bounds: a mapping of parameter names to pairs (lo, hi) expected, got [(1, 2)]"),
    ({"model": "gr2m", "bounds": {"X3": (1, 2)}}, "bounds: 'X3' is not a parameter of gr2m (one of X1, X2)"),
])
def test_arguments_refused_are_named_as_arguments(catchments, options, message):
    with pytest.raises(ValueError) as caught:
        orvalis.calibrate_file(catchments[0][0], **options)
    assert str(caught.value) == message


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


@pytest.fixture(scope="module")
def scheduler():
    """The address of a local cluster of two worker threads in this process,
    for batch.main to reach as --scheduler."""
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=False,
                                  dashboard_address=None) as cluster:
        yield cluster.scheduler_address


def run_main(capsys, *args):
    """batch.main's exit status and the lines it wrote on standard error."""
    from orvalis import batch
    status = batch.main(["--max-runs", "40", *args])
    err = capsys.readouterr().err
    assert "Traceback" not in err
    return status, err.splitlines()


def lines_of(path):
    with open(path, "rb") as f:
        return f.read().splitlines(keepends=True)


@pytest.mark.parametrize("how", ["same name", "another path", "symbolic link", "hard link", "neither exists"])
def test_an_out_that_is_one_of_the_files_is_refused_before_anything_is_written(catchments, tmp_path, monkeypatch,
                                                                               capsys, how):
    from orvalis import batch
    monkeypatch.chdir(tmp_path)
    os.mkdir("in")
    with open(catchments[0][0], "rb") as f:
        content = f.read()
    with open("in/g000.csv", "wb") as f:
        f.write(content)
    given = "in/g000.csv"
    out = {"same name": "in/g000.csv", "another path": "./in/../in/g000.csv", "symbolic link": "link.csv",
           "hard link": "hard.csv", "neither exists": "in/g001.csv"}[how]
    if how == "symbolic link":
        os.symlink("in/g000.csv", out)
    elif how == "hard link":
        os.link("in/g000.csv", out)
    elif how == "neither exists":
        given = "in/../in/g001.csv"
    status = batch.main(["--out", out, given, catchments[0][1]])
    err = capsys.readouterr().err
    assert status == 2
    assert err == "orvalis.batch: %s: the results file is the input file %s: give the results another file\n" % (
        out, given)
    with open("in/g000.csv", "rb") as f:
        assert f.read() == content
    assert not os.path.exists("in/g001.csv")


def test_a_second_batch_on_results_held_by_another_is_refused(catchments, tmp_path, capsys):
    """The lock is flock's on the results file: held here as a running batch
    holds it, then released as the end of its process releases it."""
    import fcntl
    from orvalis import batch
    out = tmp_path / "results.jsonl"
    out.write_bytes(b'{"file":"earlier.csv","error":"x"}\n{"file":"cut')
    with open(out, "a") as holder:
        fcntl.flock(holder.fileno(), fcntl.LOCK_EX)
        assert batch.main(["--out", str(out), catchments[0][0]]) == 2
        assert capsys.readouterr().err == (
            "orvalis.batch: %s: another batch is writing its results to this file: let it end or give the results "
            "another file\n" % out)
        assert out.read_bytes() == b'{"file":"earlier.csv","error":"x"}\n{"file":"cut'  # not even the cut line dropped
        with pytest.raises(ValueError, match="another batch is writing"):
            batch.open_results(str(out), [catchments[0][0]])
    with batch.open_results(str(out), [catchments[0][0]]) as results:
        assert results.done == {"earlier.csv"}
        with pytest.raises(ValueError, match="another batch is writing"):
            batch.open_results(str(out), [])
    assert out.read_bytes() == b'{"file":"earlier.csv","error":"x"}\n'


def test_results_lines_nested_deep_are_skipped_without_recursion(catchments, tmp_path, scheduler, capsys):
    paths = catchments[0][:3]
    out = tmp_path / "results.jsonl"
    deep = ["[" * 200000 + "]" * 200000, '{"file":"%s","x":%s}' % (paths[1], "[" * 100 + "]" * 100),
            '{"a":' * 100000 + "1" + "}" * 100000]
    # Brackets in strings, escaped quotes among them, do not nest.
    shallow = json.dumps({"file": paths[0], "error": '"[{' * 300 + "\\" + "}]" * 300}) + "\n"
    out.write_text(deep[0] + "\n" + shallow + deep[1] + "\n" + "\n" + deep[2] + "\n" + "not json\n")
    status, err = run_main(capsys, "--scheduler", scheduler, "--out", str(out), *paths)
    assert status == 0
    assert err == ["orvalis.batch: %s:%d: skipped: %s" % (out, line, why) for line, why in
                   [(1, "nested deeper than 64 levels"), (3, "nested deeper than 64 levels"),
                    (5, "nested deeper than 64 levels"), (6, "not JSON")]] + [
        "orvalis.batch: 2 files calibrated (0 with an error line), 1 already done, 0 not done"]
    lines = lines_of(out)
    assert len(lines) == 8 and lines[1] == shallow.encode()
    assert sorted(json.loads(line)["file"] for line in lines[6:]) == sorted(paths[1:])


def test_a_full_disk_stops_the_batch_with_whole_lines_and_a_rerun_goes_on(catchments, tmp_path, scheduler, capsys,
                                                                         monkeypatch):
    import errno
    from orvalis import batch
    paths = catchments[0]
    out = tmp_path / "results.jsonl"
    appended = []

    def append_until_full(self, data):
        # Two lines go in, then half of the third before the disk is full.
        if len(appended) == 2:
            self.file.write(bytes(data[:len(data) // 2]))
            raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
        appended.append(bytes(data))
        return self.file.write(data)

    monkeypatch.setattr(batch.ResultsFile, "_append", append_until_full)
    status, err = run_main(capsys, "--scheduler", scheduler, "--out", str(out), *paths)
    assert status == 3
    assert err == ["orvalis.batch: %s: cannot write: No space left on device" % out,
                   "orvalis.batch: 2 files calibrated (0 with an error line), 0 already done, %d not done: rerun the "
                   "same command to calibrate them" % (len(paths) - 2)]
    assert lines_of(out) == appended

    monkeypatch.undo()
    status, err = run_main(capsys, "--scheduler", scheduler, "--out", str(out), *paths)
    assert (status, err) == (0, ["orvalis.batch: %d files calibrated (0 with an error line), 2 already done, 0 not "
                                 "done" % (len(paths) - 2)])
    assert sorted(json.loads(line)["file"] for line in lines_of(out)) == sorted(paths)


def test_file_names_that_are_not_utf8_are_refused_up_front(catchments, tmp_path, capsys):
    from orvalis import batch
    folder = os.fsencode(str(tmp_path))
    latin1 = os.path.join(folder, b"r\xe9servoir.csv")
    with open(latin1, "wb") as f, open(catchments[0][0], "rb") as g:
        f.write(g.read())
    out = tmp_path / "results.jsonl"
    for _ in range(2):  # and again: the refusal keeps no state
        assert batch.main(["--out", str(out), catchments[0][0], os.fsdecode(latin1)]) == 2
        assert capsys.readouterr().err == (
            "orvalis.batch: %s/r\\xe9servoir.csv: a file name that is not UTF-8: rename the file (the results name "
            "their files in UTF-8)\n" % tmp_path)
        assert not out.exists()


@pytest.mark.parametrize("how", ["nothing listening", "no scheduler file", "a scheduler file cut short"])
def test_a_scheduler_out_of_reach_is_said_in_the_timeout(catchments, tmp_path, capsys, how):
    import socket
    pytest.importorskip("distributed")
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        address = "tcp://127.0.0.1:%d" % s.getsockname()[1]
    scheduler_file = tmp_path / "scheduler.json"
    if how == "a scheduler file cut short":
        scheduler_file.write_text('{"type": "Scheduler", "addr')
    where = ["--scheduler", address] if how == "nothing listening" else ["--scheduler-file", str(scheduler_file)]
    out = tmp_path / "results.jsonl"
    status, err = run_main(capsys, *where, "--timeout", "1", "--out", str(out), *catchments[0])
    assert status == 3
    if how == "nothing listening":
        assert err[0].startswith("orvalis.batch: cannot reach the scheduler at %s: " % address)
    else:
        assert err[0] == "orvalis.batch: cannot reach the scheduler: no scheduler address in %s after 1 s" % (
            scheduler_file)
    assert err[1:] == ["orvalis.batch: 0 files calibrated (0 with an error line), 0 already done, %d not done: "
                       "rerun the same command to calibrate them" % len(catchments[0])]
    assert out.read_bytes() == b""


@pytest.mark.parametrize("address, why", [
    ("garbage", "missing port number in address 'garbage'"),
    ("foo://10.0.0.5:8786", "unknown address scheme 'foo'"),
])
def test_a_scheduler_address_dask_cannot_read_is_refused(tmp_path, capsys, address, why):
    pytest.importorskip("distributed")
    from orvalis import batch
    out = tmp_path / "results.jsonl"
    with pytest.raises(SystemExit) as exit:
        batch.main(["--scheduler", address, "--out", str(out), "x.csv"])
    assert exit.value.code == 2
    assert capsys.readouterr().err.splitlines()[-1].startswith(
        "python3 -m orvalis.batch: error: --scheduler: " + why)
    assert not out.exists()


def hindcast_cli_summary(cli, path, params, *options):
    """The summary line 'orvalis hindcast' ends with, as the batch writes it
    for the file named path."""
    out = subprocess.run([cli, "hindcast", "gr4j", "--params", params, *options, path], capture_output=True,
                         text=True, timeout=120, check=True).stdout
    summary = json.loads(out.strip().split("\n")[-1])["summary"]
    summary["file"] = path
    return summary


def test_hindcast_batch_takes_each_files_calibrated_parameters_and_resumes(cli, catchments, tmp_path):
    distributed = pytest.importorskip("distributed")
    from orvalis import batch

    paths, bad, _ = catchments
    files = paths[:3] + [bad]
    params = orvalis.synthetic.catchment_parameters(3)
    calibrations = tmp_path / "calibrations.jsonl"
    # The lines of a calibration batch: two files calibrated, one of
    # another model, an error line.
    with open(calibrations, "w") as f:
        for k in range(2):
            f.write(json.dumps({"file": paths[k], "model": "gr4j", "params": list(params[k])}) + "\n")
        f.write(json.dumps({"file": paths[2], "model": "gr5j", "params": [1, 2, 3, 4, 5]}) + "\n")
        f.write(json.dumps({"file": bad, "error": "bad"}) + "\n")
    cli_options = ["--period", "2003-01-01:2003-12-01", "--every", "30", "--members", "12", "--leads", "4",
                   "--seed", "9", "--correct"]
    options = batch.hindcast_options(period="2003-01-01:2003-12-01", every=30, members=12, leads=4, seed=9,
                                     correct=True, params_from=str(calibrations),
                                     params_by_file=batch.read_calibrations(str(calibrations), "gr4j"))
    out = str(tmp_path / "hindcasts.jsonl")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=False,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        first = batch.run_batch(client, files, out, options)
        again = batch.run_batch(client, files, out, options)
        # Parameters given for every file.
        same = batch.hindcast_options(params="350,0,90,1.7", period="2003-01-01:2003-12-01", every=30,
                                      members=12, leads=4, seed=9, correct=True)
        common = batch.run_batch(client, [paths[0]], str(tmp_path / "common.jsonl"), same)
    assert (first.written, first.errors, first.undone) == (4, 2, [])
    assert (again.skipped, again.written) == (4, 0)
    assert common.summary().startswith("1 files hindcast")
    with open(out) as f:
        by_file = {j["file"]: j for j in map(json.loads, f)}
    for k in range(2):
        assert by_file[paths[k]] == hindcast_cli_summary(cli, paths[k], ",".join(repr(float(x)) for x in params[k]),
                                                         *cli_options)
    assert by_file[paths[2]]["error"] == "%s: no calibrated gr4j parameters in %s" % (paths[2], calibrations)
    assert by_file[bad]["error"].startswith(bad + ":")
    with open(tmp_path / "common.jsonl") as f:
        assert json.loads(f.read()) == hindcast_cli_summary(cli, paths[0], "350,0,90,1.7", *cli_options)


@pytest.mark.parametrize("options, message", [
    ([], "--params or --params-from: give one of them"),
    (["--params", "1,2,3", "--period", "2003-01-01:2003-02-01"], "--params: expected 4 numbers"),
    (["--params", "350,0,90,1.7", "--period", "2003-01-01"], "--period: expected FIRST:LAST"),
    (["--params-from", "absent.jsonl", "--period", "2003-01-01:2003-02-01"], "[Errno 2]"),
])
def test_hindcast_batch_refuses_bad_options_before_any_task(tmp_path, capsys, monkeypatch, options, message):
    from orvalis import batch
    monkeypatch.chdir(tmp_path)
    out = tmp_path / "r.jsonl"
    assert batch.main(["--task", "hindcast", "--out", str(out), *options, "x.csv"]) == 2
    assert not out.exists()
    err = capsys.readouterr().err
    assert err.startswith("orvalis.batch: ") and message in err
