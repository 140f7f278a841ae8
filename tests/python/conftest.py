import os
import pathlib
import sys

import pytest

# The module as built (build/python) unless the environment names another.
_build = pathlib.Path(os.environ.get("VELTRANO_PYTHON_DIR", pathlib.Path(__file__).parents[2] / "build" / "python"))
sys.path.insert(0, str(_build))

# The test command sets this: a module that scripts/setup.sh installs (pandas,
# hypothesis, distributed, matplotlib) and that a test cannot import fails
# that test instead of skipping it.
_REQUIRED = os.environ.get("VELTRANO_REQUIRE_TEST_DEPENDENCIES") == "1"


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if _REQUIRED and report.skipped and "could not import" in str(report.longrepr):
        reason = report.longrepr[2] if isinstance(report.longrepr, tuple) else str(report.longrepr)
        report.outcome = "failed"
        report.longrepr = f"{reason}: scripts/setup.sh installs it, and the test command needs it"
