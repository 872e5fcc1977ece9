"""The window driven through its socket, offscreen: the same protocol, and
only its user may connect."""

import os
import socket
import stat

import pytest

import qtr5


@pytest.fixture
def window(window_program, window_env):
    sim = qtr5.Simulator.start_window(window_program, args=["--speed", "max"],
                                      env=window_env, timeout=30)
    yield sim
    sim.close()


def test_a_flight_in_the_window(window, window_env):
    path = os.path.join(window_env["XDG_RUNTIME_DIR"], "qtr5.sock")
    assert stat.S_IMODE(os.lstat(path).st_mode) == 0o600
    window.on()
    window.wait_text("1013mB", within="5s")
    window.altitude("3000ft")
    window.run("2s")
    assert "3004 ft" in window.text()
    assert window.state()["window"]["altSlider"] == 2958
    # One client at a time: a second one is told so.
    other = socket.socket(socket.AF_UNIX)
    other.connect(path)
    assert b"busy: another client drives the window" in other.makefile("rb").readline()
    other.close()
    with pytest.raises(qtr5.CommandError, match="unknown key 'up'"):
        window.press("up")
    window.expect("power", "==", "running")


def test_a_path_in_the_way_is_refused(window_program, window_env, tmp_path):
    path = tmp_path / "not-a-socket"
    path.write_text("keep me\n")
    with pytest.raises(qtr5.Qtr5Error, match="is there and is not a socket: left alone"):
        qtr5.Simulator.start_window(window_program, socket=str(path), env=window_env, timeout=30)
    assert path.read_text() == "keep me\n"
