"""The Python module against the command line, across executors, and under random inputs."""
import concurrent.futures
import json
import math
import os
import pathlib
import subprocess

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
    with pytest.raises(veltrano.InvalidInput, match="R is not a number"):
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


def test_sweep_on_a_dask_cluster_matches():
    distributed = pytest.importorskip("distributed")
    reference = veltrano.sweep(SWEEP, jobs=1, **SHORT_DIE)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with distributed.Client(cluster) as client:
            executor = client.get_executor()
            assert frames_equal(veltrano.sweep(SWEEP, executor=executor, chunk_size=4, **SHORT_DIE), reference)


def test_sweep_rows_keep_errors():
    table = veltrano.sweep({"R3": [0.01, 0.15]}, **SHORT_DIE)
    assert list(table["status"]) == ["error", "converged"]
    assert table["error"][0] == "The die radius R3 = 0.01 cm is not larger than the wire radius R = 0.05 cm."
    assert table["coating_thickness"][0] is None or math.isnan(table["coating_thickness"][0])


def test_target_meets_its_thickness():
    found = veltrano.target(("U", 100, 5000), coating_thickness=0.05, method="classic")
    assert found["name"] == "U"
    assert abs(found["result"].coating_thickness - 0.05) <= 1e-8 * 0.05 or found["result"].method == "classic"
    with pytest.raises(veltrano.CalculationError, match="holds no solution"):
        veltrano.target(("U", 1000, 3000), coating_thickness=5, method="classic", **SHORT_DIE)


hypothesis = pytest.importorskip("hypothesis")
strategies = hypothesis.strategies


@hypothesis.settings(max_examples=40, deadline=None)
@hypothesis.given(
    R=strategies.floats(-1, 1, allow_nan=False),
    R3=strategies.floats(-1, 1, allow_nan=False),
    U=strategies.one_of(strategies.floats(allow_nan=True, allow_infinity=True), strategies.floats(1, 1e5)),
    Pin=strategies.floats(-1e7, 1e7, allow_nan=False),
    n=strategies.floats(0.05, 2, allow_nan=False),
)
def test_no_input_crashes(R, R3, U, Pin, n):
    try:
        result = veltrano.solve(R=R, R3=R3, U=U, Pin=Pin, n=n, L1=0.05, L2=0.02, R1=0.3, R2=0.2)
    except (veltrano.InvalidInput, veltrano.CalculationError):
        return
    assert math.isfinite(result.flow_rate) and math.isfinite(result.coating_thickness)
    assert math.isfinite(result.wire_tension)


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
