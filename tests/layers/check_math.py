#!/usr/bin/env python3
"""Checks that the routines compute their results with the elementary
functions of numerics/deterministic_math.h only.

The C library's exp, log, pow, sin, tanh ... pick a variant by CPU when a
program starts, so their bits differ from one machine to the next. In the
routine folders and the catalog, any call of such a function other than
through orvalis::math (std::pow, ::exp, an unqualified log, __builtin_sin,
the float and long double forms) is refused. The exact functions (sqrt,
fabs, floor, fmod ...) are not looked at. Comments and string literals are
skipped.

Usage: check_math.py [ROOT]    (ROOT defaults to the source tree)
Prints one line per call refused and exits with status 1 if any.
"""

import os
import re
import sys

CHECKED = ("calendar", "models", "evapotranspiration", "raingen", "series", "evaluation",
           "calibration", "trace", "forecast", "internal", "catalog")
# The one place the functions are chosen.
CHOOSER = "numerics/deterministic_math.h"

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".cxx")

TRANSCENDENTAL = ("exp", "exp2", "exp10", "expm1", "log", "log2", "log10", "log1p", "logb", "pow",
                  "sin", "cos", "tan", "sincos", "asin", "acos", "atan", "atan2", "sinh", "cosh",
                  "tanh", "asinh", "acosh", "atanh", "cbrt", "hypot", "erf", "erfc", "tgamma",
                  "lgamma")
CALL = re.compile(r"(?<![\w.>])((?:[A-Za-z_]\w*\s*)?::\s*)?(?:__builtin_)?(" + "|".join(TRANSCENDENTAL)
                  + r")[fl]?\s*\(")
ALLOWED_QUALIFIER = re.compile(r"^(?:orvalis\s*::\s*)?math\s*::\s*$")

# Comments and literals, replaced by blanks of the same lines.
HIDDEN = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def code_of(text):
    """The text with comments and literals blanked, line breaks kept."""
    return HIDDEN.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def refused_calls(text):
    """(line, call) for each call of a library transcendental function."""
    code = code_of(text)
    found = []
    for m in CALL.finditer(code):
        qualifier = m.group(1) or ""
        if qualifier and ALLOWED_QUALIFIER.match(qualifier):
            continue
        line = code.count("\n", 0, m.start()) + 1
        found.append((line, m.group(0).rstrip("(").strip()))
    return found


def sources(root):
    for top in CHECKED:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, f), root).replace(os.sep, "/")


def check(root):
    """Lines 'FILE:LINE: CALL: why' for every call refused."""
    problems = []
    for path in sources(root):
        if path == CHOOSER:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for line, call in refused_calls(text.read()):
                problems.append("%s:%d: %s: a library function whose bits depend on the CPU; "
                                "use orvalis::math (%s)" % (path, line, call, CHOOSER))
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    problems = check(os.path.abspath(root))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
