"""Synthetic catchments with known parameters, for trying and testing the
calibration: the rainfall and PE of a forcing series (such as the example
series shipped with the toolbox, 'date,rainfall,pe'), scaled per
catchment, and the flows GR4J gives them with the catchment's parameters
as the observed flows, some of them missing."""

import os

import numpy as np

from orvalis._functions import GR4J


def read_forcing(path):
    """Dates, rainfall and PE of a CSV 'date,rainfall,pe' with a header."""
    dates, rain, pe = [], [], []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f):
            fields = line.strip().split(",")
            if number == 0 and not fields[0][:1].isdigit():
                continue
            if len(fields) < 3:
                continue
            dates.append(fields[0])
            rain.append(float(fields[1]))
            pe.append(float(fields[2]))
    return dates, np.array(rain), np.array(pe)


def catchment_parameters(count):
    """count GR4J parameter sets spread over the usual ranges (X1 100-1200
    mm, X2 -3-1 mm/day, X3 20-300 mm, X4 1.1-3 days), the same every time."""
    k = np.arange(count)
    # Fractional parts of multiples of irrational numbers: a low-discrepancy
    # spread without a random generator.
    u = [np.modf((k + 1) * a)[0] for a in (0.7548776662, 0.5698402910, 0.4142135624, 0.3183098862)]
    return np.column_stack([100 + 1100 * u[0], -3 + 4 * u[1], 20 + 280 * u[2], 1.1 + 1.9 * u[3]])


def write_catchments(forcing_csv, folder, count, years=None, missing_every=37):
    """Writes count files catchment-NNN.csv 'date,rainfall,PE,observed' to
    folder; returns their paths and the parameters each was made with.
    Catchment k has its rainfall scaled by 0.8 + 0.4 k / count; every
    missing_every-th observed flow is NA. years keeps the first years of
    the forcing only (365 rows a year)."""
    dates, rain, pe = read_forcing(forcing_csv)
    if years is not None:
        rows = min(len(dates), int(round(365 * years)))
        dates, rain, pe = dates[:rows], rain[:rows], pe[:rows]
    params = catchment_parameters(count)
    os.makedirs(folder, exist_ok=True)
    paths = []
    for k in range(count):
        P = rain * (0.8 + 0.4 * k / max(count, 1))
        Q = GR4J(24, params[k], P, pe)[0]
        path = os.path.join(folder, "catchment-%03d.csv" % k)
        with open(path, "w", encoding="utf-8") as f:
            f.write("date,rainfall,pe,observed\n")
            for i, date in enumerate(dates):
                q = "NA" if missing_every and i % missing_every == missing_every - 1 else repr(float(Q[i]))
                f.write("%s,%r,%r,%s\n" % (date, float(P[i]), float(pe[i]), q))
        paths.append(path)
    return paths, params
