"""Calibration of many catchments, one Dask task per file.

    python3 -m orvalis.batch [--scheduler ADDRESS | --scheduler-file FILE] [--workers N] --out RESULTS.jsonl FILE...

Each FILE is calibrated as 'orvalis calibrate MODEL FILE' calibrates it
(the same input format and options), as one task on the Dask cluster whose
scheduler is at ADDRESS, or on a local cluster of N worker processes when
no address is given. Each result is appended to RESULTS.jsonl as one JSON
line, the line 'orvalis calibrate' writes for that file alone, as soon as
its task finishes, and flushed. A file the calibration refuses (a bad CSV,
too few observed flows) gives a line {"file": FILE, "error": MESSAGE}.

A rerun with the same --out skips every file that already has a line
there (give the files by the same names): an interrupted batch resumes
where it stopped and loses nothing. A line cut short by the interruption
is dropped and its file calibrated again.

Workers read the files themselves: on a cluster, the files (given by any
path, made absolute on the machine running this command) must be on a file
system every worker sees, and every worker needs this package installed
in the same version.
"""

import argparse
import json
import os
import sys
import time

from orvalis import _orvalis

OPTION_NAMES = ("model", "criterion", "transform", "warmup", "period", "fill", "bounds", "step", "seed", "max_runs",
                "fill_gaps")


def calibrate_task(path, name, options):
    """One task: the JSON line of the file (or its error line), whether it
    is an error line, and the seconds its calibration took on the worker."""
    start = time.perf_counter()
    try:
        line = _orvalis.calibrate_file(path, name, options["model"], options["criterion"], options["transform"],
                                       options["warmup"], options["period"], options["fill"], options["bounds"],
                                       options["step"], options["seed"], options["max_runs"],
                                       fill_gaps=options.get("fill_gaps", False))
        failed = False
    except ValueError as e:
        line = error_line(name, str(e))
        failed = True
    return line, failed, time.perf_counter() - start


def error_line(name, message):
    return json.dumps({"file": name, "error": message}, separators=(",", ":"), ensure_ascii=False) + "\n"


def check_options(options):
    """Raises ValueError, worded as 'orvalis calibrate' words it, for options
    it refuses, before any task is sent."""
    try:
        _orvalis.calibrate_file("", "", options["model"], options["criterion"], options["transform"],
                                options["warmup"], options["period"], options["fill"], options["bounds"],
                                options["step"], options["seed"], options["max_runs"],
                                fill_gaps=options.get("fill_gaps", False))
    except ValueError as e:
        if not str(e).startswith("FILE: "):
            raise


def files_done(out):
    """Names of the files RESULTS already holds a line for. A last line
    without its newline (an interrupted write) is cut off the file."""
    done = set()
    if not os.path.exists(out):
        return done
    with open(out, "rb+") as f:
        data = f.read()
        end = data.rfind(b"\n") + 1
        if end < len(data):
            f.truncate(end)
    for raw in data[:end].splitlines():
        try:
            record = json.loads(raw)
        except ValueError:
            continue
        if isinstance(record, dict) and isinstance(record.get("file"), str):
            done.add(record["file"])
    return done


class BatchResult:
    """What a batch did: lines written (results and error lines), files left
    undone by the cluster (a task lost too often, a cluster failure), the
    calibration seconds of each task and the wall time."""

    def __init__(self):
        self.written = 0
        self.errors = 0
        self.skipped = 0
        self.undone = []
        self.task_seconds = []
        self.wall_seconds = 0.0


def run_batch(client, files, out, options, in_flight=None, log=None):
    """Calibrates the files not yet in out on the client's cluster, appending
    each line to out as its task finishes. At most in_flight tasks are
    submitted at a time (default: four per worker thread, at least 16), so
    that thousands of files cost the client little."""
    from distributed import as_completed

    result = BatchResult()
    names = list(dict.fromkeys(files))
    done = files_done(out)
    todo = [n for n in names if n not in done]
    result.skipped = len(names) - len(todo)
    if in_flight is None:
        threads = sum(client.nthreads().values()) or 1
        in_flight = max(16, 4 * threads)

    start = time.perf_counter()
    pending = iter(todo)
    futures = {}

    def submit_next(queue):
        for name in pending:
            future = client.submit(calibrate_task, os.path.abspath(name), name, options, pure=False)
            futures[future] = name
            queue.add(future)
            return

    with open(out, "a", encoding="utf-8") as sink:
        queue = as_completed()
        for _ in range(in_flight):
            submit_next(queue)
        for future in queue:
            name = futures.pop(future)
            try:
                line, failed, seconds = future.result()
            except Exception as e:  # a task lost too often, a cluster failure
                result.undone.append(name)
                if log:
                    log("%s: not calibrated: %s: %s" % (name, type(e).__name__, e))
            else:
                sink.write(line)
                sink.flush()
                result.written += 1
                result.errors += failed
                result.task_seconds.append(seconds)
            future.release()
            submit_next(queue)
    result.wall_seconds = time.perf_counter() - start
    return result


def calibration_options(model="gr4j", criterion="nse", transform="none", warmup="", period="", fill="0.6,0.7",
                        bounds="", step=None, seed=0, max_runs=0, fill_gaps=False):
    """The options of a batch, as 'orvalis calibrate' takes them (see
    orvalis.calibrate_file; fill_gaps is --fill-gaps)."""
    return {"model": model, "criterion": criterion, "transform": transform, "warmup": warmup, "period": period,
            "fill": fill, "bounds": bounds, "step": step, "seed": seed, "max_runs": max_runs,
            "fill_gaps": bool(fill_gaps)}


def options_of(args):
    return calibration_options(**{name: getattr(args, name) for name in OPTION_NAMES})


def parser():
    p = argparse.ArgumentParser(
        prog="python3 -m orvalis.batch",
        description="Calibrates each FILE as 'orvalis calibrate MODEL FILE' does, one Dask task per file, "
                    "on the cluster at --scheduler or on a local cluster of --workers processes; appends one "
                    "JSON line per file to --out as tasks finish. A rerun with the same --out skips files "
                    "already done.",
        epilog="Input format and options: see 'orvalis calibrate --help'.")
    p.add_argument("files", nargs="+", metavar="FILE", help="CSV 'date,rainfall,PE,observed', one catchment each")
    p.add_argument("--out", required=True, metavar="RESULTS.jsonl", help="JSON Lines file the results are appended to")
    p.add_argument("--scheduler", metavar="ADDRESS", help="address of a Dask scheduler, e.g. tcp://10.0.0.5:8786")
    p.add_argument("--scheduler-file", metavar="FILE", dest="scheduler_file",
                   help="the file 'dask scheduler --scheduler-file FILE' wrote, instead of --scheduler")
    p.add_argument("--workers", type=int, metavar="N",
                   help="worker processes of the local cluster when no --scheduler is given (default: every core)")
    p.add_argument("--model", default="gr4j", choices=("gr4j", "gr2m"), help="model (default gr4j)")
    p.add_argument("--criterion", default="nse", help="nse, kge, kge2 or rmse (default nse)")
    p.add_argument("--transform", default="none", help="none, sqrt, log or inv (default none)")
    p.add_argument("--warmup", default="", help="FIRST:LAST or none (default: one year)")
    p.add_argument("--period", default="", help="FIRST:LAST (default: every row after the warm-up)")
    p.add_argument("--fill", default="0.6,0.7", help="S,R fill fractions (default 0.6,0.7)")
    p.add_argument("--bounds", default="", help="lo:hi,lo:hi,... one pair per parameter in model order")
    p.add_argument("--step", type=float, help="time step in hours (default 24 for gr4j, 720 for gr2m)")
    p.add_argument("--fill-gaps", action="store_true", dest="fill_gaps",
                   help="fill stamps missing between two rows with missing values instead of refusing the file")
    p.add_argument("--seed", type=int, default=0, help="seed of the screening points (default 0)")
    p.add_argument("--max-runs", type=int, default=0, dest="max_runs",
                   help="model runs allowed per file (default 500 for gr4j, 100 for gr2m)")
    p.add_argument("--timeout", type=float, default=60.0,
                   help="seconds to wait for the scheduler and its first worker (default 60)")
    return p


def main(argv=None):
    args = parser().parse_args(argv)
    options = options_of(args)
    if args.seed < 0:
        parser().error("--seed: a whole number >= 0 expected")
    if args.max_runs < 0:
        parser().error("--max-runs: a positive number expected")
    if args.scheduler and args.scheduler_file:
        parser().error("--scheduler and --scheduler-file: give one of them")
    if args.workers is not None and args.workers < 1:
        parser().error("--workers: a positive number expected")
    try:
        check_options(options)
        # The results file can be written (and a cut last line is dropped)
        # before any cluster is started.
        files_done(args.out)
        open(args.out, "a").close()
    except (ValueError, OSError) as e:
        print("orvalis.batch: %s" % e, file=sys.stderr)
        return 2

    from distributed import Client, LocalCluster

    def log(text):
        print("orvalis.batch: " + text, file=sys.stderr, flush=True)

    cluster = None
    if args.scheduler or args.scheduler_file:
        client = Client(args.scheduler, scheduler_file=args.scheduler_file, timeout=args.timeout)
    else:
        workers = args.workers or os.cpu_count() or 1
        cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None)
        client = Client(cluster, timeout=args.timeout)
    try:
        client.wait_for_workers(1, timeout=args.timeout)
        result = run_batch(client, args.files, args.out, options, log=log)
    except KeyboardInterrupt:
        log("interrupted: the lines written are kept; rerun the same command to go on")
        return 130
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    log("%d files calibrated (%d with an error line), %d already done, %d not done%s" % (
        result.written, result.errors, result.skipped, len(result.undone),
        ": rerun the same command to calibrate them" if result.undone else ""))
    return 1 if result.undone else 0


if __name__ == "__main__":
    sys.exit(main())
