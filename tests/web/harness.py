"""Headless Chromium through Selenium (Debian's chromium and chromium-driver)
over build/web, served on 127.0.0.1 from this process: nothing downloads a
browser. The browser tests of the API and of the page both use it."""

import functools
import http.server
import json
import os
import pathlib
import socketserver
import subprocess
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ROOT = pathlib.Path(__file__).resolve().parents[2]
WEB = pathlib.Path(os.environ.get("QTR5_WEB", ROOT / "build" / "web"))
RUNNER = pathlib.Path(os.environ.get("QTR5_RUN", ROOT / "build" / "dev" / "src" / "run" / "qtr5-run"))
CHROMIUM = os.environ.get("QTR5_CHROMIUM", "/usr/bin/chromium")
CHROMEDRIVER = os.environ.get("QTR5_CHROMEDRIVER", "/usr/bin/chromedriver")


class Server:
    """build/web on an ephemeral port, plus pages a test adds under /_test/."""

    def __init__(self, root=WEB):
        self.extra = {}
        extra = self.extra

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def do_GET(self):
                if self.path in extra:
                    body = extra[self.path].encode()
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                super().do_GET()

        Handler.extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map)
        Handler.extensions_map[".wasm"] = "application/wasm"
        socketserver.TCPServer.allow_reuse_address = True
        self.httpd = socketserver.ThreadingTCPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=str(root)))
        self.httpd.daemon_threads = True
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path="index.html"):
        return f"http://127.0.0.1:{self.httpd.server_address[1]}/{path.lstrip('/')}"

    def add(self, path, html):
        self.extra["/_test/" + path] = html
        return self.url("_test/" + path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def browser(width=1280, height=800):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--allow-file-access-from-files", f"--window-size={width},{height}",
                "--no-first-run", "--disable-extensions", "--disable-background-networking"):
        options.add_argument(arg)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.set_script_timeout(120)
    return driver


def file_url(name="qtr5.html"):
    return (WEB / name).resolve().as_uri()


def open_page(driver, url):
    """Loads the page and waits for qtr5.ready; clears the console log first."""
    driver.get("about:blank")
    driver.get_log("browser")
    driver.get(url)
    error = driver.execute_async_script(
        "const done = arguments[0];"
        "window.qtr5.ready.then(() => done(null), (e) => done(String(e)));")
    assert error is None, error


def run(driver, body, *args):
    """Runs an async function body in the page (`q` is window.qtr5, `args` the
    arguments); a thrown error comes back as an AssertionError."""
    out = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "const args = Array.from(arguments).slice(0, -1);"
        "const q = window.qtr5;"
        f"(async () => {{ {body} }})().then((v) => done({{v}}), (e) => done({{error: String(e && e.message || e)}}));",
        *args)
    if "error" in out:
        raise AssertionError(out["error"])
    return out.get("v")


def console_errors(driver):
    return [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]


def runner(script, cwd):
    """qtr5-run on a script in cwd: status, its stdout and stderr as one text
    (stderr is tied to stdout, so they interleave as written), and the
    hashes of the frames shown."""
    hashes = pathlib.Path(cwd) / ".frame-hashes.txt"
    try:
        p = subprocess.run([str(RUNNER), "--frame-hashes", str(hashes), script], cwd=cwd,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        frames = hashes.read_text().split() if hashes.exists() else []
    finally:
        hashes.unlink(missing_ok=True)
    return p.returncode, p.stdout.decode("utf-8"), frames


def flights():
    return json.loads((WEB / "flights.js").read_text(encoding="utf-8")
                      .split("=", 1)[1].rstrip().rstrip(";").replace("<\\/", "</"))
