"""Guided lessons in the page: the shipped lessons, done by the user's own
clicks on the page's keys or by Show me, their completion kept in the
browser, and the lesson API's refusals."""

import re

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
    # While the lesson sets the scene, the keys are its own.
    first = harness.run(page, """
        const l = q.lessonStart('02-qnh-millibars');
        try { q.key('cw'); } catch (e) { l.refused = e.message; }
        return l;""")
    assert first["title"] == "Set the QNH in millibars" and first["steps"] == 2
    assert first["state"] == "setting" and "the lesson is playing its own lines" in first["refused"]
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
    # Restart plays it again from the start; stopped, the instrument runs on.
    again = harness.run(page, "return q.lessonRestart();")
    assert again["step"] == 0 and again["state"] == "setting" and not again["completed"]
    wait_lesson(page, "l.state == 'waiting' && l.step == 1")
    harness.run(page, "q.lessonStop();")
    after = harness.run(page, """
        const before = q.state().window.passes;
        await new Promise((r) => setTimeout(r, 500));
        return {lesson: q.lesson(), power: q.power(), more: q.state().window.passes > before};""")
    assert after == {"lesson": None, "power": "running", "more": True}


def page_lesson(driver, condition):
    """Waits on the lesson, then gives what the page's panel shows."""
    wait_lesson(driver, condition)
    return driver.execute_script(
        "const t = (id) => document.getElementById(id);"
        "return {title: t('lesson-title').textContent, progress: t('lesson-progress').textContent,"
        " instruction: t('lesson-instruction').textContent, hint: t('lesson-hint').hidden ? '' :"
        " t('lesson-hint').textContent, showme: !t('lesson-showme').disabled,"
        " explanation: t('lesson-explanation').textContent};")


def marks(driver):
    return driver.execute_script(
        "return Object.fromEntries(Array.from(document.querySelectorAll('#lesson-list button'),"
        " (b) => [b.dataset.lesson, b.textContent]));")


def click(driver, css, times=1):
    for _ in range(times):
        driver.find_element("css selector", css).click()
        harness.run(driver, "await new Promise((r) => setTimeout(r, 300));")


def press_until_finished(driver, css):
    """Presses the button at each step the user is asked to do (a step
    already done as it comes asks nothing) until the lesson ends."""
    for _ in range(10):
        now = page_lesson(driver, "l.state == 'waiting' || l.state == 'finished'")
        if now["progress"].startswith("Lesson "):
            return now
        assert re.fullmatch(r"Step [123] of 3", now["progress"]), now
        click(driver, css)
    raise AssertionError("the lesson did not end")


def test_a_lesson_done_by_clicking_the_pages_keys_is_marked_completed(page):
    page.execute_script("localStorage.clear();")
    harness.open_page(page, page.current_url)
    assert "completed" not in marks(page)["02-qnh-millibars"]
    page.find_element("css selector", "#lesson-list button[data-lesson='02-qnh-millibars']").click()
    first = page_lesson(page, "l.state == 'waiting'")
    assert first["title"] == "Set the QNH in millibars"
    assert first["progress"] == "Step 1 of 2" and "1016mB" in first["instruction"]
    assert first["showme"] and "Running" in first["explanation"]
    click(page, "#knob-ccw")
    hinted = page_lesson(page, "l.hint != ''")
    assert "clockwise" in hinted["hint"].lower()
    click(page, "#knob-cw", 4)
    second = page_lesson(page, "l.step == 2 && l.state == 'waiting'")
    assert second["progress"] == "Step 2 of 2" and second["hint"] == ""
    click(page, "#knob-ccw", 3)
    done = page_lesson(page, "l.state == 'finished'")
    assert done["progress"] == "Lesson complete: all 2 steps done." and not done["showme"]
    assert "completed" in marks(page)["02-qnh-millibars"]
    assert "completed" not in marks(page)["01-power-on"]
    assert harness.console_errors(page) == []


def test_a_lesson_shown_step_by_step_is_completed_and_kept_after_a_reload(page):
    page.execute_script("localStorage.clear();")
    harness.open_page(page, page.current_url)
    page.find_element("css selector", "#lesson-list button[data-lesson='01-power-on']").click()
    done = press_until_finished(page, "#lesson-showme")
    assert done["progress"] == "Lesson complete: all 3 steps done."
    harness.open_page(page, page.current_url)
    assert "completed" in marks(page)["01-power-on"]
    assert harness.run(page, "return q.lesson();") is None
    # Skipped, a lesson ends but does not count.
    page.execute_script("localStorage.clear();")
    harness.open_page(page, page.current_url)
    page.find_element("css selector", "#lesson-list button[data-lesson='01-power-on']").click()
    skipped = press_until_finished(page, "#lesson-skip")
    assert re.fullmatch(r"Lesson ended: [123] of 3 steps skipped\. Restart to do them all\.",
                        skipped["progress"]), skipped
    assert "completed" not in marks(page)["01-power-on"]


def test_show_me_turns_the_knob_on_the_face(page):
    page.find_element("css selector", "#lesson-list button[data-lesson='02-qnh-millibars']").click()
    page_lesson(page, "l.state == 'waiting'")
    index = "return document.getElementById('knob-index').getAttribute('transform');"
    before = page.execute_script(index)
    click(page, "#lesson-showme")
    page_lesson(page, "l.step == 2 && l.state == 'waiting'")
    assert page.execute_script(index) != before


@pytest.mark.parametrize("given, said", [
    ("'no-such-lesson'", 'no lesson "no-such-lesson": 01-power-on, 02-qnh-millibars'),
    ("42", "lessonStart needs a lesson's name or text"),
    ("'say \"hello\"\\nawait nonsense\\n'", "lessonStart: lesson.qtr:2"),
])
def test_a_bad_lesson_is_refused_and_nothing_starts(page, given, said):
    with pytest.raises(AssertionError) as refused:
        harness.run(page, f"q.lessonStart({given});")
    assert said in str(refused.value)
    assert harness.run(page, "return [q.lesson(), q.lessonShowMe(), q.power()];") == [None, None, "off"]
