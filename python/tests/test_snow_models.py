"""GR4J, GR5J and GR6J fed by the snow routine from Python: runs, split
runs and calibrations equal the command line's to the bit on the mountain
catchment, with the snow routine's defaults or another precipitation
gradient and lapse rate; calibrate_file and the batch take its layers."""

import json
import os
import subprocess

import numpy as np
import pytest

import orvalis
from orvalis import batch

from conftest import assert_bits

LAYERS = [800.0, 1300.0, 1800.0, 2300.0, 2800.0]
ZREF = 1200.0
LAYER_OPTIONS = ["--layers", "800,1300,1800,2300,2800", "--reference-elevation", "1200"]
# A precipitation gradient and a lapse rate other than the routine's.
GRADIENT, LAPSE = 0.00065, -0.0049
GRADIENT_OPTIONS = ["--precipitation-gradient", repr(GRADIENT), "--lapse-rate", repr(LAPSE)]
PARAMS = {
    "gr4j+snow": [350.0, -0.5, 90.0, 1.7, 0.4, 3.5],
    "gr5j+snow": [350.0, -0.5, 90.0, 1.7, 0.3, 0.4, 3.5],
    "gr6j+snow": [350.0, 0.5, 90.0, 1.7, 0.3, 10.0, 0.4, 3.5],
}
SNOW_MODELS = {m["name"]: m for m in orvalis.SNOW_MODELS}


@pytest.fixture(scope="module")
def mountain():
    path = os.environ.get("ORVALIS_MOUNTAIN", "")
    if not path or not os.path.exists(path):
        pytest.skip("ORVALIS_MOUNTAIN names no file (the tests are run by ctest)")
    dates, P, T, E = [], [], [], []
    with open(path) as f:
        next(f)
        for line in f:
            d, p, t, e = line.strip().split(",")
            dates.append(d)
            P.append(float(p))
            T.append(float(t))
            E.append(float(e))
    return path, dates, np.array(P), np.array(T), np.array(E)


def cli_table(cli, args):
    run = subprocess.run([cli, *args], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    return lines[0].split(",")[1:], np.array([[float(v) for v in line.split(",")[1:]] for line in lines[1:]])


def test_the_snow_models_table_names_the_base_models_and_state_functions():
    assert list(SNOW_MODELS) == ["gr4j+snow", "gr5j+snow", "gr6j+snow"]
    for name, m in SNOW_MODELS.items():
        assert m["base"] == name.split("+")[0]
        assert [p[0] for p in m["parameters"]][-2:] == ["C1", "C2"]
        assert len(m["parameters"]) == len(PARAMS[name])
        assert getattr(orvalis, m["state_function"]).__name__ == m["state_function"]
        assert m["columns"][-3:] == ("precipitation", "liquid_water", "snowpack")


@pytest.mark.parametrize("name", list(PARAMS))
def test_runs_equal_the_command_line_and_continue_from_their_state(mountain, cli, tmp_path, name):
    path, _, P, T, E = mountain
    X = PARAMS[name]
    model = SNOW_MODELS[name]
    run = getattr(orvalis, model["state_function"])
    state_path = tmp_path / "state.json"
    header, table = cli_table(cli, [name, "--params", ",".join(repr(x) for x in X), path, *LAYER_OPTIONS,
                                    "--state-out", str(state_path)])
    assert header == list(model["columns"])
    results = run(24, X, LAYERS, ZREF, P, E, T)
    assert len(results) == len(model["columns"]) + 2
    for k, column in enumerate(results[:len(header)]):
        assert_bits(column, table[:, k])
    packs, state = results[-2], results[-1]
    assert packs.shape == (len(P), len(LAYERS))
    # The mean pack is the layers' sum in layer order over their count.
    assert_bits(packs.sum(axis=1) / len(LAYERS), results[len(header) - 1])
    assert packs[:, -1].max() > packs[:, 0].max() > 0.0
    written = json.loads(state_path.read_text())
    values = []
    for key, value in written.items():
        if isinstance(value, (int, float, list)) and not isinstance(value, bool) and key != "model":
            values.extend(value if isinstance(value, list) else [value])
    assert_bits(state, np.array(values, dtype=float))

    # From a whole state (the end of that run), split in winter and
    # continued: the whole run to the bit, packs and state included.
    whole = run(24, X, LAYERS, ZREF, P, E, T, state)
    for split in (1, 130, 200, len(P) - 1):
        head = run(24, X, LAYERS, ZREF, P[:split], E[:split], T[:split], state)
        tail = run(24, X, LAYERS, ZREF, P[split:], E[split:], T[split:], head[-1])
        for k in range(len(header) + 1):
            assert_bits(np.concatenate([head[k], tail[k]]), whole[k])
        assert_bits(tail[-1], whole[-1])


def observed_file(tmp_path, dates, P, T, E, Qobs):
    path = tmp_path / "observed.csv"
    with open(path, "w") as f:
        f.write("date,rainfall,temperature,pe,observed\n")
        for row in zip(dates, P, T, E, Qobs):
            f.write("%s,%r,%r,%r,%r\n" % row)
    return str(path)


@pytest.mark.parametrize("name", ["gr4j+snow", "gr6j+snow"])
def test_calibrations_equal_the_command_line(mountain, cli, tmp_path, name):
    path, dates, P, T, E = mountain
    model = SNOW_MODELS[name]
    Q = getattr(orvalis, model["state_function"])(24, PARAMS[name], LAYERS, ZREF, P, E, T)[0]
    Qobs = Q * 1.05
    observed = observed_file(tmp_path, dates, P, T, E, Qobs)
    cli_line = subprocess.run([cli, "calibrate", name, observed, "--max-runs", "120", *LAYER_OPTIONS],
                              capture_output=True, text=True, timeout=120, check=True).stdout
    line = json.loads(cli_line)
    found = orvalis.CALIBRATE(name.upper(), 24, P, E, Qobs, max_runs=120, T=T, layers=LAYERS,
                              reference_elevation=ZREF)
    assert_bits(np.array(line["params"]), found[0])
    assert line["value"] == found[1]
    assert line["runs"] == found[2]
    # The flows of the calibrated run are those of a run of its parameters.
    run = getattr(orvalis, model["state_function"])
    assert_bits(found[3], run(24, found[0], LAYERS, ZREF, P, E, T)[0])

    # calibrate_file and the batch's task: the command line's line, the
    # layers given as numbers or as the command line's text.
    for layers, reference in ((LAYERS, ZREF), ("800,1300,1800,2300,2800", "1200")):
        assert orvalis.calibrate_file(observed, model=name, max_runs=120, layers=layers,
                                      reference_elevation=reference) == cli_line
    options = batch.options_of(batch.parser().parse_args(
        [observed, "--out", "r.jsonl", "--model", name, "--max-runs", "120", *LAYER_OPTIONS]))
    batch.check_options(options)
    assert batch.calibrate_task(observed, observed, options)[:2] == (cli_line, False)


@pytest.mark.parametrize("name", list(PARAMS))
def test_runs_take_the_gradient_and_the_lapse_rate_as_the_command_line(mountain, cli, name):
    path, _, P, T, E = mountain
    X = PARAMS[name]
    model = SNOW_MODELS[name]
    run = getattr(orvalis, model["state_function"])
    header, table = cli_table(cli, [name, "--params", ",".join(repr(x) for x in X), path, *LAYER_OPTIONS,
                                    *GRADIENT_OPTIONS])
    results = run(24, X, LAYERS, ZREF, P, E, T, precipitation_gradient=GRADIENT, lapse_rate=LAPSE)
    for k, column in enumerate(results[:len(header)]):
        assert_bits(column, table[:, k])
    # Not the defaults' run: more precipitation on the layers, other packs.
    usual = run(24, X, LAYERS, ZREF, P, E, T)
    p = header.index("precipitation")
    assert results[p].sum() > usual[p].sum()
    assert not np.array_equal(results[-2], usual[-2])
    # The snow routine alone (C1 and C2 the last two parameters) gives the
    # layers' liquid water and mean pack of that run.
    liquid, packs, _ = orvalis.SNOW(X[-2], X[-1], LAYERS, ZREF, P, T, 24, precipitation_gradient=GRADIENT,
                                    lapse_rate=LAPSE)
    assert_bits(liquid, table[:, header.index("liquid_water")])
    assert_bits(packs, results[-2])
    # From a whole state, split and continued with the same options: the
    # whole run.
    start = results[-1]
    whole = run(24, X, LAYERS, ZREF, P, E, T, start, GRADIENT, LAPSE)
    head = run(24, X, LAYERS, ZREF, P[:150], E[:150], T[:150], start, GRADIENT, LAPSE)
    tail = run(24, X, LAYERS, ZREF, P[150:], E[150:], T[150:], head[-1], GRADIENT, LAPSE)
    assert_bits(np.concatenate([head[0], tail[0]]), whole[0])
    assert_bits(tail[-1], whole[-1])


def test_calibrations_take_the_gradient_and_the_lapse_rate_as_the_command_line(mountain, cli, tmp_path):
    path, dates, P, T, E = mountain
    name = "gr4j+snow"
    Q = orvalis.GR4JSNOW(24, PARAMS[name], LAYERS, ZREF, P, E, T, precipitation_gradient=GRADIENT,
                         lapse_rate=LAPSE)[0]
    Qobs = Q * 0.95
    observed = observed_file(tmp_path, dates, P, T, E, Qobs)
    cli_line = subprocess.run([cli, "calibrate", name, observed, "--max-runs", "120", *LAYER_OPTIONS,
                               *GRADIENT_OPTIONS], capture_output=True, text=True, timeout=120, check=True).stdout
    line = json.loads(cli_line)
    found = orvalis.CALIBRATE(name, 24, P, E, Qobs, max_runs=120, T=T, layers=LAYERS, reference_elevation=ZREF,
                              precipitation_gradient=GRADIENT, lapse_rate=LAPSE)
    assert_bits(np.array(line["params"]), found[0])
    assert (line["value"], line["runs"]) == (found[1], found[2])
    assert_bits(found[3], orvalis.GR4JSNOW(24, found[0], LAYERS, ZREF, P, E, T, None, GRADIENT, LAPSE)[0])
    # The defaults calibrate otherwise.
    assert json.loads(subprocess.run([cli, "calibrate", name, observed, "--max-runs", "120", *LAYER_OPTIONS],
                                     capture_output=True, text=True, timeout=120, check=True).stdout) != line

    # calibrate_file with numbers or the command line's texts, and the
    # batch from its command line.
    for gradient, lapse in ((GRADIENT, LAPSE), (repr(GRADIENT), repr(LAPSE))):
        assert orvalis.calibrate_file(observed, model=name, max_runs=120, layers=LAYERS, reference_elevation=ZREF,
                                      precipitation_gradient=gradient, lapse_rate=lapse) == cli_line
    options = batch.options_of(batch.parser().parse_args(
        [observed, "--out", "r.jsonl", "--model", name, "--max-runs", "120", *LAYER_OPTIONS, *GRADIENT_OPTIONS]))
    batch.check_options(options)
    assert batch.calibrate_task(observed, observed, options)[:2] == (cli_line, False)


def test_a_gradient_or_lapse_rate_that_is_not_finite_is_refused(mountain, tmp_path):
    path, dates, P, T, E = mountain
    Qobs = P * 0.3 + 0.1
    X = PARAMS["gr4j+snow"]
    gradient = "Wrong value for input argument #%d: A finite precipitation gradient expected (per metre)."
    lapse = "Wrong value for input argument #%d: A finite lapse rate expected (degrees C per metre)."
    calls = [
        (lambda: orvalis.GR4JSNOW(24, X, LAYERS, ZREF, P, E, T, precipitation_gradient=np.nan),
         "GR4JSNOW: " + gradient % 9),
        (lambda: orvalis.GR6JSNOW(24, PARAMS["gr6j+snow"], LAYERS, ZREF, P, E, T, lapse_rate=-np.inf),
         "GR6JSNOW: " + lapse % 10),
        (lambda: orvalis.SNOW(0.4, 3.5, LAYERS, ZREF, P, T, 24, lapse_rate=np.inf), "SNOW: " + lapse % 10),
        (lambda: orvalis.CALIBRATE("gr4j+snow", 24, P, E, Qobs, T=T, layers=LAYERS, reference_elevation=ZREF,
                                   precipitation_gradient=np.inf), "CALIBRATE: " + gradient % 17),
        (lambda: orvalis.CALIBRATE("gr4j", 24, P, E, Qobs, lapse_rate=-0.006),
         "CALIBRATE: Wrong value for input argument #18: None expected: GR4J has no snow routine (GR4J+SNOW has)."),
    ]
    for call, message in calls:
        with pytest.raises(ValueError) as caught:
            call()
        assert message in str(caught.value)

    observed = observed_file(tmp_path, dates, P, T, E, Qobs)
    with pytest.raises(ValueError) as caught:
        orvalis.calibrate_file(observed, model="gr4j+snow", layers=LAYERS, reference_elevation=ZREF,
                               precipitation_gradient=float("nan"))
    assert str(caught.value).startswith("precipitation_gradient: ")
    # For a model without the snow routine both are named as arguments.
    with pytest.raises(ValueError) as caught:
        orvalis.calibrate_file(observed, model="gr4j", lapse_rate=-0.006)
    assert str(caught.value).startswith("precipitation_gradient and lapse_rate: gr4j has no snow routine")
    with pytest.raises(ValueError) as caught:
        batch.check_options(batch.calibration_options(model="gr4j+snow", layers="800,1800",
                                                      reference_elevation="1200", lapse_rate="inf"))
    assert str(caught.value).startswith("--lapse-rate: ")


def test_the_snow_inputs_are_required_by_the_snow_models_alone(mountain, tmp_path):
    path, dates, P, T, E = mountain
    Qobs = P * 0.3 + 0.1
    cases = [
        (dict(model="GR4J+SNOW"),
         "CALIBRATE: Wrong value for input argument #14: A temperature series at the reference elevation expected: "
         "GR4J+SNOW runs the snow routine."),
        (dict(model="gr5j+snow", T=T, reference_elevation=ZREF),
         "CALIBRATE: Wrong value for input argument #15: The mean elevations of the layers expected: "
         "GR5J+SNOW runs the snow routine."),
        (dict(model="gr4j", T=T),
         "CALIBRATE: Wrong value for input argument #14: None expected: GR4J has no snow routine (GR4J+SNOW has)."),
        (dict(model="gr4j+snow", T=T, layers=[800, 12000], reference_elevation=ZREF),
         "CALIBRATE: Wrong value for input argument #15: Layer elevations from -1000 to 9000 m expected."),
        (dict(model="gr4j+snow", T=T[:-1], layers=LAYERS, reference_elevation=ZREF), "input argument #14"),
    ]
    for given, message in cases:
        model = given.pop("model")
        with pytest.raises(ValueError) as caught:
            orvalis.CALIBRATE(model, 24, P, E, Qobs, max_runs=5, **given)
        assert message in str(caught.value)

    observed = observed_file(tmp_path, dates, P, T, E, Qobs)
    with pytest.raises(ValueError) as caught:
        orvalis.calibrate_file(observed, model="gr4j+snow", layers=LAYERS)
    assert "--reference-elevation Z is required" in str(caught.value)
    with pytest.raises(ValueError) as caught:
        batch.check_options(batch.calibration_options(model="gr4j", layers="800,1800", reference_elevation="1200"))
    assert str(caught.value).startswith("--layers and --reference-elevation: gr4j has no snow routine")

    # The run function refuses a state of another length and a C1 above 1.
    run = orvalis.GR4JSNOW
    with pytest.raises(ValueError) as caught:
        run(24, PARAMS["gr4j+snow"], LAYERS, ZREF, P, E, T, np.zeros(7))
    assert "A vector of 2 or %d elements expected." % (orvalis.GR4J_STATE_LENGTH + 15) in str(caught.value)
    with pytest.raises(ValueError) as caught:
        run(24, [350, -0.5, 90, 1.7, 1.5, 3.5], LAYERS, ZREF, P, E, T)
    assert "GR4JSNOW: Wrong value for input argument #2" in str(caught.value)
