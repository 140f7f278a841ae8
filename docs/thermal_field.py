"""Renders docs/thermal_field.png: the temperature field of the default die
with the example description of docs/melts.md at 2000 cm/s (its numbers show
the form only; they are no material's), by the thermal method.

    PYTHONPATH=build/python /usr/bin/python3 docs/thermal_field.py
"""
import pathlib

import matplotlib
import numpy as np

import veltrano

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

MELT = {
    "name": "LDPE, example grade",
    "model": "carreau-yasuda",
    "parameters": {"eta0": 5000.0, "eta_inf": 0.0, "lambda": 0.5, "n": 0.35, "a": 0.8},
    "temperature_shift": {"kind": "arrhenius", "activation_energy": 45000.0, "reference_temperature": 200.0},
    "density": 760.0, "heat_capacity": 2500.0, "thermal_conductivity": 0.25,
}

result = veltrano.solve(method="thermal", melt=MELT, U=2000)
field = result.temperature_field
z = np.repeat(field["z"][:, None], field["r"].shape[1], axis=1)
fig, ax = plt.subplots(figsize=(8, 3.2), dpi=110)
mesh = ax.pcolormesh(z, field["r"] * 10, field["T"], shading="gouraud", cmap="inferno")
fig.colorbar(mesh, ax=ax, label="T (°C)")
ax.set_xlabel("z (cm from the inlet)")
ax.set_ylabel("r (mm)")
ax.set_title("Default die, example description (Carreau–Yasuda, Arrhenius; no material), U = 2000 cm/s, walls at 200 °C", fontsize=9)
fig.tight_layout()
fig.savefig(pathlib.Path(__file__).with_name("thermal_field.png"))
