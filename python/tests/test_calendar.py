"""The calendar of the files calibrate_file and the batch read: dates that
do not increase and gaps are refused as 'orvalis calibrate' refuses them,
and fill_gaps fills a gap with missing rows as --fill-gaps does."""

import json
import subprocess

import pytest

import orvalis
from conftest import calibrate_cli
from orvalis import batch
from orvalis.synthetic import write_catchments


@pytest.fixture(scope="module")
def series(tmp_path_factory, example_csv):
    """Files made from one catchment of two years: 'whole' itself, 'gap'
    without 100 days of it, 'missing' with those days as missing values,
    and calendars that are not one."""
    folder = tmp_path_factory.mktemp("calendar")
    paths, _ = write_catchments(example_csv, str(folder / "made"), 1, years=2)
    with open(paths[0]) as f:
        header, *rows = f.read().splitlines()

    def write(name, lines):
        path = folder / name
        path.write_text("\n".join([header] + lines) + "\n")
        return str(path)

    missing = ["%s,-1,-1,NA" % row.split(",")[0] for row in rows[400:500]]
    conflicting = rows[20].split(",")[0] + ",99,1,3.5"
    return {
        "whole": write("whole.csv", rows),
        "gap": write("gap.csv", rows[:400] + rows[500:]),
        "missing": write("missing.csv", rows[:400] + missing + rows[500:]),
        "reversed": write("reversed.csv", rows[::-1]),
        "twice": write("twice.csv", rows[:21] + [conflicting] + rows[21:]),
        "half days": write("half-days.csv", rows[:10] + ["200101101200,1,1,1"] + rows[10:]),
    }


def cli_run(cli, *args):
    return subprocess.run([cli, "calibrate", *args], capture_output=True, text=True, timeout=120)


@pytest.mark.parametrize("which, fragment", [
    ("reversed", "is not after"),
    ("twice", "is not after"),
    ("half days", "less than the time step of 1 day"),
    ("gap", "is 101 days after"),
])
def test_calendars_that_are_not_one_are_refused_as_the_command_line_refuses_them(cli, series, which, fragment):
    run = cli_run(cli, "gr4j", "--max-runs", "20", series[which])
    assert run.returncode == 2 and run.stdout == ""
    message = run.stderr[len("orvalis calibrate: "):].rstrip("\n")
    assert fragment in message and message.startswith(series[which] + ":")
    with pytest.raises(ValueError) as caught:
        orvalis.calibrate_file(series[which], max_runs=20)
    assert str(caught.value) == message
    # The batch writes that message as the file's error line.
    line, failed, _ = batch.calibrate_task(series[which], which, batch.calibration_options(max_runs=20))
    assert failed and json.loads(line) == {"file": which, "error": message.replace(series[which], which, 1)}


def test_filled_gaps_calibrate_as_the_file_with_the_missing_rows_given_as_missing(cli, series):
    expected = calibrate_cli(cli, [series["gap"]], "gr4j", "--max-runs", "40", "--fill-gaps")[series["gap"]]
    line = orvalis.calibrate_file(series["gap"], max_runs=40, fill_gaps=True)
    assert line == expected
    result = json.loads(line)
    assert result.pop("filled") == {"steps": 100, "gaps": 1}
    with_missing = json.loads(orvalis.calibrate_file(series["missing"], max_runs=40, name=series["gap"]))
    assert result == with_missing
    # A file without gaps gives its line with nothing filled.
    whole = json.loads(orvalis.calibrate_file(series["whole"], max_runs=40, fill_gaps=True))
    assert whole["filled"] == {"steps": 0, "gaps": 0}


def test_the_batch_passes_fill_gaps_to_each_calibration(series):
    args = batch.parser().parse_args(["--out", "results.jsonl", "--fill-gaps", "--max-runs", "40", series["gap"]])
    options = batch.options_of(args)
    assert options["fill_gaps"] is True
    batch.check_options(options)
    line, failed, _ = batch.calibrate_task(series["gap"], series["gap"], options)
    assert not failed
    assert line == orvalis.calibrate_file(series["gap"], max_runs=40, fill_gaps=True)
    assert batch.options_of(batch.parser().parse_args(["--out", "r.jsonl", "f.csv"]))["fill_gaps"] is False
