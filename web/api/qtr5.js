// window.qtr5: the instrument in a page, over the WebAssembly module above
// (the Emscripten glue comes first in the built qtr5.js). Everything the page
// does goes through here; see README.md, "In a browser".
(function () {
  "use strict";

  const FRAME_BYTES = 912;
  const KEY_WORDS = "enter, left, right, cw, ccw";
  const POWER = ["off", "splash", "running"];
  const UNPACED_SLICE_MS = 12; // steps back to back, then the page gets its turn
  const MAX_CATCH_UP_MS = 250; // a hidden tab does not make up for lost time
  const LOOKAHEAD_US = 20000;
  const PLAY_SLICE_EVENTS = 4000;

  let M = null;
  const events = new EventTarget();
  let pace = 10;
  let live = false;
  let liveTimer = 0;
  let realBase = 0;
  let simBase = 0;
  let play = null; // the scenario playing, if any
  let lessonName = null; // the lesson in progress, if any
  let lessonLast = "null";
  let lessonTimer = 0;
  let lessonReal = 0;
  const seen = { frames: -1, lamp: null, power: null };
  let framePending = false;
  let rafAsked = false;
  const meter = { since: 0, steps: 0, power: 0, rate: 0 };

  // A MessageChannel turn: no 4 ms clamp as nested timers get.
  const channel = new MessageChannel();
  let channelJob = null;
  channel.port1.onmessage = () => {
    const job = channelJob;
    channelJob = null;
    if (job) job();
  };
  function soon(job) {
    channelJob = job;
    channel.port2.postMessage(0);
  }

  function text(ptr) {
    return M.UTF8ToString(ptr);
  }
  // Calls fn with each string copied into the module's memory.
  function withStrings(strings, fn) {
    const ptrs = strings.map((s) => {
      const size = M.lengthBytesUTF8(s) + 1;
      const p = M._malloc(size);
      M.stringToUTF8(s, p, size);
      return p;
    });
    try {
      return fn(...ptrs);
    } finally {
      ptrs.forEach((p) => M._free(p));
    }
  }

  function fail(message) {
    throw new Error(message);
  }
  function need() {
    if (!M) fail("qtr5 is not ready: wait for qtr5.ready");
  }
  function notPlaying(what) {
    need();
    if (play) fail(what + ": a scenario is playing (stopPlay() or takeOver() first)");
    if (lessonName !== null && M._qtr5_lesson_holds())
      fail(what + ": the lesson is playing its own lines; wait for your turn");
  }
  function whole(what, value, low, high) {
    if (!Number.isInteger(value) || value < low || value > high)
      fail(`${what} must be a whole number from ${low} to ${high}, not ${String(value)}`);
    return value;
  }
  function emit(type, detail) {
    events.dispatchEvent(new CustomEvent(type, { detail }));
  }

  function frameCopy() {
    const p = M._qtr5_frame();
    return M.HEAPU8.slice(p, p + FRAME_BYTES);
  }

  // Tells listeners what changed. A frame waits for the next animation frame
  // when `coalesce` (unpaced): no screen shows more than one a refresh.
  function changed(coalesce) {
    const shown = M._qtr5_frames_shown();
    if (shown !== seen.frames) {
      seen.frames = shown;
      if (coalesce) {
        framePending = true;
        if (!rafAsked) {
          rafAsked = true;
          requestAnimationFrame(() => {
            rafAsked = false;
            if (framePending) {
              framePending = false;
              emit("frame", frameCopy());
            }
          });
        }
      } else {
        framePending = false;
        emit("frame", frameCopy());
      }
    }
    const played = M.UTF8ToString(M._qtr5_take_played_keys());
    if (played) for (const key of played.split(" ")) emit("key", key);
    const lamp = M._qtr5_lamp() === 1;
    if (lamp !== seen.lamp) {
      seen.lamp = lamp;
      emit("lamp", lamp);
    }
    const power = POWER[M._qtr5_power()];
    if (power !== seen.power) {
      seen.power = power;
      emit("power", power);
    }
  }

  // Splash frames or passes a second, never the two mixed.
  function count(steps) {
    const power = M._qtr5_power();
    if (power !== meter.power) {
      meter.power = power;
      meter.steps = 0;
      meter.since = performance.now();
    }
    meter.steps += steps;
    const now = performance.now();
    if (now - meter.since >= 1000) {
      meter.rate = (meter.steps * 1000) / (now - meter.since);
      meter.steps = 0;
      meter.since = now;
    }
  }

  // Real time into ticks and steps, on the same schedule as the runner's: the
  // live clock follows real time from a base set whenever running (re)starts.
  function rebase() {
    realBase = performance.now();
    simBase = M._qtr5_live_now_us();
  }
  function target() {
    const now = M._qtr5_live_now_us();
    let at = simBase + (performance.now() - realBase) * 1000;
    if (at - now > MAX_CATCH_UP_MS * 1000) {
      simBase -= at - now - MAX_CATCH_UP_MS * 1000;
      at = now + MAX_CATCH_UP_MS * 1000;
    }
    return Math.floor(at);
  }
  // The lesson's own lines play with the live clock held: between steps at
  // once, a shown solution at real time. The user's turn goes back to live.
  function lessonChanged() {
    const now = text(M._qtr5_lesson());
    if (now === lessonLast) return;
    lessonLast = now;
    emit("lesson", lessonState());
  }
  function lessonState() {
    const l = JSON.parse(lessonLast);
    return l && Object.assign({ name: lessonName }, l);
  }
  function lessonTurn() {
    lessonTimer = 0;
    if (lessonName === null) return;
    const now = performance.now();
    if (M._qtr5_lesson_holds()) M._qtr5_lesson_play(Math.min(now - lessonReal, MAX_CATCH_UP_MS) * 1000);
    lessonReal = now;
    changed(false);
    lessonChanged();
    if (M._qtr5_lesson_holds()) lessonTimer = setTimeout(lessonTurn, 16);
    else wake();
  }
  function lessonHeld() {
    if (lessonName === null || !M._qtr5_lesson_holds()) return false;
    if (!lessonTimer) {
      lessonReal = performance.now();
      lessonTimer = setTimeout(lessonTurn, 0);
    }
    return true;
  }
  function lessonDo(what) {
    need();
    if (lessonName === null) return null;
    withStrings([what], (p) => M._qtr5_lesson_do(p));
    changed(false);
    lessonChanged();
    if (!lessonHeld()) wake();
    return lessonState();
  }

  function liveTurn() {
    liveTimer = 0;
    if (!live || play || lessonHeld()) return;
    if (pace === 0) {
      count(M._qtr5_live(target(), UNPACED_SLICE_MS));
      changed(true);
      if (lessonName !== null) lessonChanged();
      if (lessonHeld()) return;
      if (M._qtr5_power() !== 0) return soon(liveTurn);
    } else {
      // Events a little ahead run now too: a tick and a step close together
      // cost one wake, not two.
      count(M._qtr5_live(target() + LOOKAHEAD_US, 1e9));
      changed(false);
      if (lessonName !== null) lessonChanged();
      if (lessonHeld()) return;
    }
    // Asleep until the next tick or step falls due.
    const wait = (M._qtr5_live_next_us() - (pace === 0 ? 0 : LOOKAHEAD_US) - target()) / 1000;
    liveTimer = setTimeout(liveTurn, Math.max(0, wait));
  }
  function wake() {
    if (!live || play) return;
    if (liveTimer) clearTimeout(liveTimer);
    rebase();
    liveTimer = setTimeout(liveTurn, 0);
  }

  function playState() {
    if (!play) return null;
    const o = JSON.parse(text(M._qtr5_play_outcome()));
    return { name: play.name, line: o.line, speed: play.speed, paused: play.paused };
  }

  function playTurn() {
    if (!play || play.paused || play.turnAsked === false) return;
    play.turnAsked = false;
    let more = 1;
    if (play.speed === 0) {
      const deadline = performance.now() + UNPACED_SLICE_MS;
      do more = M._qtr5_play_advance(-1, PLAY_SLICE_EVENTS);
      while (more && performance.now() < deadline);
    } else {
      const until = play.startUs + (performance.now() - play.startReal) * 1000 * play.speed;
      more = M._qtr5_play_advance(Math.floor(until), PLAY_SLICE_EVENTS);
    }
    changed(play.speed === 0);
    if (!more) return endPlay("");
    play.turnAsked = true;
    if (play.speed === 0) soon(playTurn);
    else requestAnimationFrame(playTurn);
  }

  function endPlay(stopped) {
    const p = play;
    withStrings([stopped], (s) => M._qtr5_play_end(s));
    const o = JSON.parse(text(M._qtr5_play_outcome()));
    play = null;
    changed(false);
    emit("play", null);
    const lines = o.messages === "" ? [] : o.messages.replace(/\n$/, "").split("\n");
    p.resolve({
      status: o.status,
      messages: lines,
      failures: o.failures,
      frames: o.frames,
      files: o.files,
    });
    if (p.takeOver) live = true;
    wake();
  }

  const qtr5 = {
    ready: null,

    on() {
      notPlaying("on");
      M._qtr5_on();
      changed(false);
      wake();
    },
    off() {
      notPlaying("off");
      M._qtr5_off();
      changed(false);
    },
    key(name) {
      notPlaying("key");
      if (typeof name !== "string") fail(`key needs a name: ${KEY_WORDS}`);
      if (withStrings([name], (p) => M._qtr5_key(p)) < 0)
        fail(`key: no key "${name}": ${KEY_WORDS}`);
      changed(false);
      if (lessonName !== null) lessonChanged();
    },
    slider(channelName, value) {
      notPlaying("slider");
      if (channelName !== "asi" && channelName !== "alt")
        fail(`slider: no channel "${channelName}": asi or alt`);
      M._qtr5_slider(channelName === "alt" ? 1 : 0, whole("slider count", value, 0, 4096));
      changed(false);
    },
    box(name, on) {
      notPlaying("box");
      if (name !== "calibrate" && name !== "keyfast")
        fail(`box: no box "${name}": calibrate or keyfast`);
      if (typeof on !== "boolean") fail("box: on must be true or false");
      M._qtr5_box(name === "keyfast" ? 1 : 0, on ? 1 : 0);
    },
    tick(n = 1) {
      notPlaying("tick");
      const error = text(M._qtr5_tick(whole("tick count", n, 1, 864000)));
      changed(false);
      if (error) fail("tick: " + error);
    },
    step(n = 1) {
      notPlaying("step");
      const error = text(M._qtr5_step(whole("step count", n, 1, 10000000)));
      changed(false);
      if (error) fail("step: " + error);
    },
    run(ms, runPace = 10) {
      notPlaying("run");
      whole("run time in ms", ms, 0, 86400000);
      const error = text(M._qtr5_run(ms, whole("run pace", runPace, 1, 1000)));
      changed(false);
      if (error) fail("run: " + error);
    },
    frame() {
      need();
      return frameCopy();
    },
    state() {
      need();
      return JSON.parse(text(M._qtr5_state()));
    },
    text() {
      need();
      return JSON.parse(text(M._qtr5_text()));
    },
    lamp() {
      need();
      return M._qtr5_lamp() === 1;
    },
    power() {
      need();
      return POWER[M._qtr5_power()];
    },
    sliders() {
      need();
      return JSON.parse(text(M._qtr5_sliders()));
    },
    boxes() {
      need();
      const bits = M._qtr5_boxes();
      return { calibrate: (bits & 1) !== 0, keyfast: (bits & 2) !== 0 };
    },
    // What each control does on the screen shown now; none while the
    // instrument is off or starting (keyHelpHeading() says which).
    keyHelp() {
      need();
      return JSON.parse(text(M._qtr5_key_help())).rows;
    },
    keyHelpHeading() {
      need();
      const h = JSON.parse(text(M._qtr5_key_help()));
      return { heading: h.heading, note: h.note };
    },
    snapshot() {
      need();
      return text(M._qtr5_snapshot());
    },
    restore(snapshotText) {
      notPlaying("restore");
      if (typeof snapshotText !== "string") return { ok: false, message: "restore needs the snapshot's text" };
      const r = JSON.parse(withStrings([snapshotText], (p) => text(M._qtr5_restore(p))));
      changed(false);
      wake();
      return r;
    },
    reset() {
      need();
      if (play) endPlay("stopped");
      M._qtr5_reset();
      lessonName = null;
      changed(false);
      lessonChanged();
    },

    // Lessons: the shipped ones by name, or a lesson's text. The lesson runs
    // on the live clock: its lines, then the user's turn at each step.
    lessons() {
      return (window.QTR5_LESSONS || []).map((l) => ({ name: l.name, title: l.title }));
    },
    lessonStart(nameOrText) {
      notPlaying("lessonStart");
      if (typeof nameOrText !== "string") fail("lessonStart needs a lesson's name or text");
      const shipped = (window.QTR5_LESSONS || []).find((l) => l.name === nameOrText);
      if (!shipped && !nameOrText.includes("\n"))
        fail(`lessonStart: no lesson "${nameOrText}": ` + qtr5.lessons().map((l) => l.name).join(", "));
      const name = shipped ? shipped.name : "lesson";
      const errors = withStrings([name + ".qtr", shipped ? shipped.text : nameOrText], (a, b) =>
        text(M._qtr5_lesson_begin(a, b)));
      if (errors) fail("lessonStart: " + errors.replace(/\n$/, ""));
      lessonName = name;
      if (lessonTimer) clearTimeout(lessonTimer);
      lessonTimer = 0;
      live = true;
      changed(false);
      lessonChanged();
      if (!lessonHeld()) wake();
      return lessonState();
    },
    lesson() {
      need();
      return lessonName === null ? null : lessonState();
    },
    lessonShowMe() {
      return lessonDo("show");
    },
    lessonSkip() {
      return lessonDo("skip");
    },
    lessonRestart() {
      return lessonDo("restart");
    },
    lessonStop() {
      if (lessonName === null) return;
      lessonDo("stop");
      lessonName = null;
      if (lessonTimer) clearTimeout(lessonTimer);
      lessonTimer = 0;
      lessonChanged();
      wake();
    },

    pace(n) {
      need();
      if (n === undefined) return pace;
      if (n !== 0) whole("pace", n, 1, 50);
      pace = n;
      M._qtr5_set_pace(n);
      wake();
      return pace;
    },
    start() {
      need();
      live = true;
      meter.since = performance.now();
      meter.steps = 0;
      wake();
    },
    stop() {
      need();
      live = false;
      if (liveTimer) clearTimeout(liveTimer);
      liveTimer = 0;
    },
    running() {
      return live;
    },
    rate() {
      return meter.rate;
    },

    play(scriptText, options = {}) {
      need();
      return new Promise((resolve, reject) => {
        if (play) return reject(new Error("play: a scenario is already playing"));
        qtr5.lessonStop();
        if (typeof scriptText !== "string") return reject(new Error("play needs the script's text"));
        const name = options.name === undefined ? "scenario" : String(options.name);
        const speed = options.speed === undefined ? 0 : options.speed;
        if (!Number.isInteger(speed) || speed < 0 || speed > 16)
          return reject(new Error(`play: speed must be 0 (as fast as possible) or 1 to 16, not ${speed}`));
        M._qtr5_files_clear();
        for (const [fileName, fileText] of Object.entries(options.files || {}))
          withStrings([fileName, String(fileText)], (a, b) => M._qtr5_file_put(a, b));
        const begun = withStrings([name, scriptText], (a, b) =>
          M._qtr5_play_begin(a, b, options.frames ? 1 : 0));
        play = { name, speed, paused: false, resolve, startReal: performance.now(), startUs: 0, turnAsked: true };
        if (liveTimer) clearTimeout(liveTimer);
        liveTimer = 0;
        emit("play", playState());
        if (!begun) return endPlay("");
        playTurn();
      });
    },
    playing() {
      return playState();
    },
    pausePlay() {
      if (!play || play.paused) return;
      play.paused = true;
      emit("play", playState());
    },
    resumePlay() {
      if (!play || !play.paused) return;
      play.paused = false;
      play.startReal = performance.now();
      play.startUs = M._qtr5_play_now_us();
      play.turnAsked = true;
      emit("play", playState());
      playTurn();
    },
    stopPlay() {
      if (play) endPlay("stopped");
    },
    takeOver() {
      if (!play) return;
      play.takeOver = true;
      endPlay("taken over");
    },

    addEventListener(type, fn) {
      events.addEventListener(type, fn);
    },
    removeEventListener(type, fn) {
      events.removeEventListener(type, fn);
    },
  };

  // What a parent page may call through postMessage: the API, nothing else.
  const CALLS = new Set(Object.keys(qtr5).filter((k) => typeof qtr5[k] === "function" &&
                                                    k !== "addEventListener" && k !== "removeEventListener"));
  const forwarded = new Map(); // event type -> forwarders, one per source
  window.addEventListener("message", async (e) => {
    const m = e.data;
    if (!m || typeof m !== "object" || m.qtr5 === undefined || typeof m.call !== "string") return;
    const target = e.source || window.parent;
    // A page opened from disk has the origin "null", which no reply can name.
    const origin = e.origin && e.origin !== "null" ? e.origin : "*";
    const answer = (reply) => target.postMessage(Object.assign({ qtr5: m.qtr5 }, reply), origin);
    try {
      await qtr5.ready;
      const args = Array.isArray(m.args) ? m.args : [];
      if (m.call === "subscribe" || m.call === "unsubscribe") {
        const type = String(args[0]);
        if (!["frame", "lamp", "power", "play", "lesson", "key"].includes(type)) fail(`${m.call}: no event "${type}"`);
        const key = type + "\n" + origin;
        const old = forwarded.get(key);
        if (old) events.removeEventListener(type, old);
        forwarded.delete(key);
        if (m.call === "subscribe") {
          const fwd = (ev) => target.postMessage({ qtr5event: type, detail: ev.detail }, origin);
          forwarded.set(key, fwd);
          events.addEventListener(type, fwd);
        }
        return answer({ result: true });
      }
      if (!CALLS.has(m.call)) fail(`no call "${m.call}"`);
      answer({ result: await qtr5[m.call](...args) });
    } catch (err) {
      answer({ error: err && err.message ? err.message : String(err) });
    }
  });

  const options = {};
  if (window.QTR5_WASM_BASE64) {
    // The one-file page carries the module in itself.
    const bytes = atob(window.QTR5_WASM_BASE64);
    const wasm = new Uint8Array(bytes.length);
    for (let i = 0; i < bytes.length; ++i) wasm[i] = bytes.charCodeAt(i);
    options.wasmBinary = wasm;
  }
  qtr5.ready = Qtr5Module(options).then((module) => {
    M = module;
    changed(false);
    return qtr5;
  });
  window.qtr5 = qtr5;
})();
