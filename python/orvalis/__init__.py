"""ORVALIS hydrological toolbox for Python.

The ten toolbox functions, the efficiency criteria, runs from a saved
state and calibration, ensemble forecasts and hindcasts, PE from daily temperatures and the snow routine, and
GR4J, GR5J and GR6J fed by it (GR4JSNOW, GR5JSNOW, GR6JSNOW),
on NumPy arrays. Every function runs the same
compiled routine as the Scilab toolbox and the ``orvalis`` command line:
results equal theirs to the bit.

Conventions:

- A series or a parameter vector is a 1-d array (a 2-d column or row is
  taken too); a 1-by-1 input is a number; a table is a 2-d array.
- Inputs that are contiguous float64 arrays are read in place, never
  written; others are converted to float64 first. Results are new arrays.
- Missing values: a rainfall, PE or flow that is negative, NaN or infinite
  is missing (the GR models, gap filling, row statistics, the rain
  estimation and the criteria all leave it out as their documentation
  says).
- Sizes: every array a call creates (each result, each copy of an input)
  holds at most 2**28 elements (2 GiB) unless raised with
  set_result_cap() or the environment variable
  ORVALIS_MAX_RESULT_ELEMENTS; a call over the cap raises ValueError
  before anything is read or allocated.
- A masked array with masked elements raises ValueError: fill them first
  (a.filled(numpy.nan) makes them missing values where the function has
  any).
- Arguments refused raise TypeError (wrong type) or ValueError (wrong size
  or value) with the message the Scilab toolbox gives, e.g.
  "GR4J: Wrong size for input argument #2: A vector of 4 elements expected."
- Depths are in one unit per time step (e.g. mm/day); time steps in hours.

Ensemble flow forecasts from a model state and hindcasts scored against
the observed flows: forecast() and hindcast().

The report page of a run ('orvalis report'): report(); of a calibration
('orvalis calibrate --report'): calibrate_file(..., report=PATH).

Calibration or hindcasts of many files, on one machine or a Dask cluster:
``python3 -m orvalis.batch --help``.
"""

from orvalis._functions import (  # noqa: F401
    AREG,
    AVRG,
    CALIBRATE,
    CONVDATE,
    CORRIGE,
    CRITERIA,
    CRITERION_NAMES,
    DEFAULT_FILL,
    FORECAST_LEADS,
    FORECAST_MEMBERS,
    ETP,
    GENEPAR,
    GENEPLUIE,
    GR2M,
    GR2MSTATE,
    GR1A,
    GR4J,
    GR4JSNOW,
    GR4JSTATE,
    GR5J,
    GR5JSNOW,
    GR6J,
    GR6JSNOW,
    MODELS,
    PEOUDIN,
    PROPAG,
    SNOW,
    SNOW_MODELS,
    TRANSFORM_NAMES,
    calibrate_file,
    forecast,
    hindcast,
    report,
    set_result_cap,
    trace,
)
from orvalis._orvalis import (  # noqa: F401
    DEFAULT_RESULT_CAP,
    GR1A_STATE_LENGTH,
    GR2M_STATE_LENGTH,
    GR4J_STATE_LENGTH,
    GR5J_STATE_LENGTH,
    GR6J_STATE_LENGTH,
    SNOW_MAX_LAYERS,
)

__version__ = "0.1.0"

__all__ = [
    "AREG", "AVRG", "CONVDATE", "GR4J", "GR2M", "ETP", "PROPAG", "GENEPAR", "GENEPLUIE", "CORRIGE",
    "CRITERIA", "CALIBRATE", "GR4JSTATE", "GR2MSTATE", "PEOUDIN", "SNOW", "GR4JSNOW", "GR5JSNOW", "GR6JSNOW",
    "calibrate_file", "forecast", "hindcast", "set_result_cap", "trace",
    "DEFAULT_RESULT_CAP", "GR4J_STATE_LENGTH", "GR2M_STATE_LENGTH", "SNOW_MAX_LAYERS", "MODELS", "SNOW_MODELS",
    "DEFAULT_FILL", "CRITERION_NAMES", "TRANSFORM_NAMES", "FORECAST_MEMBERS", "FORECAST_LEADS",
]
