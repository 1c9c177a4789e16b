"""What a short call of the Python package costs beyond its routine: each
function called through orvalis on 30 days of the example series, against
the same routine on the same inputs called from Python with no argument
handling (the module orvalis_routine_entry, built beside the benchmarks),
timed in this process and printed as a ratio and as the difference per call.

    PYTHONPATH=build/python:build/bench/python python3 bench/python/python_call_bench.py [--rounds 15]

The inputs are the ones a user holds: 1-d contiguous float64 arrays for the
series and parameters, Python numbers for the scalars, the fill fractions
and the start left to their defaults. Each round times a run of calls of the
package's function, then a run of the routine's; the fastest round of each
is kept (the least disturbed by the rest of the machine).
"""

import argparse
import os
import sys
import timeit

import numpy as np

import orvalis
import orvalis_routine_entry as entry
from orvalis.synthetic import read_forcing

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "examples", "synthetic-daily.csv")
DAYS = 30


def cases(P, E):
    """(name, the package's call, the routine's call) per function, the
    routine's inputs prepared."""
    X4 = np.array([350.0, 0.5, 90.0, 1.7])
    X2 = np.array([350.0, 0.8])
    temps = np.array([3.1, 4.0, 7.2, 10.1, 14.0, 17.5, 19.8, 19.4, 16.2, 11.9, 6.8, 3.9])
    lag = np.array([2.5, 3.0])
    entry.prepare_gr4j(24.0, X4, P, E)
    entry.prepare_gr2m(720.0, X2, P, E)
    entry.prepare_etp(float(DAYS), 24.0, 0.8, temps, 0.0)
    entry.prepare_propag(21.0, lag, P)
    return [
        ("GR4J", lambda: orvalis.GR4J(24, X4, P, E), entry.GR4J),
        ("GR2M", lambda: orvalis.GR2M(720, X2, P, E), entry.GR2M),
        ("ETP", lambda: orvalis.ETP(DAYS, 24, 0.8, temps), entry.ETP),
        ("PROPAG", lambda: orvalis.PROPAG(21, lag, P), entry.PROPAG),
    ]


def per_call(call, number):
    # Seconds per call over a run of number calls.
    return timeit.timeit(call, number=number) / number


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=15, help="rounds per function (default 15)")
    parser.add_argument("--calls", type=int, default=2000, help="calls per round (default 2000)")
    args = parser.parse_args(argv)

    _, rain, pe = read_forcing(EXAMPLE)
    P = np.ascontiguousarray(rain[:DAYS])
    E = np.ascontiguousarray(pe[:DAYS])
    print("Python call against its routine, %d days, fastest of %d rounds of %d calls:" % (DAYS, args.rounds,
                                                                                       args.calls))
    print("  %-8s %12s %12s %8s %14s" % ("function", "Python", "routine", "ratio", "over routine"))
    for name, package_call, routine_call in cases(P, E):
        package_call()  # the first call's one-time work left out
        python = routine = float("inf")
        # Interleaved, so that a slow spell of the machine falls on both.
        for _ in range(args.rounds):
            python = min(python, per_call(package_call, args.calls))
            routine = min(routine, per_call(routine_call, args.calls))
        print("  %-8s %9.2f us %9.2f us %8.2f %11.2f us" % (name, python * 1e6, routine * 1e6, python / routine,
                                                           (python - routine) * 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main())
