#!/usr/bin/env python3
"""The include checker on small synthetic trees: each case writes one file
with one include into a tree holding a header of every layer, and expects
the checker to pass it or to refuse it for the reason given."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

HEADERS = (
    "include/orvalis.h",
    "numerics/deterministic_math.h",
    "models/sweep.h",
    "internal/date_code.h",
    "catalog/catalog.h",
    "report/report_page.h",
    "io/text_io.h",
    "cli/commands.h",
    "gateway/classic_frame.h",
    "python/src/arrays.h",
    "tests/cli/cli_fixture.h",
)

# (file written, its include, expected reason in the message or None)
CASES = (
    # Down the layers, and within a layer.
    ("models/gr4j.cpp", '"orvalis.h"', None),
    ("models/gr4j.cpp", '"numerics/deterministic_math.h"', None),
    ("catalog/gr4j.cpp", '"numerics/deterministic_math.h"', None),
    ("numerics/deterministic_math.h", '"orvalis.h"', None),
    ("calendar/convdate.cpp", '"internal/date_code.h"', None),
    ("raingen/generation.cpp", '"models/sweep.h"', None),
    ("catalog/etp.cpp", '"internal/date_code.h"', None),
    ("report/water_balance.cpp", '"catalog/catalog.h"', None),
    ("io/series_io.cpp", '"io/text_io.h"', None),
    ("io/report_run.cpp", '"report/report_page.h"', None),
    ("cli/main.cpp", '"io/text_io.h"', None),
    ("cli/main.cpp", "<CLI/CLI.hpp>", None),
    ("python/src/module.cpp", '"arrays.h"', None),
    ("gateway/scilab6/gateway.cpp", '"gateway/classic_frame.h"', None),
    ("gateway/scilab6/gateway.cpp", '"api_scilab.h"', None),
    ("tests/cli/state_test.cpp", '"cli_fixture.h"', None),
    ("tests/gr4j_test.cpp", '"models/sweep.h"', None),
    ("fuzz/fuzz_csv.cpp", '"cli/commands.h"', None),
    # Back up the layers.
    ("include/orvalis.h", '"catalog/catalog.h"', "later layer (catalog)"),
    ("include/orvalis.h", '"numerics/deterministic_math.h"', "later layer (numerics)"),
    ("numerics/deterministic_math.h", '"models/sweep.h"', "later layer (routines)"),
    ("numerics/deterministic_math.h", '"internal/date_code.h"', "later layer (routines)"),
    ("models/gr4j.cpp", '"catalog/catalog.h"', "later layer (catalog)"),
    ("catalog/catalog.cpp", '"io/text_io.h"', "later layer (io)"),
    ("report/report_page.cpp", '"io/text_io.h"', "later layer (io)"),
    ("io/pe_source.cpp", '"cli/commands.h"', "later layer (surface)"),
    ("catalog/shared.cpp", '"../cli/commands.h"', "later layer (surface)"),
    ("models/gr4j.cpp", '"tests/cli/cli_fixture.h"', "no layer may"),
    # Across surfaces.
    ("python/src/calibrate_file.cpp", '"cli/commands.h"', "another surface (cli/)"),
    ("gateway/gateway.cpp", '"python/src/arrays.h"', "another surface (python/)"),
    # The routines' own headers.
    ("catalog/areg.cpp", '"models/sweep.h"', "routine folder's own header"),
    ("io/state_run.cpp", '"models/sweep.h"', "routine folder's own header"),
    ("cli/main.cpp", '"internal/date_code.h"', "private to the routines"),
    # The option parser.
    ("io/pe_source.cpp", "<CLI/CLI.hpp>", "option parser belongs to cli/"),
    ("python/src/module.cpp", "<CLI/App.hpp>", "option parser belongs to cli/"),
)


def write(root, path, text=""):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)


class CheckLayersTest(unittest.TestCase):
    def test_each_include_is_passed_or_refused_for_its_reason(self):
        for path, include, reason in CASES:
            with self.subTest(file=path, include=include), tempfile.TemporaryDirectory() as root:
                for h in HEADERS:
                    write(root, h)
                write(root, path, "// a source\n#include " + include + "\n\nint x;\n")
                problems = check_layers.check(root)
                if reason is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertTrue(problems[0].startswith(path + ":2: #include " + include + ": "), problems[0])
                    self.assertIn(reason, problems[0])

    def test_every_refusal_of_a_tree_is_listed_and_sets_the_status(self):
        with tempfile.TemporaryDirectory() as root:
            for h in HEADERS:
                write(root, h)
            write(root, "io/a.cpp", '#include "cli/commands.h"\n#include "io/text_io.h"\n')
            write(root, "catalog/b.cpp", '  #  include "report/report_page.h"\n')
            write(root, "build/io/generated.cpp", '#include "cli/commands.h"\n')
            self.assertEqual(check_layers.check(root), [
                'catalog/b.cpp:1: #include "report/report_page.h": includes a later layer (report)',
                'io/a.cpp:1: #include "cli/commands.h": includes a later layer (surface)',
            ])
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                self.assertEqual(check_layers.main(["check_layers.py", root]), 1)
            self.assertEqual(printed.getvalue().count("\n"), 2)
            os.remove(os.path.join(root, "io/a.cpp"))
            os.remove(os.path.join(root, "catalog/b.cpp"))
            self.assertEqual(check_layers.main(["check_layers.py", root]), 0)


if __name__ == "__main__":
    unittest.main()
