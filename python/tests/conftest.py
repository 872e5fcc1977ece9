"""The programs under test: $QTR5_RUNNER and $QTR5_WINDOW, else those the
dev build makes. The package is imported from this tree, not installed."""

import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
BUILD = os.path.join(os.path.dirname(os.path.dirname(HERE)), "build", "dev", "src")

import qtr5  # noqa: E402


def program(variable, *path):
    """$variable, else the dev build's program; None when not executable."""
    found = os.environ.get(variable) or os.path.join(BUILD, *path)
    return found if os.access(found, os.X_OK) else None


@pytest.fixture
def runner():
    path = program("QTR5_RUNNER", "run", "qtr5-run")
    if path is None:
        pytest.fail("no runner: build it, or set QTR5_RUNNER")
    return path


@pytest.fixture
def sim(runner):
    with qtr5.Simulator(runner=runner, timeout=30) as session:
        yield session


@pytest.fixture
def window_program():
    path = program("QTR5_WINDOW", "app", "qtr5")
    if path is None:
        pytest.skip("no window program (a build without the window)")
    return path


@pytest.fixture
def window_env(tmp_path):
    """Offscreen, its settings and its runtime folder in the test's own."""
    runtime = tmp_path / "run"
    runtime.mkdir(mode=0o700)
    env = dict(os.environ)
    env.update(QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=str(tmp_path / "config"),
               XDG_RUNTIME_DIR=str(runtime))
    return env
