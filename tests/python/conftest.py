import os
import pathlib
import sys

# The module as built (build/python) unless the environment names another.
_build = pathlib.Path(os.environ.get("VELTRANO_PYTHON_DIR", pathlib.Path(__file__).parents[2] / "build" / "python"))
sys.path.insert(0, str(_build))
