// A lesson: a scenario that teaches one behaviour, played for a person. Its
// `say` lines instruct, each `await` waits for the user to do a step on the
// instrument's own keys and knob, and its solution block does the step when
// asked. Every host drives it with the same calls: the window's lesson panel
// and a browser page alike.
//
//   Load(source, errors)        once: the lesson is checked
//   Start()                     from program start (the host reset first);
//                               again for Restart
//   then, over and over:
//     state() == Setting        Advance(kPlayAll, budget): the lines between
//                               steps, as fast as the host likes, its timers held
//     state() == Showing        Advance(Clock().nowUs + elapsed real time, budget):
//                               the solution, at real time, timers held
//     state() == Waiting        the host runs the instrument itself from
//                               Clock(), at its own pace; after each step it
//                               ran, Stepped(hostClock); after each key the user gave,
//                               KeyGiven(code); ShowMe(hostClock) and
//                               Skip(hostClock) on request
//     state() == Finished       Completed() says whether it counts as done
//   and for the panel: Title(), Step() of Steps(), Instruction(), Hint(),
//   Explanation(), Failures(), TakeMessages().
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "scenario/script.h"

// The title of a lesson's text: its first `# title:` line; "" without one.
std::string LessonTitle(const std::string& text);

class Lesson {
public:
    enum class State {
        Setting,   // playing the lines between steps
        Waiting,   // the user's turn
        Showing,   // playing a step's solution in front of the user
        Finished,  // played to the end, or stopped by an error
    };
    // While a solution is shown: simulated time after each of its keys.
    static constexpr int64_t kShownKeyMs = 700;
    static constexpr int64_t kPlayAll = std::numeric_limits<int64_t>::max();

    explicit Lesson(ScenarioHost& host, ScenarioFiles* files = nullptr);
    ~Lesson();
    Lesson(const Lesson&) = delete;
    Lesson& operator=(const Lesson&) = delete;

    // Checks the lesson; false with each error on a line of its own.
    bool Load(const ScriptSource& source, std::string& errors);
    // Plays from the first line. The host stands at program start.
    void Start();
    // Plays on up to untilUs of simulated time and about `budget` events;
    // nothing while waiting or finished.
    void Advance(int64_t untilUs, int64_t budget = std::numeric_limits<int64_t>::max());
    // While waiting, after each step the host ran: true when the step's
    // condition holds, and the lesson goes on from `now`, the host's clock.
    // A key the instrument has handled while the condition still fails
    // brings up the hint.
    bool Stepped(const SimClock& now);
    // While waiting: a key the user gave, after the instrument got it.
    void KeyGiven(KeyCode code);
    // While waiting: the step's solution plays in front of the user, or at
    // once (Skip: the step counts as skipped). `now` is the host's clock,
    // from which play goes on.
    void ShowMe(const SimClock& now);
    void Skip(const SimClock& now);

    State state() const;
    // The lesson's clock: where the host's goes on from while waiting.
    const SimClock& Clock() const;
    std::string Title() const { return title_; }
    int Step() const;   // the step in progress, from 1; 0 before the first
    int Steps() const;  // every step of the lesson
    std::string Instruction() const;
    // The step's hint once a key did not do it; "" before.
    std::string Hint() const;
    // What the instrument is doing, in plain words, a sentence a line.
    std::vector<std::string> Explanation() const;
    // Played to the end with every step done or shown, none skipped, and
    // every check held.
    bool Completed() const;
    int Skipped() const { return skipped_; }
    const std::vector<PlayFailure>& Failures() const;
    // The player's messages since the last call (run-time errors, notes).
    std::string TakeMessages();

private:
    void Resume(const SimClock& now);

    ScenarioHost& host_;
    RunOptions options_;
    ScriptSource source_;
    std::string title_;
    StringOut out_, messages_;
    std::unique_ptr<ScenarioPlayer> player_;
    bool keyPending_ = false;  // a key given while waiting, not yet handled
    int hintStep_ = 0;         // the step whose hint shows
    bool showing_ = false;     // the solution playing is shown, not skipped
    int skipped_ = 0;
};
