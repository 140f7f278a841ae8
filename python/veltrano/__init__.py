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
import os

from ._veltrano import (  # noqa: F401  (re-exported)
    DEFAULTS,
    INPUT_NAMES,
    METHODS,
    RESULT_NAMES,
    CalculationError,
    InvalidInput,
    NotConverged,
    Result,
    _materials,
    _melt_json,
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
    "solve", "profile", "Melt", "materials", "sweep", "target", "Result", "CalculationError", "InvalidInput", "NotConverged",
    "DEFAULTS", "INPUT_NAMES", "RESULT_NAMES", "METHODS",
]


def _to_dict(result):
    return json.loads(result.to_json())


Result.to_dict = _to_dict
Result.to_dict.__doc__ = "The result as the command line's --json writes it, as a dict."


class Melt:
    """A melt description (docs/melts.md): the viscosity model and its
    parameters, the temperature shift, the thermal properties and limits,
    the source. SI units inside, temperatures in degC. Checked when made:
    a description that breaks a rule raises InvalidInput naming the field.
    """

    def __init__(self, description):
        self._json = _melt_json(json.dumps(description))

    @classmethod
    def from_dict(cls, description):
        return cls(description)

    @classmethod
    def from_file(cls, path):
        with open(path, encoding="utf-8") as file:
            return cls(json.load(file))

    @classmethod
    def from_library(cls, name):
        """The library's material by its key or its name (see materials())."""
        for key, text in _materials():
            description = json.loads(text)
            if name in (key, description["name"]):
                return cls(description)
        raise KeyError(f"no material {name!r} in the library")

    @classmethod
    def of(cls, melt):
        """A Melt from a Melt, a dict, a description file or a library name."""
        if isinstance(melt, Melt):
            return melt
        if isinstance(melt, dict):
            return cls(melt)
        if isinstance(melt, (str, os.PathLike)) and os.path.isfile(melt):
            return cls.from_file(melt)
        if isinstance(melt, str):
            return cls.from_library(melt)
        raise TypeError("melt must be a Melt, a dict, a description file or a library name")

    def to_dict(self):
        return json.loads(self._json)

    def to_json(self):
        return self._json

    @property
    def name(self):
        return self.to_dict()["name"]

    @property
    def model(self):
        return self.to_dict()["model"]

    def __eq__(self, other):
        return isinstance(other, Melt) and self._json == other._json

    def __repr__(self):
        return f"Melt({self.name!r}, model={self.model!r})"


def materials():
    """The materials library: one dict per material, its key and its whole description."""
    return [{"key": key, **json.loads(text)} for key, text in _materials()]


def solve(method="classic", tolerance=None, melt=None, melt_temperature=None, **inputs):
    """Solves one die and returns its Result.

    melt: a Melt, a description dict, a description file or a library name;
    it replaces the melt constants eta0, gamma0, gammacr and n (which may
    then not be given). melt_temperature in degC (default: the melt's
    reference temperature). The classic method knows only the truncated
    power law at its reference temperature.

    Raises InvalidInput for inputs no die can have, NotConverged when the
    classic iteration gives up (the result is the exception's ``result``),
    CalculationError for any other failure.
    """
    melt_json = None
    if melt is not None:
        given = sorted(set(inputs) & {"eta0", "gamma0", "gammacr", "n"})
        if given:
            raise InvalidInput(f"melt gives the melt's law: the melt constants {', '.join(given)} cannot be set with it")
        melt_json = Melt.of(melt).to_json()
    result = _solve(inputs, method, tolerance, melt_json,
                    None if melt_temperature is None else float(melt_temperature))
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
