// The page's one instrument: the window as the runner models it (lamp,
// pane, sliders, boxes), its live clock, and a scenario playing on it.
// Everything the page does goes through here, so what the API sees is what
// the page shows. Built only for the browser.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scenario/lesson.h"
#include "scenario/model_host.h"
#include "scenario/pacer.h"
#include "scenario/script.h"
#include "web/memory_files.h"

class WebHost : public ModelHost {
public:
    bool Step() override;
    void PresentFrame() override;

    void Key(KeyCode code) override;

    uint64_t framesShown = 0;  // since the page loaded
    // Keys a scenario, a lesson or the demo gave (not the page's own calls),
    // as words, for the face to show them pressed; the page takes them.
    bool userKey = false;
    std::string playedKeys;
    // Hears each step the live clock ran (a lesson waiting on the user).
    std::function<void()> stepped;
};

class WebSession {
public:
    WebSession();

    // Program start with the sliders on the ground.
    void Reset();
    WebHost& Host() { return host_; }
    Pacer& Live() { return pacer_; }

    // The scenario commands of those names on the live clock; "" or the error.
    std::string Tick(int64_t count);
    std::string Step(int64_t count);
    std::string Run(int64_t ms, int64_t pace);

    std::string SlidersJson() const;
    std::string KeyHelpJson() const;
    std::string TextJson() const;
    std::string Snapshot() const;
    // {"ok": bool, "message": "..."}: all or nothing.
    std::string Restore(const std::string& text);

    // A scenario from program start, as the runner plays it; false when the
    // script was refused (the outcome then says why).
    bool PlayBegin(const std::string& name, const std::string& text, bool hashes);
    // On until the scenario's clock passes untilUs or about `budget` events
    // have run; true while there is more.
    bool PlayAdvance(int64_t untilUs, int64_t budget);
    bool Playing() const { return player_ != nullptr; }
    int64_t PlayNowUs() const;
    // {"status", "messages", "failures", "frames", "files", "script", "line"}
    std::string PlayOutcome() const;
    // Ends the play, stopped with that word unless it is ""; the live clock
    // goes on from the scenario's.
    void PlayEnd(const std::string& stopped);
    MemoryFiles& Files() { return files_; }

    // A lesson from program start on the live clock; "" or its errors.
    std::string LessonBegin(const std::string& name, const std::string& text);
    // Plays the lesson's own lines: between steps at once, a shown solution
    // up to realUs of real time since the last call; the live clock goes on
    // from the lesson's when the user's turn comes.
    void LessonPlay(int64_t realUs);
    // True while the lesson plays its own lines: the live clock waits.
    bool LessonHolds() const;
    // A key the user gave, after the instrument got it.
    void LessonKey(KeyCode code);
    // "show", "skip", "restart" or "stop"; false with no lesson.
    bool LessonDo(const std::string& what);
    // {"title", "step", "steps", "instruction", "hint", "explanation",
    //  "state", "completed", "skipped", "failures"}; null with no lesson.
    std::string LessonJson() const;

private:
    void ListenForSteps();

    WebHost host_;
    Pacer pacer_{host_};
    MemoryFiles files_;
    // What the runner would print, its two streams as one.
    StringOut said_;
    std::unique_ptr<ScenarioPlayer> player_;
    std::vector<std::string> hashes_;
    int status_ = kExitPassed;
    std::vector<PlayFailure> failures_;
    bool stopped_ = false;
    std::unique_ptr<Lesson> lesson_;
};
