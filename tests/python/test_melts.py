"""Melts from Python: the Melt value, the library, its viscosity, and solve with
melt= and melt_temperature= against the command line's JSON."""
import concurrent.futures
import json
import math
import os
import pathlib
import pickle
import subprocess

import numpy
import pytest

import veltrano

SOURCE = pathlib.Path(__file__).parents[2]
CLI = os.environ.get("VELTRANO_CLI", str(SOURCE / "build" / "veltrano-cli"))

CARREAU = {
    "name": "carreau", "model": "carreau-yasuda",
    "parameters": {"eta0": 5000.0, "eta_inf": 0.0, "lambda": 0.5, "n": 0.35, "a": 0.8},
    "temperature_shift": {"kind": "arrhenius", "activation_energy": 45000.0, "reference_temperature": 200.0},
}


def cli_json(*options, command=("--no-report",)):
    args = [CLI, *command, "--json", "-", *options]
    done = subprocess.run(args, capture_output=True, text=True, env={**os.environ, "LC_ALL": "C"}, check=False)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_melt_reads_and_writes_the_description(tmp_path):
    melt = veltrano.Melt(CARREAU)
    assert melt.model == "carreau-yasuda" and melt.name == "carreau"
    assert veltrano.Melt(melt.to_dict()) == melt
    path = tmp_path / "carreau.json"
    path.write_text(melt.to_json(), encoding="utf-8")
    assert veltrano.Melt.from_file(path) == melt == veltrano.Melt.of(str(path))
    with pytest.raises(veltrano.InvalidInput, match="lambda.*tau_star"):
        veltrano.Melt({"name": "x", "model": "cross", "parameters": {"eta0": 1.0, "n": 0.4}})


def test_library_lists_every_file_and_gives_its_melts():
    listed = veltrano.materials()
    files = sorted(p.stem for p in (SOURCE / "materials").glob("*.json"))
    assert sorted(m["key"] for m in listed) == files
    for entry in listed:
        melt = veltrano.Melt.from_library(entry["key"])
        assert melt == veltrano.Melt.from_library(entry["name"])
        assert melt.to_dict() == {k: v for k, v in entry.items() if k != "key"}
    with pytest.raises(KeyError):
        veltrano.Melt.from_library("no such resin")


@pytest.mark.parametrize("temperature", [None, 230.0])
def test_solve_with_a_melt_is_the_command_lines_json_bit_for_bit(tmp_path, temperature):
    path = tmp_path / "carreau.json"
    path.write_text(json.dumps(CARREAU), encoding="utf-8")
    result = veltrano.solve(method="precise", melt=CARREAU, melt_temperature=temperature)
    options = ["--method", "precise", "--melt", str(path)]
    if temperature is not None:
        options += ["--melt-temperature", repr(temperature)]
    assert result.to_json() == cli_json(*options)
    assert result.to_dict()["melt_temperature"] == (200.0 if temperature is None else temperature)


def test_melt_refusals():
    with pytest.raises(veltrano.InvalidInput, match="n cannot be set"):
        veltrano.solve(method="precise", melt=CARREAU, n=0.4)
    with pytest.raises(veltrano.CalculationError, match="classic method knows only"):
        veltrano.solve(melt=CARREAU)


@pytest.fixture(name="carreau_file")
def fixture_carreau_file(tmp_path):
    path = tmp_path / "carreau.json"
    path.write_text(json.dumps(CARREAU), encoding="utf-8")
    return str(path)


def table_rows(table):
    """A sweep's table (a DataFrame or a dict of lists) as one dict per point, NaN as None."""
    columns = {name: list(values) for name, values in (table.items() if isinstance(table, dict) else table.items())}
    count = len(columns["status"])
    return [{name: None if isinstance(values[k], float) and math.isnan(values[k]) else values[k]
             for name, values in columns.items()} for k in range(count)]


def cli_rows(points):
    """The command line's sweep rows as the table has them: the numbers of points that did not converge as None,
    and the warnings as their kinds joined by ';'."""
    numbers = set(veltrano._QUANTITY_NAMES)

    def cell(point, name, value):
        if name == "warnings":
            return ";".join(warning["kind"] for warning in value)
        return None if name in numbers and point["status"] != "converged" else value

    return [{name: cell(point, name, value) for name, value in point.items()} for point in points]


@pytest.mark.parametrize("vary, options, keywords", [
    # The melt temperature varied with U, and held while U and Pin vary.
    ({"melt_temperature": [180.0, 200.0, 230.0], "U": [500.0, 1500.0]}, [], {}),
    ({"U": [500.0, 2500.0], "Pin": [1e5, 4e5]}, ["--melt-temperature", "230"], {"melt_temperature": 230}),
    # Below absolute zero: a point in error, as on the command line.
    ({"melt_temperature": [-300.0, 200.0]}, [], {}),
])
def test_sweep_with_a_melt_is_the_command_lines_sweep_bit_for_bit(carreau_file, vary, options, keywords):
    axes = [f"{name}={','.join(repr(v) for v in values)}" for name, values in vary.items()]
    expected = json.loads(cli_json("--method", "precise", "--melt", carreau_file, *options,
                                   *[part for axis in axes for part in ("--vary", axis)], command=("sweep",)))
    table = veltrano.sweep(vary, method="precise", melt=CARREAU, **keywords)
    assert table_rows(table) == cli_rows(expected)
    # The melt travels with each chunk to a process pool's workers.
    with concurrent.futures.ProcessPoolExecutor(2) as pool:
        again = veltrano.sweep(vary, method="precise", melt=veltrano.Melt(CARREAU), executor=pool, chunk_size=1,
                               **keywords)
    assert table_rows(again) == table_rows(table)


@pytest.mark.parametrize("vary, aim, options, keywords", [
    (("melt_temperature", 150.0, 300.0), {"coating_thickness": 0.036}, [], {}),
    (("Pin", 1e5, 1e7), {"flow_rate": 30.0}, ["--melt-temperature", "220"], {"melt_temperature": 220.0}),
])
def test_target_with_a_melt_is_the_command_lines_target_bit_for_bit(carreau_file, vary, aim, options, keywords):
    (quantity, wanted), = aim.items()
    name, low, high = vary
    expected = json.loads(cli_json("--melt", carreau_file, *options, "--vary", f"{name}={low!r}:{high!r}",
                                   f"--{quantity.replace('_', '-')}", repr(wanted), command=("target",)))
    found = veltrano.target(vary, melt=CARREAU, **keywords, **aim)
    assert (found["name"], found["value"], found["others"]) == (expected["name"], expected["value"], expected["others"])
    assert [list(part) for part in found["unsolved"]] == [[p["from"], p["to"], p["reason"]] for p in expected["unsolved"]]
    solved = found["result"].to_dict()
    assert {key: solved[key] for key in expected["solve"]} == expected["solve"]
    assert solved["melt_temperature"] == (found["value"] if name == "melt_temperature" else keywords["melt_temperature"])


@pytest.mark.parametrize("call, error, message", [
    (lambda: veltrano.sweep({"U": [500.0]}, melt=CARREAU), veltrano.CalculationError, "classic method knows only"),
    (lambda: veltrano.sweep({"n": [0.3]}, method="precise", melt=CARREAU), veltrano.InvalidInput,
     "melt constants n cannot be set"),
    (lambda: veltrano.target(("U", 100, 5000), coating_thickness=0.05, melt=CARREAU, eta0=50),
     veltrano.InvalidInput, "melt constants eta0 cannot be set"),
    (lambda: veltrano.target(("U", 100, 5000), coating_thickness=0.05, melt=CARREAU, melt_temperature="hot"),
     TypeError, "melt_temperature must be a real number"),
    (lambda: veltrano.sweep({"U": [500.0]}, method="precise", melt={"name": "x", "model": "power-law"}),
     veltrano.InvalidInput, "parameters"),
])
def test_studies_refuse_a_melt_as_solve_does(call, error, message):
    with pytest.raises(error, match=message):
        call()


# Melt.viscosity against each model's law and each shift written out here
# from their formulas: eta(rate, T) = aT * eta_ref(aT * rate).
GAS_CONSTANT = 8.314462618

LAWS = [
    ({"model": "truncated-power-law", "parameters": {"eta0": 2000.0, "gamma0": 10.0, "gammacr": 5.0, "n": 0.4}},
     lambda g: 2000.0 * (numpy.maximum(g, 5.0) / 10.0) ** (0.4 - 1)),
    ({"model": "power-law", "parameters": {"K": 8000.0, "n": 0.45}}, lambda g: 8000.0 * g ** (0.45 - 1)),
    ({"model": "carreau-yasuda", "parameters": {"eta0": 5000.0, "eta_inf": 20.0, "lambda": 0.5, "n": 0.35, "a": 0.8}},
     lambda g: 20.0 + (5000.0 - 20.0) * (1 + (0.5 * g) ** 0.8) ** ((0.35 - 1) / 0.8)),
    ({"model": "cross", "parameters": {"eta0": 3000.0, "eta_inf": 0.0, "n": 0.3, "lambda": 0.2}},
     lambda g: 3000.0 / (1 + (0.2 * g) ** (1 - 0.3))),
    ({"model": "cross", "parameters": {"eta0": 3000.0, "eta_inf": 0.0, "n": 0.3, "tau_star": 60000.0}},
     lambda g: 3000.0 / (1 + (3000.0 / 60000.0 * g) ** (1 - 0.3))),
]

SHIFTS = [
    ({"kind": "none"}, lambda t: numpy.ones_like(t)),
    ({"kind": "arrhenius", "activation_energy": 45000.0, "reference_temperature": 200.0},
     lambda t: numpy.exp(45000.0 / GAS_CONSTANT * (1 / (t + 273.15) - 1 / (200.0 + 273.15)))),
    ({"kind": "wlf", "C1": 4.5, "C2": 150.0, "reference_temperature": 190.0},
     lambda t: 10.0 ** (-4.5 * (t - 190.0) / (150.0 + t - 190.0))),
    ({"kind": "exponential", "b": 0.02, "reference_temperature": 210.0}, lambda t: numpy.exp(-0.02 * (t - 210.0))),
]


@pytest.mark.parametrize("law", LAWS, ids=lambda law: law[0]["model"] if isinstance(law, tuple) else "")
@pytest.mark.parametrize("shift", SHIFTS, ids=lambda shift: shift[0]["kind"] if isinstance(shift, tuple) else "")
def test_viscosity_is_each_models_law_shifted_in_temperature(law, shift):
    (model, eta_ref), (description, factor) = law, shift
    melt = veltrano.Melt({"name": "law", **model, "temperature_shift": description})
    rates = numpy.logspace(-3, 5, 17)
    temperatures = numpy.array([[170.0], [200.0], [245.5]])
    a_t = factor(temperatures)
    eta = melt.viscosity(rates, temperatures)
    assert eta.shape == (3, 17)
    numpy.testing.assert_allclose(eta, a_t * eta_ref(a_t * rates), rtol=1e-12)
    # At the reference temperature (the default) the reference law itself.
    reference = description.get("reference_temperature", 123.0)
    numpy.testing.assert_array_equal(melt.viscosity(rates), melt.viscosity(rates, reference))
    numpy.testing.assert_allclose(melt.viscosity(rates), eta_ref(rates), rtol=1e-12)


def test_viscosity_takes_numbers_lists_and_arrays_of_any_shape():
    melt = veltrano.Melt(CARREAU)
    one = melt.viscosity(100.0, 230.0)
    assert type(one) is float and one == melt.viscosity(numpy.float64(100), 230)
    grid = melt.viscosity(numpy.array([[1.0, 100.0]]), [[180.0], [230.0], [260.0]])
    assert grid.shape == (3, 2) and grid[1, 1] == one
    assert melt.viscosity([]).shape == (0,)
    # A transposed (not contiguous) array is read as numpy lays it out.
    rates = numpy.arange(1.0, 7.0).reshape(2, 3).T
    numpy.testing.assert_array_equal(melt.viscosity(rates), [[melt.viscosity(r) for r in row] for row in rates])
    with pytest.raises(ValueError, match="broadcast"):
        melt.viscosity([1.0, 2.0], [200.0, 210.0, 220.0])


@pytest.mark.parametrize("melt, rate, temperature, message", [
    (CARREAU, -1.0, None, "shear rate -1 1/s is not a finite number >= 0"),
    (CARREAU, [1.0, float("nan")], 200.0, "shear rate nan 1/s"),
    (CARREAU, 1.0, [200.0, -300.0], "T = -300 degC is not above absolute zero"),
    (CARREAU, 1.0, float("inf"), "is not a finite number"),
    ({"name": "wlf", "model": "power-law", "parameters": {"K": 1000.0, "n": 0.5},
      "temperature_shift": {"kind": "wlf", "C1": 4.5, "C2": 50.0, "reference_temperature": 190.0}},
     1.0, 130.0, "holds only above reference_temperature - C2"),
    ({"name": "power", "model": "power-law", "parameters": {"K": 1000.0, "n": 0.5}}, 0.0, None,
     "at the shear rate 0 1/s is not a finite positive number"),
])
def test_viscosity_refuses_what_the_law_cannot_give(melt, rate, temperature, message):
    with pytest.raises(veltrano.InvalidInput, match=message):
        veltrano.Melt(melt).viscosity(rate, temperature)


def test_viscosity_reproduces_every_check_point_of_the_library():
    checked = 0
    for entry in veltrano.materials():
        melt = veltrano.Melt.from_library(entry["key"])
        for point in entry.get("check_points", []):
            eta = melt.viscosity(point["shear_rate"], point["temperature"])
            assert eta == pytest.approx(point["viscosity"], rel=1e-3), (entry["key"], point)
            checked += 1
    assert checked > 0


def test_a_melt_with_its_law_pickles_as_its_description():
    melt = veltrano.Melt(CARREAU)
    eta = melt.viscosity(10.0)
    again = pickle.loads(pickle.dumps(melt))
    assert again == melt and again.viscosity(10.0) == eta
