"""The offline install the README gives: a virtual environment that sees
Debian's packages, pip with no package index and no build isolation, the
package built from a copy of the repository; then orvalis imported from
there gives the bits of the build tree's module."""

import os
import shutil
import subprocess
import sys

import numpy as np
import pytest

import orvalis
from conftest import assert_bits


def copy_repository(source, target):
    # The sources only: no build trees, no version control.
    def ignored(folder, names):
        if os.path.abspath(folder) == os.path.abspath(source):
            return [n for n in names if n.startswith("build") or n in (".git", "out", "bench-results")]
        return [n for n in names if n in ("__pycache__", "build") or n.endswith(".egg-info")]
    shutil.copytree(source, target, ignore=ignored)


def test_pip_installs_the_package_offline_into_a_virtual_environment(tmp_path):
    source = os.environ.get("ORVALIS_SOURCE_DIR", "")
    if not os.path.isfile(os.path.join(source, "python", "setup.py")):
        pytest.skip("ORVALIS_SOURCE_DIR names no source tree (the tests are run by ctest)")
    copy_repository(source, tmp_path / "src")
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PIP_INDEX_URL")}
    env["PIP_NO_INDEX"] = "1"
    env["PIP_DISABLE_PIP_VERSION_CHECK"] = "1"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(tmp_path / "env")], check=True,
                   timeout=120, env=env)
    python = str(tmp_path / "env" / "bin" / "python")
    install = subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
                              str(tmp_path / "src" / "python")], capture_output=True, text=True, timeout=600,
                             env=env, cwd=tmp_path)
    assert install.returncode == 0, install.stdout[-3000:] + install.stderr[-3000:]

    P = np.abs(np.sin(np.arange(400.0))) * 12.0
    E = np.full(400, 2.5)
    np.save(tmp_path / "forcing.npy", np.vstack([P, E]))
    script = ("import sys, numpy as np, orvalis, orvalis.batch\n"
              "P, E = np.load(sys.argv[1])\n"
              "print(orvalis.__file__)\n"
              "np.save(sys.argv[2], orvalis.GR4J(24, [350, 0, 90, 1.7], P, E)[0])\n")
    run = subprocess.run([python, "-c", script, str(tmp_path / "forcing.npy"), str(tmp_path / "Q.npy")],
                         capture_output=True, text=True, timeout=120, env=env, cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip().startswith(str(tmp_path / "env"))
    assert_bits(np.load(tmp_path / "Q.npy"), orvalis.GR4J(24, [350, 0, 90, 1.7], P, E)[0])
