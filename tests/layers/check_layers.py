#!/usr/bin/env python3
"""Checks that every #include of the sources follows the layer order.

    include/  ->  numerics/  ->  routines (calendar/, models/, ..., internal/)
              ->  catalog/  ->  report/  ->  io/  ->  surfaces (cli/, gateway/, toolbox/, python/)

numerics/ is the bottom routine layer: the elementary functions the results
are computed with, which every later layer may include and which includes
no routine.

A file may include headers of its own layer and of the layers before it,
never of a later one. Besides:
- a routine folder's own headers (models/sweep.h, ...) are private to the
  routines: the layers after them reach the routines through include/orvalis.h
  and the headers shared in internal/; surfaces include neither;
- each surface includes its own files and the layers before it, never
  another surface's;
- only cli/ includes the option parser (<CLI/...>);
- tests/, bench/, fuzz/, examples/ and classichost/ (the stand-in host the
  tests load the classic gateway into) may include anything of the layers.

Quoted includes are looked up beside the including file, then from the
root and from include/; one found in none of them is a system or host
header (Scilab's, for instance) and is left alone.

Usage: check_layers.py [ROOT]    (ROOT defaults to the source tree)
Prints one line per include out of order and exits with status 1 if any.
"""

import os
import re
import sys

NUMERICS = ("numerics",)
ROUTINES = ("calendar", "models", "evapotranspiration", "raingen", "series",
            "evaluation", "calibration", "trace", "forecast", "internal")
SURFACES = ("cli", "gateway", "toolbox", "python")
ANYTHING = ("tests", "bench", "fuzz", "examples", "classichost")

# Rank of each layer; the surfaces share the last rank.
RANK = {"include": 0, "numerics": 1, "routines": 2, "catalog": 3, "report": 4, "io": 5, "surface": 6}

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".cxx")
SKIPPED_DIRS = {".git", "build", "node_modules", "__pycache__"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def top_folder(path):
    """First folder of a path relative to the root ('' for a file at the root)."""
    parts = path.split("/")
    return parts[0] if len(parts) > 1 else ""


def layer_of(path):
    """The layer of a file: a key of RANK, 'anything', or None outside the layers."""
    top = top_folder(path)
    if top == "include":
        return "include"
    if top in NUMERICS:
        return "numerics"
    if top in ROUTINES:
        return "routines"
    if top in ("catalog", "report", "io"):
        return top
    if top in SURFACES:
        return "surface"
    if top in ANYTHING:
        return "anything"
    return None


def resolve(root, including, name):
    """The included file relative to root, or None when it is not in the tree."""
    here = os.path.dirname(including)
    for base in (here, "", "include"):
        candidate = os.path.normpath(os.path.join(base, name))
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def refusal(including, included):
    """Why including may not include included, or None when it may."""
    source, target = layer_of(including), layer_of(included)
    if source in (None, "anything") or target is None:
        return None
    if target == "anything":
        return "includes a file of " + top_folder(included) + "/, which no layer may"
    if RANK[target] > RANK[source]:
        return "includes a later layer (" + target + ")"
    if target == "surface" and top_folder(included) != top_folder(including):
        return "includes another surface (" + top_folder(included) + "/)"
    if target == "routines" and source != "routines":
        if source == "surface":
            return "includes a header private to the routines"
        if top_folder(included) != "internal":
            return ("includes a routine folder's own header: "
                    "use include/orvalis.h or a header shared in internal/")
    return None


def sources(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS)
        for f in sorted(files):
            if f.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, f), root).replace(os.sep, "/")


def check(root):
    """Lines 'FILE:LINE: #include ...: why' for every include out of order."""
    problems = []
    for path in sources(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quote, name = m.groups()
                shown = "%s:%d: #include %s" % (path, number, quote + name + ('"' if quote == '"' else ">"))
                if quote == "<":
                    if name.startswith("CLI/") and top_folder(path) != "cli" and layer_of(path) != "anything":
                        problems.append(shown + ": the option parser belongs to cli/")
                    continue
                included = resolve(root, path, name)
                if included is None:
                    continue
                why = refusal(path, included)
                if why:
                    problems.append(shown + ": " + why)
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    problems = check(os.path.abspath(root))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
