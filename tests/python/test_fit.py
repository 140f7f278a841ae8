"""veltrano.fit against data drawn here from known parameters, by the laws written out again in numpy (not the
module's own), and against the command line's fit of the same file."""
import json
import math
import os
import pathlib
import signal
import subprocess

import numpy
import pytest

import veltrano

CLI = os.environ.get("VELTRANO_CLI", str(pathlib.Path(__file__).parents[2] / "build" / "veltrano-cli"))

R = 8.314462618  # J/(mol.K)


# The models and shifts as the melt description defines them.
def viscosity(model, p, rate):
    if model == "power-law":
        return p["K"] * rate ** (p["n"] - 1)
    if model == "truncated-power-law":
        return p["eta0"] * (numpy.maximum(rate, p["gammacr"]) / p["gamma0"]) ** (p["n"] - 1)
    if model == "carreau-yasuda":
        return p["eta_inf"] + (p["eta0"] - p["eta_inf"]) * (1 + (p["lambda"] * rate) ** p["a"]) ** ((p["n"] - 1) / p["a"])
    if model == "cross":
        return p["eta_inf"] + (p["eta0"] - p["eta_inf"]) / (1 + (p["lambda"] * rate) ** (1 - p["n"]))
    raise ValueError(model)


def shift_factor(shift, s, temperature):
    difference = temperature - s["reference_temperature"]
    if shift == "arrhenius":
        return numpy.exp(s["activation_energy"] / R * (1 / (temperature + 273.15) - 1 / (s["reference_temperature"] + 273.15)))
    if shift == "wlf":
        return 10.0 ** (-s["C1"] * difference / (s["C2"] + difference))
    if shift == "exponential":
        return numpy.exp(-s["b"] * difference)
    return numpy.ones_like(temperature)


def draw(model, parameters, shift, shift_values, temperatures, low, high, count=15, noise=0.0, seed=1):
    temperature = numpy.repeat(numpy.asarray(temperatures, dtype=float), count)
    rate = numpy.tile(numpy.geomspace(low, high, count), len(temperatures))
    factor = shift_factor(shift, shift_values, temperature)
    eta = factor * viscosity(model, parameters, factor * rate)
    if noise:
        eta = eta * numpy.exp(numpy.random.default_rng(seed).normal(0, noise, eta.shape))
    return {"temperature": temperature, "shear_rate": rate, "viscosity": eta}


CY = {"eta0": 5000.0, "eta_inf": 0.0, "lambda": 0.5, "n": 0.35, "a": 0.8}
CROSS = {"eta0": 3000.0, "eta_inf": 0.0, "lambda": 0.2, "n": 0.3}
FOUR = [170, 190, 210, 240]

# (model, parameters, shift, its values, temperatures, rates, keywords of fit)
RECOVERIES = {
    "power law": ("power-law", {"K": 8000.0, "n": 0.4}, "none", {"reference_temperature": 200.0}, [200], (1, 1e4), {}),
    "power law, arrhenius": ("power-law", {"K": 8000.0, "n": 0.4}, "arrhenius",
                             {"activation_energy": 45000.0, "reference_temperature": 210.0}, FOUR, (1, 1e4), {}),
    "truncated, exponential": ("truncated-power-law", {"eta0": 900.0, "gamma0": 100.0, "gammacr": 3.0, "n": 0.35},
                               "exponential", {"b": 0.02, "reference_temperature": 190.0}, FOUR, (0.01, 1e4),
                               {"gamma0": 100, "shift": "exponential"}),
    "carreau-yasuda": ("carreau-yasuda", CY, "none", {"reference_temperature": 200.0}, [200], (1e-3, 1e4), {}),
    "carreau-yasuda, wlf": ("carreau-yasuda", {**CY, "a": 2.0}, "wlf",
                            {"C1": 4.5, "C2": 180.0, "reference_temperature": 200.0}, FOUR, (1e-3, 1e4),
                            {"shift": "wlf"}),
    "carreau-yasuda with eta_inf": ("carreau-yasuda", {**CY, "eta_inf": 20.0, "n": 0.3, "a": 1.2}, "none",
                                    {"reference_temperature": 200.0}, [200], (1e-3, 1e6), {"eta_inf": True}),
    "cross, arrhenius": ("cross", CROSS, "arrhenius", {"activation_energy": 40000.0, "reference_temperature": 200.0},
                         [180, 200, 220], (1e-3, 1e4), {}),
}


@pytest.mark.parametrize("case", RECOVERIES)
def test_noise_free_data_give_back_their_parameters(case):
    model, parameters, shift, shift_values, temperatures, (low, high), keywords = RECOVERIES[case]
    data = draw(model, parameters, shift, shift_values, temperatures, low, high)
    fitted = veltrano.fit(data, model, reference_temperature=shift_values["reference_temperature"], **keywords)
    melt = fitted["melt"]
    assert melt["model"] == model
    assert melt["temperature_shift"]["kind"] == shift
    assert melt["parameters"].keys() == parameters.keys()
    for name, value in [*parameters.items(), *shift_values.items()]:
        got = melt["parameters"].get(name, melt["temperature_shift"].get(name))
        assert got == pytest.approx(value, rel=1e-6, abs=1e-9), name
    assert fitted["points"] == len(data["viscosity"])
    assert fitted["rms_log_error"] < 1e-9
    assert melt["temperature_range"] == [min(temperatures), max(temperatures)]
    assert fitted["standard_errors"] == melt["fit"]["standard_errors"]


def test_standard_errors_are_the_spread_of_the_fits_over_noise():
    """Fits of many noisy draws of one melt: each number's spread about the truth is its mean standard error
    (400 draws pin the ratio to about 4 %), and the truth lies within two standard errors of 95 % of the fits."""
    model, parameters, shift, shift_values = "cross", CROSS, "arrhenius", {"activation_energy": 40000.0,
                                                                         "reference_temperature": 200.0}
    truth = {**parameters, **shift_values}
    trials = 400
    fits = [veltrano.fit(draw(model, parameters, shift, shift_values, [180, 200, 220], 0.01, 3000, count=10,
                              noise=0.05, seed=seed), model, reference_temperature=200)
            for seed in range(trials)]
    names = fits[0]["standard_errors"].keys()
    assert set(names) == {"eta0", "lambda", "n", "activation_energy"}
    within = 0
    for name in names:
        values = numpy.array([f["melt"]["parameters"].get(name, f["melt"]["temperature_shift"].get(name))
                              for f in fits])
        errors = numpy.array([f["standard_errors"][name] for f in fits])
        spread = math.sqrt(numpy.mean((values - truth[name]) ** 2))
        assert 0.85 < spread / numpy.mean(errors) < 1.15, name
        within += int(numpy.sum(numpy.abs(values - truth[name]) <= 2 * errors))
    assert 0.92 * trials * len(names) <= within <= 0.98 * trials * len(names)
    # The RMS error in ln(viscosity) is the noise's spread less the share the fitted numbers take, E[RSS] = (N - p) s^2.
    points = fits[0]["points"]
    assert numpy.mean([f["rms_log_error"] for f in fits]) == pytest.approx(0.05 * math.sqrt((points - 4) / points),
                                                                           rel=0.03)


def write_csv(path, data):
    with open(path, "w", encoding="utf-8") as file:
        file.write("temperature (degC),shear_rate (1/s),viscosity (Pa.s)\n")
        for row in zip(data["temperature"], data["shear_rate"], data["viscosity"]):
            file.write(",".join(repr(float(v)) for v in row) + "\n")


def test_a_file_fits_as_its_columns_do_and_as_the_command_line_fits_it(tmp_path):
    data = draw("cross", CROSS, "arrhenius", {"activation_energy": 40000.0, "reference_temperature": 200.0},
                [180, 200, 220], 0.01, 3000, count=10, noise=0.05, seed=3)
    path = tmp_path / "resin.csv"
    write_csv(path, data)
    from_file = veltrano.fit(path, "cross", name="resin")
    from_columns = veltrano.fit(data, "cross", name="resin")
    assert from_file["melt"]["source"] != from_columns["melt"]["source"]
    del from_file["melt"]["source"], from_columns["melt"]["source"]
    assert from_file == from_columns
    assert from_file["notes"] == ["The temperature shift is arrhenius, the default for data at several temperatures.",
                                  "The reference temperature 200 degC is the median of the data's temperatures."]
    done = subprocess.run([CLI, "fit", "--model", "cross", "--name", "resin", str(path)], capture_output=True,
                          text=True, env={**os.environ, "LC_ALL": "C"}, check=False)
    assert done.returncode == 0, done.stderr
    by_cli = json.loads(done.stdout)
    del by_cli["source"]
    assert by_cli == from_file["melt"]


def test_a_data_frame_is_data():
    pandas = pytest.importorskip("pandas")
    data = draw("power-law", {"K": 8000.0, "n": 0.4}, "none", {"reference_temperature": 200.0}, [200], 1, 1e4)
    frame = pandas.DataFrame({**data, "weight": numpy.ones(len(data["viscosity"]))})
    assert veltrano.fit(frame, "power-law")["melt"]["parameters"]["n"] == pytest.approx(0.4, rel=1e-9)


GOOD = draw("cross", CROSS, "arrhenius", {"activation_energy": 40000.0, "reference_temperature": 200.0},
            [180, 200, 220], 0.01, 3000, count=10)
ONE_TEMPERATURE = draw("cross", CROSS, "none", {"reference_temperature": 200.0}, [200], 0.01, 3000, count=10)


@pytest.mark.parametrize("data, arguments, error, says", [
    ({**GOOD, "viscosity": -GOOD["viscosity"]}, {}, veltrano.InvalidInput, "Point 0: The viscosity viscosity"),
    ({**GOOD, "shear_rate": GOOD["shear_rate"][:5]}, {}, veltrano.InvalidInput, "do not have the same length"),
    ({"temperature": [200], "shear_rate": [1]}, {}, veltrano.InvalidInput, "no column viscosity"),
    ({"temperature": [200, 200], "shear_rate": [1, 10], "viscosity": [100, 50]}, {}, veltrano.InvalidInput,
     "too few to fit"),
    (ONE_TEMPERATURE, {"shift": "wlf"}, veltrano.InvalidInput, "one temperature only"),
    (GOOD, {"reference_temperature": -300}, veltrano.InvalidInput, "not above absolute zero"),
    (GOOD, {"shift": "vft"}, ValueError, "shift takes none, arrhenius, wlf"),
    (GOOD, {"eta_inf": True, "model": "power-law"}, ValueError, "eta_inf is for the carreau-yasuda"),
    (GOOD, {"gamma0": 10}, ValueError, "gamma0 is for the truncated"),
    (GOOD, {"model": "maxwell"}, ValueError, "model takes truncated-power-law"),
    ({"temperature": [200] * 5, "shear_rate": [1, 10, 100, 1e3, 1e4], "viscosity": [1000, 500, 250, 125, 62.5]},
     {"model": "carreau-yasuda"}, veltrano.CalculationError, "determine"),
])
def test_bad_data_and_arguments_raise_with_the_message(data, arguments, error, says):
    arguments = {"model": "cross", **arguments}
    with pytest.raises(error, match=says):
        veltrano.fit(data, **arguments)


def test_a_bad_file_names_its_line(tmp_path):
    path = tmp_path / "bad.csv"
    path.write_text("temperature,shear_rate,viscosity\n200,1,1000\n200,10,abc\n", encoding="utf-8")
    with pytest.raises(veltrano.InvalidInput, match='bad.csv: Line 3: the viscosity "abc" is not a number.'):
        veltrano.fit(str(path), "power-law")
    with pytest.raises(veltrano.InvalidInput, match="cannot be read"):
        veltrano.fit(tmp_path / "missing.csv", "power-law")


def test_progress_hears_each_evaluation_and_an_exception_from_it_stops_the_fit(tmp_path):
    data = draw("carreau-yasuda", CY, "arrhenius", {"activation_energy": 45000.0, "reference_temperature": 190.0},
                [170, 190, 210], 0.1, 1e4, noise=0.01)
    heard = []
    done = veltrano.fit(data, "carreau-yasuda", progress=heard.append)
    assert [report["evaluations"] for report in heard] == list(range(1, len(heard) + 1))
    assert {report["stage"] for report in heard} == {"fitting"}
    assert all(1 <= report["start"] <= report["starts"] for report in heard)
    assert done["melt"] == veltrano.fit(data, "carreau-yasuda")["melt"]

    # Ctrl+C (SIGINT) during the Nth report, or any exception from it, stops the fit there.
    def interrupt():
        signal.raise_signal(signal.SIGINT)

    def divide():
        return 1 / 0

    for stopping, error in ((interrupt, KeyboardInterrupt), (divide, ZeroDivisionError)):
        for stop_after in (1, len(heard) // 2):
            calls = []

            def stop(report, stopping=stopping, stop_after=stop_after, calls=calls):
                calls.append(report)
                if len(calls) == stop_after:
                    stopping()

            with pytest.raises(error):
                veltrano.fit(data, "carreau-yasuda", progress=stop)
            assert len(calls) == stop_after

    # A file tells how far it has been read, every 4096 lines, before the fit.
    path = tmp_path / "long.csv"
    rows = [f"{t!r},{g!r},{v!r}" for t, g, v in zip(data["temperature"], data["shear_rate"], data["viscosity"])]
    path.write_text("temperature,shear_rate,viscosity\n" + "\n".join(rows * (9000 // len(rows) + 1)) + "\n")
    heard = []
    veltrano.fit(path, "power-law", shift="none", progress=heard.append)
    assert [report["lines"] for report in heard if report["stage"] == "reading"] == [4096, 8192]
    assert heard[2]["stage"] == "fitting"
