"""Builds and installs the package orvalis offline, from this repository:

    python3 -m venv --system-site-packages env
    env/bin/pip install --no-build-isolation --no-index ./python

The extension is built by the project's CMake (the same objects and flags as
every other surface), so building needs what the project's build needs:
cmake, a C++17 compiler, pybind11-dev, python3-dev, libcli11-dev and
nlohmann-json3-dev (scripts/install-deps.sh installs them)."""

import glob
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.join(os.path.abspath(self.build_temp), "cmake")
        subprocess.check_call([
            "cmake", "-S", ROOT, "-B", build,
            "-DORVALIS_SCILAB=OFF", "-DORVALIS_TESTS=OFF", "-DORVALIS_BENCH=OFF", "-DORVALIS_PYTHON=ON",
            "-DPython3_EXECUTABLE=" + sys.executable,
        ])
        subprocess.check_call(["cmake", "--build", build, "--target", "orvalis_python", "-j", str(os.cpu_count() or 1)])
        built = glob.glob(os.path.join(build, "python", "orvalis", "_orvalis*.so"))
        if len(built) != 1:
            raise RuntimeError("the build made no single extension module: %r" % built)
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    name="orvalis",
    version="0.1.0",
    description="ORVALIS hydrological toolbox: GR4J, GR2M, PE, routing, rain generator, criteria, calibration",
    packages=["orvalis"],
    ext_modules=[Extension("orvalis._orvalis", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.9",
    install_requires=["numpy"],
    extras_require={"batch": ["distributed"]},
    zip_safe=False,
)
