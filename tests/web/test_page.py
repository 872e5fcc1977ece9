"""The page a person uses, in headless Chromium: the LCD dot for dot, the keys
by click, touch and keyboard, the wheel and the knob, the sliders and boxes,
shared links, pictures, scenarios and the phone layout."""

import base64
import os
import time

import harness
import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

W, H = 114, 64

LOOKS = {
    "grey": ((0, 0, 0), (0xC8, 0xC8, 0xC8), (0xD6, 0xD6, 0xD6)),
    "transflective": ((0x1E, 0x2A, 0x1C), (0x9A, 0xA8, 0x88), (0xA9, 0xB6, 0x98)),
    "blue": ((0xF2, 0xF5, 0xFF), (0x22, 0x42, 0xB0), (0x1A, 0x35, 0x90)),
}

# Every qtr5.key call the page makes, in order.
SPY = """
window.__keys = [];
const give = qtr5.key.bind(qtr5);
qtr5.key = (name) => { window.__keys.push(name); return give(name); };
"""


class Page:
    def __init__(self, driver):
        self.d = driver

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def wait(self, script, timeout=5.0, what=None):
        end = time.monotonic() + timeout
        while True:
            value = self.js(script)
            if value:
                return value
            if time.monotonic() > end:
                raise AssertionError(f"waited {timeout}s for {what or script}")
            time.sleep(0.05)

    def load(self, url):
        self.d.get("about:blank")
        self.d.get(url)
        self.wait("return window.qtr5Page && qtr5Page.ready()", 10, "the page to be ready")

    def hold(self):
        """Time stops; the test gives it in steps."""
        self.js("qtr5.stop()")

    def running_main(self):
        """On, past the splash, on the main display, time held."""
        self.hold()
        self.js("qtr5.on(); qtr5.step(120);")
        assert self.screen() == "ScreenMain"

    def screen(self):
        return self.js("return qtr5.state().instrument.currentScreen")

    def spy(self):
        self.js(SPY)

    def keys_given(self):
        return self.js("return window.__keys.splice(0)")

    def el(self, css):
        return self.d.find_element(By.CSS_SELECTOR, css)

    def centre(self, css):
        return self.js(
            "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];",
            css,
        )

    def choose(self, css, value):
        self.js(
            "const s = document.querySelector(arguments[0]); s.value = arguments[1];"
            "s.dispatchEvent(new Event('change', {bubbles: true}));",
            css,
            value,
        )

    def notice(self):
        return self.el("#notice").text

    def kept(self):
        """What a link carries and a refused one must leave alone."""
        return self.js(
            "const s = qtr5.state().instrument; const b = qtr5.boxes(); const l = qtr5.sliders();"
            "return {screen: s.currentScreen, qnh: s.qnh, power: qtr5.power(),"
            " alt: l.alt.count, asi: l.asi.count, calibrate: b.calibrate, keyfast: b.keyfast,"
            " frame: Array.from(qtr5.frame())};"
        )


def viewport(driver, width, height, mobile=False, ratio=1):
    driver.execute_cdp_cmd(
        "Emulation.setDeviceMetricsOverride",
        {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile},
    )


@pytest.fixture
def page_url(server):
    return server.url("index.html")


@pytest.fixture
def ui(driver, page_url):
    """The page in a 1280 x 800 desktop viewport, ready."""
    viewport(driver, 1280, 800)
    p = Page(driver)
    p.load(page_url)
    yield p
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def bits(frame):
    return [[(frame[(y // 8) * W + x] >> (y % 8)) & 1 for x in range(W)] for y in range(H)]


def canvas_pixels(p, script="return document.getElementById('lcd')"):
    """The canvas's own pixels as (width, height, RGB rows)."""
    width, height, data = p.js(
        "const c = (() => {" + script + "})(); const d = c.getContext('2d')"
        ".getImageData(0, 0, c.width, c.height).data; let s = '';"
        "for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);"
        "return [c.width, c.height, btoa(s)];"
    )
    raw = base64.b64decode(data)
    return width, height, raw


def assert_dot_for_dot(raw, width, frame, cell, gap, look):
    on, off, glass = LOOKS[look]
    dots = bits(frame)
    wrong = []
    for py in range(H * cell):
        for px in range(W * cell):
            if px % cell >= cell - gap or py % cell >= cell - gap:
                want = glass
            else:
                want = on if dots[py // cell][px // cell] else off
            i = 3 * (py * width + px)
            got = tuple(raw[i : i + 3])
            if got != want:
                wrong.append((px, py, got, want))
    assert not wrong, f"{len(wrong)} pixels differ, first {wrong[:3]}"


@pytest.mark.parametrize(
    "scale, look, gap_on, gap",
    [
        (1, "grey", True, 0),  # no room for a gap at one pixel a dot
        (3, "blue", True, 1),
        (4, "transflective", False, 0),
    ],
)
def test_canvas_shows_the_frame_buffer_dot_for_dot(ui, scale, look, gap_on, gap):
    ui.running_main()
    ui.choose("#scale", str(scale))
    ui.choose("#look", str(list(LOOKS).index(look)))
    if ui.el("#gap").is_selected() != gap_on:
        ui.el("#gap").click()
    ui.js("qtr5.step(1)")
    frame = ui.js("return Array.from(qtr5.frame())")
    assert sum(frame) > 0
    width, height, raw = canvas_pixels(ui)
    assert (width, height) == (W * scale, H * scale)
    assert ui.js("return qtr5Page.gap()") == gap
    assert_dot_for_dot(raw, width, frame, scale, gap, look)
    # A new screen: the dots that changed are painted again, and only those need be.
    ui.js("qtr5.key('enter'); qtr5.step(2)")
    menu = ui.js("return Array.from(qtr5.frame())")
    assert menu != frame
    width, height, raw = canvas_pixels(ui)
    assert_dot_for_dot(raw, width, menu, scale, gap, look)
    # Shown at whole device pixels: its CSS size is the backing store's.
    css = ui.js("const r = lcd.getBoundingClientRect(); return [r.width, r.height]")
    assert css == pytest.approx([W * scale, H * scale])


def test_the_page_loads_and_is_used_with_no_console_error(ui):
    ui.running_main()
    for css in ["#key-enter", "#knob-cw", "#key-right", "#key-left", "#key-enter", "#off", "#on"]:
        ui.el(css).click()
        ui.js("if (qtr5.power() !== 'off') qtr5.step(2)")
    ui.el("#copy-link").click()
    ui.choose("#look", "2")
    ui.el("#gap").click()
    ui.wait("return document.getElementById('link-text').value !== ''", what="the link")
    assert harness.console_errors(ui.d) == []


def test_a_dot_takes_whole_device_pixels_on_a_dense_screen(driver, page_url):
    viewport(driver, 1280, 800, ratio=2)
    try:
        p = Page(driver)
        p.load(page_url)
        p.running_main()
        p.choose("#scale", "2")
        p.js("qtr5.step(1)")
        frame = p.js("return Array.from(qtr5.frame())")
        width, height, raw = canvas_pixels(p)
        assert (width, height) == (W * 4, H * 4)
        css = p.js("const r = lcd.getBoundingClientRect(); return [r.width, r.height]")
        assert css == pytest.approx([W * 2, H * 2])
        assert_dot_for_dot(raw, width, frame, 4, 0, "grey")
    finally:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def test_a_demo_link_starts_the_demo(ui, page_url):
    flight_names(ui)
    ui.load(page_url + "?demo=qnh")
    ui.wait("return qtr5Page.demo() === 'playing' && qtr5.playing()", what="the demo")
    assert ui.js("return qtr5.playing().name") == "qnh.qtr"


def test_the_one_file_page_from_disk_shows_the_lcd_and_takes_keys(driver):
    viewport(driver, 1280, 800)
    try:
        p = Page(driver)
        p.load(harness.file_url("qtr5.html"))
        p.running_main()
        p.el("#key-enter").click()
        p.js("qtr5.step(2)")
        assert p.screen() == "ScreenMainMenu"
        frame = p.js("return Array.from(qtr5.frame())")
        cell = p.js("return qtr5Page.cell()")
        width, _, raw = canvas_pixels(p)
        assert_dot_for_dot(raw, width, frame, cell, 0, "grey")
        assert harness.console_errors(driver) == []
    finally:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def test_the_lcd_takes_the_largest_scale_that_fits(ui):
    ui.running_main()
    assert ui.js("return qtr5Page.cell()") >= 4  # a desktop shows it large
    viewport(ui.d, 360, 640, mobile=True)
    ui.wait("return qtr5Page.cell() < 4", what="the LCD to shrink with the window")
    glass = ui.js("const r = glass.getBoundingClientRect(); return [r.width, r.height]")
    cell = ui.js("return qtr5Page.cell()")
    assert W * cell <= glass[0] and H * cell <= glass[1]
    assert W * (cell + 1) > glass[0] - 2 or H * (cell + 1) > glass[1] - 2


FACE_KEYS = [("#key-left", "left"), ("#key-enter", "enter"), ("#key-right", "right")]


@pytest.mark.parametrize("css, name", FACE_KEYS)
def test_a_click_on_a_face_key_is_one_press(ui, css, name):
    ui.running_main()
    ui.spy()
    ui.el(css).click()
    assert ui.keys_given() == [name]


@pytest.mark.parametrize("css, name", FACE_KEYS + [("#knob-cw", "cw"), ("#knob-ccw", "ccw")])
def test_a_touch_is_one_press(ui, css, name):
    ui.running_main()
    ui.spy()
    tap(ui, css)
    assert ui.keys_given() == [name]


def test_a_long_press_opens_no_menu(ui):
    for css in ["#key-enter", "#knob", "#lcd", "#face", "#on", "#knob-cw"]:
        prevented = ui.js(
            "return !document.querySelector(arguments[0]).dispatchEvent("
            "new MouseEvent('contextmenu', {bubbles: true, cancelable: true}))",
            css,
        )
        assert prevented, css
        style = ui.js(
            "const s = getComputedStyle(document.querySelector(arguments[0]));"
            "return [s.userSelect || s.webkitUserSelect, s.touchAction];",
            css,
        )
        assert style[0] == "none", css


@pytest.mark.parametrize(
    "keys, given",
    [
        (Keys.ARROW_LEFT, ["left"]),
        (Keys.ARROW_RIGHT, ["right"]),
        (Keys.ENTER, ["enter"]),
        (Keys.SPACE, ["enter"]),
        (Keys.ARROW_DOWN, ["cw"]),
        (Keys.ARROW_UP, ["ccw"]),
    ],
)
def test_keyboard_keys(ui, keys, given):
    ui.running_main()
    ui.spy()
    ui.el("body").send_keys(keys)
    assert ui.keys_given() == given


def test_a_key_reaches_the_instrument(ui):
    ui.running_main()
    ui.el("#key-enter").click()
    ui.js("qtr5.step(1)")
    assert ui.screen() == "ScreenMainMenu"
    ui.el("body").send_keys(Keys.ARROW_DOWN)
    ui.js("qtr5.step(1)")
    assert ui.js("return qtr5.state().instrument.menuItem") == 1


def test_arrows_stay_the_instruments_on_a_slider_and_the_pace_box(ui):
    ui.running_main()
    ui.spy()
    for css in ["#alt-slider", "#pace"]:
        before = ui.js("return document.querySelector(arguments[0]).value", css)
        ui.el(css).send_keys(Keys.ARROW_UP)
        assert ui.keys_given() == ["ccw"], css
        assert ui.js("return document.querySelector(arguments[0]).value", css) == before


def test_return_on_a_focused_button_works_the_button(ui):
    ui.hold()
    ui.spy()
    ui.js("document.getElementById('on').focus()")
    ui.d.switch_to.active_element.send_keys(Keys.ENTER)
    assert ui.js("return qtr5.power()") != "off"
    assert ui.keys_given() == []


@pytest.mark.parametrize(
    "chord, check",
    [
        ("o", "return qtr5.power() !== 'off'"),
        ("l", "return qtr5.boxes().calibrate"),
        ("k", "return qtr5.boxes().keyfast"),
        ("g", "return document.getElementById('gap').checked"),
    ],
)
def test_ctrl_shortcuts(ui, chord, check):
    ui.hold()
    assert not ui.js(check)
    ActionChains(ui.d).key_down(Keys.CONTROL).send_keys(chord).key_up(Keys.CONTROL).perform()
    assert ui.js(check)


def test_ctrl_f_switches_off(ui):
    ui.running_main()
    ActionChains(ui.d).key_down(Keys.CONTROL).send_keys("f").key_up(Keys.CONTROL).perform()
    assert ui.js("return qtr5.power()") == "off"


@pytest.mark.parametrize(
    "way, deltas, given",
    [
        ("wheel", [100], ["cw"]),  # wheel down: clockwise
        ("wheel", [-100], ["ccw"]),
        ("wheel", [100, 100], ["cw", "cw"]),  # one step a detent
        ("touchpad", [40, 40, 40], ["cw"]),  # fine steps add up to one detent
        ("touchpad", [40, 40], []),
        ("touchpad", [60, -60, -60], ["ccw"]),  # a turn back starts afresh
    ],
)
def test_the_wheel_over_the_face_turns_the_knob(ui, way, deltas, given):
    ui.running_main()
    ui.spy()
    for dy in deltas:
        if way == "wheel":
            origin = ScrollOrigin.from_element(ui.el("#lcd"))
            ActionChains(ui.d).scroll_from_origin(origin, 0, dy).perform()
        else:
            ui.js(
                "document.getElementById('lcd').dispatchEvent(new WheelEvent('wheel',"
                " {deltaY: arguments[0], deltaMode: 0, bubbles: true, cancelable: true}))",
                dy,
            )
    time.sleep(0.2)
    assert ui.keys_given() == given
    assert ui.js("return window.scrollY") == 0  # the page did not scroll instead


def drag_round_knob(ui, start_deg, end_deg):
    cx, cy = ui.centre("#knob")
    r = ui.js("return document.getElementById('knob').getBoundingClientRect().width") * 0.35
    import math

    def at(deg):
        a = math.radians(deg)
        return round(cx + r * math.cos(a)), round(cy + r * math.sin(a))

    chain = ActionChains(ui.d, duration=10)
    x, y = at(start_deg)
    chain.w3c_actions.pointer_action.move_to_location(x, y)
    chain.w3c_actions.pointer_action.pointer_down()
    step = 5 if end_deg > start_deg else -5
    for deg in range(start_deg + step, end_deg + step, step):
        x, y = at(deg)
        chain.w3c_actions.pointer_action.move_to_location(x, y)
    chain.w3c_actions.pointer_action.pointer_up()
    chain.perform()


@pytest.mark.parametrize(
    "start, end, given",
    [
        (-90, 10, ["cw"] * 6),  # from the top round to the right: 100 degrees clockwise
        (10, -90, ["ccw"] * 6),
        (-90, -80, []),  # less than a detent
    ],
)
def test_dragging_round_the_knob_turns_it(ui, start, end, given):
    ui.running_main()
    ui.spy()
    drag_round_knob(ui, start, end)
    assert ui.keys_given() == given


@pytest.mark.parametrize("side, given", [(1, "cw"), (-1, "ccw")])
def test_a_click_on_a_half_of_the_knob(ui, side, given):
    ui.running_main()
    ui.spy()
    w = ui.js("return document.getElementById('knob').getBoundingClientRect().width")
    ActionChains(ui.d).move_to_element_with_offset(ui.el("#knob"), side * w / 4, 0).click().perform()
    assert ui.keys_given() == [given]


def test_sliders_move_the_channels_and_read_in_display_units(ui):
    ui.running_main()
    count = ui.el("#alt-count")
    count.send_keys(Keys.CONTROL, "a")
    count.send_keys("2500", Keys.TAB)
    assert ui.js("return qtr5.sliders().alt.count") == 2500
    assert ui.js("return document.getElementById('alt-slider').value") == "2500"
    ui.el("#asi-slider").send_keys(Keys.PAGE_UP)
    moved = ui.js("return Number(document.getElementById('asi-slider').value)")
    assert moved > 0
    assert ui.js("return qtr5.sliders().asi.count") == moved
    ui.js("qtr5.step(50)")
    reading = ui.js("return qtr5.sliders().alt.reading")
    assert reading.endswith("ft") or reading.endswith("m")
    ui.wait(
        "return document.getElementById('alt-reading').textContent.includes(qtr5.sliders().alt.reading)",
        what="the reading beside the slider",
    )
    # A count out of range is refused with a word and moves nothing.
    count.send_keys(Keys.CONTROL, "a")
    count.send_keys("5000", Keys.TAB)
    assert ui.js("return qtr5.sliders().alt.count") == 2500
    assert "0 to 4096" in ui.notice()
    # A slider moved by anyone else shows where it is.
    ui.js("qtr5.slider('asi', 1234)")
    ui.wait("return document.getElementById('asi-slider').value === '1234'", what="the slider to follow")


def test_boxes_set_the_instruments_boxes(ui):
    ui.hold()
    ui.el("label.box:has(#calibrate)").click()
    assert ui.js("return qtr5.boxes()") == {"calibrate": True, "keyfast": False}
    ui.el("#keyfast").click()
    assert ui.js("return qtr5.boxes()") == {"calibrate": True, "keyfast": True}
    ui.el("#calibrate").click()
    assert ui.js("return qtr5.boxes()") == {"calibrate": False, "keyfast": True}


def make_state(ui):
    ui.running_main()
    ui.js("qtr5.slider('alt', 2222); qtr5.slider('asi', 333); qtr5.box('keyfast', true);")
    ui.js("qtr5.key('cw'); qtr5.step(1); qtr5.key('cw'); qtr5.step(100);")
    return ui.kept()


def copied_link(ui):
    ui.el("#copy-link").click()
    ui.wait("return document.getElementById('link-text').value.includes('#state=')", what="the link")
    return ui.el("#link-text").get_attribute("value")


def test_a_shared_link_restores_the_state(ui, page_url):
    kept = make_state(ui)
    link = copied_link(ui)
    assert ui.d.current_url == link
    fragment = link.split("#", 1)[1]
    assert fragment.startswith("state=1.") and len(fragment) < 2500
    ui.load(page_url)
    ui.hold()
    assert ui.kept() != kept
    ui.load(link)
    ui.hold()
    assert ui.notice().startswith("Restored from the link")
    assert ui.kept() == kept


@pytest.mark.parametrize(
    "damage, said",
    [
        (lambda f: f[:40] + ("A" if f[40] != "A" else "B") + f[41:], "damaged"),
        (lambda f: f[: len(f) // 2], "damaged"),
        (lambda f: "state=2." + f[len("state=1.") :], "newer"),
        (lambda f: "state=1.@@@.00000000", "damaged"),
    ],
    ids=["one-character", "cut", "newer-version", "garbage"],
)
def test_a_damaged_link_changes_nothing(ui, page_url, damage, said):
    make_state(ui)
    fragment = copied_link(ui).split("#", 1)[1]
    ui.load(page_url)
    ui.running_main()
    ui.js("qtr5.slider('alt', 100)")
    before = ui.kept()
    ui.js("location.hash = arguments[0]", damage(fragment))
    ui.wait("return document.getElementById('notice').textContent.includes('not applied')", what="the refusal")
    assert said in ui.notice()
    assert ui.kept() == before


def picture_pixels(ui, scale):
    """Saves the picture as the button does and reads the PNG it wrote."""
    ui.choose("#picture-scale", str(scale))
    ui.js(
        "window.__saved = null; const click = HTMLAnchorElement.prototype.click;"
        "HTMLAnchorElement.prototype.click = function () {"
        "  window.__saved = {name: this.download, href: this.href};"
        "  HTMLAnchorElement.prototype.click = click; };"
    )
    ui.el("#save-png").click()
    ui.wait("return window.__saved", what="the picture")
    ui.js(
        "window.__png = null; const img = new Image(); img.onload = () => {"
        " const c = document.createElement('canvas'); c.width = img.width; c.height = img.height;"
        " c.getContext('2d').drawImage(img, 0, 0); window.__png = c; }; img.src = window.__saved.href;"
    )
    ui.wait("return !!window.__png", what="the PNG to load")
    return ui.js("return window.__saved.name"), canvas_pixels(ui, "return window.__png")


@pytest.mark.parametrize("scale", [1, 8])
def test_pictures_are_drawn_from_the_frame_buffer(ui, scale):
    ui.running_main()
    ui.choose("#look", "0")
    ui.choose("#scale", "1")  # the picture does not depend on what the screen shows
    frame = ui.js("return Array.from(qtr5.frame())")
    name, (width, height, raw) = picture_pixels(ui, scale)
    assert name.startswith("qtr5-") and name.endswith(".png")
    assert (width, height) == (W * scale, H * scale)
    assert_dot_for_dot(raw, width, frame, scale, 0, "grey")


def control_boxes(ui):
    return ui.js(
        """
        const out = [];
        for (const c of document.querySelectorAll('button, input, select, summary')) {
          if (c.closest('[hidden]') || c.classList.contains('sr-only')) continue;
          const label = c.closest('label');
          const target = (c.type === 'checkbox' || c.type === 'file') && label ? label : c;
          const r = target.getBoundingClientRect();
          if (r.width === 0 && r.height === 0) continue;
          out.push({id: c.id || c.textContent.trim(), left: r.left, right: r.right,
                    width: r.width, height: r.height});
        }
        return out;
        """
    )


def test_on_a_phone_everything_is_reachable_and_large_enough(driver, page_url):
    viewport(driver, 360, 640, mobile=True)
    try:
        p = Page(driver)
        p.load(page_url)
        # With a scenario's results open and its script shown, their controls too.
        p.choose("#speed", "0")
        drop(p, "walk.qtr", WALK)
        p.wait("return !document.getElementById('results').hidden", 20, "the results")
        p.el("#failures button.place").click()
        assert p.js("return [window.innerWidth, document.documentElement.scrollWidth]") == [360, 360]
        boxes = control_boxes(p)
        assert len(boxes) > 20
        outside = [b["id"] for b in boxes if b["left"] < 0 or b["right"] > 360]
        small = [(b["id"], b["width"], b["height"]) for b in boxes if min(b["width"], b["height"]) < 44]
        assert outside == []
        assert small == []
        assert p.js("return qtr5Page.cell()") >= 2
    finally:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def test_every_control_is_named_and_reached_by_tab(ui):
    unnamed = ui.js(
        """
        const out = [];
        for (const c of document.querySelectorAll('button, input, select')) {
          const name = c.getAttribute('aria-label') || (c.labels && c.labels.length &&
                       c.labels[0].textContent.trim()) || (c.tagName === 'BUTTON' && c.textContent.trim());
          if (!name) out.push(c.id);
        }
        return out;
        """
    )
    assert unnamed == []
    ui.js("document.activeElement.blur()")
    reached = set()
    body = ui.el("body")
    for _ in range(60):
        body.send_keys(Keys.TAB)
        reached.add(ui.js("return document.activeElement.id"))
    for wanted in ["key-left", "key-enter", "key-right", "knob-cw", "knob-ccw", "on", "off",
                   "alt-slider", "asi-slider", "calibrate", "keyfast", "pace", "look", "gap",
                   "scenario-file", "speed", "copy-link", "save-png", "copy-png"]:
        assert wanted in reached


def test_the_alarm_lamp_on_the_face_follows_the_instrument(ui):
    ui.running_main()
    ui.js("qtr5.slider('asi', 1000); qtr5.run(5000);")  # 122 mph, above the high limit
    seen = ui.js(
        "const seen = []; for (let i = 0; i < 30; ++i) { qtr5.tick(1); qtr5.step(1);"
        " seen.push([qtr5.lamp(), document.getElementById('lamp').getAttribute('fill')]); }"
        " return seen;"
    )
    assert {lit for lit, _ in seen} == {True, False}  # it blinks
    assert [fill for _, fill in seen] == [("#ff0000" if lit else "#800000") for lit, _ in seen]


def test_the_lcd_reads_as_text(ui):
    ui.running_main()
    ui.js("qtr5.key('enter'); qtr5.step(2)")
    lines = ui.js("return qtr5.text()")
    assert any("MAIN MENU" in line for line in lines)
    ui.wait(
        "return document.getElementById('lcd-text').textContent === qtr5.text().join('\\n')",
        what="the text alternative",
    )
    live = ui.js("return document.getElementById('lcd-text').getAttribute('aria-live')")
    assert live == "polite"
    # Told only when it changes: a pass that draws the same text leaves the node alone.
    ui.js(
        "window.__told = 0; new MutationObserver(() => ++window.__told).observe("
        "document.getElementById('lcd-text'), {childList: true, characterData: true, subtree: true});"
    )
    ui.js("qtr5.step(3)")
    time.sleep(0.6)
    assert ui.js("return window.__told") == 0


def test_the_key_help_follows_the_screen(ui):
    ui.running_main()
    ui.wait("return document.querySelector('#keyhelp-table tbody').rows.length === 5")
    first = ui.el("#keyhelp-table tbody").text
    assert "MAIN MENU" in first
    ui.js("qtr5.key('enter'); qtr5.step(2)")
    ui.wait("return !document.querySelector('#keyhelp-table tbody').textContent.includes('open the MAIN MENU')")
    help_rows = ui.js("return qtr5.keyHelp().map((r) => r.text)")
    shown = ui.el("#keyhelp-table tbody").text
    assert all(text in shown for text in help_rows)


def write(tmp_path, name, text):
    path = tmp_path / name
    path.write_text(text)
    return str(path)


def drop(ui, name, text):
    ui.js(
        "const dt = new DataTransfer(); dt.items.add(new File([arguments[1]], arguments[0]));"
        "document.getElementById('scenario').dispatchEvent(new DragEvent('drop',"
        " {dataTransfer: dt, bubbles: true, cancelable: true}));",
        name,
        text,
    )


WALK = "on\nrun 10s\nexpect currentScreen == ScreenMainMenu\nexpect currentScreen == ScreenMain\n"


@pytest.mark.parametrize("way", ["opened", "dropped"])
def test_a_scenario_lists_its_failed_expectations_with_their_lines(ui, tmp_path, way):
    ui.choose("#speed", "0")
    if way == "opened":
        ui.el("#scenario-file").send_keys(write(tmp_path, "walk.qtr", WALK))
    else:
        drop(ui, "walk.qtr", WALK)
    ui.wait("return !document.getElementById('results').hidden", 20, "the results")
    assert ui.el("#results-summary").text == "walk.qtr failed: 1 of 2 expectations failed"
    rows = ui.js(
        "return Array.from(document.querySelectorAll('#failures tr'),"
        " (r) => Array.from(r.cells, (c) => c.textContent))"
    )
    assert rows == [
        ["Line", "Expected", "Found"],
        ["walk.qtr:3", "currentScreen == ScreenMainMenu", "ScreenMain"],
    ]
    # The place opens the script at that line.
    ui.el("#failures button.place").click()
    assert ui.el("#script-view").is_displayed()
    assert ui.el("#script-text mark").text.strip() == "3  expect currentScreen == ScreenMainMenu"


def test_a_failed_frame_shows_expected_actual_and_difference(ui, tmp_path):
    blank = "P1\n114 64\n" + ("0 " * W + "\n") * H
    golden = write(tmp_path, "blank.pbm", blank)
    script = write(tmp_path, "frame.qtr", "on\nrun 10s\nexpect-frame blank.pbm\n")
    ui.choose("#speed", "0")
    ui.el("#scenario-file").send_keys(script + "\n" + golden)
    ui.wait("return !document.getElementById('frame-pictures').hidden", 20, "the pictures")
    counts = ui.js(
        "return Array.from(document.querySelectorAll('#frame-pictures canvas'), (c) => {"
        " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
        " const n = {black: 0, green: 0, red: 0};"
        " for (let i = 0; i < d.length; i += 4) {"
        "  const rgb = (d[i] << 16) | (d[i + 1] << 8) | d[i + 2];"
        "  if (rgb === 0) ++n.black; else if (rgb === 0x009c3c) ++n.green;"
        "  else if (rgb === 0xe02020) ++n.red; }"
        " return [c.getAttribute('aria-label'), n]; })"
    )
    assert [label for label, _ in counts] == ["expected", "actual", "difference"]
    expected, actual, difference = (n for _, n in counts)
    assert expected["black"] == 0
    assert actual["black"] > 0
    # Every dot the actual frame has is one it gained on the blank golden.
    assert difference == {"black": 0, "green": actual["black"], "red": 0}
    assert ui.el("#frame-pictures p").text == "frame.qtr:3: blank.pbm"


def test_a_playing_scenario_pauses_and_resumes(ui):
    start_flight(ui, "#play-flight")
    chord = ActionChains(ui.d).key_down(Keys.CONTROL).key_down(Keys.SHIFT).send_keys("p")
    chord.key_up(Keys.SHIFT).key_up(Keys.CONTROL).perform()
    assert ui.js("return qtr5.playing().paused")
    ui.wait("return document.getElementById('pause').textContent === 'Resume'", what="Resume")
    line = ui.js("return qtr5.playing().line")
    time.sleep(0.5)
    assert ui.js("return qtr5.playing().line") == line
    ui.el("#pause").click()
    assert not ui.js("return qtr5.playing().paused")
    assert ui.keys_given() == []


def test_a_scenario_with_a_mistake_names_its_line(ui, tmp_path):
    script = write(tmp_path, "bad.qtr", "on\nkey up\n")
    ui.choose("#speed", "0")
    ui.el("#scenario-file").send_keys(script)
    ui.wait("return !document.getElementById('results').hidden", 20, "the results")
    rows = ui.js(
        "return Array.from(document.querySelectorAll('#failures tr'),"
        " (r) => Array.from(r.cells, (c) => c.textContent))"
    )
    assert rows[0] == ["Line", "Error"]
    assert rows[1][0] == "bad.qtr:2" and "unknown key 'up'" in rows[1][1]


def flight_names(ui):
    names = ui.js("return (window.QTR5_FLIGHTS || []).map((f) => f.name)")
    if not names:
        pytest.skip("no flights shipped with this build")
    return names


def start_flight(ui, button):
    """The first flight playing in real time, the keys spied on."""
    flight_names(ui)
    ui.choose("#speed", "1")
    ui.el(button).click()
    ui.wait("return qtr5.playing() && qtr5.playing().line > 2", what="the flight to play")
    ui.spy()


def tap(ui, css):
    x, y = ui.centre(css)
    point = [{"x": x, "y": y, "id": 1}]
    ui.d.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
    ui.d.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
    time.sleep(0.8)  # the tap's click, if the browser sends one, has come by now


@pytest.mark.parametrize(
    "hand",
    [
        lambda p: p.el("body").send_keys(Keys.ENTER),
        lambda p: p.el("#key-enter").click(),
        lambda p: tap(p, "#off"),
    ],
    ids=["key", "click", "tap-on-off"],
)
def test_the_demo_pauses_at_the_first_input_and_swallows_it(ui, hand):
    start_flight(ui, "#demo")
    hand(ui)
    ui.wait("return qtr5Page.demo() === 'paused'", what="the demo to pause")
    assert ui.keys_given() == []
    assert ui.js("return qtr5.power()") != "off"
    assert ui.js("return qtr5.playing()") is None
    assert ui.js("return qtr5.running()")
    assert "Demo paused" in ui.notice()
    ui.el("body").send_keys(Keys.ENTER)
    assert ui.keys_given() == ["enter"]


@pytest.mark.parametrize(
    "name, width, height, mobile",
    [("web-desktop.png", 1280, 800, False), ("web-phone.png", 360, 640, True)],
)
def test_screenshots(driver, page_url, tmp_path, name, width, height, mobile):
    """The pictures in the user guide; QTR5_WEB_SHOTS=docs/images writes them there."""
    viewport(driver, width, height, mobile)
    try:
        p = Page(driver)
        p.load(page_url)
        # As the window's picture: 3000 and 400 on the channels, settled.
        p.running_main()
        p.js("qtr5.slider('alt', 3000); qtr5.slider('asi', 400); qtr5.step(200);")
        p.js("qtr5.start()")
        time.sleep(2.5)  # the page reads its sliders, key help, text and the rate of a whole second
        out = os.path.join(os.environ.get("QTR5_WEB_SHOTS", str(tmp_path)), name)
        assert driver.save_screenshot(out)
        with open(out, "rb") as f:
            head = f.read(24)
        assert head[:8] == b"\x89PNG\r\n\x1a\n"
        assert (int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")) == (width, height)
    finally:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def test_a_shipped_flight_plays_from_the_list_and_passes(ui):
    names = flight_names(ui)
    ui.choose("#flight", str(names.index("qnh.qtr") if "qnh.qtr" in names else 0))
    ui.choose("#speed", "0")
    ui.el("#play-flight").click()
    ui.wait("return !document.getElementById('results').hidden", 30, "the results")
    assert ui.el("#results-summary").text.startswith("qnh.qtr passed: ")
    # The instrument goes on from where the flight left it, at the page's pace.
    assert ui.js("return qtr5.running() && qtr5.pace() === 10 && qtr5.power() === 'running'")


@pytest.mark.parametrize(
    "hand, said, keys",
    [
        (lambda p: p.el("#stop").click(), "stopped at line", []),
        (lambda p: p.el("#takeover").click(), "taken over at line", []),
        (lambda p: p.el("body").send_keys(Keys.ARROW_RIGHT), "taken over at line", ["right"]),
    ],
    ids=["stop", "take-over", "a-key-takes-over"],
)
def test_a_playing_scenario_is_stopped_or_taken_over(ui, hand, said, keys):
    start_flight(ui, "#play-flight")
    hand(ui)
    ui.wait("return !document.getElementById('results').hidden", what="the outcome")
    assert said in ui.el("#results-summary").text
    assert ui.js("return qtr5.playing()") is None
    assert ui.js("return qtr5.running()")
    assert ui.keys_given() == keys

