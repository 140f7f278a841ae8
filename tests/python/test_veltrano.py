"""The Python module against the command line, across executors, and under random inputs."""
import concurrent.futures
import copy
import json
import math
import multiprocessing
import os
import pathlib
import pickle
import subprocess
import sys

import numpy
import pytest

import veltrano

SOURCE = pathlib.Path(__file__).parents[2]
CLI = os.environ.get("VELTRANO_CLI", str(SOURCE / "build" / "veltrano-cli"))

# The fixture dies of the report tests, as inputs over the defaults.
FIXTURE_DIES = {
    "default": {},
    "thin_wire": {"R": 0.02},
    "fast_wire": {"U": 10000},
    "second_taper_narrowing": {"R3": 0.1},
    "no_second_taper": {"L2": 0, "R3": 0.1},
    "melt_constants": {"eta0": 150, "gamma0": 5, "gammacr": 20, "n": 0.45},
}


def cli_json(inputs, *options):
    args = [CLI, "--json", "-", "--no-report", *options] + [f"{k}={v!r}" for k, v in inputs.items()]
    done = subprocess.run(args, capture_output=True, text=True, env={**os.environ, "LC_ALL": "C"}, check=False)
    assert done.returncode in (0, 5), done.stderr
    return done.stdout


@pytest.mark.parametrize("die", FIXTURE_DIES)
def test_classic_solve_is_the_command_lines_json_bit_for_bit(die):
    inputs = FIXTURE_DIES[die]
    result = veltrano.solve(**inputs)
    assert result.to_json() == cli_json(inputs)
    document = result.to_dict()
    assert document["results"]["flow_rate"] == result.flow_rate
    stations = result.stations
    assert stations["u"].shape == (len(stations["z"]), 21)
    assert numpy.array_equal(stations["p"], [s["p"] for s in document["stations"]])
    assert result.inputs == {**veltrano.DEFAULTS, **{k: float(v) for k, v in inputs.items()}}


def test_errors_raise_their_exceptions_with_the_messages():
    with pytest.raises(veltrano.InvalidInput, match="The die length L2 = -0.5 cm is negative."):
        veltrano.solve(L2=-0.5)
    with pytest.raises(TypeError, match="R must be a real number, not str"):
        veltrano.solve(R="thick")
    with pytest.raises(TypeError, match="unknown input"):
        veltrano.solve(diameter=1)
    # Melt constants that break a rule are invalid input for every method.
    for method in ("classic", "precise"):
        with pytest.raises(veltrano.InvalidInput, match="The standard shear rate gamma0 = 0 1/s is not positive."):
            veltrano.solve(gamma0=0, method=method)
        with pytest.raises(veltrano.InvalidInput, match="The critical shear rate gammacr = -1 1/s is negative."):
            veltrano.solve(gammacr=-1, method=method)
    with pytest.raises(ValueError, match="method"):
        veltrano.solve(method="exact")
    # No length: the inlet pressure is out of reach in 299 passes.
    with pytest.raises(veltrano.NotConverged, match="Sorry, this case does not converge!") as raised:
        veltrano.solve(R1=0.5, R2=0.5, R3=0.5, L1=0.001, L2=0, n=1, Pin=1e6)
    assert raised.value.result.passes == 300
    assert issubclass(veltrano.NotConverged, veltrano.CalculationError)


SWEEP = {"U": numpy.linspace(500, 4000, 4), "Pin": [1e4, 2e4, 5e4]}
SHORT_DIE = {"L1": 0.3, "L2": 0.1}


def frames_equal(a, b):
    return a.equals(b) if hasattr(a, "equals") else a == b


def test_sweep_is_the_same_whatever_runs_it():
    reference = veltrano.sweep(SWEEP, jobs=1, **SHORT_DIE)
    assert len(reference["status"]) == 12
    assert list(reference["status"]) == ["converged"] * 12
    # The points alone.
    alone = [veltrano.solve(U=u, Pin=p, **SHORT_DIE).coating_thickness for u in SWEEP["U"] for p in SWEEP["Pin"]]
    assert list(reference["coating_thickness"]) == alone
    assert frames_equal(veltrano.sweep(SWEEP, **SHORT_DIE), reference)
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        assert frames_equal(veltrano.sweep(SWEEP, executor=pool, chunk_size=5, **SHORT_DIE), reference)
    with concurrent.futures.ProcessPoolExecutor(2) as pool:
        assert frames_equal(veltrano.sweep(SWEEP, executor=pool, chunk_size=5, **SHORT_DIE), reference)


class _SizedExecutor:
    """An executor of a given number of workers that runs the chunks here and keeps their ranges."""

    def __init__(self, workers):
        if workers is not None:
            self._max_workers = workers
        self.ranges = []

    def map(self, function, chunks):
        chunks = list(chunks)
        self.ranges.extend((chunk[-2], chunk[-1]) for chunk in chunks)
        return map(function, chunks)


@pytest.mark.parametrize("workers, most", [(1, 4), (2, 8), (None, 16)])
def test_a_pool_that_tells_its_size_gets_a_few_chunks_per_worker(workers, most):
    vary = {"U": numpy.linspace(500, 4000, 10), "Pin": [1e4, 2e4, 5e4, 1e5]}
    executor = _SizedExecutor(workers)
    table = veltrano.sweep(vary, method="precise", executor=executor)
    assert frames_equal(table, veltrano.sweep(vary, method="precise", jobs=1))
    # Every point once, in order, in no more chunks than a few per worker.
    starts, ends = zip(*executor.ranges)
    assert starts[0] == 0 and ends[-1] == 40 and list(starts[1:]) == list(ends[:-1])
    assert all(start < end for start, end in executor.ranges)
    assert most // 2 < len(executor.ranges) <= most


def test_a_process_pool_by_default_and_with_warmed_workers_gives_the_same_rows():
    reference = veltrano.sweep(SWEEP, jobs=1, **SHORT_DIE)
    # Workers forked from this process, and a worker started afresh, which
    # imports the module itself, both readied by the initializer.
    for context, workers in (("fork", 2), ("spawn", 1)):
        with concurrent.futures.ProcessPoolExecutor(workers, mp_context=multiprocessing.get_context(context),
                                                    initializer=veltrano.warm_worker) as pool:
            assert frames_equal(veltrano.sweep(SWEEP, executor=pool, **SHORT_DIE), reference), context


def test_sweep_on_a_dask_cluster_matches():
    distributed = pytest.importorskip("distributed")
    reference = veltrano.sweep(SWEEP, jobs=1, **SHORT_DIE)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with distributed.Client(cluster) as client:
            executor = client.get_executor()
            assert frames_equal(veltrano.sweep(SWEEP, executor=executor, chunk_size=4, **SHORT_DIE), reference)


def test_sweep_tabulates_every_result_and_the_warnings():
    table = veltrano.sweep({"U": [1000, 2000]}, **SHORT_DIE)
    assert list(table)[1:] == ["status", *veltrano._QUANTITY_NAMES, "passes", "warnings", "error"]
    for k, u in enumerate([1000, 2000]):
        alone = veltrano.solve(U=u, **SHORT_DIE)
        assert [table[name][k] for name in veltrano._QUANTITY_NAMES] == [
            getattr(alone, name) for name in veltrano._QUANTITY_NAMES]
        assert table["warnings"][k] == ""  # the melt constants name no limit


def test_results_carry_the_shear_and_the_melt_fracture_warning():
    # The default constants with a critical stress below the default die's
    # exit wall stress (about 38.9 kPa by the precise method).
    melt = {"name": "limited", "model": "truncated-power-law",
            "parameters": {"eta0": 100.0, "gamma0": 10.0, "gammacr": 10.0, "n": 0.5},
            "critical_shear_stress": 30000.0}
    for critical, kinds in ((30000.0, ["melt_fracture"]), (50000.0, [])):
        result = veltrano.solve(method="precise", melt={**melt, "critical_shear_stress": critical})
        document = result.to_dict()
        for name in veltrano._QUANTITY_NAMES:
            assert getattr(result, name) == document["results"][name], name
        assert result.warnings == document["warnings"]
        assert [w["kind"] for w in result.warnings] == kinds
    # A target on a stress: the inlet pressure at which the exit wall stress is 45 kPa.
    found = veltrano.target(("Pin", 1e5, 1e6), exit_wall_shear_stress=45000.0)
    assert found["result"].exit_wall_shear_stress == pytest.approx(45000.0, rel=1e-8)
    assert "max_wall_shear_stress_z" not in veltrano.RESULT_NAMES  # a place, not a target


def test_sweep_rows_keep_errors():
    table = veltrano.sweep({"R3": [0.01, 0.15]}, **SHORT_DIE)
    assert list(table["status"]) == ["error", "converged"]
    assert table["error"][0] == "The die radius R3 = 0.01 cm is not larger than the wire radius R = 0.05 cm."
    assert table["coating_thickness"][0] is None or math.isnan(table["coating_thickness"][0])


def test_without_pandas_a_sweep_is_a_dict_of_the_same_columns(monkeypatch):
    vary = {"R3": [0.01, 0.15], "Pin": [1e4, 2e4]}
    frame = veltrano.sweep(vary, **SHORT_DIE)
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas raises ImportError
    table = veltrano.sweep(vary, **SHORT_DIE)
    assert isinstance(table, dict) and list(table) == list(frame.columns)
    assert table["status"] == ["error", "error", "converged", "converged"]
    assert table["passes"] == list(frame["passes"]) and all(type(p) is int for p in table["passes"])
    for name in ("R3", "Pin", *veltrano._QUANTITY_NAMES, "warnings", "error"):
        values = [None if isinstance(v, float) and math.isnan(v) else v for v in frame[name]]
        assert table[name] == values, name
    # The results of a point that failed are None, not the core's placeholders.
    assert table["flow_rate"][:2] == [None, None] and table["flow_rate"][2] > 0


def test_target_meets_its_thickness():
    # The classic method's results step with its discrete passes: its target
    # meets the thickness as closely as those steps allow.
    found = veltrano.target(("U", 100, 5000), coating_thickness=0.05, method="classic")
    assert found["name"] == "U"
    assert found["result"].method == "classic"
    assert found["result"].coating_thickness == pytest.approx(0.05, rel=1e-3)
    assert found["result"].inputs["U"] == found["value"]
    with pytest.raises(veltrano.CalculationError, match="No value of U from 1000 to 3000 cm/s gives a coating"):
        veltrano.target(("U", 1000, 3000), coating_thickness=5, method="classic", **SHORT_DIE)


def test_target_names_every_value_and_what_could_not_be_calculated():
    # The flow rate over the wire radius turns at about 47.34 cm3/s: two radii give 47.33.
    found = veltrano.target(("R", 0.001, 0.149), flow_rate=47.33)
    assert found["value"] == pytest.approx(0.0716, abs=5e-4)
    assert len(found["others"]) == 1 and found["others"][0] == pytest.approx(0.0742, abs=5e-4)
    assert veltrano.solve(method="precise", R=found["others"][0]).flow_rate == pytest.approx(47.33, rel=1e-8)
    # Below about -1.37e6 Pa no flow rate gives a coating.
    found = veltrano.target(("Pin", -1e7, 0), flow_rate=5)
    assert found["result"].flow_rate == pytest.approx(5, rel=1e-8)
    (low, high, reason), = found["unsolved"]
    assert low == -1e7 and high < -1.37e6 and reason.startswith("No flow rate gives a coating")
    with pytest.raises(ValueError, match="a target is one of"):
        veltrano._target({}, "thickness", 0.05, "U", 100, 5000, "precise", None, None, None)


def test_the_tension_is_signed_as_on_the_command_line():
    # On a short die the melt pulls the wire along: the tension is negative.
    result = veltrano.solve(method="precise", L1=0.05, L2=0.02)
    assert result.wire_tension < 0
    done = subprocess.run([CLI, "--no-report", "--method", "precise", "L1=0.05", "L2=0.02"], capture_output=True,
                          text=True, env={**os.environ, "LC_ALL": "C"}, check=True)
    assert f"Wire Tension (N)                 = {result.wire_tension:.4g}\n" in done.stdout


def test_the_real_reason_of_a_precise_result_that_did_not_converge():
    with pytest.raises(veltrano.NotConverged, match="^No flow rate gives a coating") as raised:
        veltrano.solve(method="precise", Pin=-1e9)
    result = raised.value.result
    assert str(raised.value) == result.error and not result.converged
    assert veltrano.solve().error == ""
    with pytest.raises(ValueError, match="did not converge, so it has no flow to sample: No flow rate"):
        veltrano.profile(result, 1.0)
    with pytest.raises(ValueError, match="not the classic method"):
        veltrano.profile(veltrano.solve(), 1.0)


@pytest.mark.parametrize("call, error, message", [
    (lambda: veltrano.sweep({"U": "500"}), TypeError, "the values of U must be a sequence of numbers, not str"),
    (lambda: veltrano.sweep({"U": [500, "600"]}), TypeError, "a value of U must be a real number, not str"),
    (lambda: veltrano.sweep(["U"]), TypeError, "vary must be a dict"),
    (lambda: veltrano.solve(R=True), TypeError, "R must be a real number, not bool"),
    (lambda: veltrano.solve(R=None), TypeError, "R must be a real number, not NoneType"),
    (lambda: veltrano.solve(Pin=10**400), veltrano.InvalidInput, "Pin is beyond the range of a double"),
    (lambda: veltrano.solve(U=float("nan")), veltrano.InvalidInput, "U is not finite"),
    (lambda: veltrano.sweep({"U": [500]}, chunk_size=-1, executor=concurrent.futures.ThreadPoolExecutor(1)),
     ValueError, "chunk_size must be at least 1, not -1"),
    (lambda: veltrano.sweep({"U": [500]}, chunk_size=0), ValueError, "chunk_size must be at least 1, not 0"),
    (lambda: veltrano.sweep({"U": [500]}, jobs=0), ValueError, "jobs must be at least 1, not 0"),
    (lambda: veltrano.sweep({"U": [500]}, jobs=2.5), TypeError, "jobs must be an int, not float"),
    (lambda: veltrano.solve(method="precise", tolerance=True), TypeError, "tolerance must be a real number"),
    (lambda: veltrano.solve(method="precise", tolerance=float("nan")), ValueError, "must lie between 1e-13"),
    (lambda: veltrano.solve(tolerance=1e-8), ValueError, "The classic method takes no tolerance"),
    (lambda: veltrano.profile(veltrano.solve(method="precise"), 1.0, points=2.0), TypeError, "points must be an int"),
    (lambda: veltrano.target(("U", "1", 2), coating_thickness=0.05), TypeError, "must be a real number, not str"),
])
def test_wrong_types_and_values_are_refused_clearly(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_numpy_numbers_are_numbers():
    assert veltrano.solve(U=numpy.float32(2000), R=numpy.float64(0.05)).passes == veltrano.solve().passes
    table = veltrano.sweep({"U": numpy.array([1000, 2000], dtype=numpy.int64)}, jobs=10**9, **SHORT_DIE)
    assert list(table["U"]) == [1000.0, 2000.0]


def test_no_input_crashes():
    hypothesis = pytest.importorskip("hypothesis")  # the test command requires it: see conftest.py
    strategies = hypothesis.strategies

    @hypothesis.settings(max_examples=40, deadline=None)
    @hypothesis.given(
        R=strategies.floats(-1, 1, allow_nan=False),
        R3=strategies.floats(-1, 1, allow_nan=False),
        U=strategies.one_of(strategies.floats(allow_nan=True, allow_infinity=True), strategies.floats(1, 1e5)),
        Pin=strategies.floats(-1e7, 1e7, allow_nan=False),
        n=strategies.floats(0.05, 2, allow_nan=False),
    )
    def solves_or_refuses(R, R3, U, Pin, n):
        try:
            result = veltrano.solve(R=R, R3=R3, U=U, Pin=Pin, n=n, L1=0.05, L2=0.02, R1=0.3, R2=0.2)
        except (veltrano.InvalidInput, veltrano.CalculationError):
            return
        assert math.isfinite(result.flow_rate) and math.isfinite(result.coating_thickness)
        assert math.isfinite(result.wire_tension)

    solves_or_refuses()


def test_processing_window_example_draws_its_plot(tmp_path):
    pytest.importorskip("matplotlib")
    output = tmp_path / "window.png"
    done = subprocess.run(["/usr/bin/python3", str(SOURCE / "examples" / "processing_window.py"), str(output)],
                          capture_output=True, text=True, env={**os.environ, "PYTHONPATH": os.pathsep.join(
                              [str(pathlib.Path(veltrano.__file__).parents[1]), os.environ.get("PYTHONPATH", "")])},
                          check=False)
    assert done.returncode == 0, done.stderr
    assert output.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert "gives δ = 0.0500000000 cm" in done.stdout


def test_precise_solve_and_profile_follow_the_command_line():
    result = veltrano.solve(method="precise")
    document = json.loads(cli_json({}, "--method", "precise"))
    assert result.to_dict() == document  # the same solver: the same doubles
    across = veltrano.profile(result, 1.0, points=41)
    assert across["r"][0] == pytest.approx(0.05) and across["u"][0] == pytest.approx(2000)
    assert abs(across["u"][-1]) < 1e-6 * 2000  # at rest on the wall
    assert numpy.allclose(across["tau"], across["viscosity"] * across["shear_rate"], rtol=1e-9)
    with pytest.raises(ValueError, match="precise"):
        veltrano.profile(veltrano.solve(), 1.0)
    found = veltrano.target(("U", 100, 5000), coating_thickness=0.05)
    assert found["result"].coating_thickness == pytest.approx(0.05, rel=1e-8)


def _raise_not_converged():
    """In a worker process: a case that finds no flow rate."""
    veltrano.solve(method="precise", Pin=-1e9)


def test_results_and_exceptions_survive_pickling_and_copies():
    for result in (veltrano.solve(**SHORT_DIE), veltrano.solve(method="precise")):
        for copy_of in (lambda r: pickle.loads(pickle.dumps(r)), copy.deepcopy, copy.copy):
            again = copy_of(result)
            assert again.to_json() == result.to_json()
            assert again.error == result.error and again.tolerance == result.tolerance
    # A precise result read back is sampled as the original is.
    precise = veltrano.solve(method="precise")
    again = pickle.loads(pickle.dumps(precise))
    for key, values in veltrano.profile(again, 1.0, points=11).items():
        assert numpy.array_equal(values, veltrano.profile(precise, 1.0, points=11)[key]), key
    # Every exception with its data, also from a process pool's worker.
    with pytest.raises(veltrano.NotConverged) as raised:
        _raise_not_converged()
    again = pickle.loads(pickle.dumps(raised.value))
    assert type(again) is veltrano.NotConverged and str(again) == str(raised.value)
    assert again.result.to_json() == raised.value.result.to_json()
    for error in (veltrano.InvalidInput("Invalid input data! R"), veltrano.CalculationError("Floating point")):
        assert repr(pickle.loads(pickle.dumps(error))) == repr(error)
    with concurrent.futures.ProcessPoolExecutor(1) as pool:
        with pytest.raises(veltrano.NotConverged, match="No flow rate gives a coating") as remote:
            pool.submit(_raise_not_converged).result()
    assert remote.value.result.method == "precise"


INTERRUPTED = r"""
import signal, sys, threading, time, veltrano
import pandas  # imported before the clock starts: the rows kept are a DataFrame
threading.Timer(1.0, signal.raise_signal, (signal.SIGINT,)).start()
start = time.monotonic()
try:
    CALL
except KeyboardInterrupt as interrupt:
    rows = getattr(interrupt, "partial", None)
    print(round(time.monotonic() - start, 3), -1 if rows is None else len(rows["status"]),
          -1 if rows is None else list(rows["status"]).count("converged"))
    sys.exit(0)
sys.exit(3)
"""


@pytest.mark.parametrize("call", [
    # The default die at 1e6 Pa runs all its passes (seconds).
    'veltrano.solve(Pin=1e6)',
    # Three points of a fraction of a second, then points of seconds each.
    'veltrano.sweep({"Pin": [1e5] * 3 + [1e6] * 20}, jobs=1)',
])
def test_ctrl_c_stops_a_calculation_at_once_and_a_sweep_keeps_its_rows(call):
    done = subprocess.run(["/usr/bin/python3", "-c", INTERRUPTED.replace("CALL", call)], capture_output=True,
                          text=True, env={**os.environ, "PYTHONPATH": str(pathlib.Path(veltrano.__file__).parents[1])},
                          timeout=120, check=False)
    assert done.returncode == 0, done.stderr
    seconds, rows, converged = done.stdout.split()
    assert float(seconds) < 2  # interrupted at 1 s
    if "sweep" in call:
        # The fast points, in order, all of them converged; none of the slow ones.
        assert 1 <= int(rows) <= 3 and converged == rows


OWN_HANDLER = r"""
import signal, sys, threading, veltrano
calls = []
signal.signal(signal.SIGINT, lambda number, frame: calls.append(number))
threading.Timer(0.5, signal.raise_signal, (signal.SIGINT,)).start()
try:
    veltrano.solve(Pin=1e6)
except veltrano.NotConverged as error:
    print(len(calls), "passes", error.result.passes)
    sys.exit(0)
print(len(calls), "converged", 0)
"""


def test_ctrl_c_with_a_handler_of_the_users_runs_it_and_lets_the_calculation_finish():
    # Only Python's default handler turns Ctrl+C into a stop; a handler of the
    # user's that does not raise leaves the calculation running to its end.
    done = subprocess.run(["/usr/bin/python3", "-c", OWN_HANDLER], capture_output=True, text=True,
                          env={**os.environ, "PYTHONPATH": str(pathlib.Path(veltrano.__file__).parents[1])},
                          timeout=120, check=False)
    assert done.returncode == 0, done.stderr
    calls, outcome, passes = done.stdout.split()
    assert calls == "1"
    assert outcome == "converged" or int(passes) == 300  # every pass run, none cut short
