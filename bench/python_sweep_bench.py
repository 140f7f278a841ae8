"""Sweeps from Python: the interpreter lock is released while a chunk solves,
so two threads finish a sweep faster than one; and a dask cluster runs the
same sweep with the same results. Prints times; asserts nothing about them.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_sweep_bench.py
"""
import concurrent.futures
import time

import numpy

import veltrano

VARY = {"U": numpy.linspace(1000, 3000, 20), "Pin": numpy.linspace(5e4, 2e5, 20)}


def timed(label, run, repeats=3):
    best = float("inf")
    result = None
    for _ in range(repeats):
        start = time.perf_counter()
        result = run()
        best = min(best, time.perf_counter() - start)
    print(f"{label:<44} {best * 1000:8.1f} ms (best of {repeats})")
    return result, best


def main():
    print(f"400-point precise sweep (U x Pin around the default die), veltrano {veltrano.__version__}")
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        one, t1 = timed("ThreadPoolExecutor, 1 thread", lambda: veltrano.sweep(VARY, method="precise", executor=pool))
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        two, t2 = timed("ThreadPoolExecutor, 2 threads", lambda: veltrano.sweep(VARY, method="precise", executor=pool))
    print(f"  two threads against one: {t1 / t2:.2f} times as fast; same frame: {one.equals(two)}")
    timed("built-in thread pool (jobs=2)", lambda: veltrano.sweep(VARY, method="precise", jobs=2))
    try:
        import distributed
    except ImportError:
        print("dask.distributed is not installed; no cluster run")
        return
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with distributed.Client(cluster) as client:
            executor = client.get_executor()
            veltrano.sweep({"U": [2000]}, method="precise", executor=executor)  # workers import the module
            frame, td = timed("dask LocalCluster, 2 worker processes",
                              lambda: veltrano.sweep(VARY, method="precise", executor=executor))
    print(f"  dask against the 2-thread pool: {td / t2:.2f} times the time; same frame: {frame.equals(two)}")


if __name__ == "__main__":
    main()
