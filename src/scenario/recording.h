// A session in the window written as a scenario: its events as commands,
// and the timer ticks and steps between them as `tick N` and `step N` in the
// order they came, so the runner replays it to the same frames.
#pragma once

#include <cstdint>
#include <string>

#include "scenario/scenario_host.h"

// The first lines of a recording: a comment naming the program, the date and
// the pace the session ran at.
std::string RecordingHeader(const std::string& version, const std::string& date, int pace);

// Commands that bring a runner at program start to where the window stands
// now: the sliders and boxes, then every instrument field that is not as at
// program start (the channels always). The frame buffer is left out: the
// next step draws it anew. Counts since program start (hooks, comm lines)
// cannot be set and start from 0 in a replay.
std::string StartStateCommands(const ScenarioHost& host);

// What an event command was in the window, in the window's words: "ON",
// "the Enter key", "the knob turned clockwise", "the airspeed slider to 300",
// "KeyFast ticked"; the command itself for any other line.
std::string EventInWords(const std::string& command);

// Gathers ticks and steps into runs; each call returns the text that is
// complete, ready to append to the file.
class RecordingWriter {
public:
    std::string Tick() { return Count(Kind::Tick); }
    std::string Step() { return Count(Kind::Step); }
    // An event: the run before it, then its command line, after a comment
    // line when one is given.
    std::string Event(const std::string& command, const std::string& comment = {}) {
        return Flush() + (comment.empty() ? "" : "# " + comment + "\n") + command + "\n";
    }
    // The run gathered so far; the next tick or step starts a new one.
    std::string Flush();

private:
    enum class Kind : uint8_t { None, Tick, Step };
    std::string Count(Kind kind);
    Kind kind_ = Kind::None;
    int64_t count_ = 0;
};
