// Simulated time, as every host turns it into timer ticks and steps. Times
// are whole microseconds since program start, so every schedule is exact
// integer arithmetic and a run replays to the same frames anywhere.
#pragma once

#include <cstdint>
#include <string>

constexpr int64_t kTickUs = 100000;  // the window's 100 ms timer
constexpr int64_t kTickMs = kTickUs / 1000;
constexpr int64_t kSplashRate = 25;   // splash frames a second
constexpr int64_t kDefaultPace = 10;  // main-loop passes a second
constexpr int64_t kMaxPace = 1000;
constexpr int64_t kMaxRunMs = 86400000;  // one day

// Limits that keep the schedule's arithmetic within 64 bits.
inline constexpr int64_t kMaxClockUs = (int64_t{1} << 53) - 1;  // 285 years
inline constexpr int64_t kMaxStepCount = 9000000000000;
inline constexpr int64_t kMaxStepRate = kMaxPace;

// Where a host's time stands: now (timer ticks fall on every multiple of
// 100 ms), and the step schedule. Steps fall at `rate` a second counted from
// an anchor: the k-th at anchor + k s / rate, rounded down to the
// microsecond, so that no rounding error builds up (at 3 a second every
// third step lands on a whole second).
struct SimClock {
    int64_t nowUs = 0;
    bool stepsActive = false;
    int64_t anchorUs = 0;
    int64_t rate = kSplashRate;
    int64_t count = 0;

    int64_t NextStepUs() const { return anchorUs + count * 1000000 / rate; }
    // ON now: the first splash frame follows one splash interval later.
    void StartSteps();
    // A step was made at atUs; the next one follows at `nextRate` a second.
    void Stepped(int64_t atUs, int64_t nextRate);
};

// The first timer tick after `us`: ticks fall on every multiple of 100 ms.
int64_t NextTickAfter(int64_t us);

// "65s" or "1500ms" in milliseconds; false for any other form. One far too
// long for any run gives INT64_MAX.
bool ParseDuration(const std::string& token, int64_t& ms);
