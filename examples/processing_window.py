"""The processing window of a die: which (line speed, melt pressure) pairs
give a coating thickness within tolerance of the cable standard's value.

    PYTHONPATH=build/python /usr/bin/python3 examples/processing_window.py [OUTPUT.png]

Solves a 30 x 30 precise sweep of U and Pin around the default die (about a
second on two cores), draws the coating thickness as a colour map with
contour lines, shades the band target +- tolerance, and marks the line speed
that meets the target at the default pressure (a target solve).
"""
import sys

import matplotlib

matplotlib.use("Agg")  # files only: no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy  # noqa: E402

import veltrano  # noqa: E402

TARGET = 0.050  # cm
TOLERANCE = 0.003  # cm
speeds = numpy.linspace(300, 4000, 30)  # cm/s
pressures = numpy.linspace(2e4, 3e5, 30)  # Pa

table = veltrano.sweep({"U": speeds, "Pin": pressures}, method="precise")
thickness = numpy.array(table["coating_thickness"], dtype=float).reshape(len(speeds), len(pressures))

figure, axes = plt.subplots(figsize=(8, 5.5), dpi=110)
mesh = axes.pcolormesh(pressures / 1e5, speeds, thickness * 10, shading="auto", cmap="viridis")
figure.colorbar(mesh, ax=axes, label="coating thickness δ (mm)")
lines = axes.contour(pressures / 1e5, speeds, thickness * 10, levels=10, colors="white", linewidths=0.6)
axes.clabel(lines, fmt="%.2f", fontsize=7)
inside = numpy.abs(thickness - TARGET) <= TOLERANCE
axes.contourf(pressures / 1e5, speeds, inside.astype(float), levels=[0.5, 1.5], colors="none", hatches=["//"])
axes.contour(pressures / 1e5, speeds, thickness, levels=[TARGET - TOLERANCE, TARGET + TOLERANCE],
             colors="red", linewidths=1.5)

found = veltrano.target(("U", 100, 5000), coating_thickness=TARGET)
axes.plot([veltrano.DEFAULTS["Pin"] / 1e5], [found["value"]], "r*", markersize=12,
          label=f"δ = {TARGET * 10:.2f} mm at Pin = 1 bar: U = {found['value']:.1f} cm/s")
axes.set_xlabel("inlet pressure Pin (bar)")
axes.set_ylabel("wire speed U (cm/s)")
axes.set_title(f"Processing window: δ = {TARGET * 10:.2f} ± {TOLERANCE * 10:.2f} mm (hatched, red bounds)\n"
               "default die, precise method")
axes.legend(loc="upper right", fontsize=8)
figure.tight_layout()
output = sys.argv[1] if len(sys.argv) > 1 else "processing_window.png"
figure.savefig(output)
print(f"{output}: {int(inside.sum())} of {inside.size} points within tolerance; "
      f"U = {found['value']:.6f} cm/s gives δ = {found['result'].coating_thickness:.10f} cm")
