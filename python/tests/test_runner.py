"""A flight flown through the headless runner, checked on the screen."""

import qtr5


def altitude_shown(sim):
    """The altitude the main screen shows, in feet."""
    for line in sim.text():
        if line.endswith(" ft"):
            return int(line.split()[0])
    raise AssertionError("no altitude on the screen: %r" % sim.text())


def test_a_flight_shows_its_altitude_and_pressure(sim):
    sim.on()
    sim.wait_text("1013mB", within="5s")
    sim.altitude("3000ft")
    sim.run("2s")
    assert sim.text() == ["0 IAS mph", "3004 ft", "1013mB"]
    sim.command("fly altitude 1000ft over 20s")
    sim.run("3s")
    assert 990 <= altitude_shown(sim) <= 1010
    assert sim.state()["window"]["power"] == "running"


def test_the_frame_comes_as_dots_and_as_a_picture(sim):
    sim.on()
    sim.wait_text("1013mB", within="5s")
    rows = sim.frame()
    assert len(rows) == 64 and all(len(row) == 114 for row in rows)
    assert set("".join(rows)) == {"#", "."}
    assert sim.frame_png().startswith(b"\x89PNG\r\n\x1a\n")
    sim.altitude("3000ft")
    sim.run("2s")
    assert sim.frame() != rows


def test_restore_goes_back_to_the_snapshot(sim):
    sim.on()
    sim.run("4s")
    snap = sim.snapshot()
    before = sim.state()
    sim.turn(+3)
    sim.press("enter")
    sim.slider("asi", 1200)
    sim.run("2s")
    assert sim.state() != before
    sim.restore(snap)
    assert sim.state() == before


def test_frames_come_as_events_once_subscribed(sim):
    sim.subscribe("frame")
    sim.on()
    sim.run("1s")
    times = [event["us"] for event in sim.events if event["event"] == "frame"]
    assert len(times) == 25  # splash frames, 25 a second
    assert times == sorted(times) and times[-1] == 1000000
    sim.subscribe()
    sim.run("1s")
    assert len(sim.events) == 25
