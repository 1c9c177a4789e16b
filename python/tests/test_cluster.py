"""The batch on a real Dask cluster on this machine: a scheduler and two
workers on 127.0.0.1, 24 catchments checked against 'orvalis calibrate',
then a second batch with one worker killed in its middle; a batch killed
outright, a second batch on its results refused, then the first resumed;
the faults that stop a batch: its scheduler killed, no worker, a worker
that cannot import the package."""

import contextlib

import fcntl
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

import pytest

from conftest import calibrate_cli
from orvalis.synthetic import write_catchments

pytest.importorskip("distributed")
if shutil.which("dask") is None:
    pytest.skip("the dask command (python3-distributed) is not installed", allow_module_level=True)

CATCHMENTS = 24
OPTIONS = ["--max-runs", "300"]


def start(args, log, env=None, cwd=None):
    # A process group of its own, killed whole at the end.
    return subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT, start_new_session=True,
                            env=dict(os.environ) if env is None else env, cwd=cwd)


def stop(process):
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    process.wait(timeout=30)


def lines_of(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [line for line in f.read().splitlines(keepends=True) if line.endswith("\n")]


def wait_for_lines(path, count, process, timeout=120):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if len(lines_of(path)) >= count:
            return
        assert process.poll() is None, "the batch ended before writing %d lines" % count
        time.sleep(0.01)
    pytest.fail("no %d lines in %s after %d s" % (count, path, timeout))


def wait_for_a_task_on(address, name, process, timeout=60):
    """Returns once the worker of that name is calibrating a file."""
    from distributed import Client
    with Client(address, timeout=30) as client:
        workers = client.scheduler_info()["workers"]
        worker = [a for a, w in workers.items() if w["name"] == name][0]
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if client.processing(workers=[worker])[worker]:
                return
            assert process.poll() is None, "the batch ended before %s took a task" % name
            time.sleep(0.005)
    pytest.fail("%s took no task in %d s" % (name, timeout))


def held_file(folder):
    """A catchment file that is a named pipe nobody writes to: the task that
    opens it waits, so that a batch given it is still running, however fast
    its other tasks go, until the test stops it."""
    path = os.path.join(str(folder), "held.csv")
    os.mkfifo(path)
    return path


def batch_command(*args):
    return [sys.executable, "-m", "orvalis.batch", *OPTIONS, *args]


def check_results(path, expected):
    lines = lines_of(path)
    by_file = {json.loads(line)["file"]: line for line in lines}
    assert len(lines) == len(by_file) == len(expected), "each file exactly once"
    for name, line in expected.items():
        assert by_file[name] == line, name


@pytest.fixture(scope="module")
def catchments(tmp_path_factory, example_csv, cli):
    folder = tmp_path_factory.mktemp("cluster-catchments")
    paths, _ = write_catchments(example_csv, str(folder), CATCHMENTS, years=3)
    return paths, calibrate_cli(cli, paths, "gr4j", *OPTIONS)


@contextlib.contextmanager
def dask_cluster(tmp_path, workers=2, worker_command=("dask", "worker"), worker_env=None):
    """A scheduler and workers without nannies (a killed worker stays dead),
    every process bounded in time and stopped at the end: the scheduler's
    address, its scheduler file and its processes, the scheduler's first.
    The scheduler takes a free port itself and names it in its scheduler
    file, which the workers read: no port is chosen here that another
    process could take before the scheduler listens on it."""
    from orvalis.batch import scheduler_file_address
    log = open(tmp_path / "cluster.log", "w")
    processes = []
    try:
        scheduler_file = str(tmp_path / "scheduler.json")
        processes.append(start(["dask", "scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                                "--idle-timeout", "600", "--scheduler-file", scheduler_file], log))
        for k in range(workers):
            processes.append(start([*worker_command, "--scheduler-file", scheduler_file, "--host", "127.0.0.1",
                                    "--nthreads", "1", "--no-nanny", "--no-dashboard", "--death-timeout", "60",
                                    "--name", "w%d" % k, "--local-directory", str(tmp_path / ("w%d" % k))],
                                   log, worker_env, tmp_path))
        address = scheduler_file_address(scheduler_file, 60)
        from distributed import Client
        with Client(address, timeout=60) as client:
            if workers:
                client.wait_for_workers(workers, timeout=60)
        yield address, scheduler_file, processes
    finally:
        for p in reversed(processes):
            stop(p)
        log.close()


@pytest.fixture
def cluster(tmp_path):
    """A scheduler and two workers: its address, its scheduler file and the
    workers' processes."""
    with dask_cluster(tmp_path) as (address, scheduler_file, processes):
        yield address, scheduler_file, processes[1:]


def test_batch_on_a_cluster_survives_a_worker_killed_mid_batch(cluster, catchments, tmp_path):
    address, scheduler_file, workers = cluster
    paths, expected = catchments

    first = str(tmp_path / "first.jsonl")
    run = subprocess.run(batch_command("--scheduler-file", scheduler_file, "--out", first, *paths),
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    check_results(first, expected)

    second = str(tmp_path / "second.jsonl")
    log = open(tmp_path / "second.log", "w")
    batch = start(batch_command("--scheduler", address, "--out", second, *paths), log)
    try:
        wait_for_lines(second, 3, batch)
        # w0 stopped first: the tasks the scheduler gives it stay undone, so
        # that the batch cannot end before w0 is killed holding one.
        os.killpg(workers[0].pid, signal.SIGSTOP)
        wait_for_a_task_on(address, "w0", batch)
        os.killpg(workers[0].pid, signal.SIGKILL)
        workers[0].wait(timeout=30)
        assert len(lines_of(second)) < CATCHMENTS, "the worker was killed after the batch ended"
        assert batch.wait(timeout=300) == 0
    finally:
        stop(batch)
        log.close()
    check_results(second, expected)

    from distributed import Client
    with Client(address, timeout=30) as client:
        assert len(client.scheduler_info()["workers"]) == 1


def test_a_batch_killed_outright_resumes_and_loses_nothing(catchments, tmp_path, cli):
    paths, expected = catchments
    # One file held: the batch is killed in its middle, never after its end.
    pipe = held_file(tmp_path)
    files = paths + [pipe]
    out = str(tmp_path / "results.jsonl")
    log = open(tmp_path / "interrupted.log", "w")
    # A second batch on results another one is writing is refused. The
    # test holds the lock itself: a batch that held it might end before the
    # second one has started on a loaded machine.
    with open(out, "ab") as held:
        fcntl.flock(held.fileno(), fcntl.LOCK_EX | fcntl.LOCK_NB)
        second = subprocess.run(batch_command("--workers", "1", "--out", out, *paths), capture_output=True,
                                text=True, timeout=60)
    assert (second.returncode, second.stderr) == (2, "orvalis.batch: %s: another batch is writing its results "
                                                     "to this file: let it end or give the results another "
                                                     "file\n" % out)
    assert lines_of(out) == []
    batch = start(batch_command("--workers", "2", "--out", out, *files), log)
    try:
        wait_for_lines(out, 5, batch)
        os.killpg(batch.pid, signal.SIGKILL)  # the batch and its local cluster
        batch.wait(timeout=30)
    finally:
        stop(batch)
        log.close()
    done = len(lines_of(out))
    assert 5 <= done <= CATCHMENTS

    # The held file a catchment file now, calibrated by the rerun.
    os.remove(pipe)
    shutil.copyfile(paths[0], pipe)
    run = subprocess.run(batch_command("--workers", "2", "--out", out, *files), capture_output=True, text=True,
                         timeout=300)
    assert run.returncode == 0, run.stderr
    assert "%d files calibrated" % (len(files) - done) in run.stderr
    assert "%d already done" % done in run.stderr
    check_results(out, dict(expected, **calibrate_cli(cli, [pipe], "gr4j", *OPTIONS)))


def summary_of(stderr):
    """The last line of a batch's standard error, which must hold no
    traceback."""
    assert "Traceback" not in stderr, stderr
    return stderr.splitlines()[-1]


def test_a_batch_whose_scheduler_is_killed_says_so_and_ends(tmp_path, catchments):
    paths, expected = catchments
    # The held file last: the scheduler is killed before the batch can end.
    files = paths + [held_file(tmp_path)]
    out = str(tmp_path / "results.jsonl")
    with dask_cluster(tmp_path, workers=1) as (address, _, processes):
        with open(tmp_path / "batch.log", "w+") as log:
            # A client waits up to --timeout for a lost scheduler to come
            # back: a batch that waited so long would outlast the wait below.
            batch = start(batch_command("--scheduler", address, "--timeout", "600", "--out", out, *files), log)
            try:
                wait_for_lines(out, 3, batch)
                os.killpg(processes[0].pid, signal.SIGKILL)
                assert batch.wait(timeout=300) == 3
            finally:
                stop(batch)
            log.seek(0)
            stderr = log.read()
    done = lines_of(out)
    assert 3 <= len(done) <= CATCHMENTS
    assert "orvalis.batch: lost the scheduler at %s\n" % address in stderr
    assert summary_of(stderr) == ("orvalis.batch: %d files calibrated (0 with an error line), 0 already done, %d not "
                                  "done: rerun the same command to calibrate them" % (len(done),
                                                                                      len(files) - len(done)))
    for line in done:
        assert line == expected[json.loads(line)["file"]]


@pytest.mark.parametrize("connect", ["--scheduler", "--scheduler-file"])
def test_a_batch_with_no_worker_says_so_in_its_timeout(tmp_path, catchments, connect):
    paths, _ = catchments
    out = tmp_path / "results.jsonl"
    with dask_cluster(tmp_path, workers=0) as (address, scheduler_file, _):
        where = address if connect == "--scheduler" else scheduler_file
        started = time.monotonic()
        run = subprocess.run(batch_command(connect, where, "--timeout", "2", "--out", str(out), *paths),
                             capture_output=True, text=True, timeout=60)
        assert time.monotonic() - started < 30
    assert run.returncode == 3
    assert run.stderr.splitlines()[0] == ("orvalis.batch: no worker joined the scheduler at %s in 2 s: start "
                                          "workers, or give a longer --timeout" % address)
    assert summary_of(run.stderr) == ("orvalis.batch: 0 files calibrated (0 with an error line), 0 already done, %d "
                                      "not done: rerun the same command to calibrate them" % CATCHMENTS)
    assert out.read_bytes() == b""


@pytest.mark.parametrize("joins", ["before the batch", "during the batch"])
def test_a_worker_that_cannot_import_the_package_is_named_with_its_python(tmp_path, catchments, joins):
    paths, expected = catchments
    if joins == "during the batch":
        # The held file last: the batch is running still when the worker
        # has joined.
        paths = paths + [held_file(tmp_path)]
    # The package comes from PYTHONPATH (the build tree): a worker without it,
    # away from the build tree, stands for one started outside the package's
    # environment.
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    if subprocess.run([sys.executable, "-c", "import orvalis"], env=env, cwd=tmp_path,
                      capture_output=True).returncode == 0:
        pytest.skip("this Python imports orvalis without PYTHONPATH")
    worker = [sys.executable, "-m", "dask", "worker", "--host", "127.0.0.1", "--nthreads", "1", "--no-nanny",
              "--no-dashboard", "--death-timeout", "60", "--name", "outside", "--local-directory",
              str(tmp_path / "outside")]
    out = str(tmp_path / "results.jsonl")
    log = open(tmp_path / "batch.log", "w+")
    processes = []
    try:
        if joins == "before the batch":
            with dask_cluster(tmp_path, workers=1, worker_command=worker[:4], worker_env=env) as (address, _, _):
                batch = start(batch_command("--scheduler", address, "--out", out, *paths), log)
                processes.append(batch)
                assert batch.wait(timeout=120) == 3
        else:
            # The batch starts on a worker that imports the package; the other
            # joins, then the first is killed: every task left goes to it.
            with dask_cluster(tmp_path, workers=1) as (address, _, cluster):
                batch = start(batch_command("--scheduler", address, "--out", out, *paths), log)
                processes.append(batch)
                wait_for_lines(out, 2, batch)
                processes.append(start([*worker[:4], address, *worker[4:]], log, env, tmp_path))
                from distributed import Client
                with Client(address, timeout=30) as client:
                    client.wait_for_workers(2, timeout=60)
                assert batch.poll() is None, "the batch ended before the worker joined"
                os.killpg(cluster[1].pid, signal.SIGKILL)
                assert batch.wait(timeout=120) == 3
    finally:
        for p in reversed(processes):
            stop(p)
    log.seek(0)
    everything = log.read()
    log.close()
    stderr = [line for line in everything.splitlines() if line.startswith("orvalis.batch: ")]
    assert stderr, everything
    assert re.fullmatch(r"orvalis\.batch: the worker at tcp://127\.0\.0\.1:\d+ cannot import orvalis "
                        r"\(ModuleNotFoundError: No module named 'orvalis'\): it runs (.*); start the workers where "
                        r"it imports the package \(as this batch does: its PYTHONPATH, its installation\)",
                        stderr[0]).group(1) == sys.executable, everything
    done = lines_of(out)
    assert stderr[1:] == ["orvalis.batch: %d files calibrated (0 with an error line), 0 already done, %d not done: "
                          "rerun the same command to calibrate them" % (len(done), len(paths) - len(done))]
    if joins == "before the batch":
        assert done == []
    else:
        assert 2 <= len(done) < len(paths)
        assert {json.loads(line)["file"] for line in done} <= set(paths)


# The batch as the command runs it, with a client that leaves what Dask's
# client can leave when its event loop stops in the instant its send timer
# fires (a loaded machine): the timer's future, holding a TimeoutError that
# nothing awaits, which asyncio logs when the future is collected.
LEAVES_A_SEND_TIMER = """
import asyncio, sys
import distributed
from orvalis import batch
start = distributed.Client.__init__
def leaving_a_send_timer(self, *args, **kwargs):
    start(self, *args, **kwargs)
    timer = asyncio.Future(loop=self.loop.asyncio_loop)
    timer.set_exception(TimeoutError("Timeout"))
    self.send_timer = timer
distributed.Client.__init__ = leaving_a_send_timer
sys.exit(batch.main(sys.argv[1:]))
"""


@pytest.mark.parametrize("workers, status, calibrated", [(1, 0, CATCHMENTS), (0, 3, 0)])
def test_what_a_closed_client_leaves_never_follows_the_summary(tmp_path, catchments, workers, status, calibrated):
    paths, expected = catchments
    out = tmp_path / "results.jsonl"
    with dask_cluster(tmp_path, workers=workers) as (address, _, _):
        run = subprocess.run([sys.executable, "-c", LEAVES_A_SEND_TIMER, *OPTIONS, "--scheduler", address,
                              "--timeout", "2" if status else "60", "--out", str(out), *paths],
                             capture_output=True, text=True, timeout=120)
    assert run.returncode == status, run.stderr
    assert summary_of(run.stderr).startswith("orvalis.batch: %d files calibrated " % calibrated), run.stderr
    if calibrated:
        check_results(str(out), expected)


def test_a_worker_with_another_version_of_the_package_is_named(tmp_path, catchments):
    import orvalis
    paths, _ = catchments
    # The package as another release would install it: a copy whose version
    # differs, first on the worker's path.
    other = tmp_path / "other"
    shutil.copytree(os.path.dirname(orvalis.__file__), other / "orvalis",
                    ignore=shutil.ignore_patterns("__pycache__"))
    init = other / "orvalis" / "__init__.py"
    init.write_text(init.read_text().replace('__version__ = "%s"' % orvalis.__version__, '__version__ = "0.0.9"'))
    env = dict(os.environ, PYTHONPATH=str(other))
    out = tmp_path / "results.jsonl"
    with dask_cluster(tmp_path, workers=1, worker_env=env) as (address, _, _):
        run = subprocess.run(batch_command("--scheduler", address, "--out", str(out), *paths),
                             capture_output=True, text=True, timeout=120)
    assert run.returncode == 3
    assert re.fullmatch(r"orvalis\.batch: the worker at tcp://127\.0\.0\.1:\d+ imports orvalis 0\.0\.9 \(it runs .*\), "
                        r"this batch %s: install the same version for every worker" % re.escape(orvalis.__version__),
                        run.stderr.splitlines()[0]), run.stderr
    assert summary_of(run.stderr).endswith(", %d not done: rerun the same command to calibrate them" % CATCHMENTS)
    assert out.read_bytes() == b""
