/*
 * Drives one ScenarioPlayer for a person. Load checks the source with a throwaway player, Start
 * builds the one that plays, and state() derives Setting, Waiting, Showing or Finished from that
 * player's await state and showing_. While waiting, KeyGiven marks a key pending and Stepped
 * either ends the await when its condition holds or, once the instrument has taken the key,
 * records the step so Hint shows. ShowMe and Skip end the await through Resume, and each Skip adds
 * to skipped_, which Completed needs to be zero.
 */
#include "scenario/lesson.h"

#include "core/sequence.h"
#include "core/state.h"
#include "scenario/explain.h"

namespace {
// A step without a hint of its own still says that the key did not do it.
constexpr const char* kDefaultHint = "Not yet: read the instruction again, or press Show me.";

// Strips spaces, tabs and carriage returns from both ends, so CRLF lines still match; an all-blank
// line gives "".
std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}
}  // namespace

std::string LessonTitle(const std::string& text) {
    static const std::string kTitle = "# title:";
    std::size_t at = 0;
    while (at < text.size()) {
        // A last line without a newline ends at text.size(); end + 1 then passes the end and the
        // loop stops.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = Trimmed(text.substr(at, end - at));
        if (line.rfind(kTitle, 0) == 0) return Trimmed(line.substr(kTitle.size()));
        at = end + 1;
    }
    return {};
}

Lesson::Lesson(ScenarioHost& host, ScenarioFiles* files) : host_(host) {
    options_.quiet = true;
    options_.files = files;
    options_.stopAtAwait = true;
    options_.shownKeyMs = kShownKeyMs;
}

Lesson::~Lesson() = default;

bool Lesson::Load(const ScriptSource& source, std::string& errors) {
    StringOut err;
    // The check writes into out_ and a local error stream, so a failed Load keeps the previous
    // source, title and player as they were.
    ScenarioPlayer check(host_, options_, out_, err);
    const bool ok = check.Load({source});
    errors = err.Take();
    if (!ok) return false;
    source_ = source;
    title_ = LessonTitle(source.text);
    if (title_.empty()) title_ = source.name;
    // A newly loaded lesson is not played yet: with no player, state() reads Finished until Start.
    player_.reset();
    return true;
}

void Lesson::Start() {
    // Drops messages left from an earlier run before the new player starts writing into messages_.
    messages_.Take();
    player_ = std::make_unique<ScenarioPlayer>(host_, options_, out_, messages_);
    player_->Load({source_});
    keyPending_ = false;
    hintStep_ = 0;
    skipped_ = 0;
}

void Lesson::Advance(int64_t untilUs, int64_t budget) {
    const State s = state();
    if (s == State::Setting || s == State::Showing) player_->Advance(untilUs, budget);
}

bool Lesson::Stepped(const SimClock& now) {
    if (state() != State::Waiting) return false;
    if (player_->AwaitHolds()) {
        player_->SetClock(now);
        player_->EndAwait(false);
        keyPending_ = false;
        return true;
    }
    // The key did not meet the condition; once the instrument has consumed it (pendingKey back to
    // KeyNone), this step's hint turns on.
    if (keyPending_ && inst.pendingKey == KeyNone) {
        keyPending_ = false;
        hintStep_ = Step();
    }
    return false;
}

void Lesson::KeyGiven(KeyCode code) {
    if (state() != State::Waiting) return;
    player_->NoteKey(code);
    keyPending_ = true;
}

void Lesson::Resume(const SimClock& now) {
    player_->SetClock(now);
    player_->EndAwait(true);
    keyPending_ = false;
}

void Lesson::ShowMe(const SimClock& now) {
    if (state() != State::Waiting) return;
    showing_ = true;
    Resume(now);
}

void Lesson::Skip(const SimClock& now) {
    if (state() != State::Waiting) return;
    ++skipped_;
    showing_ = false;
    Resume(now);
}

Lesson::State Lesson::state() const {
    if (!player_ || player_->Finished()) return State::Finished;
    const AwaitState& a = player_->Await();
    if (a.waiting) return State::Waiting;
    // A solution played for Skip has showing_ false, so it reads as Setting and the host's loop
    // plays it with kPlayAll rather than at real time.
    return a.solving && showing_ ? State::Showing : State::Setting;
}

const SimClock& Lesson::Clock() const {
    static const SimClock kStart;
    return player_ ? player_->Clock() : kStart;
}

int Lesson::Step() const { return player_ ? player_->Await().step : 0; }

int Lesson::Steps() const { return player_ ? player_->Await().steps : 0; }

std::string Lesson::Instruction() const { return player_ ? player_->Await().say : std::string(); }

std::string Lesson::Hint() const {
    // The hint belongs to the step that recorded it, so moving on changes Step() and hides it
    // until a key fails again.
    if (!player_ || hintStep_ == 0 || hintStep_ != Step() || state() != State::Waiting) return {};
    const std::string& hint = player_->Await().hint;
    return hint.empty() ? kDefaultHint : hint;
}

std::vector<std::string> Lesson::Explanation() const { return ExplainInstrument(inst, seq); }

bool Lesson::Completed() const {
    // A pass with any skipped step does not count as completed, even though the player itself
    // reports kExitPassed.
    return player_ && player_->Finished() && player_->Status() == kExitPassed && skipped_ == 0;
}

const std::vector<PlayFailure>& Lesson::Failures() const {
    static const std::vector<PlayFailure> kNone;
    return player_ ? player_->Failures() : kNone;
}

std::string Lesson::TakeMessages() { return messages_.Take(); }
