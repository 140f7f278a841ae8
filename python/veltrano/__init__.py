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

import numbers
import os

# json is imported by the functions that use it: it costs a fresh process (a
# process pool's worker, which needs only the sweep) more than the rest of
# the package's own Python.

from ._veltrano import (  # noqa: F401  (re-exported)
    DEFAULTS,
    INPUT_NAMES,
    METHODS,
    RESULT_NAMES,
    CalculationError,
    InvalidInput,
    NotConverged,
    Result,
    _MeltLaw,
    _QUANTITY_NAMES,
    _axis_values,
    _fit,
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
    "solve", "profile", "Melt", "materials", "sweep", "warm_worker", "target", "fit", "Result", "CalculationError",
    "InvalidInput", "NotConverged",
    "DEFAULTS", "INPUT_NAMES", "RESULT_NAMES", "METHODS",
]


def _to_dict(result):
    import json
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
        import json
        self._json = _melt_json(json.dumps(description))
        self._law = None

    @classmethod
    def from_dict(cls, description):
        return cls(description)

    @classmethod
    def from_file(cls, path):
        import json
        with open(path, encoding="utf-8") as file:
            return cls(json.load(file))

    @classmethod
    def from_library(cls, name):
        """The library's material by its key or its name (see materials())."""
        import json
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
        import json
        return json.loads(self._json)

    def to_json(self):
        return self._json

    @property
    def name(self):
        return self.to_dict()["name"]

    def viscosity(self, shear_rate, temperature=None):
        """The viscosity (Pa.s) at shear rates (1/s, >= 0) and temperatures (degC).

        ``shear_rate`` and ``temperature`` are numbers or arrays, broadcast
        against each other as numpy does; ``temperature`` defaults to the
        melt's reference temperature. eta(rate, T) = aT * eta_ref(aT * rate),
        the law the precise method solves. Returns a float for two scalars,
        else a numpy array of the broadcast shape. Raises InvalidInput for a
        negative or non-finite shear rate, a temperature at which the shift
        has no factor, or a viscosity beyond the range of a double.
        """
        import numpy
        if self._law is None:
            self._law = _MeltLaw(self._json)
        rate = numpy.asarray(shear_rate, dtype=float)
        if temperature is None:
            shape, temperatures = rate.shape, None
        else:
            rate, temperatures = numpy.broadcast_arrays(rate, numpy.asarray(temperature, dtype=float))
            shape, temperatures = rate.shape, numpy.ascontiguousarray(temperatures).reshape(-1)
        eta = self._law.viscosity(numpy.ascontiguousarray(rate).reshape(-1), temperatures).reshape(shape)
        return float(eta) if eta.ndim == 0 else eta

    @property
    def model(self):
        return self.to_dict()["model"]

    def __eq__(self, other):
        return isinstance(other, Melt) and self._json == other._json

    # The compiled law is rebuilt on use, so a pickle holds the description alone.
    def __getstate__(self):
        return {"_json": self._json}

    def __setstate__(self, state):
        self._json, self._law = state["_json"], None

    def __repr__(self):
        return f"Melt({self.name!r}, model={self.model!r})"


def materials():
    """The materials library: one dict per material, its key and its whole description."""
    import json
    return [{"key": key, **json.loads(text)} for key, text in _materials()]


def solve(method="classic", tolerance=None, melt=None, melt_temperature=None, die_temperature=None,
          wire_temperature=None, **inputs):
    """Solves one die and returns its Result.

    melt: a Melt, a description dict, a description file or a library name;
    it replaces the melt constants eta0, gamma0, gammacr and n (which may
    then not be given). melt_temperature in degC (default: the melt's
    reference temperature). The classic method knows only the truncated
    power law at its reference temperature. The thermal method (a melt
    with its thermal properties) takes die_temperature and wire_temperature:
    degC or "adiabatic", default the melt temperature; its result's
    ``thermal`` holds the temperatures, heat flows and power, and
    ``temperature_field`` the field as numpy arrays.

    Raises InvalidInput for inputs no die can have (TypeError for a value
    that is not a real number), NotConverged when the method finds no
    solution (with the method's reason; the result is the exception's
    ``result``), CalculationError for any other failure. Ctrl+C stops it
    within a fraction of a second (KeyboardInterrupt).
    """
    result = _solve(inputs, method, tolerance, _melt_text(melt, inputs), melt_temperature, die_temperature,
                    wire_temperature)
    if not result.converged:
        error = NotConverged(result.error)
        error.result = result
        raise error
    return result


def _melt_text(melt, inputs, varied=()):
    """The melt's description as JSON text, or None for the melt constants of the inputs."""
    if melt is None:
        return None
    given = sorted((set(inputs) | set(varied)) & {"eta0", "gamma0", "gammacr", "n"})
    if given:
        raise InvalidInput(f"melt gives the melt's law: the melt constants {', '.join(given)} cannot be set with it")
    return Melt.of(melt).to_json()


def profile(result, z, points=101):
    """Velocity, shear stress, shear rate and viscosity across the gap at z (cm).

    Needs a converged result of the precise or thermal method, which can be
    sampled anywhere. Returns a dict of numpy arrays: r (cm), u (cm/s), tau
    (Pa), shear_rate (1/s), viscosity (Pa.s), and for the thermal method
    temperature (degC).
    """
    return _profile(result, z, points)


def _count(name, value):
    """A whole number of at least 1 (not a bool)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    if value < 1:
        raise ValueError(f"{name} must be at least 1, not {value}")
    return int(value)


def _axes_of(vary):
    if not isinstance(vary, dict):
        raise TypeError(f"vary must be a dict of input names and their values, not {type(vary).__name__}")
    if not vary or len(vary) > 2:
        raise ValueError("vary takes one or two inputs, each with its values")
    for name in vary:
        if not isinstance(name, str):
            raise TypeError(f"an input name must be a str, not {type(name).__name__}")
    # As the compiled part reads them: numbers, checked once for every chunk.
    return [(name, _axis_values(name, values)) for name, values in vary.items()]


def _sweep_chunk(args):
    """One chunk of a sweep; a module-level function so that process pools can run it."""
    inputs, axes, method, tolerance, melt, melt_temperature, first, last = args
    rows, interruption = _sweep(inputs, axes, method, tolerance, melt, melt_temperature, first, last, 1)
    if interruption is not None:
        raise interruption
    return first, rows


_COLUMNS = ("status", *_QUANTITY_NAMES, "passes", "warnings", "error")
_ALWAYS = ("status", "passes", "warnings", "error")  # the others only when converged


def _table(axes, chunks):
    """The core's chunks of rows, in order, as a pandas DataFrame, or a dict of lists without pandas."""
    names = [name for name, _ in axes]
    width = len(names) + len(_QUANTITY_NAMES)
    # The numbers are the core's native doubles, row after row; one strided view per column.
    numbers = memoryview(b"".join(chunk[0] for chunk in chunks)).cast("d")
    status = [status for chunk in chunks for status in chunk[1]]
    converged = [value == "converged" for value in status]
    table = {name: numbers[a::width].tolist() for a, name in enumerate(names)}
    table["status"] = status
    for q, column in enumerate(_QUANTITY_NAMES, start=len(names)):
        table[column] = [value if ok else None for value, ok in zip(numbers[q::width].tolist(), converged)]
    table["passes"] = memoryview(b"".join(chunk[2] for chunk in chunks)).cast("i").tolist()
    table["warnings"] = [text for chunk in chunks for text in chunk[3]]
    table["error"] = [text for chunk in chunks for text in chunk[4]]
    table = {column: table[column] for column in (*names, *_COLUMNS)}
    try:
        import pandas
    except ImportError:
        return table
    return pandas.DataFrame(table)


def sweep(vary, method="classic", tolerance=None, executor=None, jobs=None, chunk_size=None, melt=None,
          melt_temperature=None, **inputs):
    """Solves every point of a sweep of one or two inputs.

    ``vary`` maps input names to their values (the first varies slowest),
    e.g. ``{"U": numpy.linspace(500, 4000, 20), "Pin": [1e5, 2e5]}``, or
    ``{"melt_temperature": [190, 210, 230]}`` with a ``melt`` (as ``solve``
    takes it, with ``melt_temperature`` for the points that do not vary it). Every
    point is solved on its own, so the result is the same whatever runs it.
    Without ``executor`` the points run on ``jobs`` threads (default: one per
    core; at most four per core) with the interpreter lock released; with any
    ``concurrent.futures.Executor`` (a thread or process pool, a
    ``dask.distributed`` Client, an MPI or Ray executor) the sweep is split
    into chunks of ``chunk_size`` points mapped over it (by default four
    chunks per worker of a pool that tells its size, as concurrent.futures'
    pools do, else 16). Starting a process pool's workers costs more than
    the solver work of a few hundred precise points: for many sweeps, make
    one pool, with ``initializer=warm_worker``, and pass it to each.

    Returns a pandas DataFrame when pandas is importable, else a dict of
    lists, with the varied inputs, status (converged, not_converged, error),
    flow_rate, coating_thickness, wire_tension (positive when the melt holds
    the wire back), peak_pressure, max_shear_rate, exit_wall_shear_stress,
    max_wall_shear_stress, max_wall_shear_stress_z (as ``Result`` has them),
    passes, warnings (their kinds joined by ";", empty when none) and error. Ctrl+C stops it between points (and
    inside a long one): the KeyboardInterrupt carries the rows finished
    before it, in order, as its ``partial`` table.
    """
    axes = _axes_of(vary)
    melt = _melt_text(melt, inputs, vary)
    jobs = 0 if jobs is None else min(_count("jobs", jobs), 1 << 20)
    # Checked with or without an executor, so that a bad value never passes unseen.
    chunk = None if chunk_size is None else _count("chunk_size", chunk_size)
    if executor is None:
        rows, interruption = _sweep(inputs, axes, method, tolerance, melt, melt_temperature, 0, 1 << 62, jobs)
        if interruption is not None:
            interruption.partial = _table(axes, [rows])
            raise interruption
        return _table(axes, [rows])
    total = 1
    for name, values in axes:
        total *= len(values)
    size = -(-total // _default_chunks(executor)) if chunk is None else chunk
    chunks = [(inputs, axes, method, tolerance, melt, melt_temperature, first, min(first + size, total))
              for first in range(0, total, size)]
    parts = sorted(executor.map(_sweep_chunk, chunks), key=lambda item: item[0])
    return _table(axes, [part for _, part in parts])


def _default_chunks(executor):
    """How many chunks a sweep is split into when chunk_size is not given.

    A chunk's round trip through a process pool costs about as much as one
    or two precise points, so a pool gets few chunks: four per worker, which
    still lets the workers even out points of unequal cost. An executor that
    does not tell its size (a dask or MPI one) gets 16.
    """
    workers = getattr(executor, "_max_workers", None)
    if isinstance(workers, int) and not isinstance(workers, bool) and workers > 0:
        return 4 * workers
    return 16


def warm_worker():
    """Readies a process pool's worker for sweeps; give it as the pool's ``initializer``.

    A worker that the pool starts imports veltrano and sweeps one point of
    the default die by the precise method, so that the pool's first sweep
    runs at the speed of the later ones::

        pool = concurrent.futures.ProcessPoolExecutor(2, initializer=veltrano.warm_worker)

    Keep such a pool for all the sweeps of a session: starting worker
    processes (and the imports of a spawned worker) costs more than the
    solver work of a few hundred precise points.
    """
    _sweep_chunk(({}, [("U", [DEFAULTS["U"]])], "precise", None, None, None, 0, 1))


def target(vary, coating_thickness=None, flow_rate=None, wire_tension=None, peak_pressure=None, max_shear_rate=None,
           exit_wall_shear_stress=None, max_wall_shear_stress=None, method="precise", tolerance=None, melt=None,
           melt_temperature=None, **inputs):
    """The value of one input for which a result meets its target.

    ``vary`` is (name, low, high) with name one of Pin, U, R3, R2, L1, L2, R,
    melt_temperature; ``melt`` and ``melt_temperature`` as ``solve`` takes them;
    give exactly one of coating_thickness (cm), flow_rate (cm3/s),
    wire_tension (N, positive when the melt holds the wire back),
    peak_pressure (Pa), max_shear_rate (1/s), exit_wall_shear_stress and
    max_wall_shear_stress (Pa, at the die wall). Returns a
    dict with ``name``, ``value`` (of the values that meet the target, the
    one nearest the present value of the input), ``result``, ``others`` (the
    other values that meet it) and ``unsolved`` (the parts of the range that
    could not be calculated, as (from, to, reason)). Raises CalculationError
    when the range holds no solution.
    """
    aims = {"coating_thickness": coating_thickness, "flow_rate": flow_rate, "wire_tension": wire_tension,
            "peak_pressure": peak_pressure, "max_shear_rate": max_shear_rate,
            "exit_wall_shear_stress": exit_wall_shear_stress, "max_wall_shear_stress": max_wall_shear_stress}
    given = {key: value for key, value in aims.items() if value is not None}
    if len(given) != 1:
        raise ValueError("give exactly one of " + ", ".join(RESULT_NAMES))
    (quantity, wanted), = given.items()
    if isinstance(vary, (str, bytes)) or len(vary) != 3:
        raise TypeError("vary must be (name, low, high)")
    name, low, high = vary
    if not isinstance(name, str):
        raise TypeError(f"the input's name must be a str, not {type(name).__name__}")
    melt = _melt_text(melt, inputs)
    value, result, others, unsolved = _target(inputs, quantity, wanted, name, low, high, method, tolerance, melt,
                                              melt_temperature)
    return {"name": name, "value": value, "result": result, "others": list(others), "unsolved": list(unsolved)}


_DATA_COLUMNS = ("temperature", "shear_rate", "viscosity")


def fit(data, model, shift=None, reference_temperature=None, gamma0=None, eta_inf=False, name=None, progress=None):
    """Fits a melt's viscosity model and temperature shift to rheometer data.

    ``data`` is a CSV file (a header line naming the columns temperature
    (degC), shear_rate (1/s), viscosity (Pa.s) and, optionally, weight), or a
    mapping of those names to equal-length sequences of numbers (a dict of
    numpy arrays, a pandas DataFrame). ``model`` is one of truncated-power-law,
    power-law, carreau-yasuda, cross; ``shift`` one of none, arrhenius, wlf,
    exponential (default: none for data at one temperature, arrhenius for
    several); ``reference_temperature`` (degC) where the shift is 1 (default:
    the median of the data's temperatures); ``gamma0`` the truncated law's
    standard shear rate, kept as given; ``eta_inf`` fits the infinite-shear
    viscosity of carreau-yasuda or cross too (otherwise 0).

    The fit is least squares on ln(viscosity), as ``veltrano-cli fit`` does.
    ``progress``, a callable, is called with a dict every few thousand lines
    read (``stage`` "reading", ``lines``) and after each evaluation of the
    residuals or their Jacobian (``stage`` "fitting", ``start`` of
    ``starts`` searches, ``evaluations``); an exception it raises stops the
    fit and is raised in its place. Ctrl+C stops it the same way
    (KeyboardInterrupt).
    Returns a dict: ``melt``, the melt description with its ``fit`` section;
    ``standard_errors``, each fitted number's; ``rms_log_error``, the root
    mean square error in ln(viscosity); ``points``; and ``notes``, what the fit
    chose where the arguments left it open. Raises InvalidInput for data or
    arguments that break a rule (naming the line or point), CalculationError
    when the data do not settle the fit.
    """
    if isinstance(data, (str, os.PathLike)):
        path = os.fspath(data)
        file, columns = path, [None] * 4
        label = os.path.basename(path)
        source = "veltrano.fit of the rheometer data " + label
        name = name if name is not None else "fit of " + label
    else:
        missing = [column for column in _DATA_COLUMNS if column not in data]
        if missing:
            raise InvalidInput("The data have no column " + ", ".join(missing) +
                               " (the columns are temperature in degC, shear_rate in 1/s, viscosity in Pa.s and,"
                               " optionally, weight).")
        file = None
        columns = [_column(data[column]) for column in _DATA_COLUMNS]
        columns.append(_column(data["weight"]) if "weight" in data else None)
        source = "veltrano.fit of rheometer data"
        name = name if name is not None else "fitted melt"
    text, notes = _fit(file, *columns, str(model), None if shift is None else str(shift),
                       None if reference_temperature is None else float(reference_temperature),
                       None if gamma0 is None else float(gamma0), bool(eta_inf), str(name), source, progress)
    import json
    melt = json.loads(text)
    return {"melt": melt, "standard_errors": dict(melt["fit"]["standard_errors"]),
            "rms_log_error": melt["fit"]["rms_log_error"], "points": melt["fit"]["points"], "notes": list(notes)}


def _column(values):
    import numpy
    return numpy.asarray(values, dtype=float).reshape(-1)
