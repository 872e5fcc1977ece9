// The control protocol: another program (a test in any language) drives the
// instrument one request at a time, as JSON lines. Each request is an object
// with an "id" and a "cmd": a line of the scenario language, played as a
// script plays it, or one of the protocol's own words (frame, text, state,
// snapshot, restore, subscribe). Each gets one reply line with its id; events
// come as lines of their own once subscribed to. Both hosts serve it: the
// runner on its standard input and output, the window on a local socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "scenario/clock.h"
#include "scenario/files.h"
#include "scenario/scenario_host.h"

// A restore carries a snapshot, about 10 KB; a far longer line is refused
// unread.
inline constexpr std::size_t kMaxRequestBytes = std::size_t{1} << 20;

class ControlSession {
public:
    // One reply or event, a line of JSON without its newline.
    using Send = std::function<void(const std::string& line)>;

    // Drives `host`, whose program state is the instrument's now, from
    // `clock`; files and frame pictures through `files`.
    ControlSession(ScenarioHost& host, ScenarioFiles& files, const SimClock& clock, Send send);
    ~ControlSession();
    ControlSession(const ControlSession&) = delete;
    ControlSession& operator=(const ControlSession&) = delete;

    // A request line, without its newline. Requests are answered in order:
    // at once, or by Advance when one before it, or it, takes simulated time.
    void Take(const std::string& line);
    // A line over kMaxRequestBytes, of which nothing was kept: refused in turn.
    void TakeTooLong();
    // Plays the request in progress until the simulated clock would pass
    // untilUs, or after about `budget` events, then those after it. True
    // while a request waits for time.
    bool Advance(int64_t untilUs, int64_t budget = std::numeric_limits<int64_t>::max());
    bool Busy() const;

    // Where time stands: what a snapshot of the host holds now.
    SimClock Clock() const;

    // The host tells of each frame it presents and of each time the
    // instrument sets the lamp, for the events a client subscribed to.
    void FramePresented();
    void LampSet(bool bright);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The bytes as base64 (RFC 4648, padded).
std::string Base64(const std::string& bytes);
