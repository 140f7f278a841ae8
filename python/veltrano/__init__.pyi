"""Veltrano: pressure-type wire-coating dies, calculated (types for editors and checkers)."""

import concurrent.futures
from typing import Any, TypedDict, Unpack

import numpy
import numpy.typing

__version__: str

# The twelve inputs by name, their defaults, the results a target may aim
# at, and the methods.
DEFAULTS: dict[str, float]
INPUT_NAMES: list[str]
RESULT_NAMES: list[str]
METHODS: list[str]

class _Inputs(TypedDict, total=False):
    R: float  # wire radius, cm
    R1: float  # die radius at the inlet, cm
    R2: float  # die radius at the end of the first taper, cm
    R3: float  # die radius at the exit, cm
    L1: float  # length of the first taper, cm
    L2: float  # length of the second taper, cm
    U: float  # wire speed, cm/s
    Pin: float  # inlet pressure, Pa
    eta0: float  # standard viscosity, Pa.s
    gamma0: float  # standard shear rate, 1/s
    gammacr: float  # critical shear rate, 1/s
    n: float  # power-law index

class Result:
    """The result of one calculation."""

    @property
    def method(self) -> str: ...
    @property
    def converged(self) -> bool: ...
    @property
    def passes(self) -> int: ...
    @property
    def tolerance(self) -> float: ...
    @property
    def flow_rate(self) -> float:
        """cm3/s"""
    @property
    def coating_thickness(self) -> float:
        """cm"""
    @property
    def wire_tension(self) -> float:
        """N, positive when the melt holds the wire back"""
    @property
    def inlet_pressure(self) -> float:
        """Pa"""
    @property
    def inputs(self) -> dict[str, float]: ...
    @property
    def stations(self) -> dict[str, numpy.typing.NDArray[numpy.float64]]: ...
    def to_json(self) -> str: ...
    def to_dict(self) -> dict[str, Any]: ...

class CalculationError(RuntimeError): ...

class NotConverged(CalculationError):
    result: Result

class InvalidInput(ValueError): ...

def solve(method: str = "classic", tolerance: float | None = None, **inputs: Unpack[_Inputs]) -> Result: ...
def profile(result: Result, z: float, points: int = 101) -> dict[str, numpy.typing.NDArray[numpy.float64]]: ...
def sweep(
    vary: dict[str, numpy.typing.ArrayLike],
    method: str = "classic",
    tolerance: float | None = None,
    executor: concurrent.futures.Executor | None = None,
    jobs: int | None = None,
    chunk_size: int | None = None,
    **inputs: Unpack[_Inputs],
) -> Any: ...
def target(
    vary: tuple[str, float, float],
    coating_thickness: float | None = None,
    flow_rate: float | None = None,
    wire_tension: float | None = None,
    method: str = "precise",
    tolerance: float | None = None,
    **inputs: Unpack[_Inputs],
) -> dict[str, Any]: ...
