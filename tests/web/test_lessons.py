"""Guided lessons in the page: the shipped lessons, done by the user's own
clicks on the page's keys or by Show me, their completion kept in the
browser, and the lesson API's refusals."""

import pytest

import harness

WAIT_LESSON = """
    const holds = new Function('l', 'return ' + args[0]);
    const end = performance.now() + 30000;
    for (;;) {
      const l = q.lesson();
      if (l && holds(l)) return l;
      if (performance.now() > end) throw new Error('lesson stayed ' + JSON.stringify(l));
      await new Promise((r) => setTimeout(r, 20));
    }"""

# Keys one at a time, each once the instrument has run passes over the last
# (10 a second).
KEYS = """
    for (const k of args[0]) {
      q.key(k);
      await new Promise((r) => setTimeout(r, 300));
    }"""


def wait_lesson(driver, condition):
    return harness.run(driver, WAIT_LESSON, condition)


def test_a_shipped_lesson_is_done_through_the_api(page):
    names = harness.run(page, "return q.lessons().map((l) => l.name);")
    assert names[0] == "01-power-on"
    first = harness.run(page, "return q.lessonStart('02-qnh-millibars');")
    assert first["title"] == "Set the QNH in millibars" and first["steps"] == 2
    waiting = wait_lesson(page, "l.state == 'waiting'")
    assert waiting["step"] == 1 and "1016mB" in waiting["instruction"]
    # A key that does not do the step brings up the hint.
    harness.run(page, KEYS, ["ccw"])
    hinted = wait_lesson(page, "l.hint != ''")
    assert "clockwise" in hinted["hint"].lower()
    harness.run(page, KEYS, ["cw"] * 4)
    second = wait_lesson(page, "l.step == 2 && l.state == 'waiting'")
    assert second["hint"] == "" and "1013mB" in second["instruction"]
    harness.run(page, KEYS, ["ccw"] * 3)
    done = wait_lesson(page, "l.state == 'finished'")
    assert done["completed"] and done["skipped"] == 0 and done["failures"] == 0
