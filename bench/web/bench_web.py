"""make bench-web: the page's figures, printed, one run each.
  page weight   every file index.html loads, gzip -9, against 150 KB
  first frame   navigation to the first splash frame in headless Chromium
                (ON pressed the moment the API is ready), against 300 ms
  unpaced       main-loop passes a second on the main display: the page
                unpaced against native qtr5-run, in the same run (>= 0.5 x)
  default pace  Chromium's CPU time while the page runs at 10 passes a
                second for 10 s, as a share of one core (< 2 %)
QTR5_RUN names the native runner (default build/release/src/run/qtr5-run)."""

import gzip
import os
import resource
import pathlib
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "web"))
import harness  # noqa: E402

RUNNER = pathlib.Path(os.environ.get("QTR5_RUN", harness.ROOT / "build/release/src/run/qtr5-run"))
NATIVE_PASSES = 400000
PAGE_SECONDS = 5
IDLE_SECONDS = 10


def page_weight():
    index = (harness.WEB / "index.html").read_text()
    names = ["index.html"] + re.findall(r'(?:src|href)="([^":#]+)"', index)
    if "qtr5.js" in names:
        names.append("qtr5.wasm")
    rows = [(n, len(gzip.compress((harness.WEB / n).read_bytes(), 9))) for n in names]
    one = len(gzip.compress((harness.WEB / "qtr5.html").read_bytes(), 9))
    return rows, one


FIRST_FRAME_HOOK = """
Object.defineProperty(window, 'qtr5', {configurable: true, set(q) {
  Object.defineProperty(window, 'qtr5', {value: q, writable: true, configurable: true});
  q.ready.then(() => {
    window.__ready = performance.now();
    q.addEventListener('frame', () => { if (!window.__first) window.__first = performance.now(); });
    q.on(); q.step();
  });
}});"""


def first_frame(driver, url, loads=5):
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FIRST_FRAME_HOOK})
    times = []
    for _ in range(loads):
        driver.get("about:blank")
        driver.get(url)
        got = driver.execute_async_script("""const done = arguments[0];
            const wait = () => window.__first ? done([window.__ready, window.__first]) : setTimeout(wait, 5);
            wait();""")
        times.append(got)
    times.sort(key=lambda t: t[1])
    return times[len(times) // 2]


def native_rate():
    """Passes a second of wall and of CPU time, the best of three runs."""
    script = f"on\nslider alt 3200\npass 1\npass {NATIVE_PASSES}\n"
    with tempfile.NamedTemporaryFile("w", suffix=".qtr", delete=False) as f:
        f.write(script)
    best = (0.0, 0.0)
    try:
        for _ in range(3):
            cpu0 = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            subprocess.run([str(RUNNER), "--quiet", f.name], check=True)
            wall = time.perf_counter() - start
            cpu1 = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu = cpu1.ru_utime - cpu0.ru_utime + cpu1.ru_stime - cpu0.ru_stime
            best = max(best[0], NATIVE_PASSES / wall), max(best[1], NATIVE_PASSES / cpu)
    finally:
        os.unlink(f.name)
    return best


def page_rate(driver):
    """Unpaced live running, passes a second of wall and of the renderer's
    CPU time, the best of three turns."""
    renderers = descendants(driver.service.process.pid)
    harness.run(driver, "q.slider('alt', 3200); q.on(); q.run(4000); q.pace(0);")
    best = (0.0, 0.0)
    for _ in range(3):
        cpu0 = cpu_seconds(renderers)[1]
        wall, passes = harness.run(driver, f"""
            const p0 = q.state().window.passes, t0 = performance.now();
            q.start();
            await new Promise((r) => setTimeout(r, {PAGE_SECONDS * 1000}));
            q.stop();
            return [(performance.now() - t0) / 1000, q.state().window.passes - p0];""")
        cpu = cpu_seconds(renderers)[1] - cpu0
        best = max(best[0], passes / wall), max(best[1], passes / cpu)
    return best


def descendants(pid):
    children = {}
    for p in pathlib.Path("/proc").iterdir():
        if p.name.isdigit():
            try:
                stat = (p / "stat").read_text()
            except OSError:
                continue
            ppid = int(stat.rsplit(")", 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(p.name))
    out, todo = [], [pid]
    while todo:
        for c in children.get(todo.pop(), []):
            out.append(c)
            todo.append(c)
    return out


def cpu_seconds(pids):
    """User and system time of each process, and whether it is a renderer."""
    tick = os.sysconf("SC_CLK_TCK")
    total = renderer = 0.0
    for pid in pids:
        try:
            fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
            cmd = pathlib.Path(f"/proc/{pid}/cmdline").read_bytes()
        except OSError:
            continue
        used = (int(fields[11]) + int(fields[12])) / tick
        total += used
        if b"--type=renderer" in cmd:
            renderer += used
    return total, renderer


def default_pace_cpu(driver):
    """Chromium's CPU time a second, stopped and at the default pace: the
    renderer, and all of its processes."""
    pids = descendants(driver.service.process.pid)

    def share(setup, after_splash=False):
        harness.run(driver, setup)
        # The splash plays its 3.2 s at 25 frames a second whatever the pace:
        # the pace is what runs after it, on the main display.
        while after_splash and harness.run(driver, "return q.power();") != "running":
            time.sleep(0.1)
        t0, (a0, r0) = time.perf_counter(), cpu_seconds(pids)
        time.sleep(IDLE_SECONDS)
        t1, (a1, r1) = time.perf_counter(), cpu_seconds(pids)
        return (r1 - r0) / (t1 - t0), (a1 - a0) / (t1 - t0)

    time.sleep(2)  # the page's own start (compiling the module in tiers) is over
    idle = share("q.stop(); q.reset();")
    paced = share("q.reset(); q.slider('alt', 3200); q.pace(10); q.on(); q.start();",
                  after_splash=True)
    rate = harness.run(driver, "const r = q.rate(); q.stop(); return r;")
    return idle, paced, rate


def main():
    if not RUNNER.exists():
        sys.exit(f"bench-web: no {RUNNER}; build the qtr5-run target first")
    rows, one = page_weight()
    total = sum(size for _, size in rows)
    print("page weight, gzip -9:")
    for name, size in rows:
        print(f"  {name:<12} {size / 1024:7.1f} KB")
    print(f"  {'total':<12} {total / 1024:7.1f} KB (at most 150 KB)")
    print(f"  qtr5.html, one file: {one / 1024:.1f} KB")

    server = harness.Server()
    driver = harness.browser()
    try:
        ready, first = first_frame(driver, server.url("index.html"))
        print(f"first frame (index.html, median of 5): API ready {ready:.0f} ms, "
              f"first splash frame {first:.0f} ms after navigation (at most 300 ms)")
        ready, first = first_frame(driver, harness.file_url("qtr5.html"))
        print(f"first frame (qtr5.html from disk): API ready {ready:.0f} ms, first splash frame {first:.0f} ms")

        harness.open_page(driver, server.url("index.html"))
        page_wall, page_cpu = page_rate(driver)
        native_wall, native_cpu = native_rate()
        print(f"unpaced on the main display, best of 3: page {page_wall:.0f} passes/s of wall "
              f"({page_cpu:.0f} of the renderer's CPU), native qtr5-run {native_wall:.0f} of wall "
              f"({native_cpu:.0f} of CPU): {page_wall / native_wall:.2f} x of wall, "
              f"{page_cpu / native_cpu:.2f} x of CPU (at least 0.5 x)")

        # The page as built, and the API alone (qtr5.js on an empty page): the
        # first shows what painting the frames costs besides.
        bare = server.add("api-only.html", '<!doctype html><link rel="icon" href="data:,">'
                                           '<script src="/qtr5.js"></script>')
        for what, url in (("index.html", server.url("index.html")), ("the API alone", bare)):
            harness.open_page(driver, url)
            (idle_r, idle_all), (paced_r, paced_all), rate = default_pace_cpu(driver)
            print(f"default pace, {what} (10 passes/s on the main display after the splash, "
                  f"measured {rate:.1f}/s) over {IDLE_SECONDS} s: "
                  f"renderer {paced_r * 100:.2f} % of a core (stopped: {idle_r * 100:.2f} %), all "
                  f"of Chromium {paced_all * 100:.2f} % (stopped: {idle_all * 100:.2f} %) (under 2 %)")
    finally:
        driver.quit()
        server.close()


if __name__ == "__main__":
    main()
