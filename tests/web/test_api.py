"""window.qtr5 in a real browser: loading, power, the scenario player
against qtr5-run frame by frame, the one-file page from disk, postMessage
from an embedding page, snapshots, and refusals of bad arguments."""

import json
import pathlib
import re
import shutil

import pytest

import harness

SCENARIOS = harness.ROOT / "scenarios"


def test_loads_without_console_errors_off_and_on_the_ground(page):
    assert harness.console_errors(page) == []
    # Only the page's own files, and no cookie.
    loaded = harness.run(page, "return {cookie: document.cookie, origin: location.origin,"
                               " names: performance.getEntriesByType('resource').map((r) => r.name)};")
    assert loaded["cookie"] == ""
    assert loaded["names"] and all(n.startswith(loaded["origin"] + "/") for n in loaded["names"])
    first = harness.run(page, "return {power: q.power(), lamp: q.lamp(), sliders: q.sliders(),"
                              " boxes: q.boxes(), help: q.keyHelp(), heading: q.keyHelpHeading(),"
                              " frame: Array.from(q.frame())};")
    assert first["power"] == "off"
    assert first["boxes"] == {"calibrate": False, "keyfast": False}
    assert first["help"] == [] and first["heading"]["heading"] == "The instrument is off."
    assert len(first["frame"]) == 912 and not any(first["frame"])
    # No reading before the first ON loads the settings; then 0 ft and 0 kt.
    assert first["sliders"]["alt"]["reading"] == "" and first["sliders"]["asi"]["reading"] == ""
    assert first["sliders"]["alt"]["count"] != 0
    after = harness.run(page, "q.on(); q.run(10000); q.key('cw'); q.key('ccw');"
                              " return {s: q.state(), sliders: q.sliders()};")
    assert after["s"]["instrument"]["altitude"] == 0
    assert after["s"]["instrument"]["airspeed"] == 0
    assert after["sliders"]["alt"]["reading"] == "0 ft"
    assert after["sliders"]["asi"]["reading"] == "0 mph"
    assert harness.console_errors(page) == []


def test_on_shows_the_splash_then_the_main_display(page):
    seen = harness.run(page, """
        const frames = [];
        q.addEventListener('frame', (e) => frames.push(Array.from(e.detail)));
        q.on();
        q.step();
        const splash = {power: q.power(), screen: q.state().instrument.currentScreen};
        q.run(4000);
        return {splash, frames, last: Array.from(q.frame()), power: q.power(),
                screen: q.state().instrument.currentScreen, text: q.text(),
                help: q.keyHelp().map((r) => r.key)};""")
    assert seen["splash"]["power"] == "splash"
    # One event a call that showed frames: the splash's first, then the main display.
    assert len(seen["frames"]) == 2
    assert any(seen["frames"][0]) and seen["frames"][0] != seen["frames"][1]
    assert seen["frames"][1] == seen["last"]
    assert seen["power"] == "running" and seen["screen"] == "ScreenMain"
    assert any("ft" in line for line in seen["text"]), seen["text"]
    assert seen["help"] == ["enter", "left", "right", "cw", "ccw"]


def test_key_events_tell_the_keys_a_script_gave_not_the_callers(page):
    seen = harness.run(page, """
        const keys = [];
        q.addEventListener('key', (e) => keys.push(e.detail));
        q.on();
        q.run(4000);
        q.key('right');
        const own = keys.slice();
        const outcome = await q.play('on\\nrun 4s\\nkey enter\\npass 2\\nkey cw\\nkey ccw\\n'
                                     + 'pass 2\\nkey left\\nkey right\\n');
        return {own, keys, status: outcome.status};""")
    assert seen["status"] == 0
    assert seen["own"] == []
    assert seen["keys"] == ["enter", "cw", "ccw", "left", "right"]


def golden_names(text):
    return re.findall(r"^(?:expect-frame|load state)\s+(\S+)", text, re.M)


# Scenarios the runner and the page play alike: the flights, screens and
# settings, a failed expectation (1) and a script error (2).
PARITY = [("flights/" + p.name) for p in sorted((SCENARIOS / "flights").glob("*.qtr"))] + [
    "power-on.qtr", "power-off-during-splash.qtr", "menu-keys.qtr", "screen-main-alarm.qtr",
    "setup-asi-knots.qtr", "log-view.qtr", "service-calibrate.qtr", "runner-run-pacing.qtr",
]
INLINE = {
    "fails.qtr": "on\nrun 4s\nexpect power == splash\nexpect-frame golden/none.pbm\n"
                 "dump frame\nexpect altitude == 1\n",
    "error.qtr": "on\nrun 4s\nkey enter\nstep 0\n",
    "stops.qtr": "on\nrun 3s\noff\nstep\n",
}


@pytest.mark.parametrize("name", PARITY + list(INLINE))
def test_play_matches_the_runner_frame_by_frame(page, tmp_path, name):
    if name in INLINE:
        text = INLINE[name]
        files = {}
    else:
        source = SCENARIOS / name
        text = source.read_text()
        files = {g: (source.parent / g).read_text() for g in golden_names(text)}
    text += "dump state\n"
    script = tmp_path / pathlib.Path(name).name
    script.write_text(text)
    for g, body in files.items():
        (tmp_path / g).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / g).write_text(body)
    status, output, frames = harness.runner(script.name, tmp_path)

    got = harness.run(page, "const out = await q.play(args[0], {name: args[1], files: args[2], frames: true});"
                            " out.state = q.state(); return out;", text, script.name, files)
    assert got["status"] == status
    assert "\n".join(got["messages"]) + "\n" == output
    assert len(got["frames"]) == len(frames)
    assert got["frames"] == frames
    if status != 2:
        dumped = [line for line in output.splitlines() if line.startswith('{"instrument"')]
        assert got["state"] == json.loads(dumped[-1])
    assert harness.console_errors(page) == []


def test_shipped_flights_pass_with_the_files_they_carry(page):
    seen = harness.run(page, """
        const out = [];
        for (const f of window.QTR5_FLIGHTS) {
          const r = await q.play(f.text, {name: f.name, files: f.files});
          out.push([f.name, f.title, Object.keys(f.files).length, r.status, r.messages.slice(-1)[0]]);
        }
        return out;""")
    names = sorted(p.name for p in (SCENARIOS / "flights").glob("*.qtr"))
    assert [row[0] for row in seen] == names
    for name, title, goldens, status, last in seen:
        assert title and "#" not in title and goldens > 0, name
        assert status == 0 and last.endswith("expectations held"), (name, last)


def test_one_file_page_works_from_disk(driver):
    harness.open_page(driver, harness.file_url("qtr5.html"))
    seen = harness.run(driver, """
        q.on(); q.run(4000);
        const out = await q.play('on\\nrun 4s\\nexpect power == running\\n');
        return {power: q.power(), dark: q.frame().some((b) => b !== 0), status: out.status,
                flights: window.QTR5_FLIGHTS.length, origin: location.protocol,
                loaded: performance.getEntriesByType('resource').map((r) => r.name)};""")
    assert seen["origin"] == "file:"
    assert seen == dict(seen, power="running", dark=True, status=0)
    assert seen["flights"] == len(list((SCENARIOS / "flights").glob("*.qtr")))
    # Everything is inside the one file.
    assert seen["loaded"] == []
    assert harness.console_errors(driver) == []


EMBED = """<!doctype html><meta charset="utf-8"><title>embed</title>
<iframe id="f" src="/index.html"></iframe>
<script>
const replies = {}, events = [];
let next = 1;
window.addEventListener('message', (e) => {
  if (e.data && e.data.qtr5event) events.push(e.data);
  else if (e.data && e.data.qtr5 !== undefined) replies[e.data.qtr5] = e.data;
});
window.ask = (call, args) => new Promise((resolve) => {
  const id = next++;
  document.getElementById('f').contentWindow.postMessage({qtr5: id, call, args}, '*');
  const wait = () => replies[id] ? resolve(replies[id]) : setTimeout(wait, 5);
  wait();
});
window.events = events;
</script>"""


def test_post_message_from_an_embedding_page(driver, server):
    driver.get(server.add("embed.html", EMBED))
    seen = harness.run(driver, """
        const frame = document.getElementById('f');
        await new Promise((r) => frame.contentWindow.qtr5 ? r() : frame.addEventListener('load', r));
        await frame.contentWindow.qtr5.ready;
        const sub = await ask('subscribe', ['frame']);
        const on = await ask('on', []);
        const step = await ask('step', [3]);
        const power = await ask('power', []);
        const fr = await ask('frame', []);
        const bad = await ask('key', ['up']);
        const nothing = await ask('eval', ['1']);
        const play = await ask('play', ['on\\nrun 4s\\nexpect power == running\\n']);
        await new Promise((r) => setTimeout(r, 100));
        return {sub, on, step, power, frameIsBytes: fr.result instanceof Uint8Array,
                frameLength: fr.result.length, bad, nothing, play,
                events: events.length, eventBytes: events[0] && events[0].detail instanceof Uint8Array};""")
    assert seen["sub"]["result"] is True
    assert "error" not in seen["on"] and "error" not in seen["step"]
    assert seen["power"]["result"] == "splash"
    assert seen["frameIsBytes"] and seen["frameLength"] == 912
    assert seen["bad"]["error"] == 'key: no key "up": enter, left, right, cw, ccw'
    assert seen["nothing"]["error"] == 'no call "eval"'
    assert seen["play"]["result"]["status"] == 0
    assert seen["events"] >= 2 and seen["eventBytes"]


def test_restore_takes_all_or_nothing(page):
    seen = harness.run(page, """
        q.on(); q.run(5000); q.key('enter'); q.slider('asi', 900); q.box('keyfast', true);
        q.run(1000);
        const good = q.snapshot();
        const before = JSON.stringify(q.state());
        const cut = q.restore(good.slice(0, good.length / 2));
        const wrong = q.restore(good.replace('"qnh": ', '"qnh": "x'));
        const newer = q.restore(good.replace('"version": 1', '"version": 99'));
        const none = q.restore('');
        const unchanged = JSON.stringify(q.state()) === before;
        q.key('left'); q.slider('asi', 10); q.box('keyfast', false); q.run(2000);
        const moved = JSON.stringify(q.state()) !== before;
        const back = q.restore(good);
        return {cut, wrong, newer, none, unchanged, moved, back,
                same: JSON.stringify(q.state()) === before, boxes: q.boxes(),
                count: q.sliders().asi.count};""")
    for refused in ("cut", "wrong", "newer", "none"):
        assert seen[refused]["ok"] is False, refused
        assert seen[refused]["message"].startswith("snapshot: "), seen[refused]
    assert "version" in seen["newer"]["message"]
    assert seen["unchanged"] and seen["moved"]
    assert seen["back"]["ok"] is True
    assert "airspeed slider 900" in seen["back"]["message"]
    assert "keyfast on" in seen["back"]["message"]
    assert seen["same"] and seen["boxes"]["keyfast"] is True and seen["count"] == 900


@pytest.mark.parametrize("call, message", [
    ("q.key('up')", 'key: no key "up": enter, left, right, cw, ccw'),
    ("q.slider('speed', 1)", 'slider: no channel "speed": asi or alt'),
    ("q.slider('asi', 4097)", "slider count must be a whole number from 0 to 4096, not 4097"),
    ("q.box('calibrate', 1)", "box: on must be true or false"),
    ("q.step()", "step: the instrument is off"),
    ("q.tick(0)", "tick count must be a whole number from 1 to 864000, not 0"),
    ("q.pace(51)", "pace must be a whole number from 1 to 50, not 51"),
    ("await q.play('on', {speed: 17})", "play: speed must be 0 (as fast as possible) or 1 to 16, not 17"),
])
def test_bad_arguments_throw_and_change_nothing(page, call, message):
    seen = harness.run(page, f"""
        const before = JSON.stringify(q.state());
        try {{ {call}; return {{thrown: null}}; }}
        catch (e) {{ return {{thrown: e.message, same: JSON.stringify(q.state()) === before}}; }}""")
    assert seen == {"thrown": message, "same": True}


def test_live_pacing_stop_and_take_over(page):
    seen = harness.run(page, """
        const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
        q.pace(50); q.on(); q.start();
        await sleep(4500);
        const passes = q.state().window.passes;
        q.stop();
        const long = q.play('on\\nrun 60s\\n', {speed: 1});
        await sleep(300);
        const during = q.playing();
        q.pausePlay();
        const paused = q.playing();
        const lineWhilePaused = q.state().window.passes;
        await sleep(300);
        const stillPaused = q.state().window.passes === lineWhilePaused;
        q.resumePlay();
        await sleep(300);
        const resumed = q.playing();
        let refused = null;
        try { q.key('enter'); } catch (e) { refused = e.message; }
        q.stopPlay();
        const stopped = await long;
        const taken = q.play('on\\nrun 60s\\n', {speed: 16});
        await sleep(500);
        q.takeOver();
        const takenOut = await taken;
        const running = q.running();
        const power = q.power();
        q.stop();
        q.reset();
        return {passes, during, paused, stillPaused, resumed, refused, stopped, takenOut, running,
                power, rate: q.rate(), afterReset: [q.power(), q.sliders().alt.count]};""")
    # 50 a second for about 1.3 s after the 80 splash frames: not a timing test, only that it runs.
    assert seen["passes"] > 10
    assert seen["during"]["speed"] == 1 and seen["during"]["paused"] is False
    assert seen["paused"]["paused"] is True and seen["stillPaused"]
    assert seen["resumed"]["paused"] is False and seen["resumed"]["line"] == 2
    assert seen["refused"].startswith("key: a scenario is playing")
    assert seen["stopped"]["status"] == 2 and seen["stopped"]["messages"][-1] == "stopped"
    assert seen["takenOut"]["messages"][-1] == "taken over"
    assert seen["running"] is True and seen["power"] in ("splash", "running")
    assert seen["afterReset"][0] == "off" and seen["afterReset"][1] > 0
