"""Calibration or hindcasts of many catchments, one Dask task per file.

    python3 -m orvalis.batch [--scheduler ADDRESS | --scheduler-file FILE] [--workers N] --out RESULTS.jsonl FILE...
    python3 -m orvalis.batch --task hindcast --params X1,... | --params-from CALIBRATIONS.jsonl
        --period FIRST:LAST [--every K] ... --out RESULTS.jsonl FILE...

Each FILE is calibrated as 'orvalis calibrate MODEL FILE' calibrates it
(the same input format and options), as one task on the Dask cluster whose
scheduler is at ADDRESS, or on a local cluster of N worker processes when
no address is given. Each result is appended to RESULTS.jsonl as one JSON
line, the line 'orvalis calibrate' writes for that file alone, as soon as
its task finishes, and flushed. A file the calibration refuses (a bad CSV,
too few observed flows) gives a line {"file": FILE, "error": MESSAGE}.

With --task hindcast, each FILE is hindcast as 'orvalis hindcast MODEL
FILE' does it (the same options) and its line is the summary that command
ends with, naming the file: CRPS and its skill by lead, Brier scores,
spread-skill ratios, the rank histogram and the reliability tables. The
parameters are --params for every file, or each file's own from the lines
of a calibration batch (--params-from), as a chain calibrates then
hindcasts; a file with no calibrated parameters there gets an error line.

A rerun with the same --out skips every file that already has a line
there (give the files by the same names): an interrupted batch resumes
where it stopped and loses nothing. A line cut short by the interruption
is dropped and its file calibrated again; a line that is no result (not
JSON, nested deeper than MAX_DEPTH, naming no file) is left as it is and
said so, by file and line.

RESULTS.jsonl is locked (flock) for as long as the batch runs: a second
batch on it is refused, and the lock goes with the process however it
ends. An --out that is one of the FILEs (the same file by any path) and
file names that are not UTF-8 (a results line names its file in JSON) are
refused before anything is written.

Exit status: 0 every file has its line; 1 files the cluster could not
calibrate (tasks lost too often), a rerun calibrates them; 2 bad options
or inputs, nothing written; 3 the run stopped on a fault (the scheduler
unreachable or lost, no worker, a worker that cannot import this package,
RESULTS.jsonl no longer written, a full disk say), the lines written are
kept and a rerun goes on; 130 interrupted. Statuses 0, 1 and 3 end with
the summary line on standard error.

Workers read the files themselves: on a cluster, the files (given by any
path, made absolute on the machine running this command) must be on a file
system every worker sees, and every worker needs this package installed
in the same version.
"""

import argparse
import asyncio
import fcntl
import gc
import json
import logging
import os
import re
import sys
import time

from orvalis import _orvalis

# The models, their defaults and the default fill fractions as the command
# line writes them (--fill 0.6,0.7).
MODEL_NAMES = tuple(m["name"] for m in _orvalis.model_table() + _orvalis.snow_model_table())
DEFAULT_FILL = ",".join(repr(v) for v in _orvalis.DEFAULT_FILL)


def per_model(key, text=str):
    """'24 for gr4j, 720 for gr2m': a default of each model."""
    return ", ".join("%s for %s" % (text(m[key]), m["name"])
                     for m in _orvalis.model_table() + _orvalis.snow_model_table())


OPTION_NAMES = ("model", "criterion", "transform", "warmup", "period", "fill", "bounds", "step", "seed", "max_runs",
                "fill_gaps", "layers", "reference_elevation", "precipitation_gradient", "lapse_rate")
HINDCAST_OPTION_NAMES = ("model", "params", "fill", "period", "every", "members", "leads", "seed", "correct",
                         "fill_gaps")
TASKS = ("calibrate", "hindcast")

# Exit statuses of the command (see the module's text).
EXIT_DONE, EXIT_UNDONE, EXIT_REFUSED, EXIT_FAULT, EXIT_INTERRUPTED = 0, 1, 2, 3, 130

# Deepest nesting of arrays and objects read back from a results line (its
# own lines nest two deep): deeper lines are left unread, so that no line
# exhausts the interpreter's stack.
MAX_DEPTH = 64


def calibrate_task(path, name, options):
    """One task: the JSON line of the file (or its error line), whether it
    is an error line, and the seconds its calibration took on the worker."""
    start = time.perf_counter()
    try:
        line = _orvalis.calibrate_file(path, name, options["model"], options["criterion"], options["transform"],
                                       options["warmup"], options["period"], options["fill"], options["bounds"],
                                       options["step"], options["seed"], options["max_runs"],
                                       fill_gaps=options.get("fill_gaps", False), layers=options.get("layers", ""),
                                       reference_elevation=options.get("reference_elevation", ""),
                                       precipitation_gradient=options.get("precipitation_gradient", ""),
                                       lapse_rate=options.get("lapse_rate", ""))
        failed = False
    except ValueError as e:
        line = error_line(name, str(e))
        failed = True
    return line, failed, time.perf_counter() - start


def hindcast_task(path, name, options):
    """One hindcast task: the summary line of the file (or its error line),
    whether it is an error line, and the seconds it took on the worker."""
    start = time.perf_counter()
    try:
        if options["params"] is None:
            raise ValueError("%s: no calibrated %s parameters in %s" % (name, options["model"],
                                                                       options["params_from"]))
        line = _orvalis.hindcast_file(path, name, options["model"], options["params"], options["fill"],
                                      options["period"], options["every"], options["members"], options["leads"],
                                      options["seed"], options["correct"], options["fill_gaps"])
        failed = False
    except ValueError as e:
        line = error_line(name, str(e))
        failed = True
    return line, failed, time.perf_counter() - start


def task_of(options):
    """The task function of a batch's options and its verb in messages."""
    if options.get("task") == "hindcast":
        return hindcast_task, "hindcast"
    return calibrate_task, "calibrated"


def error_line(name, message):
    return json.dumps({"file": name, "error": message}, separators=(",", ":"), ensure_ascii=False) + "\n"


def check_options(options):
    """Raises ValueError, worded as 'orvalis calibrate' (or 'orvalis
    hindcast') words it, for options it refuses, before any task is sent."""
    if options.get("task") == "hindcast":
        check_hindcast_options(options)
        return
    try:
        _orvalis.calibrate_file("", "", options["model"], options["criterion"], options["transform"],
                                options["warmup"], options["period"], options["fill"], options["bounds"],
                                options["step"], options["seed"], options["max_runs"],
                                fill_gaps=options.get("fill_gaps", False), layers=options.get("layers", ""),
                                reference_elevation=options.get("reference_elevation", ""),
                                precipitation_gradient=options.get("precipitation_gradient", ""),
                                lapse_rate=options.get("lapse_rate", ""))
    except ValueError as e:
        if not str(e).startswith("FILE: "):
            raise


def model_parameters(model):
    for m in _orvalis.model_table():
        if m["name"] == model:
            return len(m["parameters"])
    return 0


def check_hindcast_options(options):
    params = options["params"]
    if (params is None) == (options.get("params_from") is None):
        raise ValueError("--params or --params-from: give one of them")
    if params is None:
        # Each file's own parameters are checked with its task; the other
        # options now, with as many parameters as the model takes.
        params = ",".join(["1"] * max(model_parameters(options["model"]), 1))
    try:
        _orvalis.hindcast_file("", "", options["model"], params, options["fill"], options["period"],
                               options["every"], options["members"], options["leads"], options["seed"],
                               options["correct"], options["fill_gaps"])
    except ValueError as e:
        if not str(e).startswith("FILE: "):
            raise


def read_calibrations(path, model):
    """The parameters of each file in the lines of a calibration batch (or
    of 'orvalis calibrate'), as --params texts, by file name; lines of
    another model, error lines and lines that are no result are left out.
    OSError when the file cannot be read."""
    params = {}
    with open(path, "rb") as f:
        for raw in f:
            if not raw.strip() or nested_deeper_than(raw, MAX_DEPTH):
                continue
            try:
                record = json.loads(raw)
            except ValueError:
                continue
            if not isinstance(record, dict) or not isinstance(record.get("file"), str):
                continue
            values = record.get("params")
            if record.get("model") != model or not isinstance(values, list):
                continue
            params[record["file"]] = ",".join(repr(float(v)) for v in values)
    return params


def printable(name):
    """A file name for a message: bytes that are not UTF-8 as \\xNN."""
    return os.fsencode(name).decode("utf-8", "backslashreplace")


def check_names(files):
    """Refuses file names that are not UTF-8 (as the file system gives them
    to Python, with their bytes kept apart): the results line of a file
    names it in JSON, which holds UTF-8 text only, and a rerun knows a file
    done by that name."""
    for name in files:
        try:
            name.encode("utf-8")
        except UnicodeEncodeError:
            raise ValueError("%s: a file name that is not UTF-8: rename the file (the results name their files in "
                             "UTF-8)" % printable(name)) from None


def check_out_apart(out, files):
    """Refuses a results file that is one of the input files, by any path:
    the same device and inode, or the same resolved path where neither
    exists yet."""
    try:
        st = os.stat(out)
        identity = (st.st_dev, st.st_ino)
    except FileNotFoundError:
        identity = None
        resolved = os.path.realpath(out)
    for name in files:
        try:
            st = os.stat(name)
        except OSError:
            same = identity is None and os.path.realpath(name) == resolved
        else:
            same = (st.st_dev, st.st_ino) == identity
        if same:
            raise ValueError("%s: the results file is the input file %s: give the results another file"
                             % (printable(out), printable(name)))


# A JSON string (its escapes included) or one bracket.
_JSON_TOKEN = re.compile(rb'"(?:[^"\\]|\\.)*"|[\[\]{}]', re.S)


def nested_deeper_than(raw, limit):
    """Whether the arrays and objects of a JSON text nest deeper than limit,
    brackets inside strings not counted; a loop, not a recursion."""
    if raw.count(b"[") + raw.count(b"{") <= limit:
        return False
    depth = 0
    for token in _JSON_TOKEN.finditer(raw):
        c = raw[token.start()]
        if c in b"[{":
            depth += 1
            if depth > limit:
                return True
        elif c in b"]}":
            depth -= 1
    return False


def results_line_file(raw):
    """The file a results line names, and None; or None and why the line
    names no file."""
    if nested_deeper_than(raw, MAX_DEPTH):
        return None, "nested deeper than %d levels" % MAX_DEPTH
    try:
        record = json.loads(raw)
    except ValueError:
        return None, "not JSON"
    if isinstance(record, dict) and isinstance(record.get("file"), str):
        return record["file"], None
    return None, "names no file"


class ResultsFile:
    """The JSON Lines file a batch appends its results to, open from the
    reading of the lines already there to the last line written, under an
    exclusive lock (flock): a second batch on the same file is refused, and
    the lock is released when the file is closed or its process ends,
    killed or not.

    done holds the names of the files it has a line for. A last line without
    its newline (an interrupted write) is cut off; a line that names no file
    is left as it is and logged as FILE:LINE: skipped: WHY."""

    def __init__(self, path, log=None):
        self.path = path
        self.file = open(path, "a+b", buffering=0)
        try:
            try:
                fcntl.flock(self.file.fileno(), fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                raise ValueError("%s: another batch is writing its results to this file: let it end or give the "
                                 "results another file" % printable(path)) from None
            self.done = self._read(log)
        except BaseException:
            self.file.close()
            raise

    def _read(self, log):
        self.file.seek(0)
        data = self.file.readall()
        self.size = data.rfind(b"\n") + 1
        if self.size < len(data):
            self.file.truncate(self.size)
        done = set()
        for number, raw in enumerate(data[:self.size].split(b"\n")[:-1], 1):
            if not raw.strip():
                continue
            name, why = results_line_file(raw)
            if name is not None:
                done.add(name)
            elif log:
                log("%s:%d: skipped: %s" % (printable(self.path), number, why))
        return done

    def _append(self, data):
        return self.file.write(data)

    def write(self, line):
        """Appends one line whole, at once; or raises OSError (a full disk)
        having cut off the part of it that was written, where the file can
        still be cut, so that it ends with a whole line."""
        data = memoryview(line.encode("utf-8"))
        size = len(data)
        try:
            while data:
                data = data[self._append(data):]
        except OSError:
            try:
                self.file.truncate(self.size)
            except OSError:
                pass  # the cut line is dropped by the next run's reading
            raise
        self.size += size

    def close(self):
        self.file.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def open_results(out, files, log=None):
    """The results file of a batch of these files, once the file names and
    out are checked: ValueError for names that are not UTF-8, an out that is
    one of the files or held by another batch; OSError for an out that
    cannot be opened or read."""
    check_names(files)
    check_out_apart(out, files)
    return ResultsFile(out, log)


class BatchResult:
    """What a batch did: lines written (results and error lines), files left
    undone (a task lost too often; after a fault, every file without its
    line), the calibration seconds of each task and the wall time."""

    def __init__(self, files=(), done=(), verb="calibrated"):
        self.verb = verb
        names = list(dict.fromkeys(files))
        self.todo = [n for n in names if n not in done]
        self.written = 0
        self.errors = 0
        self.skipped = len(names) - len(self.todo)
        self.undone = []
        self.task_seconds = []
        self.wall_seconds = 0.0

    def summary(self):
        return "%d files %s (%d with an error line), %d already done, %d not done%s" % (
            self.written, self.verb, self.errors, self.skipped, len(self.undone),
            ": rerun the same command to %s them" % ("hindcast" if self.verb == "hindcast" else "calibrate")
            if self.undone else "")


class BatchFault(Exception):
    """A fault that stopped a batch (the scheduler lost, no worker, a worker
    that cannot import this package, the results no longer written): its
    message, and in result what the batch did until then."""

    def __init__(self, message, result=None):
        super().__init__(message)
        self.result = result


def worker_check():
    """On a worker: the Python it runs, and the version of this package it
    imports or why it imports none."""
    import sys
    try:
        import orvalis._orvalis  # noqa: F401
        from orvalis import __version__
    except Exception as e:
        return sys.executable, None, "%s: %s" % (type(e).__name__, e)
    return sys.executable, __version__, None


# Sent by value, as functions of __main__ are, so that a worker that cannot
# import this package still runs it.
worker_check.__module__ = "__main__"


def check_workers(client):
    """Raises BatchFault for a worker of the client that cannot import this
    package, or imports another version of it, naming the Python it runs.
    Run before the first task and again when a task could not be unpacked
    on its worker (ImportError): workers may join at any time."""
    from orvalis import __version__
    answers = client.run(worker_check, on_error="return")
    for address, answer in sorted(answers.items()):
        if isinstance(answer, OSError):
            continue  # a worker gone (killed, its job ended) since the scheduler last heard of it
        if isinstance(answer, BaseException):
            raise BatchFault("the worker at %s could not run a check of its Python: %s: %s" % (
                address, type(answer).__name__, answer))
        python, version, error = answer
        if error is not None:
            if python != sys.executable:
                how = "start the workers with a Python that has the package, e.g. %s -m dask worker ..." % (
                    sys.executable)
            else:
                how = "start the workers where it imports the package (as this batch does: its PYTHONPATH, " \
                      "its installation)"
            raise BatchFault("the worker at %s cannot import orvalis (%s): it runs %s; %s" % (
                address, error, python, how))
        if version != __version__:
            raise BatchFault("the worker at %s imports orvalis %s (it runs %s), this batch %s: install the same "
                             "version for every worker" % (address, version, python, __version__))


def scheduler_address(client):
    return getattr(client.scheduler, "address", None) or "?"


def run_batch(client, files, out, options, in_flight=None, log=None):
    """Calibrates (or hindcasts, see hindcast_options) the files not yet in
    out on the client's cluster, appending each line to out as its task
    finishes. out is a path, opened and locked
    here (see open_results), or a ResultsFile. At most in_flight tasks are
    submitted at a time (default: four per worker thread, at least 16), so
    that thousands of files cost the client little.

    Raises ValueError or OSError, before any task, for files and an out that
    open_results refuses; BatchFault when the workers cannot run the batch,
    when the scheduler is lost or out can no longer be written: the lines
    written are kept, and result.undone names every file without its line."""
    if not isinstance(out, ResultsFile):
        with open_results(out, files, log) as results:
            return run_batch(client, files, results, options, in_flight, log)

    from distributed import as_completed

    task, verb = task_of(options)
    by_file = options.get("params_by_file")
    result = BatchResult(files, out.done, verb)
    start = time.perf_counter()
    pending = iter(result.todo)
    futures = {}
    queue = as_completed()

    def lost():
        return BatchFault("lost the scheduler at %s" % scheduler_address(client))

    def submit_next():
        if client.status != "running":
            raise lost()
        name = next(pending, None)
        if name is not None:
            file_options = options
            if by_file is not None:
                file_options = dict(options, params=by_file.get(name), params_by_file=None)
            future = client.submit(task, os.path.abspath(name), name, file_options, pure=False)
            futures[future] = name
            queue.add(future)

    try:
        check_workers(client)
        if in_flight is None:
            threads = sum(client.nthreads().values()) or 1
            in_flight = max(16, 4 * threads)
        for _ in range(in_flight):
            submit_next()
        for future in queue:
            name = futures[future]
            try:
                line, failed, seconds = future.result()
            except Exception as e:  # a task lost too often, a cluster failure
                if client.status != "running":
                    raise lost() from None
                if isinstance(e, ImportError):
                    # A worker that joined after the check, where this
                    # package cannot be imported: said as the check says it.
                    check_workers(client)
                result.undone.append(name)
                if log:
                    log("%s: not %s: %s: %s" % (printable(name), verb, type(e).__name__, e))
            else:
                try:
                    out.write(line)
                except OSError as e:
                    raise BatchFault("%s: cannot write: %s" % (printable(out.path), e.strerror or e)) from None
                result.written += 1
                result.errors += failed
                result.task_seconds.append(seconds)
            del futures[future]
            future.release()
            submit_next()
    except BatchFault as fault:
        if client.status == "running":
            client.cancel(list(futures))
        result.undone += list(futures.values()) + list(pending)
        fault.result = result
        raise
    finally:
        result.wall_seconds = time.perf_counter() - start
    return result


def calibration_options(model="gr4j", criterion="nse", transform="none", warmup="", period="", fill=DEFAULT_FILL,
                        bounds="", step=None, seed=0, max_runs=0, fill_gaps=False, layers="",
                        reference_elevation="", precipitation_gradient="", lapse_rate=""):
    """The options of a batch, as 'orvalis calibrate' takes them (see
    orvalis.calibrate_file; fill_gaps is --fill-gaps; layers and
    reference_elevation are --layers and --reference-elevation, the text
    'Z1,...,ZN' and 'Z' in metres, for the models fed by the snow
    routine, and precipitation_gradient and lapse_rate the texts of
    --precipitation-gradient (per metre) and --lapse-rate (degrees C per
    metre), '' for the routine's defaults)."""
    return {"model": model, "criterion": criterion, "transform": transform, "warmup": warmup, "period": period,
            "fill": fill, "bounds": bounds, "step": step, "seed": seed, "max_runs": max_runs,
            "fill_gaps": bool(fill_gaps), "layers": layers or "", "reference_elevation": reference_elevation or "",
            "precipitation_gradient": precipitation_gradient or "", "lapse_rate": lapse_rate or ""}


def hindcast_options(model="gr4j", params=None, period="", every=1, members=_orvalis.FORECAST_MEMBERS,
                     leads=_orvalis.FORECAST_LEADS, seed=0, correct=False, fill=DEFAULT_FILL, fill_gaps=False,
                     params_by_file=None, params_from=None):
    """The options of a hindcast batch, as 'orvalis hindcast' takes them:
    params the text 'X1,...' for every file, or params_by_file each file's
    own (read_calibrations of the file params_from)."""
    return {"task": "hindcast", "model": model, "params": params, "period": period, "every": int(every),
            "members": int(members), "leads": int(leads), "seed": int(seed), "correct": bool(correct),
            "fill": fill, "fill_gaps": bool(fill_gaps), "params_by_file": params_by_file,
            "params_from": params_from}


def options_of(args):
    if args.task == "hindcast":
        return hindcast_options(**{name: getattr(args, name) for name in HINDCAST_OPTION_NAMES},
                                params_from=args.params_from)
    return calibration_options(**{name: getattr(args, name) for name in OPTION_NAMES})


def parser():
    p = argparse.ArgumentParser(
        prog="python3 -m orvalis.batch",
        description="Calibrates each FILE as 'orvalis calibrate MODEL FILE' does (or with --task hindcast "
                    "hindcasts it as 'orvalis hindcast MODEL FILE' does, one summary line per file), one Dask "
                    "task per file, "
                    "on the cluster at --scheduler or on a local cluster of --workers processes; appends one "
                    "JSON line per file to --out as tasks finish. A rerun with the same --out skips files "
                    "already done.",
        epilog="Input format and options: see 'orvalis calibrate --help' and 'orvalis hindcast --help'. --out is locked while the batch runs: a "
               "second batch on it is refused. Exit status: 0 every file done; 1 files the cluster could not "
               "calibrate (a rerun does them); 2 bad options or inputs, nothing written; 3 the run stopped on a "
               "fault (the scheduler unreachable or lost, no worker, a worker that cannot import orvalis, --out no "
               "longer written), the lines written kept; 130 interrupted.")
    p.add_argument("files", nargs="+", metavar="FILE", help="CSV 'date,rainfall,PE,observed', one catchment each")
    p.add_argument("--out", required=True, metavar="RESULTS.jsonl", help="JSON Lines file the results are appended to")
    p.add_argument("--scheduler", metavar="ADDRESS", help="address of a Dask scheduler, e.g. tcp://10.0.0.5:8786")
    p.add_argument("--scheduler-file", metavar="FILE", dest="scheduler_file",
                   help="the file 'dask scheduler --scheduler-file FILE' wrote, instead of --scheduler")
    p.add_argument("--workers", type=int, metavar="N",
                   help="worker processes of the local cluster when no --scheduler is given (default: every core)")
    p.add_argument("--task", default="calibrate", choices=TASKS, help="calibrate (default) or hindcast")
    p.add_argument("--model", default=MODEL_NAMES[0], choices=MODEL_NAMES, help="model (default %s)" % MODEL_NAMES[0])
    p.add_argument("--criterion", default="nse", help="nse, kge, kge2 or rmse (default nse)")
    p.add_argument("--transform", default="none", help="none, sqrt, log or inv, or a composite such as none+log (default none)")
    p.add_argument("--warmup", default="", help="FIRST:LAST or none (default: one year)")
    p.add_argument("--period", default="", help="FIRST:LAST (default: every row after the warm-up); hindcast: the "
                                                "first and last issue dates")
    p.add_argument("--fill", default=DEFAULT_FILL, help="S,R fill fractions (default %s)" % DEFAULT_FILL)
    p.add_argument("--bounds", default="", help="lo:hi,lo:hi,... one pair per parameter in model order")
    p.add_argument("--step", type=float, help="time step in hours (default %s)" % per_model("default_step", "{:g}".format))
    p.add_argument("--fill-gaps", action="store_true", dest="fill_gaps",
                   help="fill stamps missing between two rows with missing values instead of refusing the file")
    p.add_argument("--layers", default="", metavar="Z1,...,ZN",
                   help="mean elevations of the snow routine's equal-area layers, m (the models fed by the snow "
                        "routine, whose files hold a temperature column: 'date,rainfall,temperature,PE,observed')")
    p.add_argument("--reference-elevation", default="", metavar="Z", dest="reference_elevation",
                   help="elevation of the files' precipitation and temperature, m (with --layers)")
    p.add_argument("--precipitation-gradient", default="", metavar="BETA", dest="precipitation_gradient",
                   help="precipitation gradient of the snow layers, per metre (with --layers; default 0.0004)")
    p.add_argument("--lapse-rate", default="", metavar="L", dest="lapse_rate",
                   help="temperature lapse rate of the snow layers, degrees C per metre (with --layers; default "
                        "-0.0065)")
    p.add_argument("--seed", type=int, default=0, help="seed of the screening points (default 0)")
    p.add_argument("--max-runs", type=int, default=0, dest="max_runs",
                   help="model runs allowed per file (default %s)" % per_model("default_runs"))
    p.add_argument("--params", help="hindcast: the model's parameters X1,X2,... for every file")
    p.add_argument("--params-from", dest="params_from", metavar="CALIBRATIONS.jsonl",
                   help="hindcast: each file's parameters from the lines of a calibration batch")
    p.add_argument("--every", type=int, default=1, help="hindcast: days between issue dates (default 1)")
    p.add_argument("--members", type=int, default=_orvalis.FORECAST_MEMBERS,
                   help="hindcast: ensemble members (default %d)" % _orvalis.FORECAST_MEMBERS)
    p.add_argument("--leads", type=int, default=_orvalis.FORECAST_LEADS,
                   help="hindcast: lead times in days (default %d)" % _orvalis.FORECAST_LEADS)
    p.add_argument("--correct", action="store_true", help="hindcast: correct the members by the error model")
    p.add_argument("--timeout", type=float, default=60.0,
                   help="seconds to wait for the scheduler (and its --scheduler-file), then for its first worker "
                        "(default 60)")
    return p


def scheduler_file_address(path, timeout):
    """The address in the file 'dask scheduler --scheduler-file' writes,
    waited for as long as for the scheduler itself: the scheduler may be
    starting, the file caught half written."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            with open(path) as f:
                address = json.load(f)["address"]
            if isinstance(address, str):
                return address
        except (OSError, ValueError, KeyError, TypeError):
            pass
        if time.monotonic() > deadline:
            raise BatchFault("cannot reach the scheduler: no scheduler address in %s after %g s" % (
                printable(path), timeout))
        time.sleep(0.1)


def connect(args):
    """The client of the cluster the batch runs on, and the local cluster
    started for it (None on a scheduler of the user's), once a worker has
    joined; BatchFault where none can be had in --timeout seconds."""
    from distributed import Client, LocalCluster

    cluster = None
    where = args.scheduler
    if args.scheduler_file:
        where = scheduler_file_address(args.scheduler_file, args.timeout)
    try:
        if where:
            client = Client(where, timeout=args.timeout)
        else:
            workers = args.workers or os.cpu_count() or 1
            cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None)
            client = Client(cluster, timeout=args.timeout)
            where = cluster.scheduler_address
    except Exception as e:  # refused, timed out, no scheduler at that address
        if cluster is not None:
            disconnect(None, cluster)
        why = str(e) if isinstance(e, (OSError, asyncio.TimeoutError)) else "%s: %s" % (type(e).__name__, e)
        raise BatchFault("cannot reach the scheduler at %s: %s" % (where, why)) from None
    try:
        client.wait_for_workers(1, timeout=args.timeout)
    except (OSError, asyncio.TimeoutError):
        disconnect(client, cluster)
        raise BatchFault("no worker joined the scheduler at %s in %g s: start workers, or give a longer --timeout"
                         % (where, args.timeout)) from None
    return client, cluster


def quiet_dask():
    """Leaves to the batch's own lines what Dask's client logs below errors,
    with tracebacks, of a connection lost (the lines of a lost scheduler, of
    a worker gone)."""
    for name in ("distributed", "distributed.client"):
        logging.getLogger(name).setLevel(logging.ERROR)


def disconnect(client, cluster):
    """Closes the client and the local cluster, whatever state a fault left
    them in, and quietly: a client closed while it reconnects to a lost
    scheduler logs the tracebacks of its attempts, which the batch's own
    message says in one line."""
    logging.disable(logging.CRITICAL)
    try:
        for closing in (client, cluster):
            if closing is not None:
                try:
                    closing.close(timeout=10)
                except Exception:
                    pass
    finally:
        logging.disable(logging.NOTSET)


def collect_closed():
    """Collects, quietly, what the closed client and cluster leave in
    reference cycles, once nothing of the batch holds them. Dask's client can
    stop its event loop in the instant the timer of its message sends fires
    (a loaded machine): the timer's future then holds a TimeoutError that
    nothing awaits, and asyncio logs it whenever the future is collected,
    which would be at the interpreter's exit, after the summary line."""
    logging.disable(logging.CRITICAL)
    try:
        gc.collect()
    finally:
        logging.disable(logging.NOTSET)


def main(argv=None):
    args = parser().parse_args(argv)
    if args.task == "hindcast":
        for name, lowest, highest in (("every", 1, 2**31 - 1), ("members", 1, 100000), ("leads", 1, 3660)):
            if not lowest <= getattr(args, name) <= highest:
                parser().error("--%s: a whole number from %d to %d expected" % (name, lowest, highest))
    options = options_of(args)
    if args.seed < 0:
        parser().error("--seed: a whole number >= 0 expected")
    if args.max_runs < 0:
        parser().error("--max-runs: a positive number expected")
    if args.scheduler and args.scheduler_file:
        parser().error("--scheduler and --scheduler-file: give one of them")
    if args.workers is not None and args.workers < 1:
        parser().error("--workers: a positive number expected")
    if args.scheduler:
        from distributed.comm import get_address_host_port, parse_address
        try:
            if parse_address(args.scheduler)[0] != "inproc":  # within this process, no port
                get_address_host_port(args.scheduler)
        except ValueError as e:
            parser().error("--scheduler: %s" % e)

    def log(text):
        print("orvalis.batch: " + text, file=sys.stderr, flush=True)

    try:
        check_options(options)
        if options.get("params_from") is not None:
            options["params_by_file"] = read_calibrations(options["params_from"], options["model"])
        # Refusals, the lock and the reading of the results (a cut last
        # line dropped) before any cluster is started.
        results = open_results(args.out, args.files, log)
    except (ValueError, OSError) as e:
        log(str(e))
        return EXIT_REFUSED

    with results:
        client = cluster = None
        result = BatchResult(args.files, results.done, task_of(options)[1])
        fault = interrupted = None
        try:
            client, cluster = connect(args)
            quiet_dask()
            result = run_batch(client, args.files, results, options, log=log)
        except BatchFault as e:
            # Its message and what the batch did, not the exception: its
            # traceback holds the frames that hold the client.
            if e.result is not None:
                result = e.result
            else:
                result.undone = list(result.todo)
            fault = str(e)
        except KeyboardInterrupt:
            interrupted = True
        finally:
            # The client and the cluster closed and collected before the
            # batch's last lines, so that what Dask prints while they close
            # (a timeout on a loaded machine) or when they are collected
            # never follows its summary.
            disconnect(client, cluster)
            client = cluster = None
        collect_closed()
        if interrupted:
            log("interrupted: the lines written are kept; rerun the same command to go on")
            return EXIT_INTERRUPTED
        if fault is not None:
            log(fault)
            log(result.summary())
            return EXIT_FAULT
    log(result.summary())
    return EXIT_UNDONE if result.undone else EXIT_DONE


if __name__ == "__main__":
    sys.exit(main())
