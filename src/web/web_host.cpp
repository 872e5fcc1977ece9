/*
 * Runs the page's single instrument: a WebHost stepped on a live Pacer clock, which a scenario
 * player or a lesson can take over for a time. Reset and PlayBegin bring the program back to its
 * start state. PlayBegin, PlayAdvance, PlayOutcome and PlayEnd are called in that order, and so
 * are LessonBegin followed by LessonPlay, LessonKey and LessonDo. Control passes back through
 * shared state: the host's stepped and presented hooks, and the clock that PlayEnd or the lesson
 * hands back to pacer_. Each query answers in JSON written here by hand.
 */
#include "web/web_host.h"

#include <algorithm>
#include <limits>

#include "core/sequence.h"
#include "fly/glide.h"
#include "fly/inverse.h"
#include "lcd/observer.h"
#include "scenario/key_help_now.h"
#include "scenario/snapshot.h"
#include "screens/screens.h"

// The observer is switched back on before each step, because a scenario player can switch it off.
// The stepped hook then hears every live step.
bool WebHost::Step() {
    // The page reads the screen's text as the window's view does.
    if (!lcdText.on) SwitchTextObserver(true);
    const bool on = ModelHost::Step();
    if (stepped) stepped();
    return on;
}

// The key reaches the model first and is recorded afterwards. The page's own keys are never
// recorded. Once the list passes 64 characters (not keys), no more words are added until the page
// empties it.
void WebHost::Key(KeyCode code) {
    ModelHost::Key(code);
    // A script as fast as possible gives thousands a second: a watcher sees
    // the last few, and the list stays small until the page takes it.
    if (userKey || playedKeys.size() > 64) return;
    if (!playedKeys.empty()) playedKeys += ' ';
    playedKeys += KeyWord(code);
}

void WebHost::PresentFrame() {
    // Counts every frame before the base class presents it.
    ++framesShown;
    ModelHost::PresentFrame();
}

WebSession::WebSession() { Reset(); }

// Player and lesson go first and the stepped hook is cleared, so nothing hears the reset. The
// program and model are then restored, the clock starts at zero and both sliders are set to their
// ground counts.
void WebSession::Reset() {
    player_.reset();
    lesson_.reset();
    host_.stepped = nullptr;
    ResetProgram();
    SetHost(&host_);
    host_.RestoreModel(HostModel{});
    pacer_.Clock() = SimClock{};
    const SliderCounts ground = GroundCounts();
    host_.MoveSlider(Slider::Alt, ground.alt);
    host_.MoveSlider(Slider::Asi, ground.asi);
    SwitchTextObserver(true);
}

std::string WebSession::Tick(int64_t count) {
    SimClock& clock = pacer_.Clock();
    // Checks the time of the last tick in the batch before any tick runs, so either all count
    // ticks happen or none do. With count 1, only the next tick is checked.
    if (NextTickAfter(clock.nowUs) + (count - 1) * kTickUs > kMaxClockUs)
        return "the simulated clock would pass its limit";
    for (int64_t i = 0; i < count; ++i) {
        MoveClock(clock, NextTickAfter(clock.nowUs));
        host_.Tick();
    }
    return {};
}

std::string WebSession::Step(int64_t count) {
    // Stops at the first step that reports the instrument off; the steps before it stay done.
    for (int64_t i = 0; i < count; ++i)
        if (!host_.Step()) return "the instrument is off";
    return {};
}

std::string WebSession::Run(int64_t ms, int64_t pace) {
    SimClock& clock = pacer_.Clock();
    // ms*1000 is compared to the room left below the limit, so nowUs plus ms*1000 is only formed
    // once it fits.
    if (ms * 1000 > kMaxClockUs - clock.nowUs) return "the simulated clock would pass its limit";
    RunSchedule(host_, clock, pace, clock.nowUs + ms * 1000);
    return {};
}

namespace {

// JSON written by hand: the page needs a few flat objects, and the JSON
// library's writer would weigh on every page load.
// UTF-8 passes as it is (a frame dumped as text is in block characters);
// the page decodes it as UTF-8.
std::string Text(const std::string& text) {
    std::string s = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += c;
        } else if (byte < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            s += "\\u00";
            s += kHex[byte >> 4];
            s += kHex[byte & 15];
        } else {
            s += c;
        }
    }
    return s + '"';
}
std::string Field(const char* name, const std::string& value, bool last = false) {
    // value must already be JSON: text values pass through Text first. The name is quoted through
    // Text, and each field but the last ends in a comma.
    return Text(name) + ":" + value + (last ? "" : ",");
}
std::string Bool(bool value) { return value ? "true" : "false"; }
std::string TextArray(const std::vector<std::string>& items) {
    std::string out = "[";
    // A size above 1 means an item already follows the "[", so a comma is needed: ["a"] followed
    // by b gives ["a","b"].
    for (const std::string& item : items) out += (out.size() > 1 ? "," : "") + Text(item);
    return out + "]";
}

std::string SliderJson(int32_t count, const std::string& label, const std::string& reading) {
    return "{" + Field("count", std::to_string(count)) + Field("label", Text(label)) +
           Field("reading", Text(reading), true) + "}";
}

// Linear search of the screen table; a function not in it is reported as "none".
const char* ScreenNameOf(ScreenFn fn) {
    for (int i = 0; i < kScreenNameCount; ++i)
        if (kScreenNames[i].fn == fn) return kScreenNames[i].name;
    return "none";
}

const char* PowerName(Power power) {
    return power == Power::Off ? "off" : power == Power::Splash ? "splash" : "running";
}

}  // namespace

std::string WebSession::SlidersJson() const {
    const int32_t asi = host_.asiSlider, alt = host_.altSlider;
    // The readings need the settings an ON loads: none before it.
    const bool settled = inst.qnh != 0;
    return "{" +
           Field("asi", SliderJson(asi, host_.asiLabel, settled ? AirspeedReading(asi, alt) : "")) +
           Field("alt", SliderJson(alt, host_.altLabel, settled ? AltitudeReading(alt) : ""),
                 true) +
           "}";
}

std::string WebSession::KeyHelpJson() const {
    const KeyHelpNow now = CurrentKeyHelp();
    std::string rows;
    // Rows are joined with commas and kept in the order CurrentKeyHelp gave them.
    for (const KeyHelpRow& row : now.rows)
        rows += std::string(rows.empty() ? "" : ",") + "{" + Field("key", Text(row.key)) +
                Field("control", Text(row.control)) + Field("text", Text(row.action), true) + "}";
    return "{" + Field("heading", Text(now.heading)) + Field("note", Text(now.note)) +
           Field("rows", "[" + rows + "]", true) + "}";
}

std::string WebSession::TextJson() const {
    std::vector<std::string> lines;
    const std::string all = TextLines();
    // find gives npos on the last line, and min turns that into the end, so a final line without a
    // newline is kept. "A\n\nB" gives ["A","","B"], and a trailing newline adds no empty entry
    // because the loop ends once at reaches the size.
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = std::min(all.find('\n', at), all.size());
        lines.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return TextArray(lines);
}

std::string WebSession::Snapshot() const {
    std::string text, error;
    // A snapshot that cannot be written yields an empty string; the error is dropped.
    if (!SnapshotText(CaptureSnapshot(host_.Model(), pacer_.Clock()), text, error)) return {};
    return text;
}

std::string WebSession::Restore(const std::string& text) {
    ::Snapshot s;
    std::string error;
    // Nothing is applied until the parse succeeds: a bad text leaves the session as it was.
    if (!ParseSnapshot(text, "snapshot", s, error))
        return "{" + Field("ok", Bool(false)) + Field("message", Text(error), true) + "}";
    ApplySnapshot(s);
    host_.RestoreModel(s.host);
    pacer_.Clock() = s.clock;
    // Built after the apply, so power and screen are read from the restored program state.
    const std::string message =
        std::string("restored: power ") + PowerName(seq.power) + ", screen " +
        ScreenNameOf(inst.currentScreen) + ", airspeed slider " + std::to_string(s.host.asiSlider) +
        ", altitude slider " + std::to_string(s.host.altSlider) + ", calibrate " +
        (s.host.calibrate ? "on" : "off") + ", keyfast " + (s.host.keyFast ? "on" : "off") +
        ", clock " + std::to_string(s.clock.nowUs / 1000) + " ms";
    return "{" + Field("ok", Bool(true)) + Field("message", Text(message), true) + "}";
}

bool WebSession::PlayBegin(const std::string& name, const std::string& text, bool hashes) {
    // The earlier outcome is cleared before the load, so a refused script reports only its own
    // status.
    player_.reset();
    said_.Take();
    hashes_.clear();
    failures_.clear();
    stopped_ = false;
    files_.written.clear();
    RunOptions options;
    options.files = &files_;
    // said_ serves as both output streams.
    player_ = std::make_unique<ScenarioPlayer>(host_, options, said_, said_);
    if (!player_->Load({{name, "", text}})) {
        status_ = player_->Status();
        player_.reset();
        return false;
    }
    // From program start, as the runner: a refused script left all as it was.
    ResetProgram();
    SetHost(&host_);
    host_.RestoreModel(HostModel{});
    // With hashes on, each presented frame appends a hash of the frame buffer.
    if (hashes) host_.presented = [this] { hashes_.push_back(FrameHash(inst.frameBuffer)); };
    return true;
}

bool WebSession::PlayAdvance(int64_t untilUs, int64_t budget) {
    // false when no scenario is loaded.
    if (!player_) return false;
    return player_->Advance(untilUs, budget);
}

int64_t WebSession::PlayNowUs() const { return player_ ? player_->NowUs() : 0; }

std::string WebSession::PlayOutcome() const {
    // Precedence: a stop forces kExitError; otherwise a live player's status; otherwise the one
    // PlayEnd or a refused load saved. Failures come from the same place.
    const int status = stopped_ ? kExitError : player_ ? player_->Status() : status_;
    const std::vector<PlayFailure>& failures = player_ ? player_->Failures() : failures_;
    std::string fails;
    for (const PlayFailure& f : failures)
        fails += std::string(fails.empty() ? "" : ",") + "{" + Field("script", Text(f.script)) +
                 Field("line", std::to_string(f.line)) + Field("message", Text(f.message)) +
                 Field("expected", Text(f.expected)) + Field("found", Text(f.found), true) + "}";
    // Text files only: a picture would not survive as a JSON string.
    std::string files;
    for (const auto& [path, bytes] : files_.written)
        if (bytes.compare(0, 4, "\x89PNG") != 0)
            files += (files.empty() ? "" : ",") + Field(path.c_str(), Text(bytes), true);
    return "{" + Field("status", std::to_string(status)) + Field("messages", Text(said_.Text())) +
           Field("failures", "[" + fails + "]") + Field("frames", TextArray(hashes_)) +
           Field("files", "{" + files + "}") +
           Field("script", Text(player_ ? player_->ScriptName() : "")) +
           Field("line", std::to_string(player_ ? player_->LineNumber() : 0), true) + "}";
}

void WebSession::PlayEnd(const std::string& stopped) {
    // Does nothing when no scenario is playing. Status, failures and clock are copied out before
    // the player is destroyed, because PlayOutcome reads those copies afterwards.
    if (!player_) return;
    stopped_ = !stopped.empty();
    if (stopped_) said_.Write(stopped + '\n');
    status_ = stopped_ ? kExitError : player_->Status();
    failures_ = player_->Failures();
    pacer_.Clock() = player_->Clock();
    host_.presented = nullptr;
    player_.reset();
    // The player stopped recording the screen's text; the page reads it on.
    SwitchTextObserver(true);
}

std::string WebSession::LessonBegin(const std::string& name, const std::string& text) {
    // The lesson is loaded before Reset, so a refused lesson leaves the session untouched. It is
    // stored only after Reset, because Reset clears lesson_.
    auto lesson = std::make_unique<Lesson>(host_);
    std::string errors;
    if (!lesson->Load({name, "", text}, errors)) return errors.empty() ? "refused" : errors;
    Reset();
    lesson_ = std::move(lesson);
    lesson_->Start();
    ListenForSteps();
    return {};
}

// While the lesson waits, each step the live clock runs may be the user's step done.
void WebSession::ListenForSteps() {
    // Captures this; it only acts in Waiting, and hands the lesson the live clock.
    host_.stepped = [this] {
        if (lesson_ && lesson_->state() == Lesson::State::Waiting) lesson_->Stepped(pacer_.Clock());
    };
}

bool WebSession::LessonHolds() const {
    // Setting and Showing are the states in which the lesson plays its own lines.
    return lesson_ && (lesson_->state() == Lesson::State::Setting ||
                       lesson_->state() == Lesson::State::Showing);
}

void WebSession::LessonPlay(int64_t realUs) {
    if (!LessonHolds()) return;
    // The lesson's own steps are not the user's: nothing hears them.
    host_.stepped = nullptr;
    constexpr int64_t kChunk = 2000;
    // Setting plays to kPlayAll at once; Showing plays to the lesson's clock plus realUs. Each
    // call is given a budget of 2000.
    if (lesson_->state() == Lesson::State::Setting)
        lesson_->Advance(Lesson::kPlayAll, kChunk);
    else
        lesson_->Advance(lesson_->Clock().nowUs + realUs, kChunk);
    // The lesson's messages are taken and dropped.
    lesson_->TakeMessages();
    ListenForSteps();
    // The live clock takes the lesson's clock only once the lesson stops holding, that is when the
    // user's turn comes.
    if (!LessonHolds()) pacer_.Clock() = lesson_->Clock();
    SwitchTextObserver(true);
}

void WebSession::LessonKey(KeyCode code) {
    // Keys are ignored unless the lesson waits on the user.
    if (lesson_ && lesson_->state() == Lesson::State::Waiting) lesson_->KeyGiven(code);
}

bool WebSession::LessonDo(const std::string& what) {
    if (!lesson_) return false;
    const bool waiting = lesson_->state() == Lesson::State::Waiting;
    // show and skip act only while waiting. An unrecognised word changes nothing but still returns
    // true.
    if (what == "show" && waiting) lesson_->ShowMe(pacer_.Clock());
    if (what == "skip" && waiting) lesson_->Skip(pacer_.Clock());
    if (what == "stop") {
        host_.stepped = nullptr;
        // The lesson's clock is adopted only while it holds, since the live clock was paused
        // during that time.
        if (LessonHolds()) pacer_.Clock() = lesson_->Clock();
        lesson_.reset();
    }
    if (what == "restart") {
        // The lesson is held aside across Reset, which would otherwise destroy it, then started
        // again from the beginning.
        std::unique_ptr<Lesson> lesson = std::move(lesson_);
        Reset();
        lesson_ = std::move(lesson);
        lesson_->Start();
        ListenForSteps();
    }
    return true;
}

std::string WebSession::LessonJson() const {
    if (!lesson_) return "null";
    const Lesson& l = *lesson_;
    // Indexed by the state's integer value, so this order has to follow the order of
    // Lesson::State.
    static const char* const kStates[] = {"setting", "waiting", "showing", "finished"};
    return "{" + Field("title", Text(l.Title())) + Field("step", std::to_string(l.Step())) +
           Field("steps", std::to_string(l.Steps())) + Field("instruction", Text(l.Instruction())) +
           Field("hint", Text(l.Hint())) + Field("explanation", TextArray(l.Explanation())) +
           Field("state", Text(kStates[static_cast<int>(l.state())])) +
           Field("completed", Bool(l.Completed())) + Field("skipped", std::to_string(l.Skipped())) +
           Field("failures", std::to_string(l.Failures().size()), true) + "}";
}
