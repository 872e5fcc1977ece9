"""Drive the QTR-5 simulator from Python through its control protocol.

A Simulator starts the headless runner (``qtr5-run --serve``), starts a
window (``qtr5 --control``) or attaches to one already running, and sends it
one request at a time: each method waits for the reply. A refused or failed
request raises an exception carrying the simulator's message.
"""

import base64
import json
import os
import select
import shutil
import socket as _socket
import subprocess
import time

__all__ = ["Simulator", "Qtr5Error", "CommandError", "ExpectationFailed", "default_socket"]


class Qtr5Error(Exception):
    """Anything that went wrong; ``message`` is the simulator's own words."""

    def __init__(self, message, reply=None):
        super().__init__(message)
        self.message = message
        self.reply = reply


class CommandError(Qtr5Error):
    """The request was refused (bad JSON, an unknown command, a bad value) or
    stopped by an error as it ran (the instrument off, a file unreadable)."""


class ExpectationFailed(Qtr5Error):
    """An expect or wait command did not hold; the message says what the
    instrument showed instead."""


def default_socket(env=None):
    """Where a window serves when given no path: $XDG_RUNTIME_DIR/qtr5.sock
    (of ``env`` when given, else of this process)."""
    runtime = (os.environ if env is None else env).get("XDG_RUNTIME_DIR")
    if not runtime:
        raise Qtr5Error("XDG_RUNTIME_DIR is not set: give the window's socket path")
    return os.path.join(runtime, "qtr5.sock")


def _quoted(text):
    """A word of the scenario language: in double quotes, \\ and " escaped."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def _duration(value):
    """'2s' and '1500ms' as they are; a number as seconds."""
    if isinstance(value, str):
        return value
    return "%dms" % round(value * 1000)


class Simulator:
    """One session with the simulator.

    ``Simulator(runner=PATH)`` starts ``PATH --serve`` (by default
    ``$QTR5_RUNNER`` or ``qtr5-run`` on the PATH); ``Simulator(socket=PATH)``
    attaches to a window's socket. ``timeout`` is how many seconds of real
    time a reply may take.
    """

    def __init__(self, runner=None, socket=None, timeout=60.0):
        self.timeout = timeout
        self.events = []  # events received, oldest first, once subscribed
        self._next_id = 1
        self._buffer = b""
        self._process = None
        self._socket = None
        self._owned = None  # a window this session started, ended with it
        if socket is not None:
            self._socket = _socket.socket(_socket.AF_UNIX, _socket.SOCK_STREAM)
            try:
                self._socket.connect(socket)
            except OSError as error:
                self._socket.close()
                raise Qtr5Error("cannot attach to %s: %s" % (socket, error.strerror)) from error
            self._fd = self._socket.fileno()
            return
        program = runner or os.environ.get("QTR5_RUNNER") or shutil.which("qtr5-run")
        if not program:
            raise Qtr5Error("no runner: give runner=PATH or set QTR5_RUNNER")
        self._process = subprocess.Popen(
            [program, "--serve"],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            bufsize=0,
        )
        self._fd = self._process.stdout.fileno()

    @classmethod
    def start_window(cls, program=None, socket=None, args=(), timeout=60.0, env=None):
        """Starts a window serving on ``socket`` (default: default_socket(env))
        and attaches to it once it serves; the window ends with the session."""
        program = program or os.environ.get("QTR5_WINDOW") or shutil.which("qtr5")
        if not program:
            raise Qtr5Error("no window program: give program=PATH or set QTR5_WINDOW")
        path = socket or default_socket(env)
        window = subprocess.Popen(
            [program, "--control=" + path] + list(args),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            env=env,
        )
        deadline = time.monotonic() + timeout
        while True:
            if window.poll() is not None:
                said = window.stderr.read().decode(errors="replace").strip()
                raise Qtr5Error("the window ended at start (%d): %s" % (window.returncode, said))
            try:
                sim = cls(socket=path, timeout=timeout)
                break
            except Qtr5Error:
                if time.monotonic() > deadline:
                    window.kill()
                    raise
                time.sleep(0.05)
        sim._owned = window
        return sim

    # ---- The session.

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        """Ends the session: the runner ends, a window started here closes."""
        if self._socket is not None:
            self._socket.close()
            self._socket = None
        if self._process is not None:
            self._process.stdin.close()  # the runner ends at the end of its input
            self._wait(self._process)
            self._process.stdout.close()
            self._process = None
        if self._owned is not None:
            self._owned.terminate()
            self._wait(self._owned)
            self._owned = None

    def _wait(self, process):
        try:
            process.wait(self.timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        process.stderr.close()

    def request(self, cmd, **fields):
        """Sends one request and returns its reply as a dict; events that
        come before it go to ``events``. Raises CommandError or
        ExpectationFailed when the reply says it did not go well."""
        ident = self._next_id
        self._next_id += 1
        message = dict(fields)
        message["id"] = ident
        message["cmd"] = cmd
        self.send_line(json.dumps(message))
        while True:
            line = self.read_line()
            reply = json.loads(line)
            if "event" in reply:
                self.events.append(reply)
                continue
            if reply.get("id") != ident:
                raise Qtr5Error("a reply to %r, not to %r: %s" % (reply.get("id"), ident, line))
            if reply.get("ok"):
                return reply
            if "failure" in reply:
                raise ExpectationFailed(reply["failure"], reply)
            raise CommandError(reply.get("error", line), reply)

    def send_line(self, text):
        """One raw line to the simulator, for what the methods do not cover."""
        data = text.encode() + b"\n"
        if self._socket is not None:
            self._socket.sendall(data)
        else:
            try:
                self._process.stdin.write(data)
                self._process.stdin.flush()
            except BrokenPipeError as error:
                raise self._ended() from error

    def read_line(self):
        """The next raw line from the simulator, without its end."""
        deadline = time.monotonic() + self.timeout
        while b"\n" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._fd], [], [], left)[0]:
                raise Qtr5Error("no reply within %g s" % self.timeout)
            chunk = os.read(self._fd, 1 << 16)
            if not chunk:
                raise self._ended()
            self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return line.decode()

    def _ended(self):
        if self._process is None:
            return Qtr5Error("the window closed the connection")
        self._process.wait()
        said = self._process.stderr.read().decode(errors="replace").strip()
        return Qtr5Error("qtr5-run ended (%d): %s" % (self._process.returncode, said))

    def command(self, line):
        """Any line of the scenario language; its reply."""
        return self.request(line)

    # ---- The instrument's controls.

    def on(self):
        return self.command("on")

    def off(self):
        return self.command("off")

    def press(self, key):
        """A key: enter, left or right (cw and ccw are the knob's clicks)."""
        return self.command("key " + key)

    def turn(self, detents):
        """The knob, one click a detent: positive clockwise."""
        for _ in range(abs(detents)):
            self.command("key cw" if detents > 0 else "key ccw")

    def slider(self, name, position):
        """A slider (asi or alt) to a position, 0 to 4096."""
        return self.command("slider %s %d" % (name, position))

    def box(self, name, ticked):
        """A check box (calibrate or keyfast) ticked or cleared."""
        return self.command("box %s %s" % (name, "on" if ticked else "off"))

    def altitude(self, value):
        """The altitude slider to read a value now: '3000ft', '900m'."""
        return self.command("altitude " + value)

    def airspeed(self, value):
        """The airspeed slider to read a value now: '95kt', '110mph', '180km/h'."""
        return self.command("airspeed " + value)

    # ---- Time.

    def run(self, duration, pace=None):
        """Lets simulated time pass: '2s', '1500ms', or seconds."""
        return self.command("run " + _duration(duration) + ("" if pace is None else " %d" % pace))

    def tick(self, count=1):
        return self.command("tick %d" % count)

    def passes(self, count=1):
        """Finishes the splash, then ``count`` main-loop passes."""
        return self.command("pass %d" % count)

    def wait_text(self, text, within, pace=None):
        """Runs until the screen shows ``text``; ExpectationFailed at the deadline."""
        line = "wait-text %s within %s" % (_quoted(text), _duration(within))
        return self.command(line + ("" if pace is None else " %d" % pace))

    def wait_until(self, field, op, value, within):
        return self.command("wait-until %s %s %s within %s" % (field, op, value, _duration(within)))

    def expect(self, field, op, value):
        return self.command("expect %s %s %s" % (field, op, value))

    def expect_text(self, text):
        return self.command("expect-text " + _quoted(text))

    # ---- What the instrument shows.

    def frame(self):
        """The frame as 64 rows of 114 dots: '#' dark, '.' clear."""
        pbm = self.request("frame")["frame"].split("\n")
        return ["".join("#" if dot == "1" else "." for dot in row.split()) for row in pbm[2:66]]

    def frame_png(self):
        """The frame as a PNG picture's bytes."""
        return base64.b64decode(self.request("frame", format="png")["frame"])

    def text(self):
        """The screen's text, one string a line, top to bottom."""
        return self.request("text")["lines"]

    def state(self):
        """The instrument, the window's controls and the hook counts, as ``dump state`` gives them."""
        return self.request("state")["state"]

    def snapshot(self):
        """The whole run now, to give back to restore()."""
        return self.request("snapshot")["snapshot"]

    def restore(self, snapshot):
        return self.request("restore", snapshot=snapshot)

    def subscribe(self, *events):
        """Events to receive into ``events``: 'frame', 'lamp'; none for none."""
        return self.request("subscribe", events=list(events))
