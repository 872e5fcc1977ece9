#include "scenario/script.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string_view>
#include <unordered_map>

#include "core/sequence.h"
#include "core/state.h"
#include "fly/inverse.h"
#include "lcd/lcd.h"
#include "lcd/observer.h"
#include "scenario/clock.h"
#include "scenario/coverage.h"
#include "scenario/files.h"
#include "scenario/fly_commands.h"
#include "scenario/model_host.h"
#include "scenario/pacer.h"
#include "scenario/probe.h"
#include "scenario/state_file.h"
#include "scenario/state_json.h"
#include "screens/screens.h"

namespace {

constexpr int64_t kMaxCount = 1000000;

enum class Op : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };
const char* const kOpNames[] = {"==", "!=", "<", "<=", ">", ">="};

// Pending: the line has more to do; the player comes back to it.
enum class Outcome : uint8_t { Done, Failed, Stop, Pending };

struct Command;

constexpr uint8_t kDumpFrame = 0, kDumpState = 1, kDumpText = 2;

// What expect-text looks for: a text holding `text`, and where given, its
// place, inversion and font.
struct TextMatch {
    std::string text;
    bool present = true;  // expect-no-text: false
    bool at = false;
    int x = 0, y = 0;
    bool inverted = false;
    bool anyFont = true;
    TextFont font = TextFont::Font8x8;

    bool Filtered() const { return at || inverted || !anyFont; }
    bool Fits(const TextRecord& r) const {
        return std::string_view(r.text).find(text) != std::string_view::npos &&
               (!at || (r.x == x && r.y == y)) && (!inverted || r.inverted) &&
               (anyFont || r.font == font);
    }
    std::string Describe() const {
        std::string s = "text " + JsonString(text);
        if (at) s += " at " + std::to_string(x) + " " + std::to_string(y);
        if (inverted) s += " inverted";
        if (!anyFont) s += std::string(" font ") + TextFontName(font);
        return s;
    }
};

// wait-until and wait-text: what to wait for (a probe compared, or a text
// when match is not -1), and for how long at what pace.
struct Wait {
    Probe probe;
    Op op = Op::Eq;
    Value value;
    int32_t match = -1;
    int64_t ms = 0;
    int64_t pace = kDefaultPace;
};

// A lesson's await: its condition (a Wait, or a key handled on a screen),
// the hint, and where its solution block ends.
struct AwaitLine {
    Wait wait;
    KeyCode key = KeyNone;  // await key: the key, and the screen ("" for any)
    std::string keyScreen;
    std::string hint;
    std::size_t end = 0;  // the index of its `end` among the script's lines
};

// One script line as its command's check reads it: the words, and what the
// check made of them. Only the line being read is kept in this form.
struct Draft {
    const ScriptSource* script = nullptr;
    int number = 0;
    const Command* command = nullptr;
    std::vector<std::string> args;
    std::string rest;  // the raw text after the command word (echo)

    int64_t count = 1;            // tick, step, pass; slider position
    KeyCode key = KeyNone;        // key
    Slider slider = Slider::Asi;  // slider
    bool on = false;              // box
    int64_t ms = 0;               // run
    int64_t pace = kDefaultPace;  // run
    Probe probe;                  // set, expect
    Op op = Op::Eq;               // expect
    Value value;                  // set, expect
    int x = 0, y = 0, dot = 0;    // expect-pixel
    uint8_t dump = 0;             // dump: kDumpFrame, kDumpState or kDumpText
    std::string path;             // files, resolved; "" for standard output
    FlyRequest fly;               // altitude, airspeed, fly
    TextMatch match;              // expect-text, expect-no-text
    AwaitLine await;              // await

    std::string Where() const { return script->name + ":" + std::to_string(number) + ": "; }
};

// A checked line as the player keeps it, in 16 bytes, so a script of ten
// million lines stays well under a gigabyte. Whatever does not fit (probes,
// texts, glides, numbers wider than 32 bits) sits once in the Tables.
struct Line {
    int32_t number = 0;
    uint8_t command = 0;  // its place in kCommands
    // key, slider, box (calibrate | on << 1), comparison (| kWideValue),
    // dot, dump state
    uint8_t pick = 0;
    int32_t a = 0;  // count, duration (ms), x; or a probe, text or flight index
    int32_t b = 0;  // pace, y; the value set or compared, or its index
};
static_assert(sizeof(Line) <= 16, "ten million lines must fit in 160 MB");

// set and expect: the value is an index into Tables::wides.
constexpr uint8_t kWideValue = 0x80;

// altitude, airspeed, fly: the request and its timing.
struct Flight {
    FlyRequest request;
    int64_t ms = 0;
    int64_t pace = kDefaultPace;
};

// What lines share or seldom need, kept once for every script a player
// holds: a thousand lines naming one probe or one file hold one copy.
struct Tables {
    std::vector<std::string> texts;  // paths, echo text, text values
    std::vector<Probe> probes;
    std::vector<int64_t> wides;
    std::vector<Flight> flights;
    std::vector<TextMatch> matches;
    std::vector<Wait> waits;
    std::vector<AwaitLine> awaits;
    std::unordered_map<std::string, int32_t> textIndex, probeIndex;

    int32_t Text(const std::string& text) {
        const auto [at, added] = textIndex.try_emplace(text, static_cast<int32_t>(texts.size()));
        if (added) texts.push_back(text);
        return at->second;
    }
    int32_t ProbeOf(const Probe& probe) {
        const auto [at, added] =
            probeIndex.try_emplace(probe.name, static_cast<int32_t>(probes.size()));
        if (added) probes.push_back(probe);
        return at->second;
    }
    // The value a set or expect line holds, as ParseValue made it.
    Value ValueOf(const Line& line) const {
        Value value;
        value.kind = probes[static_cast<std::size_t>(line.a)].kind;
        if (value.kind != ValueKind::Number)
            value.text = texts[static_cast<std::size_t>(line.b)];
        else if (line.pick & kWideValue)
            value.number = wides[static_cast<std::size_t>(line.b)];
        else
            value.number = line.b;
        return value;
    }
    const Probe& ProbeAt(const Line& line) const {
        return probes[static_cast<std::size_t>(line.a)];
    }
    const std::string& TextAt(int32_t index) const {
        return texts[static_cast<std::size_t>(index)];
    }
    const Flight& FlightAt(const Line& line) const {
        return flights[static_cast<std::size_t>(line.a)];
    }
};

struct Runner {
    const RunOptions options;  // a copy: the player may outlive what it was given
    TextOut& out;
    TextOut& err;
    ScenarioHost& host;
    ScenarioFiles& files;
    Tables tables;
    const ScriptSource* script = nullptr;  // the one being played
    SimClock clock;
    int expectations = 0;
    std::vector<PlayFailure> failures;

    // How far the line in progress may go in this call: events due up to
    // untilUs, at most `budget` of them.
    int64_t untilUs = std::numeric_limits<int64_t>::max();
    int64_t budget = std::numeric_limits<int64_t>::max();
    // The line in progress: started, and what is left of it.
    bool started = false;
    int64_t left = 0;     // tick, step: events still to come
    uint64_t target = 0;  // pass: the pass count to reach
    int64_t endUs = 0;    // run, fly: when it ends
    Glide glide;          // fly: the plan, from the values read at its start
    int64_t glideStartUs = 0;
    // A lesson: the await met last, and the last key the instrument took
    // since, with the screen it was given on.
    AwaitState lesson;
    const AwaitLine* await = nullptr;
    KeyCode noted = KeyNone;
    std::string notedScreen;

    Runner(ScenarioHost& h, const RunOptions& o, TextOut& os, TextOut& es)
        : options(o), out(os), err(es), host(h), files(o.files ? *o.files : NoFiles()) {}

    std::string Where(const Line& line) const {
        return script->name + ":" + std::to_string(line.number) + ": ";
    }
    Outcome Error(const Line& line, const std::string& message) {
        err.Write(Where(line) + message + '\n');
        return Outcome::Stop;
    }
    // `expected` and `found` as the window's results list shows them.
    Outcome Check(const Line& line, bool held, const std::string& message,
                  const std::string& expected = {}, const std::string& found = {}) {
        ++expectations;
        if (held) return Outcome::Done;
        failures.push_back({script->name, line.number, expected, found, message, {}, {}, {}, {}});
        err.Write(Where(line) + message + '\n');
        return Outcome::Failed;
    }
    // One event of the budget; false when it is spent.
    bool Spend() {
        if (budget <= 0) return false;
        --budget;
        return true;
    }
    void Note(const std::string& message) {
        if (!options.quiet) err.Write(message + '\n');
    }
    // Only a key the instrument took: one pressed while another waits is lost.
    void NoteKey(KeyCode code) {
        if (inst.pendingKey != code) return;
        noted = code;
        const char* screen = NameOfScreen(inst.currentScreen);
        notedScreen = screen ? screen : "null";
    }
};

struct Command {
    const char* name;
    int minArgs;
    int maxArgs;  // -1: any number (echo)
    const char* usage;
    const char* help;
    bool (*check)(Draft& line, std::string& error);  // nullptr: nothing to check
    Outcome (*act)(Runner& runner, const Line& line);
};

// ---- Checks: turn the arguments into the line's fields, or say what is wrong.

bool ParseRange(const std::string& token, const char* what, int64_t min, int64_t max,
                int64_t& value, std::string& error) {
    bool tooLarge = false;
    if (!ParseInteger(token, value, &tooLarge) && !tooLarge) {
        error = std::string(what) + " must be a whole number, not '" + Excerpt(token) + "'";
        return false;
    }
    if (tooLarge || value < min || value > max) {
        error = std::string(what) + " " + Excerpt(token) + " is out of range (" +
                std::to_string(min) + " to " + std::to_string(max) + ")";
        return false;
    }
    return true;
}

std::string ResolvePath(const Draft& line, const std::string& path) {
    const std::filesystem::path p(path);
    if (p.is_absolute() || line.script->dir.empty()) return path;
    return (std::filesystem::path(line.script->dir) / p).string();
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool CheckKey(Draft& line, std::string& error) {
    for (const auto& key : kKeyWords)
        if (line.args[0] == key.word) {
            line.key = key.code;
            return true;
        }
    error = "unknown key '" + Excerpt(line.args[0]) + "' (enter, cw, ccw, left or right)";
    return false;
}

bool CheckSlider(Draft& line, std::string& error) {
    if (line.args[0] != "asi" && line.args[0] != "alt") {
        error = "unknown slider '" + Excerpt(line.args[0]) + "' (asi or alt)";
        return false;
    }
    line.slider = line.args[0] == "asi" ? Slider::Asi : Slider::Alt;
    return ParseRange(line.args[1], "slider position", 0, kSliderMax, line.count, error);
}

bool CheckBox(Draft& line, std::string& error) {
    if (line.args[0] != "calibrate" && line.args[0] != "keyfast") {
        error = "unknown box '" + Excerpt(line.args[0]) + "' (calibrate or keyfast)";
        return false;
    }
    if (line.args[1] != "on" && line.args[1] != "off") {
        error = "a box is on or off, not '" + Excerpt(line.args[1]) + "'";
        return false;
    }
    line.on = line.args[1] == "on";
    return true;
}

bool CheckCount(Draft& line, std::string& error) {
    line.count = 1;
    return line.args.empty() || ParseRange(line.args[0], "count", 1, kMaxCount, line.count, error);
}

bool CheckRun(Draft& line, std::string& error) {
    if (!ParseDuration(line.args[0], line.ms)) {
        error = "bad duration '" + Excerpt(line.args[0]) +
                "': write whole seconds or milliseconds, e.g. " + "65s or 1500ms";
        return false;
    }
    if (line.ms < 1) {
        error = "duration " + Excerpt(line.args[0]) + " is too short (at least 1ms)";
        return false;
    }
    if (line.ms > kMaxRunMs) {
        error = "duration " + Excerpt(line.args[0]) + " is too long (at most 86400s, one day)";
        return false;
    }
    line.pace = kDefaultPace;
    return line.args.size() < 2 || ParseRange(line.args[1], "pace", 1, kMaxPace, line.pace, error);
}

bool CheckAltitude(Draft& line, std::string& error) {
    return ParseMoveNow(Quantity::Altitude, line.args, line.fly, error);
}

bool CheckAirspeed(Draft& line, std::string& error) {
    return ParseMoveNow(Quantity::Airspeed, line.args, line.fly, error);
}

bool CheckFly(Draft& line, std::string& error) {
    if (!ParseFly(line.args, line.fly, error)) return false;
    Draft timing = line;
    timing.args = line.fly.timing;
    if (!CheckRun(timing, error)) return false;
    line.ms = timing.ms;
    line.pace = timing.pace;
    return true;
}

bool CheckSet(Draft& line, std::string& error) {
    if (!ResolveProbe(line.args[0], line.probe, error)) return false;
    if (line.probe.field == nullptr) {
        error = "'" + Excerpt(line.args[0]) + "' cannot be set: only instrument fields can";
        return false;
    }
    return ParseValue(line.probe, line.args[1], line.value, error);
}

bool CheckExpect(Draft& line, std::string& error) {
    if (!ResolveProbe(line.args[0], line.probe, error)) return false;
    const auto op = std::find(std::begin(kOpNames), std::end(kOpNames), line.args[1]);
    if (op == std::end(kOpNames)) {
        error = "unknown comparison '" + Excerpt(line.args[1]) + "' (== != < <= > >=)";
        return false;
    }
    line.op = static_cast<Op>(op - std::begin(kOpNames));
    if (line.probe.kind != ValueKind::Number && line.op != Op::Eq && line.op != Op::Ne) {
        error = line.args[0] + " compares only with == or !=";
        return false;
    }
    return ParseValue(line.probe, line.args[2], line.value, error);
}

bool CheckPixel(Draft& line, std::string& error) {
    int64_t x, y, dot;
    if (!ParseRange(line.args[0], "x", 0, kLcdWidth - 1, x, error) ||
        !ParseRange(line.args[1], "y", 0, kLcdHeight - 1, y, error) ||
        !ParseRange(line.args[2], "dot", 0, 1, dot, error))
        return false;
    line.x = static_cast<int>(x);
    line.y = static_cast<int>(y);
    line.dot = static_cast<int>(dot);
    return true;
}

bool CheckFrame(Draft& line, std::string& error) {
    if (!EndsWith(line.args[0], ".pbm")) {
        error = "a golden frame is a .pbm file, not '" + Excerpt(line.args[0]) + "'";
        return false;
    }
    line.path = ResolvePath(line, line.args[0]);
    return true;
}

bool CheckDump(Draft& line, std::string& error) {
    const std::string& what = line.args[0];
    const std::string file = line.args.size() > 1 ? line.args[1] : "-";
    if (what != "state" && what != "frame" && what != "text") {
        error = "dump what? 'state', 'frame' or 'text', not '" + Excerpt(what) + "'";
        return false;
    }
    line.dump = what == "state" ? kDumpState : what == "text" ? kDumpText : kDumpFrame;
    if (line.dump == kDumpFrame && line.args.size() < 2) {
        error = "dump frame needs a FILE (.pbm or .png), or - for the terminal";
        return false;
    }
    if (line.dump == kDumpFrame && file != "-" && !EndsWith(file, ".pbm") &&
        !EndsWith(file, ".png")) {
        error = "dump frame writes .pbm or .png files, not '" + Excerpt(file) + "'";
        return false;
    }
    line.path = file == "-" ? "" : ResolvePath(line, file);
    return true;
}

// expect-text "TEXT" [at X Y] [inverted] [font big|8x8|double|small], in any order.
bool CheckText(Draft& line, std::string& error) {
    TextMatch& m = line.match;
    m.text = line.args[0];
    m.present = std::string(line.command->name) != "expect-no-text";
    if (m.text.empty()) {
        error = "the text to look for is empty";
        return false;
    }
    for (std::size_t i = 1; i < line.args.size(); ++i) {
        const std::string& word = line.args[i];
        if (word == "at" && !m.at) {
            int64_t x, y;
            if (i + 2 >= line.args.size()) {
                error = "'at' needs X and Y";
                return false;
            }
            if (!ParseRange(line.args[i + 1], "x", 0, 255, x, error) ||
                !ParseRange(line.args[i + 2], "y", 0, 255, y, error))
                return false;
            m.at = true;
            m.x = static_cast<int>(x);
            m.y = static_cast<int>(y);
            i += 2;
        } else if (word == "inverted" && !m.inverted) {
            m.inverted = true;
        } else if (word == "font" && m.anyFont) {
            if (i + 1 >= line.args.size()) {
                error = "'font' needs a font: big, 8x8, double or small";
                return false;
            }
            const std::string& f = line.args[++i];
            const TextFont fonts[] = {TextFont::Big, TextFont::Font8x8, TextFont::Double,
                                      TextFont::Small};
            m.anyFont = true;
            for (TextFont font : fonts)
                if (f == TextFontName(font) || (f == "8x16" && font == TextFont::Double)) {
                    m.font = font;
                    m.anyFont = false;
                }
            if (m.anyFont) {
                error = "unknown font '" + Excerpt(f) + "' (big, 8x8, double or small)";
                return false;
            }
        } else {
            error = "unexpected '" + Excerpt(word) +
                    "'; after the text: at X Y, inverted, font big|8x8|double|small, each once";
            return false;
        }
    }
    return true;
}

// The words before "within" are the condition, checked by `check`; the
// ones after it, the time allowed, as run takes it.
bool CheckWait(Draft& line, std::string& error, bool (*check)(Draft&, std::string&)) {
    // The last one: the text waited for may itself be "within".
    const auto last = std::find(line.args.rbegin(), line.args.rend(), "within");
    const auto within = last == line.args.rend() ? line.args.end() : std::prev(last.base());
    if (within == line.args.end() || within == line.args.begin()) {
        error = "wrong arguments; usage: " + std::string(line.command->usage);
        return false;
    }
    Draft timing = line;
    timing.args.assign(within + 1, line.args.end());
    if (timing.args.empty() || timing.args.size() > 2) {
        error = "after 'within': DURATION [PACE], e.g. within 10s";
        return false;
    }
    if (!CheckRun(timing, error)) return false;
    line.ms = timing.ms;
    line.pace = timing.pace;
    line.args.erase(within, line.args.end());
    return check(line, error);
}

bool CheckWaitUntil(Draft& line, std::string& error) {
    return CheckWait(line, error, [](Draft& d, std::string& e) {
        if (d.args.size() != 3) {
            e = "wait for what? FIELD OP VALUE before 'within'";
            return false;
        }
        return CheckExpect(d, e);
    });
}

bool CheckWaitText(Draft& line, std::string& error) { return CheckWait(line, error, CheckText); }

bool CheckStateFile(Draft& line, std::string& error) {
    if (line.args[0] != "state") {
        error =
            line.command->name + std::string(" what? 'state', not '") + Excerpt(line.args[0]) + "'";
        return false;
    }
    line.path = ResolvePath(line, line.args[1]);
    return true;
}

// ---- Actions.

Outcome ActOn(Runner& r, const Line&) {
    r.host.PowerOn();
    r.clock.StartSteps();
    return Outcome::Done;
}

Outcome ActOff(Runner& r, const Line&) {
    r.host.PowerOff();
    return Outcome::Done;
}

Outcome AdvanceTime(Runner& r, const Line& line, int64_t ms, int64_t pace,
                    const std::function<void(int64_t atUs)>& beforeStep,
                    const std::function<bool()>& until = nullptr);

// A solution shown to a person lets time pass after each key.
Outcome ActKey(Runner& r, const Line& line) {
    if (!r.started) {
        r.host.Key(static_cast<KeyCode>(line.pick));
        r.NoteKey(static_cast<KeyCode>(line.pick));
    }
    if (!r.options.stopAtAwait || !r.lesson.solving || r.options.shownKeyMs <= 0)
        return Outcome::Done;
    return AdvanceTime(r, line, r.options.shownKeyMs, kDefaultPace, nullptr);
}

Outcome ActSlider(Runner& r, const Line& line) {
    r.host.MoveSlider(static_cast<Slider>(line.pick), line.a);
    return Outcome::Done;
}

Outcome ActBox(Runner& r, const Line& line) {
    r.host.SetBox(line.pick & 1 ? Box::Calibrate : Box::KeyFast, (line.pick & 2) != 0);
    return Outcome::Done;
}

// Beyond kMaxClockUs a schedule no longer fits 64 bits, and no snapshot holds the clock.
Outcome ClockLimit(Runner& r, const Line& line) {
    return r.Error(line, "the simulated clock would pass its limit of " +
                             std::to_string(kMaxClockUs) + " us (285 years); it is at " +
                             std::to_string(r.clock.nowUs));
}

// A tick moves the clock to the timer's next instant, as the window's timer
// fires. A player fed with real time waits for it as `run` does, its clock
// moving on meanwhile, so whoever feeds it sees time pass. Counted commands
// go on where they stopped when the budget ran out.
Outcome ActTick(Runner& r, const Line& line) {
    if (!r.started) {
        if (NextTickAfter(r.clock.nowUs) + (line.a - 1) * kTickUs > kMaxClockUs)
            return ClockLimit(r, line);
        r.left = line.a;
    }
    r.started = true;
    for (; r.left > 0; --r.left) {
        const int64_t atUs = NextTickAfter(r.clock.nowUs);
        if (atUs > r.untilUs) {
            MoveClock(r.clock, std::max(r.clock.nowUs, r.untilUs));
            return Outcome::Pending;
        }
        if (!r.Spend()) return Outcome::Pending;
        MoveClock(r.clock, atUs);
        r.host.Tick();
    }
    return Outcome::Done;
}

Outcome ActStep(Runner& r, const Line& line) {
    if (!r.started) r.left = line.a;
    r.started = true;
    for (; r.left > 0; --r.left) {
        if (!r.Spend()) return Outcome::Pending;
        if (!r.host.Step()) return r.Error(line, "the instrument is off");
    }
    return Outcome::Done;
}

Outcome ActPass(Runner& r, const Line& line) {
    // From the splash, the count starts with the main loop's first pass.
    if (!r.started)
        r.target = (seq.power == Power::Splash ? 0 : seq.passes) + static_cast<uint64_t>(line.a);
    r.started = true;
    // !=, not <: one pass adds one, also where the count wraps past 2^64 - 1.
    while (seq.power == Power::Splash || seq.passes != r.target) {
        if (!r.Spend()) return Outcome::Pending;
        if (!r.host.Step()) return r.Error(line, "the instrument is off");
    }
    return Outcome::Done;
}

// Ticks and steps in time order, a tick first when both fall on one instant.
// A player fed with real time stops at untilUs and comes back for the rest;
// `beforeStep`, when given, hears the time of each step first.
// `until`, when given, is asked after each step and ends the time early.
Outcome AdvanceTime(Runner& r, const Line& line, int64_t ms, int64_t pace,
                    const std::function<void(int64_t atUs)>& beforeStep,
                    const std::function<bool()>& until) {
    if (!r.started) {
        if (ms * 1000 > kMaxClockUs - r.clock.nowUs) return ClockLimit(r, line);
        r.endUs = r.clock.nowUs + ms * 1000;
    }
    r.started = true;
    const int64_t limitUs = std::min(r.endUs, r.untilUs);
    switch (RunSchedule(r.host, r.clock, pace, limitUs,
                        {[&r] { return r.Spend(); }, beforeStep, until})) {
    case ScheduleStop::Spent: return Outcome::Pending;
    case ScheduleStop::Until: return Outcome::Done;
    case ScheduleStop::Reached: break;
    }
    return r.clock.nowUs == r.endUs ? Outcome::Done : Outcome::Pending;
}

Outcome ActRun(Runner& r, const Line& line) {
    return AdvanceTime(r, line, line.a, line.b, nullptr);
}

// A value beyond reach is no error: the slider goes to the nearest, and the
// line says so, also when the run is quiet.
Glide StartGlideNoting(Runner& r, const Line& line, int64_t durationUs) {
    const Glide glide = StartGlide(r.tables.FlightAt(line).request, durationUs);
    for (const std::string& note : glide.notes) r.err.Write(r.Where(line) + note + '\n');
    return glide;
}

Outcome ActMoveNow(Runner& r, const Line& line) {
    FollowGlide(StartGlideNoting(r, line, 0), 0, r.host);
    return Outcome::Done;
}

// The sliders follow the glide before every step, and stand on its end
// when the time is up, whether or not a step fell on that instant. A glide
// played in pieces keeps its plan and its start between them.
Outcome ActFly(Runner& r, const Line& line) {
    const Flight& flight = r.tables.FlightAt(line);
    const int64_t durationUs = flight.ms * 1000;
    if (!r.started) {
        r.glide = StartGlideNoting(r, line, durationUs);
        r.glideStartUs = r.clock.nowUs;
    }
    const Outcome outcome = AdvanceTime(r, line, flight.ms, flight.pace, [&r](int64_t atUs) {
        FollowGlide(r.glide, atUs - r.glideStartUs, r.host);
    });
    if (outcome == Outcome::Done) FollowGlide(r.glide, durationUs, r.host);
    return outcome;
}

Outcome ActSet(Runner& r, const Line& line) {
    WriteProbe(r.tables.ProbeAt(line), r.tables.ValueOf(line));
    return Outcome::Done;
}

bool Holds(const Value& actual, Op op, const Value& want) {
    if (actual.kind != ValueKind::Number) return (actual.text == want.text) == (op == Op::Eq);
    const int64_t a = actual.number, b = want.number;
    switch (op) {
    case Op::Eq: return a == b;
    case Op::Ne: return a != b;
    case Op::Lt: return a < b;
    case Op::Le: return a <= b;
    case Op::Gt: return a > b;
    case Op::Ge: return a >= b;
    }
    return false;
}

Outcome ActExpect(Runner& r, const Line& line) {
    const Probe& probe = r.tables.ProbeAt(line);
    const Value want = r.tables.ValueOf(line);
    const Op op = static_cast<Op>(line.pick & ~kWideValue);
    const Value actual = ReadProbe(probe, r.host);
    const std::string expected =
        probe.name + " " + kOpNames[static_cast<int>(op)] + " " + FormatValue(want);
    return r.Check(line, Holds(actual, op, want),
                   "expected " + expected + ", found " + FormatValue(actual), expected,
                   FormatValue(actual));
}

Outcome ActPixel(Runner& r, const Line& line) {
    const int found = LcdGetPixel(static_cast<uint8_t>(line.a), static_cast<uint8_t>(line.b));
    const std::string expected = "pixel (" + std::to_string(line.a) + ", " +
                                 std::to_string(line.b) + ") == " + std::to_string(line.pick);
    return r.Check(line, found == line.pick,
                   "expected " + expected + ", found " + std::to_string(found), expected,
                   std::to_string(found));
}

// FILE.actual.pbm and FILE.diff.png beside a golden FILE.pbm.
std::string BesideGolden(const std::string& golden, const char* tail) {
    return golden.substr(0, golden.size() - 4) + tail;
}

void RemoveFailurePictures(Runner& r, const std::string& golden) {
    r.files.Remove(BesideGolden(golden, ".actual.pbm"));
    r.files.Remove(BesideGolden(golden, ".diff.png"));
}

// The golden's dots; false with the reason when it is missing or unusable.
bool ReadGolden(Runner& r, const std::string& path, std::vector<uint8_t>& golden, bool& missing,
                std::string& error) {
    std::string text, why;
    missing = false;
    if (!r.files.Read(path, text, why)) {
        missing = why == "no such file";
        error = missing ? "no golden frame " + path +
                              ": run with --update-goldens to create it from this frame"
                        : "cannot read golden frame " + path + ": " + why;
        return false;
    }
    if (!r.files.DecodeFrame(text, golden, why)) {
        error = "golden frame " + path + " is unusable: " + why;
        return false;
    }
    return true;
}

// Rewrites the golden only when its dots changed, so spacing or comments in
// an equal golden never churn.
Outcome UpdateGolden(Runner& r, const Line& line, const std::vector<uint8_t>& dots) {
    const std::string& path = r.tables.TextAt(line.a);
    std::vector<uint8_t> golden;
    bool missing = false;
    std::string error;
    const bool readable = ReadGolden(r, path, golden, missing, error);
    RemoveFailurePictures(r, path);
    if (readable && CompareDots(golden, dots).count == 0) return r.Check(line, true, "");
    if (!r.files.Write(path, r.files.EncodeFrame(FrameFormat::Pbm, dots), true, error))
        return r.Error(line, error);
    r.Note((missing ? "wrote new golden " : "updated golden ") + path);
    return r.Check(line, true, "");
}

// Gives the failure just recorded its frames, for a report's pictures.
void AttachFrames(Runner& r, const std::string& caption, const std::vector<uint8_t>& expected,
                  const std::vector<uint8_t>& actual) {
    PlayFailure& f = r.failures.back();
    f.caption = caption;
    f.expectedFrame = expected;
    f.actualFrame = actual;
    if (lcdText.on) f.actualText = TextLines();
}

Outcome ActFrame(Runner& r, const Line& line) {
    const std::string& path = r.tables.TextAt(line.a);
    const std::vector<uint8_t> dots = FrameDots();
    if (r.options.updateGoldens) return UpdateGolden(r, line, dots);
    std::vector<uint8_t> golden;
    bool missing = false;
    std::string error;
    if (!ReadGolden(r, path, golden, missing, error)) {
        const Outcome o = r.Check(line, false, error, "frame " + path, error);
        AttachFrames(r, path, {}, dots);
        return o;
    }
    const DotDifference diff = CompareDots(golden, dots);
    if (diff.count == 0) {
        RemoveFailurePictures(r, path);
        return r.Check(line, true, "");
    }
    const std::string actualPath = BesideGolden(path, ".actual.pbm");
    const std::string diffPath = BesideGolden(path, ".diff.png");
    std::string wrote =
        r.files.Write(actualPath, r.files.EncodeFrame(FrameFormat::Pbm, dots), false, error)
            ? "wrote " + actualPath
            : error;
    const std::string caption =
        path + ": " +
        (diff.count == 1 ? "1 dot differs" : std::to_string(diff.count) + " dots differ");
    wrote += r.files.Write(diffPath, r.files.DiffPicture(golden, dots, caption), false, error)
                 ? " and " + diffPath
                 : "; " + error;
    const std::string where = std::to_string(diff.count) + " dots, first at (" +
                              std::to_string(diff.first % kLcdWidth) + ", " +
                              std::to_string(diff.first / kLcdWidth) + ")";
    const Outcome o = r.Check(line, false,
                              "frame differs from " + path + " in " + where + ": expected " +
                                  std::to_string(golden[diff.first]) + ", found " +
                                  std::to_string(dots[diff.first]) + "; " + wrote,
                              "frame " + path, "differs in " + where);
    AttachFrames(r, caption, golden, dots);
    return o;
}

// The frame's texts in detail, icons too, and its lines.
std::string TextJson() {
    std::string json = "{\"lines\":[";
    const std::string lines = TextLines();
    std::size_t at = 0;
    for (bool first = true; at < lines.size(); first = false) {
        const std::size_t end = lines.find('\n', at);
        json += (first ? "" : ",") + JsonString(lines.substr(at, end - at));
        at = end + 1;
    }
    json += "],\"texts\":[";
    for (std::size_t i = 0; i < lcdText.count; ++i) {
        const TextRecord& r = lcdText.records[i];
        json += std::string(i ? "," : "") + "{\"text\":" + JsonString(r.text) +
                ",\"x\":" + std::to_string(r.x) + ",\"y\":" + std::to_string(r.y) +
                ",\"width\":" + std::to_string(r.width) +
                ",\"height\":" + std::to_string(r.height) + ",\"font\":\"" + TextFontName(r.font) +
                "\",\"inverted\":" + (r.inverted ? "true" : "false") + ",\"shown\":\"" +
                TextShownName(r.shown) + "\"}";
    }
    return json + "],\"overflowed\":" + (lcdText.overflowed ? "true" : "false") + "}";
}

// A failure shows what the screen does show, one line after another.
std::string ShownText() {
    std::string lines = TextLines();
    if (lines.empty()) return "no text";
    lines.pop_back();
    std::replace(lines.begin(), lines.end(), '\n', '|');
    std::string shown = "\"";
    for (char c : lines) shown += c == '|' ? std::string("\" \"") : std::string(1, c);
    return shown + "\"";
}

// Where a text holding the words is, and how, when it is not as asked.
std::string Near(const TextMatch& m) {
    for (std::size_t i = 0; i < lcdText.count; ++i) {
        const TextRecord& r = lcdText.records[i];
        if (r.font == TextFont::Icon || r.shown == TextShown::None ||
            std::string_view(r.text).find(m.text) == std::string_view::npos)
            continue;
        return "; " + JsonString(r.text) + " is at " + std::to_string(r.x) + " " +
               std::to_string(r.y) + (r.inverted ? " inverted" : "") + " font " +
               TextFontName(r.font);
    }
    return "";
}

// A text on the screen (wholly or in part) holding the words; without a
// place, inversion or font asked for, a screen line holding them will do.
bool TextFound(const TextMatch& m) {
    for (std::size_t i = 0; i < lcdText.count; ++i) {
        const TextRecord& t = lcdText.records[i];
        if (t.font != TextFont::Icon && t.shown != TextShown::None && m.Fits(t)) return true;
    }
    return !m.Filtered() && TextLines().find(m.text) != std::string::npos;
}

Outcome ActText(Runner& r, const Line& line) {
    const TextMatch& m = r.tables.matches[static_cast<std::size_t>(line.a)];
    const bool found = TextFound(m);
    const std::string expected = (m.present ? "" : "no ") + m.Describe();
    const std::string shown = ShownText();
    return r.Check(
        line, found == m.present,
        "expected " + expected + "; the screen shows " + shown + (m.present ? Near(m) : ""),
        expected, shown);
}

Outcome WaitFailed(Runner& r, const Line& line, const Wait& w);

std::string Waited(int64_t ms) {
    return "waited " +
           (ms % 1000 == 0 ? std::to_string(ms / 1000) + "s" : std::to_string(ms) + "ms") + " for ";
}

// Time passes as in run until the condition holds, asked before the first
// step and after each; at the deadline it fails with what it last found.
Outcome ActWait(Runner& r, const Line& line) {
    const Wait& w = r.tables.waits[static_cast<std::size_t>(line.a)];
    const TextMatch* m =
        w.match < 0 ? nullptr : &r.tables.matches[static_cast<std::size_t>(w.match)];
    const auto holds = [&] {
        return m ? TextFound(*m) == m->present : Holds(ReadProbe(w.probe, r.host), w.op, w.value);
    };
    if (!r.started && holds()) return r.Check(line, true, "");
    const Outcome o = AdvanceTime(r, line, w.ms, w.pace, nullptr, holds);
    if (o != Outcome::Done) return o;
    if (holds()) return r.Check(line, true, "");
    return WaitFailed(r, line, w);
}

// A wait that never held: what it waited for, and what it last found.
Outcome WaitFailed(Runner& r, const Line& line, const Wait& w) {
    const TextMatch* m =
        w.match < 0 ? nullptr : &r.tables.matches[static_cast<std::size_t>(w.match)];
    const std::string waited = Waited(w.ms);
    if (m) {
        const std::string expected = (m->present ? "" : "no ") + m->Describe();
        const std::string shown = ShownText();
        return r.Check(line, false, waited + expected + "; the screen shows " + shown, expected,
                       shown);
    }
    const std::string expected =
        w.probe.name + " " + kOpNames[static_cast<int>(w.op)] + " " + FormatValue(w.value);
    const std::string found = FormatValue(ReadProbe(w.probe, r.host));
    return r.Check(line, false, waited + expected + ", found " + found, expected, found);
}

Outcome ActDump(Runner& r, const Line& line) {
    const std::string& path = r.tables.TextAt(line.a);
    std::string bytes;
    if (line.pick == kDumpState) {
        bytes = StateJson(r.host) + "\n";
    } else if (line.pick == kDumpText) {
        bytes = EndsWith(path, ".json") ? TextJson() + "\n" : TextLines();
    } else if (path.empty()) {
        bytes = r.files.EncodeFrame(FrameFormat::Text, FrameDots());
    } else if (r.options.frameSink && EndsWith(path, ".pbm")) {
        r.options.frameSink(path, FrameDots());
        return Outcome::Done;
    } else {
        bytes = r.files.EncodeFrame(EndsWith(path, ".png") ? FrameFormat::Png : FrameFormat::Pbm,
                                    FrameDots());
    }
    if (path.empty()) {
        r.out.Write(bytes);
        r.out.Flush();
        return Outcome::Done;
    }
    std::string error;
    if (!r.files.Write(path, bytes, false, error)) return r.Error(line, error);
    return Outcome::Done;
}

Outcome ActSaveState(Runner& r, const Line& line) {
    const std::string& path = r.tables.TextAt(line.a);
    std::string error;
    if (!SaveStateFile(path, r.host, r.clock, r.files, error)) return r.Error(line, error);
    return Outcome::Done;
}

Outcome ActLoadState(Runner& r, const Line& line) {
    const std::string& path = r.tables.TextAt(line.a);
    std::string error;
    if (!LoadStateFile(path, r.host, r.clock, r.files, error)) return r.Error(line, error);
    return Outcome::Done;
}

Outcome ActEcho(Runner& r, const Line& line) {
    r.out.Write(r.tables.TextAt(line.a) + '\n');
    r.out.Flush();
    return Outcome::Done;
}

// ---- Lessons: say, await and its solution block.

constexpr int64_t kAwaitMs = 5000;  // an await's time when it gives none

bool CheckSay(Draft& line, std::string& error) {
    if (line.args[0].empty()) {
        error = "say what? a text in quotes: say \"Press ON\"";
        return false;
    }
    return true;
}

// await CONDITION [hint "TEXT"] [within DURATION [PACE]]; CONDITION is
// FIELD OP VALUE, text "TEXT" [...], no-text "TEXT" [...], screen NAME or
// key KEY [on SCREEN].
bool CheckAwait(Draft& line, std::string& error) {
    const std::vector<std::string> args = line.args;
    AwaitLine& a = line.await;
    const std::string& kind = args[0];
    const auto isOption = [](const std::string& word) {
        return word == "hint" || word == "within";
    };
    std::size_t used = 0;
    Draft condition = line;
    if (kind == "screen") {
        if (args.size() < 2) {
            error = "await screen needs a screen's name, e.g. await screen ScreenMainMenu";
            return false;
        }
        condition.args = {"currentScreen", "==", args[1]};
        if (!CheckExpect(condition, error)) return false;
        used = 2;
    } else if (kind == "key") {
        if (args.size() < 2 || isOption(args[1])) {
            error = "await key needs a key: enter, cw, ccw, left or right";
            return false;
        }
        condition.args = {args[1]};
        if (!CheckKey(condition, error)) return false;
        a.key = condition.key;
        used = 2;
        if (args.size() > 2 && args[2] == "on") {
            Draft screen = line;
            screen.args = {"currentScreen", "==", args.size() > 3 ? args[3] : ""};
            if (args.size() < 4 || !CheckExpect(screen, error)) {
                if (args.size() < 4) error = "'on' needs a screen's name, e.g. on ScreenMain";
                return false;
            }
            a.keyScreen = args[3];
            used = 4;
        }
    } else if (kind == "text" || kind == "no-text") {
        used = 2;
        while (used < args.size() && !isOption(args[used]))
            used += args[used] == "at" ? 3 : args[used] == "font" ? 2 : 1;
        used = std::min(used, args.size());
        condition.args.assign(args.begin() + 1, args.begin() + static_cast<std::ptrdiff_t>(used));
        if (condition.args.empty()) {
            error = "await " + kind + " needs the text, e.g. await " + kind + " \"MAIN MENU\"";
            return false;
        }
        if (!CheckText(condition, error)) return false;
        condition.match.present = kind == "text";
    } else {
        if (args.size() < 3 || isOption(args[1]) || isOption(args[2])) {
            error =
                "await what? FIELD OP VALUE, text \"TEXT\", no-text \"TEXT\", screen NAME "
                "or key KEY [on SCREEN]";
            return false;
        }
        condition.args = {args[0], args[1], args[2]};
        if (!CheckExpect(condition, error)) return false;
        used = 3;
    }
    a.wait = {condition.probe, condition.op, condition.value, -1, kAwaitMs, kDefaultPace};
    if (kind == "text" || kind == "no-text") a.wait.match = 0;  // Pack gives its index
    line.match = condition.match;
    bool hint = false, within = false;
    for (std::size_t i = used; i < args.size();) {
        if (args[i] == "hint" && !hint && i + 1 < args.size()) {
            a.hint = args[i + 1];
            hint = true;
            i += 2;
        } else if (args[i] == "within" && !within && i + 1 < args.size()) {
            Draft timing = line;
            const bool pace = i + 2 < args.size() && !isOption(args[i + 2]);
            timing.args.assign(args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                               args.begin() + static_cast<std::ptrdiff_t>(i + (pace ? 3 : 2)));
            if (!CheckRun(timing, error)) return false;
            a.wait.ms = timing.ms;
            a.wait.pace = timing.pace;
            within = true;
            i += pace ? 3 : 2;
        } else if (isOption(args[i]) && i + 1 == args.size()) {
            error = args[i] == "hint" ? "'hint' needs a text in quotes"
                                      : "'within' needs a duration, e.g. within 10s";
            return false;
        } else {
            error = "unexpected '" + Excerpt(args[i]) +
                    "'; after the condition: hint \"TEXT\", within DURATION [PACE], each once";
            return false;
        }
    }
    return true;
}

// The await's condition now: a key counts once the instrument has handled it.
bool Satisfied(const Runner& r, const AwaitLine& a) {
    if (a.key != KeyNone)
        return r.noted == a.key && inst.pendingKey == KeyNone &&
               (a.keyScreen.empty() || r.notedScreen == a.keyScreen);
    const Wait& w = a.wait;
    if (w.match >= 0) {
        const TextMatch& m = r.tables.matches[static_cast<std::size_t>(w.match)];
        return TextFound(m) == m.present;
    }
    return Holds(ReadProbe(w.probe, r.host), w.op, w.value);
}

Outcome ActSay(Runner& r, const Line& line) {
    r.lesson.say = r.tables.TextAt(line.a);
    return Outcome::Done;
}

// Headless the solution plays next; for a person, play stops here until the
// host ends the wait (ScenarioPlayer::EndAwait).
Outcome ActAwait(Runner& r, const Line& line) {
    if (!r.started) {
        r.started = true;
        r.await = &r.tables.awaits[static_cast<std::size_t>(line.a)];
        r.noted = KeyNone;
        ++r.lesson.step;
        r.lesson.line = line.number;
        r.lesson.hint = r.await->hint;
        r.lesson.waiting = r.options.stopAtAwait;
    }
    if (r.lesson.waiting) return Outcome::Pending;
    r.lesson.solving = true;
    return Outcome::Done;
}

Outcome ActSolution(Runner&, const Line&) { return Outcome::Done; }

// After the solution, the await's condition within its time, as wait-until
// waits; a failure names the await's line.
Outcome ActEnd(Runner& r, const Line& line) {
    const AwaitLine& a = *r.await;
    Line at = line;
    at.number = r.lesson.line;
    const auto holds = [&r, &a] { return Satisfied(r, a); };
    Outcome o = Outcome::Done;
    if (r.started || !holds()) o = AdvanceTime(r, at, a.wait.ms, a.wait.pace, nullptr, holds);
    if (o != Outcome::Done) return o;
    r.lesson.solving = false;
    if (holds()) return r.Check(at, true, "");
    if (a.key == KeyNone) return WaitFailed(r, at, a.wait);
    const std::string expected =
        std::string("key ") + KeyWord(a.key) + (a.keyScreen.empty() ? "" : " on " + a.keyScreen);
    const std::string found =
        r.noted == KeyNone ? "no key"
                           : std::string("key ") + KeyWord(r.noted) + " on " + r.notedScreen +
                                 (inst.pendingKey == KeyNone ? "" : ", not yet handled");
    return r.Check(at, false, Waited(a.wait.ms) + expected + ", found " + found, expected, found);
}

const Command kCommands[] = {
    {"on", 0, 0, "on", "the ON button (while on: restarts it in place)", nullptr, ActOn},
    {"off", 0, 0, "off", "the OFF button", nullptr, ActOff},
    {"key", 1, 1, "key enter|cw|ccw|left|right", "a key or knob click", CheckKey, ActKey},
    {"slider", 2, 2, "slider asi|alt N", "move a slider to N (0 to 4096)", CheckSlider, ActSlider},
    {"box", 2, 2, "box calibrate|keyfast on|off", "tick or clear a check box", CheckBox, ActBox},
    {"tick", 0, 1, "tick [N]", "N ticks of the 100 ms timer (default 1), the clock moving to each",
     CheckCount, ActTick},
    {"step", 0, 1, "step [N]", "N steps: splash frames or main-loop passes", CheckCount, ActStep},
    {"pass", 0, 1, "pass [N]", "finish the splash, then N main-loop passes", CheckCount, ActPass},
    {"run", 1, 2, "run DURATION [PACE]", "time passes: 65s, 1500ms; PACE passes/s (10)", CheckRun,
     ActRun},
    {"altitude", 1, 1, "altitude X", "move the slider to read X now: 3000ft, 900m", CheckAltitude,
     ActMoveNow},
    {"airspeed", 1, 1, "airspeed Y", "move the slider to read Y now: 95kt, 110mph, 180km/h",
     CheckAirspeed, ActMoveNow},
    {"fly", 1, 7, "fly WHAT over DURATION [PACE]",
     "glide, as run passes time; WHAT: altitude X, airspeed Y or both", CheckFly, ActFly},
    {"set", 2, 2, "set FIELD VALUE", "store into an instrument field", CheckSet, ActSet},
    {"expect", 3, 3, "expect FIELD OP VALUE", "compare; OP: == != < <= > >=", CheckExpect,
     ActExpect},
    {"expect-pixel", 3, 3, "expect-pixel X Y 0|1", "one dot of the frame", CheckPixel, ActPixel},
    {"expect-frame", 1, 1, "expect-frame FILE.pbm", "the whole frame equals a golden frame",
     CheckFrame, ActFrame},
    {"expect-text", 1, 7, "expect-text \"TEXT\" [at X Y] [inverted] [font F]",
     "the screen shows TEXT; F: big 8x8 double small", CheckText, ActText},
    {"expect-no-text", 1, 7, "expect-no-text \"TEXT\" [...]", "the screen does not show TEXT",
     CheckText, ActText},
    {"wait-until", 5, 6, "wait-until FIELD OP VALUE within DURATION [PACE]",
     "run until the comparison holds; fails at the deadline", CheckWaitUntil, ActWait},
    {"wait-text", 3, 10, "wait-text \"TEXT\" [...] within DURATION [PACE]",
     "run until the screen shows TEXT; fails at the deadline", CheckWaitText, ActWait},
    {"dump", 1, 2, "dump state|frame|text [FILE]",
     "state: JSON; frame: .pbm, .png or - (text); text: lines, .json in detail", CheckDump,
     ActDump},
    {"save", 2, 2, "save state FILE", "the whole run as a snapshot (JSON)", CheckStateFile,
     ActSaveState},
    {"load", 2, 2, "load state FILE", "go on exactly where a snapshot left off", CheckStateFile,
     ActLoadState},
    {"echo", 0, -1, "echo TEXT", "print TEXT", nullptr, ActEcho},
    {"say", 1, 1, "say \"TEXT\"", "a lesson's instruction, shown until the next", CheckSay, ActSay},
    {"await", 1, 16, "await CONDITION [hint \"T\"] [within D [P]]",
     "a lesson's step, done when CONDITION holds: FIELD OP VALUE, text \"T\", no-text \"T\", "
     "screen S, key K [on S]",
     CheckAwait, ActAwait},
    {"solution", 0, 0, "solution", "after an await: the lines that do the step, up to end", nullptr,
     ActSolution},
    {"end", 0, 0, "end", "closes a solution; then the await's condition is checked", nullptr,
     ActEnd},
};

// ---- Reading lines.

// Splits a line into words. Double quotes group a word, with \" and \\ as
// escapes inside; a # that begins a word starts a comment.
bool Tokenize(const std::string& text, Draft& line, std::string& error) {
    std::size_t at = 0;
    std::size_t restAt = std::string::npos, restEnd = text.size();
    std::vector<std::string> words;
    for (;;) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        if (at == text.size() || text[at] == '#') {
            restEnd = at;
            break;
        }
        if (words.size() == 1 && restAt == std::string::npos) restAt = at;
        std::string word;
        if (text[at] == '"') {
            for (++at;; ++at) {
                if (at == text.size()) {
                    error = "unterminated string";
                    return false;
                }
                if (text[at] == '"') break;
                if (text[at] == '\\') {
                    ++at;
                    if (at == text.size() || (text[at] != '"' && text[at] != '\\')) {
                        error = "in a string, a backslash goes only before \" or \\";
                        return false;
                    }
                }
                word += text[at];
            }
            ++at;
            if (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) {
                error = "a space must follow a closing quote";
                return false;
            }
        } else {
            while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])))
                word += text[at++];
        }
        words.push_back(word);
    }
    if (words.empty()) return true;
    while (restEnd > 0 && std::isspace(static_cast<unsigned char>(text[restEnd - 1]))) --restEnd;
    if (restAt != std::string::npos && restAt < restEnd)
        line.rest = text.substr(restAt, restEnd - restAt);
    line.args.assign(words.begin() + 1, words.end());
    for (const Command& c : kCommands)
        if (words[0] == c.name) line.command = &c;
    if (line.command == nullptr) {
        error = "unknown command '" + Excerpt(words[0]) + "'";
        return false;
    }
    return true;
}

// False with a message for a bad line; a blank line leaves line.command empty.
bool CheckLine(Draft& line, const std::string& text, std::string& error) {
    if (!Tokenize(text, line, error)) return false;
    if (line.command == nullptr) return true;
    const Command& c = *line.command;
    const int n = static_cast<int>(line.args.size());
    if (n < c.minArgs || (c.maxArgs >= 0 && n > c.maxArgs)) {
        error = "wrong number of arguments; usage: " + std::string(c.usage);
        return false;
    }
    return c.check == nullptr || c.check(line, error);
}

// The checked line as the player keeps it.
Line Pack(const Draft& d, Tables& tables) {
    Line line;
    line.number = d.number;
    line.command = static_cast<uint8_t>(d.command - std::begin(kCommands));
    const auto act = d.command->act;
    if (act == ActKey) {
        line.pick = d.key;
    } else if (act == ActSlider) {
        line.pick = static_cast<uint8_t>(d.slider);
        line.a = static_cast<int32_t>(d.count);
    } else if (act == ActBox) {
        line.pick = static_cast<uint8_t>((d.args[0] == "calibrate" ? 1 : 0) | (d.on ? 2 : 0));
    } else if (act == ActTick || act == ActStep || act == ActPass) {
        line.a = static_cast<int32_t>(d.count);
    } else if (act == ActRun) {
        line.a = static_cast<int32_t>(d.ms);
        line.b = static_cast<int32_t>(d.pace);
    } else if (act == ActMoveNow || act == ActFly) {
        line.a = static_cast<int32_t>(tables.flights.size());
        tables.flights.push_back({d.fly, d.ms, d.pace});
        tables.flights.back().request.timing.clear();  // checked, and kept as ms and pace
    } else if (act == ActSet || act == ActExpect) {
        line.a = tables.ProbeOf(d.probe);
        line.pick = static_cast<uint8_t>(d.op);
        if (d.value.kind != ValueKind::Number) {
            line.b = tables.Text(d.value.text);
        } else if (d.value.number >= std::numeric_limits<int32_t>::min() &&
                   d.value.number <= std::numeric_limits<int32_t>::max()) {
            line.b = static_cast<int32_t>(d.value.number);
        } else {
            line.pick |= kWideValue;
            line.b = static_cast<int32_t>(tables.wides.size());
            tables.wides.push_back(d.value.number);
        }
    } else if (act == ActPixel) {
        line.a = d.x;
        line.b = d.y;
        line.pick = static_cast<uint8_t>(d.dot);
    } else if (act == ActFrame || act == ActDump || act == ActSaveState || act == ActLoadState) {
        line.a = tables.Text(d.path);
        line.pick = d.dump;
    } else if (act == ActWait) {
        line.a = static_cast<int32_t>(tables.waits.size());
        Wait w{d.probe, d.op, d.value, -1, d.ms, d.pace};
        if (d.command->check == CheckWaitText) {
            w.match = static_cast<int32_t>(tables.matches.size());
            tables.matches.push_back(d.match);
        }
        tables.waits.push_back(w);
    } else if (act == ActText) {
        line.a = static_cast<int32_t>(tables.matches.size());
        tables.matches.push_back(d.match);
    } else if (act == ActEcho) {
        line.a = tables.Text(d.rest);
    } else if (act == ActSay) {
        line.a = tables.Text(d.args[0]);
    } else if (act == ActAwait) {
        line.a = static_cast<int32_t>(tables.awaits.size());
        tables.awaits.push_back(d.await);
        if (d.await.wait.match >= 0) {
            tables.awaits.back().wait.match = static_cast<int32_t>(tables.matches.size());
            tables.matches.push_back(d.match);
        }
    }
    return line;
}

// Each await is followed by its solution block, which an end closes; the
// await learns where its end is. False after printing each misplaced line.
bool LinkSolutions(const ScriptSource& script, const std::vector<Line>& lines, Tables& tables,
                   TextOut& err) {
    bool ok = true;
    const auto act = [&lines](std::size_t i) { return kCommands[lines[i].command].act; };
    const auto fail = [&](std::size_t i, const std::string& message) {
        err.Write(script.name + ":" + std::to_string(lines[i].number) + ": " + message + "\n");
        ok = false;
    };
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::size_t open = kNone;  // the `solution` line of the block we are in
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto a = act(i);
        const std::string inside = open == kNone
                                       ? ""
                                       : " (the solution block of line " +
                                             std::to_string(lines[open].number) + " is still open)";
        if (a == ActAwait) {
            if (open != kNone)
                fail(i, "an await cannot stand in a solution block" + inside);
            else if (i + 1 == lines.size() || act(i + 1) != ActSolution)
                fail(i,
                     "await needs its solution next: a line 'solution', the lines that do "
                     "the step, then 'end'");
        } else if (a == ActSolution) {
            if (open != kNone) {
                fail(i, "a solution cannot stand in another" + inside);
                continue;
            }
            if (i == 0 || act(i - 1) != ActAwait) fail(i, "a solution block must follow an await");
            open = i;
        } else if (a == ActEnd) {
            if (open == kNone) {
                fail(i, "end without a solution block");
                continue;
            }
            if (open > 0 && act(open - 1) == ActAwait)
                tables.awaits[static_cast<std::size_t>(lines[open - 1].a)].end = i;
            open = kNone;
        }
    }
    if (open != kNone) fail(open, "the solution block is not closed: end it with a line 'end'");
    return ok;
}

// Every line of a script, checked and packed; false after printing each
// error.
bool ParseScript(const ScriptSource& script, std::vector<Line>& lines, Tables& tables,
                 TextOut& err) {
    bool ok = true;
    const std::string_view all = script.text;
    // Room for every line at once: growing as it goes would hold the old
    // and the new array together at each step.
    lines.reserve(static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) +
                  (all.empty() || all.back() == '\n' ? 0 : 1));
    std::string text;
    std::size_t at = 0;
    for (int number = 1; at < all.size(); ++number) {
        const std::size_t end = std::min(all.find('\n', at), all.size());
        text.assign(all.substr(at, end - at));
        at = end + 1;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (number == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) {
            err.Write(
                script.name +
                ":1: the script starts with a byte-order mark: save it as UTF-8 without one\n");
            ok = false;
            continue;
        }
        Draft draft;
        draft.script = &script;
        draft.number = number;
        std::string error;
        if (!CheckLine(draft, text, error)) {
            err.Write(draft.Where() + error + '\n');
            ok = false;
        } else if (draft.command != nullptr) {
            lines.push_back(Pack(draft, tables));
        }
    }
    lines.shrink_to_fit();
    return ok && LinkSolutions(script, lines, tables, err);
}

}  // namespace

const char* KeyWord(KeyCode code) {
    for (const auto& key : kKeyWords)
        if (key.code == code) return key.word;
    return nullptr;
}

struct ScenarioPlayer::Impl {
    Runner runner;
    std::vector<ScriptSource> scripts;  // names and folders; the text is read once, at Load
    std::vector<std::vector<Line>> lines;
    std::size_t script = 0;  // where play stands: the line in progress or next
    std::size_t line = 0;
    bool loaded = false;
    bool finished = false;
    int status = kExitPassed;
    int expectationsBefore = 0;  // at the start of the present script
    std::size_t failuresBefore = 0;

    Impl(ScenarioHost& host, const RunOptions& options, TextOut& out, TextOut& err)
        : runner(host, options, out, err) {}
    // The streams a caller gave, as the runner writes to them.
    std::unique_ptr<TextOut> ownOut, ownErr;

    // Past the last line of a script: its summary, then the next script.
    void PassFinishedScripts() {
        while (script < lines.size() && line == lines[script].size()) {
            const int checked = runner.expectations - expectationsBefore;
            const std::size_t failed = runner.failures.size() - failuresBefore;
            runner.Note(scripts[script].name + ": " +
                        (failed ? std::to_string(failed) + " of " + std::to_string(checked) +
                                      " expectations failed"
                                : std::to_string(checked) + " expectations held"));
            ++script;
            line = 0;
            expectationsBefore = runner.expectations;
            failuresBefore = runner.failures.size();
        }
        if (script == lines.size()) {
            finished = true;
            status = runner.failures.empty() ? kExitPassed : kExitFailed;
        }
    }
};

namespace {
class StreamOut : public TextOut {
public:
    explicit StreamOut(std::ostream& stream) : stream_(stream) {}
    void Write(const std::string& text) override { stream_ << text; }
    void Flush() override { stream_.flush(); }

private:
    std::ostream& stream_;
};
}  // namespace

ScenarioPlayer::ScenarioPlayer(ScenarioHost& host, const RunOptions& options, TextOut& out,
                               TextOut& err)
    : impl_(std::make_unique<Impl>(host, options, out, err)) {}

ScenarioPlayer::ScenarioPlayer(ScenarioHost& host, const RunOptions& options, std::ostream& out,
                               std::ostream& err) {
    auto ownOut = std::make_unique<StreamOut>(out);
    auto ownErr = std::make_unique<StreamOut>(err);
    impl_ = std::make_unique<Impl>(host, options, *ownOut, *ownErr);
    impl_->ownOut = std::move(ownOut);
    impl_->ownErr = std::move(ownErr);
}

// The screen's text is no longer read once the player goes.
ScenarioPlayer::~ScenarioPlayer() {
    if (impl_->loaded) SwitchTextObserver(false);
}

bool ScenarioPlayer::Load(const std::vector<ScriptSource>& scripts) {
    Impl& p = *impl_;
    p.scripts.clear();
    p.runner.tables = {};
    p.runner.started = false;
    p.script = p.line = 0;
    p.finished = false;
    p.status = kExitPassed;
    p.expectationsBefore = p.runner.expectations;
    p.failuresBefore = p.runner.failures.size();
    for (const ScriptSource& s : scripts) p.scripts.push_back({s.name, s.dir, {}});
    p.lines.assign(scripts.size(), {});
    bool ok = true;
    for (std::size_t i = 0; i < scripts.size(); ++i)
        ok = ParseScript(scripts[i], p.lines[i], p.runner.tables, p.runner.err) && ok;
    p.loaded = ok || p.loaded;
    // Scripts read the screen's text, so it is recorded from here on; a
    // record already kept stays, so a script loaded later reads this frame.
    if (ok && !lcdText.on) SwitchTextObserver(true);
    p.runner.lesson.steps = 0;
    for (const auto& script : p.lines)
        for (const Line& line : script)
            if (kCommands[line.command].act == ActAwait) ++p.runner.lesson.steps;
    if (!ok) {
        p.finished = true;
        p.status = kExitError;
        return false;
    }
    p.PassFinishedScripts();
    return true;
}

bool ScenarioPlayer::Advance(int64_t untilUs, int64_t budget) {
    Impl& p = *impl_;
    Runner& r = p.runner;
    r.untilUs = untilUs;
    // Never nothing: each call gets on, so a caller feeding it in a loop cannot spin.
    r.budget = std::max<int64_t>(budget, 1);
    while (!p.finished) {
        const Line& line = p.lines[p.script][p.line];
        r.script = &p.scripts[p.script];
        const Outcome outcome = kCommands[line.command].act(r, line);
        if (outcome == Outcome::Stop) {
            p.finished = true;
            p.status = kExitError;
            break;
        }
        if (outcome == Outcome::Pending) break;
        r.started = false;
        ++p.line;
        p.PassFinishedScripts();
        // Each command costs one of the budget, so a script of nothing but
        // instant commands still yields now and then.
        if (r.budget <= 0) break;
        if (r.budget != std::numeric_limits<int64_t>::max()) --r.budget;
    }
    return !p.finished;
}

bool ScenarioPlayer::Finished() const { return impl_->finished; }
int ScenarioPlayer::Status() const { return impl_->status; }
int64_t ScenarioPlayer::NowUs() const { return impl_->runner.clock.nowUs; }
const SimClock& ScenarioPlayer::Clock() const { return impl_->runner.clock; }
void ScenarioPlayer::SetClock(const SimClock& clock) { impl_->runner.clock = clock; }
const std::vector<PlayFailure>& ScenarioPlayer::Failures() const { return impl_->runner.failures; }
int ScenarioPlayer::Expectations() const { return impl_->runner.expectations; }

const AwaitState& ScenarioPlayer::Await() const { return impl_->runner.lesson; }

bool ScenarioPlayer::AwaitHolds() const {
    const Runner& r = impl_->runner;
    return r.lesson.waiting && Satisfied(r, *r.await);
}

void ScenarioPlayer::NoteKey(KeyCode code) { impl_->runner.NoteKey(code); }

void ScenarioPlayer::EndAwait(bool solve) {
    Impl& p = *impl_;
    Runner& r = p.runner;
    if (!r.lesson.waiting) return;
    r.lesson.waiting = false;
    // The await's line plays on into its solution.
    r.lesson.solving = solve;
    if (solve) return;
    ++r.expectations;
    r.started = false;
    p.line = r.await->end + 1;
    p.PassFinishedScripts();
}

std::string ScenarioPlayer::ScriptName() const {
    const Impl& p = *impl_;
    if (p.scripts.empty()) return {};
    return p.scripts[std::min(p.script, p.scripts.size() - 1)].name;
}

int ScenarioPlayer::LineNumber() const {
    const Impl& p = *impl_;
    return p.finished || !p.loaded ? 0 : p.lines[p.script][p.line].number;
}

int RunScripts(const std::vector<ScriptSource>& scripts, const RunOptions& options,
               std::ostream& out, std::ostream& err, std::vector<PlayFailure>* failures) {
    ModelHost host;
    std::optional<CoveringHost> covering;
    ScenarioHost& driven = options.coverage ? covering.emplace(host, *options.coverage)
                                            : static_cast<ScenarioHost&>(host);
    ScenarioPlayer player(driven, options, out, err);
    if (player.Load(scripts)) {
        // A run starts from program start; a rejected script leaves all as it was.
        ResetProgram();
        SetHost(&host);
        if (options.frameShown)
            host.presented = [&] { options.frameShown(inst.frameBuffer, player.NowUs()); };
        player.Advance(std::numeric_limits<int64_t>::max());
        SetHost(nullptr);
    }
    if (options.ended) options.ended(player.NowUs());
    if (failures != nullptr) *failures = player.Failures();
    return player.Status();
}

bool GoldenPaths(const ScriptSource& script, std::vector<std::string>& paths, std::ostream& err) {
    std::vector<Line> lines;
    Tables tables;
    StreamOut out(err);
    if (!ParseScript(script, lines, tables, out)) return false;
    for (const Line& line : lines)
        if (kCommands[line.command].act == ActFrame) paths.push_back(tables.TextAt(line.a));
    return true;
}

std::string CommandSummary() {
    std::size_t width = 0;
    for (const Command& c : kCommands) width = std::max(width, std::string(c.usage).size());
    std::string s;
    for (const Command& c : kCommands) {
        std::string usage = c.usage;
        usage.resize(width, ' ');
        s += "  " + usage + "  " + c.help + "\n";
    }
    return s;
}
