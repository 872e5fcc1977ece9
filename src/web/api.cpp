// The C functions the page's JavaScript calls (web/api/qtr5.js wraps them as
// window.qtr5). Text goes in as UTF-8 and comes back in one buffer that the
// next call replaces; numbers beyond 32 bits pass as doubles.
#include <emscripten/emscripten.h>

#include <limits>
#include <string>
#include <utility>

#include "core/sequence.h"
#include "core/state.h"
#include "scenario/script.h"
#include "scenario/state_json.h"
#include "web/web_host.h"

namespace {

WebSession& Session() {
    static WebSession session;
    return session;
}

std::string reply;

const char* Reply(std::string text) {
    reply = std::move(text);
    return reply.c_str();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void qtr5_reset() { Session().Reset(); }
EMSCRIPTEN_KEEPALIVE void qtr5_on() { Session().Live().PowerOn(); }
EMSCRIPTEN_KEEPALIVE void qtr5_off() { Session().Live().PowerOff(); }

// The key's code, or -1 for a word that names no key.
EMSCRIPTEN_KEEPALIVE int qtr5_key(const char* word) {
    for (const KeyWordEntry& k : kKeyWords)
        if (std::string(word) == k.word) {
            WebHost& host = Session().Host();
            host.userKey = true;
            host.Key(k.code);
            host.userKey = false;
            Session().LessonKey(k.code);
            return k.code;
        }
    return -1;
}

// The keys played since the last call, as words with a space between.
EMSCRIPTEN_KEEPALIVE const char* qtr5_take_played_keys() {
    static std::string taken;
    taken = std::exchange(Session().Host().playedKeys, {});
    return taken.c_str();
}

EMSCRIPTEN_KEEPALIVE void qtr5_slider(int altitude, int count) {
    Session().Host().MoveSlider(altitude ? Slider::Alt : Slider::Asi, count);
}

EMSCRIPTEN_KEEPALIVE void qtr5_box(int keyFast, int ticked) {
    Session().Host().SetBox(keyFast ? Box::KeyFast : Box::Calibrate, ticked != 0);
}

EMSCRIPTEN_KEEPALIVE const char* qtr5_tick(double count) {
    return Reply(Session().Tick(static_cast<int64_t>(count)));
}
EMSCRIPTEN_KEEPALIVE const char* qtr5_step(double count) {
    return Reply(Session().Step(static_cast<int64_t>(count)));
}
EMSCRIPTEN_KEEPALIVE const char* qtr5_run(double ms, int pace) {
    return Reply(Session().Run(static_cast<int64_t>(ms), pace));
}

EMSCRIPTEN_KEEPALIVE const uint8_t* qtr5_frame() { return inst.frameBuffer; }
EMSCRIPTEN_KEEPALIVE double qtr5_frames_shown() {
    return static_cast<double>(Session().Host().framesShown);
}
EMSCRIPTEN_KEEPALIVE int qtr5_lamp() { return Session().Host().lampBright ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int qtr5_power() { return static_cast<int>(seq.power); }
EMSCRIPTEN_KEEPALIVE int qtr5_boxes() {
    WebHost& host = Session().Host();
    return (host.calibrate ? 1 : 0) | (host.keyFast ? 2 : 0);
}
EMSCRIPTEN_KEEPALIVE const char* qtr5_key_help() { return Reply(Session().KeyHelpJson()); }
EMSCRIPTEN_KEEPALIVE double qtr5_passes() { return static_cast<double>(seq.passes); }
EMSCRIPTEN_KEEPALIVE const char* qtr5_state() { return Reply(StateJson(Session().Host())); }
EMSCRIPTEN_KEEPALIVE const char* qtr5_text() { return Reply(Session().TextJson()); }
EMSCRIPTEN_KEEPALIVE const char* qtr5_sliders() { return Reply(Session().SlidersJson()); }
EMSCRIPTEN_KEEPALIVE const char* qtr5_snapshot() { return Reply(Session().Snapshot()); }
EMSCRIPTEN_KEEPALIVE const char* qtr5_restore(const char* text) {
    return Reply(Session().Restore(text));
}

// Live running: the pace, and real time come to untilUs (simulated
// microseconds); unpaced, steps go on until sliceMs of real time have passed.
EMSCRIPTEN_KEEPALIVE void qtr5_set_pace(int pace) { Session().Live().SetPace(pace); }
EMSCRIPTEN_KEEPALIVE double qtr5_live_now_us() {
    return static_cast<double>(Session().Live().Clock().nowUs);
}
EMSCRIPTEN_KEEPALIVE double qtr5_live(double untilUs, double sliceMs) {
    const double deadline = emscripten_get_now() + sliceMs;
    int checks = 0;
    // The clock is read every 64 steps: a pass takes microseconds.
    // A step the user did ends the live run there: the lesson's lines go on.
    const auto more = [&] {
        return !Session().LessonHolds() && (++checks % 64 != 0 || emscripten_get_now() < deadline);
    };
    return static_cast<double>(Session().Live().Advance(static_cast<int64_t>(untilUs), more));
}
// The next tick or step due on the live clock, in simulated microseconds.
EMSCRIPTEN_KEEPALIVE double qtr5_live_next_us() {
    const SimClock& c = Session().Live().Clock();
    int64_t next = NextTickAfter(c.nowUs);
    if (c.stepsActive && seq.power != Power::Off && c.NextStepUs() < next) next = c.NextStepUs();
    return static_cast<double>(next);
}

// Scenarios: files first, then begin, advance until done, the outcome, end.
EMSCRIPTEN_KEEPALIVE void qtr5_files_clear() { Session().Files().files.clear(); }
EMSCRIPTEN_KEEPALIVE void qtr5_file_put(const char* name, const char* text) {
    Session().Files().files[name] = text;
}
EMSCRIPTEN_KEEPALIVE int qtr5_play_begin(const char* name, const char* text, int hashes) {
    return Session().PlayBegin(name, text, hashes != 0) ? 1 : 0;
}
// A negative time or budget: no limit.
EMSCRIPTEN_KEEPALIVE int qtr5_play_advance(double untilUs, double budget) {
    constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();
    const int64_t until = untilUs < 0 ? kNoLimit : static_cast<int64_t>(untilUs);
    return Session().PlayAdvance(until, budget < 0 ? kNoLimit : static_cast<int64_t>(budget)) ? 1
                                                                                              : 0;
}
EMSCRIPTEN_KEEPALIVE double qtr5_play_now_us() {
    return static_cast<double>(Session().PlayNowUs());
}
EMSCRIPTEN_KEEPALIVE const char* qtr5_play_outcome() { return Reply(Session().PlayOutcome()); }
EMSCRIPTEN_KEEPALIVE void qtr5_play_end(const char* stopped) { Session().PlayEnd(stopped); }

// Lessons: begin ("" or the errors), play while held, the buttons, the state.
EMSCRIPTEN_KEEPALIVE const char* qtr5_lesson_begin(const char* name, const char* text) {
    return Reply(Session().LessonBegin(name, text));
}
EMSCRIPTEN_KEEPALIVE int qtr5_lesson_play(double realUs) {
    Session().LessonPlay(static_cast<int64_t>(realUs));
    return Session().LessonHolds() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int qtr5_lesson_holds() { return Session().LessonHolds() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int qtr5_lesson_do(const char* what) {
    return Session().LessonDo(what) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const char* qtr5_lesson() { return Reply(Session().LessonJson()); }

}  // extern "C"
