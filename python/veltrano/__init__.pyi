"""Veltrano: pressure-type wire-coating dies, calculated (types for editors and checkers)."""

import concurrent.futures
import os
from collections.abc import Callable, Mapping
from typing import Any, TypedDict, Unpack, overload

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
    def error(self) -> str:
        """why it did not converge; empty when it did"""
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
    def peak_pressure(self) -> float:
        """Pa, the largest pressure along the die, relative to the exit"""
    @property
    def max_shear_rate(self) -> float:
        """1/s, the largest shear rate anywhere in the melt"""
    @property
    def exit_wall_shear_stress(self) -> float:
        """Pa, the die-wall shear stress at the exit (a magnitude)"""
    @property
    def max_wall_shear_stress(self) -> float:
        """Pa, the largest die-wall shear stress along the die (a magnitude)"""
    @property
    def max_wall_shear_stress_z(self) -> float:
        """cm from the inlet, where the largest die-wall shear stress is"""
    @property
    def warnings(self) -> list[dict[str, str]]:
        """a melt limit the flow passes: dicts of kind and message, as in the JSON"""
    @property
    def inputs(self) -> dict[str, float]: ...
    @property
    def stations(self) -> dict[str, numpy.typing.NDArray[numpy.float64]]: ...
    @property
    def thermal(self) -> dict[str, Any] | None: ...
    @property
    def temperature_field(self) -> dict[str, numpy.typing.NDArray[numpy.float64]] | None: ...
    def to_json(self) -> str: ...
    def to_dict(self) -> dict[str, Any]: ...

class CalculationError(RuntimeError): ...

class NotConverged(CalculationError):
    result: Result

class InvalidInput(ValueError): ...

class Melt:
    def __init__(self, description: dict[str, Any]) -> None: ...
    @classmethod
    def from_dict(cls, description: dict[str, Any]) -> Melt: ...
    @classmethod
    def from_file(cls, path: str | os.PathLike[str]) -> Melt: ...
    @classmethod
    def from_library(cls, name: str) -> Melt: ...
    @classmethod
    def of(cls, melt: Melt | dict[str, Any] | str | os.PathLike[str]) -> Melt: ...
    def to_dict(self) -> dict[str, Any]: ...
    def to_json(self) -> str: ...
    @property
    def name(self) -> str: ...
    @property
    def model(self) -> str: ...
    @overload
    def viscosity(self, shear_rate: float, temperature: float | None = None) -> float: ...
    @overload
    def viscosity(
        self, shear_rate: numpy.typing.ArrayLike, temperature: numpy.typing.ArrayLike | None = None
    ) -> float | numpy.typing.NDArray[numpy.float64]: ...

def materials() -> list[dict[str, Any]]: ...
def solve(
    method: str = "classic",
    tolerance: float | None = None,
    melt: Melt | dict[str, Any] | str | os.PathLike[str] | None = None,
    melt_temperature: float | None = None,
    die_temperature: float | str | None = None,
    wire_temperature: float | str | None = None,
    **inputs: Unpack[_Inputs],
) -> Result: ...
def profile(result: Result, z: float, points: int = 101) -> dict[str, numpy.typing.NDArray[numpy.float64]]: ...
def sweep(
    vary: dict[str, numpy.typing.ArrayLike],
    method: str = "classic",
    tolerance: float | None = None,
    executor: concurrent.futures.Executor | None = None,
    jobs: int | None = None,
    chunk_size: int | None = None,
    melt: Melt | dict[str, Any] | str | os.PathLike[str] | None = None,
    melt_temperature: float | None = None,
    **inputs: Unpack[_Inputs],
) -> Any: ...
def warm_worker() -> None: ...
def target(
    vary: tuple[str, float, float],
    coating_thickness: float | None = None,
    flow_rate: float | None = None,
    wire_tension: float | None = None,
    peak_pressure: float | None = None,
    max_shear_rate: float | None = None,
    exit_wall_shear_stress: float | None = None,
    max_wall_shear_stress: float | None = None,
    method: str = "precise",
    tolerance: float | None = None,
    melt: Melt | dict[str, Any] | str | os.PathLike[str] | None = None,
    melt_temperature: float | None = None,
    **inputs: Unpack[_Inputs],
) -> dict[str, Any]: ...

def fit(
    # A CSV file, or columns temperature (degC), shear_rate (1/s), viscosity
    # (Pa.s) and, optionally, weight.
    data: str | os.PathLike[str] | Mapping[str, numpy.typing.ArrayLike],
    model: str,
    shift: str | None = None,
    reference_temperature: float | None = None,
    gamma0: float | None = None,
    eta_inf: bool = False,
    name: str | None = None,
    # Called with {"stage", "lines", "start", "starts", "evaluations"} as the fit goes.
    progress: Callable[[dict[str, Any]], object] | None = None,
) -> dict[str, Any]: ...
