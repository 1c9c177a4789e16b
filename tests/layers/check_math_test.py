#!/usr/bin/env python3
"""The check of the elementary functions on small synthetic trees: each
case writes one line of code into a routine file and expects the checker
to pass it or to refuse the call it names."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_math  # noqa: E402

# (file written, its line of code, the call refused or None)
CASES = (
    # Through the chooser, and the exact functions.
    ("models/gr4j.cpp", "const double T = orvalis::math::tanh(W);", None),
    ("raingen/generation.cpp", "namespace m = x; double a = math::log(v) * s;", None),
    ("models/gr4j.cpp", "double D = std::sqrt(std::sqrt(1.0 + y)) + std::fabs(std::floor(x));", None),
    ("evaluation/criteria.cpp", "double a = s.exp(x) + p->pow(x, 2.0);", None),
    ("models/gr4j.cpp", "// std::pow(x, 4.0) as a product", None),
    ("models/gr4j.cpp", "/* the old std::tanh(W)\n   and exp(x) */ int k;", None),
    ("catalog/shared.cpp", 'const char* h = "log = log(q + eps)";', None),
    ("models/gr4j.cpp", "double explained(double x); double logit = powered(x);", None),
    ("numerics/deterministic_math.h", "inline double exp(double x) { return std::exp(x); }", None),
    ("report/page.cpp", "double y = std::log10(x);", None),
    # Library calls, however written.
    ("models/gr4j.cpp", "const double T = std::tanh(W);", "std::tanh"),
    ("models/gr2m.cpp", "double r = std :: pow (x, 1.0 / 3.0);", "std :: pow"),
    ("evapotranspiration/radiation.cpp", "double H = acos(W);", "acos"),
    ("raingen/completion.cpp", "double f = ::exp(-w);", "::exp"),
    ("calibration/calibrate.cpp", "return __builtin_sinh(g);", "__builtin_sinh"),
    ("evaluation/criteria.cpp", "return logf(q + eps);", "logf"),
    ("series/arima_forecast.cpp", "long double z = std::expl(x);", "std::expl"),
    ("catalog/areg.cpp", "double c = cos(a) * 2.0;", "cos"),
    ("internal/forecast.h", "inline double g(double x) { return std::atan2(x, 1.0); }", "std::atan2"),
    ("models/gr4j.cpp", "double q = 2.0 * ns::exp(x);", "ns::exp"),
)


def write(root, path, text=""):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)


class CheckMathTest(unittest.TestCase):
    def test_each_call_is_passed_or_refused(self):
        for path, code, call in CASES:
            with self.subTest(file=path, code=code), tempfile.TemporaryDirectory() as root:
                write(root, path, "// a source\n" + code + "\n")
                problems = check_math.check(root)
                if call is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertTrue(problems[0].startswith(path + ":2: " + call + ": "), problems[0])

    def test_every_call_of_a_tree_is_listed_with_its_line_and_sets_the_status(self):
        with tempfile.TemporaryDirectory() as root:
            write(root, "models/a.cpp", "int k;\n/* a\n   comment */\ndouble y = std::pow(x, 2.5) + exp(x);\n")
            write(root, "calendar/b.cpp", "double z = std::sin(t);\n")
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                self.assertEqual(check_math.main(["check_math.py", root]), 1)
            lines = [line.split(": a library")[0] for line in printed.getvalue().splitlines()]
            self.assertEqual(lines, ["calendar/b.cpp:1: std::sin", "models/a.cpp:4: std::pow", "models/a.cpp:4: exp"])
            write(root, "models/a.cpp", "double y = orvalis::math::power_2_5(x);\n")
            write(root, "calendar/b.cpp", "double z = orvalis::math::sin(t);\n")
            self.assertEqual(check_math.main(["check_math.py", root]), 0)


if __name__ == "__main__":
    unittest.main()
