"""The package offers every model, criterion and transform of the tables
the other surfaces read, with the same defaults: the toolbox functions,
calibrate_file and the batch's command line."""

import json
import subprocess

import numpy as np
import pytest

import orvalis
from conftest import assert_bits
from orvalis import batch
from orvalis.synthetic import read_forcing

# The toolbox functions of the models that have one.
RUNS = {"gr4j": orvalis.GR4J, "gr2m": orvalis.GR2M}
PARAMS = {"gr4j": [320.0, -0.8, 75.0, 2.1], "gr2m": [380.0, 0.85], "gr5j": [320.0, -0.8, 75.0, 2.1, 0.4],
          "gr6j": [320.0, -0.8, 75.0, 2.1, 0.4, 8.0], "gr1a": [0.7]}


@pytest.fixture(scope="module")
def forcing(example_csv):
    """Per model: rainfall and PE at its default step (days, months, years)."""
    dates, rain, pe = read_forcing(example_csv)

    def totals(width, day):
        sums = {}
        for date, p, e in zip(dates, rain, pe):
            total = sums.setdefault(date[:width] + day, [0.0, 0.0])
            total[0] += p
            total[1] += e
        return (list(sums), np.array([v[0] for v in sums.values()]), np.array([v[1] for v in sums.values()]))

    daily = (list(dates[:1100]), np.array(rain[:1100]), np.array(pe[:1100]))
    return {"gr4j": daily, "gr5j": daily, "gr6j": daily, "gr2m": totals(7, "-01"), "gr1a": totals(4, "-01-01")}


def test_the_tables_are_those_of_the_routines():
    assert [m["name"] for m in orvalis.MODELS] == ["gr4j", "gr2m", "gr5j", "gr6j", "gr1a"]
    assert orvalis.DEFAULT_FILL == (0.6, 0.7)
    assert orvalis.CRITERION_NAMES == ("NSE", "KGE", "KGE2", "RMSE", "BIAS")
    assert orvalis.TRANSFORM_NAMES == ("none", "sqrt", "log", "inv", "none+sqrt", "none+log", "none+inv",
                                       "sqrt+log", "sqrt+inv", "log+inv")
    for m in orvalis.MODELS:
        assert m["function"] == m["name"].upper()
        assert m["state_length"] == getattr(orvalis, m["function"] + "_STATE_LENGTH")
        names = ["X%d" % (k + 1) for k in range(len(PARAMS[m["name"]]))]
        assert [p[0] for p in m["parameters"]] == (["X"] if m["name"] == "gr1a" else names)
        assert getattr(orvalis, m["state_function"]).__name__ == m["state_function"]
        assert m["columns"][0] == "flow"


@pytest.mark.parametrize("model", orvalis.MODELS, ids=lambda m: m["name"])
def test_every_model_runs_and_calibrates_with_the_tables_defaults(forcing, tmp_path, model):
    name, step = model["name"], model["default_step"]
    dates, P, E = forcing[name]
    X = PARAMS[name]
    state_run = getattr(orvalis, model["state_function"])
    # The runs start from the default fill fractions, the state runs too;
    # a state run returns the table's columns and the state.
    results = state_run(step, X, P, E)
    assert len(results) == len(model["columns"]) + 1
    Q, state = results[0], results[-1]
    if name in RUNS:
        run = RUNS[name]
        assert_bits(run(step, X, P, E)[0], run(step, X, P, E, orvalis.DEFAULT_FILL)[0])
        assert_bits(Q, run(step, X, P, E)[0])
    if model["fills"]:
        assert_bits(Q, state_run(step, X, P, E, orvalis.DEFAULT_FILL)[0])
    assert len(state) == model["state_length"]
    # Split at half way, continued from the state: the whole run to the bit.
    half = len(P) // 2
    first = state_run(step, X, P[:half], E[:half])
    second = state_run(step, X, P[half:], E[half:], first[-1])
    assert_bits(np.concatenate([first[0], second[0]]), Q)
    assert_bits(second[-1], state)

    # CALIBRATE by the model's name in any case: the default fill, one
    # parameter per table entry, the table's run allowance at most; each
    # calibration criterion, every transform.
    Qobs = Q * 1.05
    for criterion in batch_criteria():
        for transform in orvalis.TRANSFORM_NAMES:
            found = orvalis.CALIBRATE(model["function"].capitalize(), step, P, E, Qobs, criterion=criterion,
                                      transform=transform.upper(), max_runs=30)
            assert len(found[0]) == len(model["parameters"])
    default = orvalis.CALIBRATE(name, step, P, E, Qobs)
    given = orvalis.CALIBRATE(name, step, P, E, Qobs, fill=orvalis.DEFAULT_FILL, max_runs=model["default_runs"])
    assert default[2] <= model["default_runs"]
    assert_bits(default[0], given[0])
    assert default[2] == given[2]

    # calibrate_file: the default step, fill and allowance are the table's.
    path = tmp_path / "series.csv"
    with open(path, "w") as f:
        f.write("date,rainfall,pe,observed\n")
        for row in zip(dates, P, E, Qobs):
            f.write("%s,%r,%r,%r\n" % row)
    line = orvalis.calibrate_file(str(path), model=name)
    assert json.loads(line)["model"] == name
    assert line == orvalis.calibrate_file(str(path), model=name, step=step, fill=orvalis.DEFAULT_FILL,
                                          max_runs=model["default_runs"], bounds={})


@pytest.mark.parametrize("model", orvalis.MODELS, ids=lambda m: m["name"])
def test_every_model_gives_the_numbers_of_the_command_line(forcing, tmp_path, cli, model):
    # The same forcing, parameters and default start: every column of the
    # state run equals the command line's to the bit, and so does the state
    # it writes; a calibration equals the command line's.
    name, step = model["name"], model["default_step"]
    dates, P, E = forcing[name]
    X = PARAMS[name]
    path = tmp_path / "forcing.csv"
    with open(path, "w") as f:
        f.write("date,rainfall,pe\n")
        for row in zip(dates, P, E):
            f.write("%s,%r,%r\n" % row)
    state_path = tmp_path / "state.json"
    run = subprocess.run([cli, name, "--params", ",".join(repr(x) for x in X), str(path), "--state-out",
                          str(state_path)], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0].split(",") == ["date", *model["columns"]]
    table = np.array([[float(v) for v in line.split(",")[1:]] for line in lines[1:]])
    results = getattr(orvalis, model["state_function"])(step, X, P, E)
    for k, column in enumerate(results[:-1]):
        assert_bits(column, table[:, k])
    written = json.loads(state_path.read_text())
    values = []
    for key, value in written.items():
        if key != "model":
            values.extend(value if isinstance(value, list) else [value])
    assert_bits(results[-1], np.array(values, dtype=float))

    observed = tmp_path / "observed.csv"
    Qobs = results[0] * 1.05
    with open(observed, "w") as f:
        f.write("date,rainfall,pe,observed\n")
        for row in zip(dates, P, E, Qobs):
            f.write("%s,%r,%r,%r\n" % row)
    line = json.loads(subprocess.run([cli, "calibrate", name, str(observed), "--max-runs", "150"],
                                     capture_output=True, text=True, timeout=60, check=True).stdout)
    found = orvalis.CALIBRATE(name, step, P, E, Qobs, max_runs=150)
    assert_bits(np.array(line["params"]), found[0])
    assert line["value"] == found[1]


def batch_criteria():
    return [name.lower() for name in orvalis.CRITERION_NAMES if name != "BIAS"]


def test_criteria_judge_by_every_name_and_transform():
    sim = np.array([1.0, 2.0, 3.5, 2.5, 1.5])
    obs = np.array([1.2, 1.8, 3.0, 2.9, 1.4])
    for transform in orvalis.TRANSFORM_NAMES:
        values, _, _ = orvalis.CRITERIA(sim, obs, [n.lower() for n in orvalis.CRITERION_NAMES], transform)
        assert len(values) == len(orvalis.CRITERION_NAMES)
        assert np.all(np.isfinite(values))


def test_calibrate_refuses_a_criterion_no_calibration_uses(forcing):
    _, P, E = forcing["gr4j"]
    calibrated = ", ".join('"%s"' % n for n in orvalis.CRITERION_NAMES if n != "BIAS")
    with pytest.raises(ValueError) as caught:
        orvalis.CALIBRATE("gr4j", 24, P, E, P, criterion="bias")
    assert str(caught.value) == ("CALIBRATE: Wrong value for input argument #7: Must be in the set {%s}."
                                 % calibrated)


def test_the_batch_offers_the_tables_models_and_defaults():
    p = batch.parser()
    actions = {a.dest: a for a in p._actions}
    assert tuple(actions["model"].choices) == tuple(m["name"] for m in orvalis.MODELS + orvalis.SNOW_MODELS)
    options = batch.options_of(p.parse_args(["a.csv", "--out", "r.jsonl"]))
    assert options == batch.calibration_options()
    assert options["model"] == orvalis.MODELS[0]["name"]
    assert options["fill"] == "%r,%r" % orvalis.DEFAULT_FILL
    help_text = " ".join(p.format_help().split())
    for m in orvalis.MODELS + orvalis.SNOW_MODELS:
        assert "%g for %s" % (m["default_step"], m["name"]) in help_text
        assert "%d for %s" % (m["default_runs"], m["name"]) in help_text
    # Every calibration criterion and transform passes the batch's checks;
    # BIAS is refused before any task, as the command line refuses it.
    for criterion in batch_criteria():
        for transform in orvalis.TRANSFORM_NAMES:
            batch.check_options(batch.calibration_options(criterion=criterion, transform=transform))
    with pytest.raises(ValueError) as caught:
        batch.check_options(batch.calibration_options(criterion="bias"))
    assert str(caught.value) == "--criterion: unknown criterion 'bias' (one of %s)" % ", ".join(batch_criteria())
