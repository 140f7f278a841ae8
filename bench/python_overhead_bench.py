"""What Python adds to the solver: the precise solve of the default die from
Python, and a 400-point precise sweep of (U, Pin) through a process pool,
each set beside the same work in the C++ core. Prints times; asserts
nothing about them. CPU seconds are the figures to compare on a busy
machine; wall seconds are printed beside them. In the pool, each worker
times its calls into the core's sweep, so the share outside the solver
(start-up, imports, pickling, the pool's traffic) is measured in one run.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_overhead_bench.py

The C++ solve alone is bench/veltrano_bench's BM_PreciseDefault.
"""
import concurrent.futures
import functools
import resource
import statistics
import time

import numpy

import veltrano

VARY = {"U": numpy.linspace(1000, 3000, 20), "Pin": numpy.linspace(5e4, 2e5, 20)}


def cpu_seconds():
    """This process's user and system seconds, and those of its finished children."""
    own = resource.getrusage(resource.RUSAGE_SELF)
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    return own.ru_utime + own.ru_stime, children.ru_utime + children.ru_stime


def solve_from_python(repeats=300):
    veltrano.solve(method="precise")  # warm
    cpu, wall = [], []
    for _ in range(repeats):
        c0, w0 = time.process_time(), time.perf_counter()
        veltrano.solve(method="precise")
        cpu.append(time.process_time() - c0)
        wall.append(time.perf_counter() - w0)
    print(f"veltrano.solve(method='precise'), default die: median {statistics.median(cpu) * 1e3:.3f} ms CPU, "
          f"{statistics.median(wall) * 1e3:.3f} ms wall ({repeats} calls)")


def sweep_in_core():
    """The 400 points in one call on one thread of the core: the solver's own time."""
    c0, w0 = time.process_time(), time.perf_counter()
    frame = veltrano.sweep(VARY, method="precise", jobs=1)
    cpu, wall = time.process_time() - c0, time.perf_counter() - w0
    print(f"sweep, core thread pool (jobs=1): {cpu:.3f} s CPU, {wall:.3f} s wall")
    return frame, cpu


def _timed(function, args):
    """Runs one chunk in a worker and returns its result with the worker's CPU seconds for it."""
    start = time.process_time()
    result = function(args)
    return result, time.process_time() - start


class _TimingExecutor:
    """Maps over a pool and keeps the CPU seconds each chunk took inside the core's sweep."""

    def __init__(self, pool):
        self.pool = pool
        self.chunk_seconds = []

    def map(self, function, iterable):
        for result, seconds in self.pool.map(functools.partial(_timed, function), iterable):
            self.chunk_seconds.append(seconds)
            yield result


def sweep_in_process_pool(workers, reference):
    own0, children0 = cpu_seconds()
    w0 = time.perf_counter()
    with concurrent.futures.ProcessPoolExecutor(workers) as pool:
        executor = _TimingExecutor(pool)
        frame = veltrano.sweep(VARY, method="precise", executor=executor)
    wall = time.perf_counter() - w0
    own1, children1 = cpu_seconds()
    cpu = (own1 - own0) + (children1 - children0)
    solver = sum(executor.chunk_seconds)
    print(f"sweep, ProcessPoolExecutor({workers}): {wall:.3f} s wall, {cpu:.3f} s CPU in all processes, "
          f"{solver:.3f} s of it in the core's sweep calls: outside the solver {(1 - solver / cpu) * 100:.0f} % "
          f"of the CPU, {(1 - solver / (workers * wall)) * 100:.0f} % of {workers} x the wall time; "
          f"same frame: {frame.equals(reference)}")


def main():
    print(f"veltrano {veltrano.__version__}")
    solve_from_python()
    reference, _ = sweep_in_core()
    for workers in (1, 2):
        sweep_in_process_pool(workers, reference)


if __name__ == "__main__":
    main()
