"""Throughput of the batch calibration on 1, 2, 4, ... Dask workers of this
machine, as a speed-up against one worker, and the scheduling overhead per
task against the calibration time.

    PYTHONPATH=build/python python3 python/bench/batch_scaling.py [--catchments 96] [--workers 1,2,4,8]

Synthetic catchments of known parameters are made from the example series
(five years of daily data each); every worker count calibrates all of them
on a fresh local cluster of that many single-threaded worker processes
(started, and each worker's import of the package made, before the clock
starts). Per task, the overhead is the worker time not spent calibrating:
(workers x wall time - sum of the calibration times) / tasks, which holds
scheduling, transfers, writing the line and the idle tail at the end. The
round trip of an empty task on one worker is reported beside it.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "examples", "synthetic-daily.csv")


def empty_task(x):
    return x


def worker_counts(text):
    if text:
        return [int(w) for w in text.split(",")]
    cores = os.cpu_count() or 1
    counts, w = [], 1
    while w < cores:
        counts.append(w)
        w *= 2
    return counts + [cores]


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--catchments", type=int, default=96)
    p.add_argument("--workers", default="", help="comma-separated worker counts (default 1, 2, 4, ... every core)")
    p.add_argument("--max-runs", type=int, default=0, help="model runs per calibration (default 500)")
    p.add_argument("--forcing", default=EXAMPLE, help="forcing series 'date,rainfall,pe'")
    args = p.parse_args()

    from distributed import Client, LocalCluster

    from orvalis import batch
    from orvalis.synthetic import write_catchments

    options = batch.calibration_options(max_runs=args.max_runs)
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        paths, _ = write_catchments(args.forcing, folder, args.catchments)
        for workers in worker_counts(args.workers):
            with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                              dashboard_address=None) as cluster, Client(cluster) as client:
                client.wait_for_workers(workers)
                client.run(lambda: __import__("orvalis.batch"))
                round_trip = None
                if workers == 1:
                    start = time.perf_counter()
                    for k in range(200):
                        client.submit(empty_task, k, pure=False).result()
                    round_trip = (time.perf_counter() - start) / 200
                out = os.path.join(folder, "results-%d.jsonl" % workers)
                result = batch.run_batch(client, paths, out, options)
            assert result.written == len(paths) and not result.undone and result.errors == 0
            calibration = sum(result.task_seconds)
            overhead = (workers * result.wall_seconds - calibration) / len(paths)
            rows.append((workers, result.wall_seconds, calibration / len(paths), overhead, round_trip))

    base = rows[0][1] * rows[0][0]
    print("%d catchments of %s, %s model runs each, %d cores" % (
        args.catchments, os.path.basename(args.forcing), args.max_runs or "500", os.cpu_count() or 1))
    print("%7s %9s %9s %9s %10s %12s %13s %10s" % ("workers", "wall s", "files/s", "speed-up", "efficiency",
                                                 "calib s/task", "overhead ms", "overhead %"))
    for workers, wall, calib, overhead, _ in rows:
        speed_up = base / wall
        print("%7d %9.2f %9.2f %9.2f %9.0f%% %12.3f %13.1f %9.1f%%" % (
            workers, wall, args.catchments / wall, speed_up, 100 * speed_up / workers, calib, 1000 * overhead,
            100 * overhead / calib))
    trips = [r[4] for r in rows if r[4] is not None]
    if trips:
        print("round trip of an empty task on one worker: %.2f ms" % (1000 * statistics.mean(trips)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
