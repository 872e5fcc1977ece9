"""What goes wrong is said, by name, and the session goes on."""

import json

import pytest

import qtr5


def raw(sim, line):
    sim.send_line(line)
    return json.loads(sim.read_line())


@pytest.mark.parametrize("line, error", [
    ("key right", "not JSON: "),
    ('{"cmd": "on"}', 'no "id": every request needs one'),
    ('{"id": 1}', 'no "cmd" string'),
    ('{"id": 2, "cmd": "frame", "format": "gif"}', '"format" is "pbm" or "png", not "gif"'),
    ('{"id": 3, "cmd": "on", "extra": 1}', 'unknown field "extra"'),
])
def test_a_bad_request_gets_an_error_reply(sim, line, error):
    reply = raw(sim, line)
    assert reply["ok"] is False
    assert reply["error"].startswith(error), reply
    sim.on()
    assert sim.state()["window"]["power"] == "splash"


def test_errors_and_failures_are_exceptions_with_the_message(sim):
    with pytest.raises(qtr5.CommandError, match="unknown command 'jump'"):
        sim.command("jump 3")
    with pytest.raises(qtr5.CommandError, match="unknown slider 'rpm'"):
        sim.slider("rpm", 10)
    with pytest.raises(qtr5.CommandError, match="the instrument is off"):
        sim.command("step")
    sim.on()
    with pytest.raises(qtr5.ExpectationFailed, match='waited 1s for text "QNH"') as failed:
        sim.wait_text("QNH", within="1s")
    assert failed.value.reply["us"] == 1000000
    sim.expect("power", "==", "splash")


def test_a_runner_that_ends_is_said(runner, tmp_path):
    sim = qtr5.Simulator(runner=runner)
    sim._process.kill()
    with pytest.raises(qtr5.Qtr5Error, match="qtr5-run ended"):
        sim.on()
    sim.close()
