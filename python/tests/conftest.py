"""The programs under test: $QTR5_RUNNER and $QTR5_WINDOW, else those the
dev build makes. The package is imported from this tree, not installed."""

import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
BUILD = os.path.join(os.path.dirname(os.path.dirname(HERE)), "build", "dev", "src")

import qtr5  # noqa: E402


@pytest.fixture
def runner():
    path = os.environ.get("QTR5_RUNNER") or os.path.join(BUILD, "run", "qtr5-run")
    if not os.access(path, os.X_OK):
        pytest.fail("no runner at %s: build it, or set QTR5_RUNNER" % path)
    return path


@pytest.fixture
def sim(runner):
    with qtr5.Simulator(runner=runner, timeout=30) as session:
        yield session


@pytest.fixture
def window_program():
    path = os.environ.get("QTR5_WINDOW") or os.path.join(BUILD, "app", "qtr5")
    if not os.access(path, os.X_OK):
        pytest.skip("no window program at %s (a build without the window)" % path)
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
