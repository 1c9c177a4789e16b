#!/usr/bin/env python3
"""The check of the SLEEF functions on headers naming a variant each: the
portable C functions pass, the variant built for fused multiply-add and the
entry point that dispatches by CPU are refused.

Usage: check_sleef_test.py LIBRARY    (libsleef.so)
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_sleef  # noqa: E402

LIBRARY = None

# (function named, the reason it is refused or None)
CASES = (
    ("Sleef_tanhd1_u10purec", None),
    ("Sleef_cbrtd1_u10purec", None),
    ("Sleef_expd1_u10purecfma", "an instruction of FMA or AVX"),
    ("Sleef_expd2_u10", "a call or jump out of the function"),
    ("Sleef_nosuchd1_u10purec", "not in the library"),
)


class CheckSleefTest(unittest.TestCase):
    def test_each_variant_is_passed_or_refused_for_its_reason(self):
        table = check_sleef.symbols(LIBRARY)
        for name, reason in CASES:
            with self.subTest(function=name):
                why = check_sleef.refusals(LIBRARY, name, table.get(name))
                if reason is None:
                    self.assertEqual(why, [])
                else:
                    self.assertTrue(why)
                    self.assertIn(reason, why[0])

    def test_the_functions_a_header_names_are_found(self):
        with tempfile.TemporaryDirectory() as root:
            header = os.path.join(root, "math.h")
            with open(header, "w") as f:
                f.write("// Sleef_sind1_u10purec(x) in a comment counts too\n"
                        "inline double e(double x) { return Sleef_expd1_u10purec(x); }\n")
            self.assertEqual(check_sleef.functions_named(header), ["Sleef_expd1_u10purec", "Sleef_sind1_u10purec"])
            self.assertEqual(check_sleef.main(["check_sleef.py", header, LIBRARY]), 0)


if __name__ == "__main__":
    LIBRARY = sys.argv.pop(1)
    unittest.main()
