// Scenario scripts: one command a line, all checked before any runs, then
// played against the instrument through the same handlers as the window,
// headless at once or in the window piece by piece.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scenario/clock.h"
#include "scenario/files.h"
#include "scenario/scenario_host.h"

struct Coverage;

struct RunOptions {
    bool quiet = false;          // no progress or summary lines
    bool updateGoldens = false;  // expect-frame writes a changed or missing golden and passes
    // Where files are read and written, and how frames become pictures; none
    // when unset.
    ScenarioFiles* files = nullptr;
    // When set, `dump frame FILE.pbm` hands the resolved path and the dots
    // here instead of writing the file.
    std::function<void(const std::string& path, const std::vector<uint8_t>& dots)> frameSink;
    // When set, RunScripts tells each frame the instrument shows, with the
    // simulated clock, and the clock once the run ends.
    std::function<void(const uint8_t* frame, int64_t nowUs)> frameShown;
    std::function<void(int64_t nowUs)> ended;
    // When set, RunScripts marks there what each event reaches.
    Coverage* coverage = nullptr;
    // A lesson taught to a person: each `await` stops until the host says the
    // user did the step or asks for its solution (see lesson.h). Otherwise the
    // solution plays at once and the condition is checked after it.
    bool stopAtAwait = false;
    // While a solution is shown to a person: simulated time after each of
    // its keys, so a watcher sees one key at a time.
    int64_t shownKeyMs = 0;
};

// Where a lesson stands: the `say` and `await` lines the player met.
struct AwaitState {
    int steps = 0;         // awaits in all the scripts
    int step = 0;          // the await met last, from 1; 0 before the first
    int line = 0;          // its line
    bool waiting = false;  // stopped there for the user (RunOptions::stopAtAwait)
    bool solving = false;  // playing its solution block
    std::string say;       // the last `say`
    std::string hint;      // the await's hint; "" when it has none
};

struct ScriptSource {
    std::string name;  // as messages name it
    std::string dir;   // the script's paths are relative to it; "" for here
    std::string text;
};

// Exit statuses.
constexpr int kExitPassed = 0;
constexpr int kExitFailed = 1;  // an expectation failed
constexpr int kExitError = 2;   // a script error: nothing, or not all, ran

// A failed expectation: where, and what the window's results list shows.
struct PlayFailure {
    std::string script;
    int line = 0;
    std::string expected;
    std::string found;
    std::string message;  // as printed after SCRIPT:LINE:
    // expect-frame: the caption naming the golden, and both frames (the
    // expected one empty when the golden was unreadable), for pictures.
    std::string caption;
    std::vector<uint8_t> expectedFrame, actualFrame;
    // The actual frame's text lines in reading order, when the screen's text
    // is recorded; "" otherwise.
    std::string actualText;
};

// Where a player's text goes: a stream (the runner, the window), or a host's
// own sink. The player itself writes no stream, so a host without one (a
// browser's) carries none of their weight.
class TextOut {
public:
    virtual ~TextOut() = default;
    virtual void Write(const std::string& text) = 0;
    // The text so far reaches its reader now (a dump, an echo).
    virtual void Flush() {}
};

// Text kept in memory, for a host that shows it later.
class StringOut : public TextOut {
public:
    void Write(const std::string& text) override { text_ += text; }
    const std::string& Text() const { return text_; }
    // The text so far, leaving none.
    std::string Take() { return std::exchange(text_, {}); }

private:
    std::string text_;
};

// Plays checked scripts one after another against a host, state carrying
// over. The caller sets the instrument's Host and its start state. Echo and
// dumps go to `out`; messages to `err`.
class ScenarioPlayer {
public:
    ScenarioPlayer(ScenarioHost& host, const RunOptions& options, std::ostream& out,
                   std::ostream& err);
    ScenarioPlayer(ScenarioHost& host, const RunOptions& options, TextOut& out, TextOut& err);
    ~ScenarioPlayer();
    ScenarioPlayer(const ScenarioPlayer&) = delete;
    ScenarioPlayer& operator=(const ScenarioPlayer&) = delete;

    // Checks every script; false after printing each error, and nothing plays.
    // Loading again drops what was left of the scripts before and plays the
    // new ones from here: the clock, the counts and the failures go on.
    bool Load(const std::vector<ScriptSource>& scripts);
    // Plays on until the simulated clock would pass untilUs inside a `run`
    // or at a `tick` (the clock then stands at untilUs), or after about
    // `budget` events (ticks, steps, commands), or to the end. Each call plays
    // at least one event or command, or brings the clock to untilUs. True
    // while something is left to play.
    bool Advance(int64_t untilUs, int64_t budget = std::numeric_limits<int64_t>::max());

    bool Finished() const;
    // The exit status: kExitPassed until a failure, kExitError after a
    // script or run-time error.
    int Status() const;
    int64_t NowUs() const;  // the simulated clock
    // The whole simulated clock, its step schedule included: what `save
    // state` would save now.
    const SimClock& Clock() const;
    // The clock from elsewhere (a window's, a snapshot's, a host that ran the
    // instrument meanwhile): play goes on from it.
    void SetClock(const SimClock& clock);
    // The line in progress or next; 0 once finished.
    std::string ScriptName() const;
    int LineNumber() const;
    const std::vector<PlayFailure>& Failures() const;
    int Expectations() const;

    // Lessons. The await met last, and whether play stopped there.
    const AwaitState& Await() const;
    // While waiting: the await's condition holds now.
    bool AwaitHolds() const;
    // A key given outside the script (the user's), for `await key`.
    void NoteKey(KeyCode code);
    // While waiting: go on, after the solution block (the user did the step:
    // it counts as an expectation held), or into it (solve: the solution
    // plays, then the condition is checked as headless).
    void EndAwait(bool solve);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The words of `key`, with the codes they give.
struct KeyWordEntry {
    const char* word;
    KeyCode code;
};
inline constexpr KeyWordEntry kKeyWords[] = {{"enter", KeyEnter},
                                             {"cw", KeyKnobCw},
                                             {"ccw", KeyKnobCcw},
                                             {"left", KeyLeft},
                                             {"right", KeyRight}};
// The word of a key code; nullptr for KeyNone.
const char* KeyWord(KeyCode code);

// Checks every script, then runs them one after another from program start
// against the model of the window, state carrying over. With `failures`,
// hands over each failed expectation.
int RunScripts(const std::vector<ScriptSource>& scripts, const RunOptions& options,
               std::ostream& out, std::ostream& err, std::vector<PlayFailure>* failures = nullptr);

// The golden frames the script's expect-frame lines name, resolved as a run
// resolves them; false after printing each error when the script is bad.
bool GoldenPaths(const ScriptSource& script, std::vector<std::string>& paths, std::ostream& err);

// One line a command, "  USAGE  what it does", for --help.
std::string CommandSummary();
