"""What Python adds to the solver: the precise solve of the default die from
Python, and a 400-point precise sweep of (U, Pin) through a process pool,
each set beside the same work in the C++ core. Prints times; asserts
nothing about them. CPU seconds are the figures to compare on a busy
machine; wall seconds are printed beside them.

In the pool, each worker times its calls into the core's sweep (the solver,
with the packing of its rows); every other CPU second of the parent (the
sweep's set-up, the pool's threads, unpickling, the table) and of the
workers (the pool's traffic, pickling, and for a fresh pool the start-up) is
outside the solver. A warm pool's workers have started and solved once
(``initializer=veltrano.warm_worker`` and one sweep) before the timed
sweeps, as when a session keeps one pool for many sweeps; a fresh pool is
made, used for one sweep and shut down inside the timing. The workers' CPU
is read from /proc/PID/schedstat (Linux), so that it counts while they live.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_overhead_bench.py

The C++ solve alone is bench/veltrano_bench's BM_PreciseDefault.
"""
import concurrent.futures
import functools
import multiprocessing
import pickle
import resource
import statistics
import subprocess
import sys
import time

import numpy

import veltrano

VARY = {"U": numpy.linspace(1000, 3000, 20), "Pin": numpy.linspace(5e4, 2e5, 20)}
REPEATS = 5


def own_cpu():
    """This process's user and system seconds, all its threads."""
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def process_cpu(pid):
    """A live process's CPU seconds since it started, in nanoseconds of the scheduler."""
    with open(f"/proc/{pid}/schedstat", encoding="ascii") as file:
        return int(file.read().split()[0]) * 1e-9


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
    """The 400 points in one call on one thread of the core: the solver's own time, with the table."""
    frame = veltrano.sweep(VARY, method="precise", jobs=1)  # imports pandas
    cpu = []
    for _ in range(REPEATS):
        c0 = time.process_time()
        veltrano.sweep(VARY, method="precise", jobs=1)
        cpu.append(time.process_time() - c0)
    print(f"sweep in the core (jobs=1): median {statistics.median(cpu) * 1e3:.1f} ms CPU")
    return frame


def import_costs(repeats=11):
    """CPU of a fresh interpreter, and what importing adds to it: a spawned worker's start-up."""
    def cpu_of(code):
        seconds = []
        for _ in range(repeats):
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            subprocess.run([sys.executable, "-c", code], check=True)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            seconds.append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
        return statistics.median(seconds)

    bare = cpu_of("pass")
    line = f"a fresh interpreter: {bare * 1e3:.1f} ms CPU; importing adds"
    for module in ("veltrano", "numpy", "pandas"):
        line += f" {module} {(cpu_of('import ' + module) - bare) * 1e3:.1f} ms"
    print(line + f" (medians of {repeats})")


def _timed(function, args):
    """Runs one chunk in a worker and returns its result with the worker's CPU seconds for it."""
    start = time.process_time()
    result = function(args)
    return result, time.process_time() - start


class _TimingExecutor:
    """Maps over a pool and keeps the CPU seconds each chunk took inside the core's sweep."""

    def __init__(self, pool):
        self.pool = pool
        self._max_workers = pool._max_workers  # so that the sweep chunks as it would for the pool itself
        self.chunk_seconds = []
        self.first_result = None

    def map(self, function, iterable):
        for result, seconds in self.pool.map(functools.partial(_timed, function), iterable):
            self.chunk_seconds.append(seconds)
            self.first_result = result if self.first_result is None else self.first_result
            yield result


def timed_sweep(pool, make_pool=None, chunk_size=None):
    """One sweep through the pool (made inside the timing when make_pool is given): CPU figures."""
    start_cpu, start_wall = own_cpu(), time.perf_counter()
    if make_pool is not None:
        pool = make_pool()
    workers_before = {pid: process_cpu(pid) for pid in pool._processes} if make_pool is None else {}
    executor = _TimingExecutor(pool)
    frame = veltrano.sweep(VARY, method="precise", executor=executor, chunk_size=chunk_size)
    workers = sum(process_cpu(pid) - workers_before.get(pid, 0.0) for pid in pool._processes)
    if make_pool is not None:
        pool.shutdown()
    wall, parent = time.perf_counter() - start_wall, own_cpu() - start_cpu
    return {"frame": frame, "wall": wall, "parent": parent, "workers": workers, "cpu": parent + workers,
            "solver": sum(executor.chunk_seconds), "chunks": len(executor.chunk_seconds),
            "bytes": len(pickle.dumps(executor.first_result))}


def report(label, runs, reference):
    cpu = statistics.median(run["cpu"] for run in runs)
    solver = statistics.median(run["solver"] for run in runs)
    outside = [1 - run["solver"] / run["cpu"] for run in runs]
    first = runs[0]
    print(f"{label}: {first['chunks']} chunks of about {first['bytes'] / 1024:.1f} KiB back; medians of {len(runs)}: "
          f"{statistics.median(run['wall'] for run in runs) * 1e3:.0f} ms wall, {cpu * 1e3:.1f} ms CPU "
          f"(parent {statistics.median(run['parent'] for run in runs) * 1e3:.1f}, workers "
          f"{statistics.median(run['workers'] for run in runs) * 1e3:.1f}), {solver * 1e3:.1f} ms in the solver: "
          f"outside it {statistics.median(outside) * 100:.1f} % of the CPU (runs {min(outside) * 100:.1f} to "
          f"{max(outside) * 100:.1f} %); same frame: {all(run['frame'].equals(reference) for run in runs)}")
    return cpu, solver


def sweep_in_process_pools(reference):
    context = multiprocessing.get_context()
    print(f"process pools start their workers by {context.get_start_method()}")
    for workers in (1, 2):
        with concurrent.futures.ProcessPoolExecutor(workers, initializer=veltrano.warm_worker) as pool:
            veltrano.sweep(VARY, method="precise", executor=pool)  # starts and warms every worker
            warm_cpu, warm_solver = report(f"warm ProcessPoolExecutor({workers})",
                                           [timed_sweep(pool) for _ in range(REPEATS)], reference)
            report("  the same in 16 chunks (chunk_size=25)",
                   [timed_sweep(pool, chunk_size=25) for _ in range(REPEATS)], reference)
        make = functools.partial(concurrent.futures.ProcessPoolExecutor, workers)
        fresh_cpu, fresh_solver = report(f"fresh ProcessPoolExecutor({workers})",
                                         [timed_sweep(None, make) for _ in range(REPEATS)], reference)
        start_up = fresh_cpu - fresh_solver - (warm_cpu - warm_solver)
        print(f"  a fresh pool's start-up adds {start_up * 1e3:.1f} ms CPU, "
              f"{start_up / fresh_cpu * 100:.0f} % of its sweep's CPU")


def main():
    print(f"veltrano {veltrano.__version__}")
    solve_from_python()
    reference = sweep_in_core()
    import_costs()
    sweep_in_process_pools(reference)


if __name__ == "__main__":
    main()
