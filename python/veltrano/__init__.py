"""Veltrano: pressure-type wire-coating dies, calculated.

A bare wire is drawn through a die whose bore narrows in two tapers; polymer
melt (a truncated power-law fluid) enters at a given pressure and leaves as a
coating on the wire. ``solve`` computes the flow, the pressure along the die,
the coating thickness and the wire tension, by the classic method (the
report-exact one, the default) or the precise one.

Inputs go by the command line's names, in cm, cm/s, Pa, Pa.s and 1/s:
R, R1, R2, R3, L1, L2, U, Pin, eta0, gamma0, gammacr, n; those not given keep
the defaults (``DEFAULTS``).
"""

import itertools
import json

from ._veltrano import (  # noqa: F401  (re-exported)
    DEFAULTS,
    INPUT_NAMES,
    METHODS,
    RESULT_NAMES,
    CalculationError,
    InvalidInput,
    NotConverged,
    Result,
    _profile,
    _solve,
    _sweep,
    _target,
)

try:
    from ._veltrano import __version__  # noqa: F401
except ImportError:  # pragma: no cover
    __version__ = "unknown"

__all__ = [
    "solve", "profile", "sweep", "target", "Result", "CalculationError", "InvalidInput", "NotConverged",
    "DEFAULTS", "INPUT_NAMES", "RESULT_NAMES", "METHODS",
]


def _to_dict(result):
    return json.loads(result.to_json())


Result.to_dict = _to_dict
Result.to_dict.__doc__ = "The result as the command line's --json writes it, as a dict."


def solve(method="classic", tolerance=None, **inputs):
    """Solves one die and returns its Result.

    Raises InvalidInput for inputs no die can have, NotConverged when the
    classic iteration gives up (the result is the exception's ``result``),
    CalculationError for any other failure.
    """
    result = _solve(inputs, method, tolerance)
    if not result.converged:
        error = NotConverged("Sorry, this case does not converge!")
        error.result = result
        raise error
    return result


def profile(result, z, points=101):
    """Velocity, shear stress, shear rate and viscosity across the gap at z (cm).

    Needs a result of the precise method, which can be sampled anywhere.
    Returns a dict of numpy arrays: r (cm), u (cm/s), tau (Pa), shear_rate
    (1/s), viscosity (Pa.s).
    """
    return _profile(result, float(z), int(points))


def _axes_of(vary):
    if not vary or len(vary) > 2:
        raise ValueError("vary takes one or two inputs, each with its values")
    return [(str(name), [float(v) for v in values]) for name, values in vary.items()]


def _sweep_chunk(args):
    """One chunk of a sweep; a module-level function so that process pools can run it."""
    inputs, axes, method, tolerance, first, last = args
    return first, _sweep(inputs, axes, method, tolerance, first, last, 1)


_COLUMNS = ("status", "flow_rate", "coating_thickness", "wire_tension", "passes", "error")


def sweep(vary, method="classic", tolerance=None, executor=None, jobs=None, chunk_size=None, **inputs):
    """Solves every point of a sweep of one or two inputs.

    ``vary`` maps input names to their values (the first varies slowest),
    e.g. ``{"U": numpy.linspace(500, 4000, 20), "Pin": [1e5, 2e5]}``. Every
    point is solved on its own, so the result is the same whatever runs it.
    Without ``executor`` the points run on ``jobs`` threads (default: one per
    core) with the interpreter lock released; with any
    ``concurrent.futures.Executor`` (a thread or process pool, a
    ``dask.distributed`` Client, an MPI or Ray executor) the sweep is split
    into chunks mapped over it.

    Returns a pandas DataFrame when pandas is importable, else a dict of
    lists, with the varied inputs, status (converged, not_converged, error),
    flow_rate, coating_thickness, wire_tension, passes and error.
    """
    axes = _axes_of(vary)
    total = 1
    for _, values in axes:
        total *= len(values)
    if executor is None:
        rows = _sweep(inputs, axes, method, tolerance, 0, total, int(jobs or 0))
    else:
        size = int(chunk_size or max(1, -(-total // 16)))
        chunks = [(inputs, axes, method, tolerance, first, min(first + size, total))
                  for first in range(0, total, size)]
        rows = []
        for _, part in sorted(executor.map(_sweep_chunk, chunks), key=lambda item: item[0]):
            rows.extend(part)
    points = list(itertools.product(*[values for _, values in axes]))
    table = {name: [point[a] for point in points] for a, (name, _) in enumerate(axes)}
    for c, column in enumerate(_COLUMNS):
        table[column] = [row[c] if row[0] == "converged" or column in ("status", "passes", "error") else None
                         for row in rows]
    try:
        import pandas
    except ImportError:
        return table
    return pandas.DataFrame(table)


def target(vary, coating_thickness=None, flow_rate=None, wire_tension=None, method="precise", tolerance=None,
           **inputs):
    """The value of one input for which a result meets its target.

    ``vary`` is (name, low, high) with name one of Pin, U, R3, R2, L1, L2, R;
    give exactly one of coating_thickness (cm), flow_rate (cm3/s) and
    wire_tension (N). Returns a dict with ``name``, ``value`` and ``result``.
    Raises CalculationError when the range holds no solution.
    """
    aims = {"coating_thickness": coating_thickness, "flow_rate": flow_rate, "wire_tension": wire_tension}
    given = {key: value for key, value in aims.items() if value is not None}
    if len(given) != 1:
        raise ValueError("give exactly one of " + ", ".join(RESULT_NAMES))
    (quantity, wanted), = given.items()
    name, low, high = vary
    value, result = _target(inputs, quantity, float(wanted), str(name), float(low), float(high), method, tolerance)
    return {"name": str(name), "value": value, "result": result}
