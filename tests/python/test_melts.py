"""Melts from Python: the Melt value, the library, and solve with melt= and
melt_temperature= against the command line's JSON."""
import json
import os
import pathlib
import subprocess

import pytest

import veltrano

SOURCE = pathlib.Path(__file__).parents[2]
CLI = os.environ.get("VELTRANO_CLI", str(SOURCE / "build" / "veltrano-cli"))

CARREAU = {
    "name": "carreau", "model": "carreau-yasuda",
    "parameters": {"eta0": 5000.0, "eta_inf": 0.0, "lambda": 0.5, "n": 0.35, "a": 0.8},
    "temperature_shift": {"kind": "arrhenius", "activation_energy": 45000.0, "reference_temperature": 200.0},
}


def cli_json(*options):
    args = [CLI, "--json", "-", "--no-report", *options]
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
