/*
 * Turns the state record and the run's sequence into a few English sentences. There is always a
 * power line, and while running a flight line, a landing line in flight or a take-off line on the
 * ground, and an alarm line. Each helper reads only its arguments, and the constants here are the
 * counts the sentences quote. Speeds are formatted in the display's unit through FormatAmount.
 */
#include "scenario/explain.h"

#include <cstdint>

#include "fly/units.h"
#include "screens/screens.h"

namespace {

// The number of splash frames the power line quotes.
constexpr int kSplashFrames = 80;
// Flight passes quoted as one flight minute.
constexpr int kPassesPerMinute = 60;
// Passes without a slow tick quoted for a landing.
constexpr int kLandingPasses = 30;
// Timer ticks quoted for one slow tick.
constexpr int kTicksPerSlowTick = 20;

// A speed as the display shows it: speeds and limits are held in its unit.
// Any unit code beyond knots computes in mph, so it reads as mph.
std::string Speed(const InstrumentState& st, uint32_t amount) {
    // Unit codes 0 to 2 are passed through; any higher code is formatted as code 0.
    return FormatAmount(Quantity::Airspeed, amount, st.asiUnit <= 2 ? st.asiUnit : 0);
}

// "1 h 05 min", as the flight screen shows 01:05.
std::string FlightTime(const InstrumentState& st) {
    // Minutes below 10 get a leading zero: 1 h and 5 min reads "1 h 05 min".
    const int minutes = st.flightMinutes;
    return std::to_string(st.flightHours) + " h " + (minutes < 10 ? "0" : "") +
           std::to_string(minutes) + " min";
}

// Singular only for exactly 1: 0 reads "0 passes".
std::string Count(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The timer raises the slow tick on its 20th tick; a count already past that
// (set by hand) raises it on the next one.
std::string TicksToSlowTick(const InstrumentState& st) {
    // For example, a count of 5 gives 15 ticks; a count of 19 or more gives 1.
    const int ticks =
        st.slowTickCount >= kTicksPerSlowTick - 1 ? 1 : kTicksPerSlowTick - st.slowTickCount;
    return Count(ticks, "timer tick", "timer ticks");
}

// Off and Splash return at once; Running falls through to name the pass and the screen.
std::string PowerLine(const InstrumentState& st, const Sequence& run) {
    switch (run.power) {
    case Power::Off: return "Off: nothing runs until ON.";
    case Power::Splash:
        return "Splash: " + std::to_string(run.splashFrames) + " of " +
               std::to_string(kSplashFrames) + " frames drawn, then the main loop.";
    case Power::Running: break;
    }
    // A null name, for a screen not in the table, reads "no known screen".
    const char* screen = NameOfScreen(st.currentScreen);
    return "Running: pass " + std::to_string(run.passes) + " since ON, on " +
           (screen != nullptr ? screen : "no known screen") + ".";
}

std::string FlightLine(const InstrumentState& st) {
    // Only inFlight == 1 counts as flying. On the ground, a zero clock says nothing about a last
    // flight.
    if (st.inFlight != 1) {
        if (st.flightHours == 0 && st.flightMinutes == 0) return "On the ground.";
        return "On the ground; the last flight lasted " + FlightTime(st) + ".";
    }
    return "In flight for " + FlightTime(st) + " and " +
           Count(st.flightPassCount, "pass", "passes") + " (" + std::to_string(kPassesPerMinute) +
           " passes make a flight minute); " +
           (st.flightLogged != 0 ? "logged, the log hears of every minute."
                                 : "the log hears of it once its first minute is full.");
}

// Only a run of passes without a slow tick lands: the speed plays no part.
std::string LandingLine(const InstrumentState& st) {
    // A pending slow tick is checked before the countdown, because it restarts the count whatever
    // the countdown holds.
    if (st.slowTick == 1)
        return "Landing: a slow tick has come; the next pass starts the count of " +
               std::to_string(kLandingPasses) + " passes without one again.";
    if (st.landingCountdown == 0)
        return "Landing: no countdown runs; the next slow tick, in " + TicksToSlowTick(st) +
               ", starts one of " + std::to_string(kLandingPasses) + " passes.";
    return "Landing: the flight ends after " +
           Count(st.landingCountdown, "more pass", "more passes") +
           " without a slow tick; the next slow tick, in " + TicksToSlowTick(st) +
           ", starts the count again.";
}

// The flight clock tests the speed the pass before read, and only in a pass
// that finds the slow tick raised; on the ground nothing lowers it again.
std::string TakeoffLine(const InstrumentState& st) {
    // Any value other than 1 means detection is off.
    if (st.flightAutoDetect != 1)
        return "Take-off detection is off: a flight starts by hand (the left key on the main "
               "display, then START).";
    const std::string need = Speed(st, st.takeoffSpeed);
    const std::string tick = "the next slow tick, in " + TicksToSlowTick(st);
    // Reaching the speed exactly counts as reaching it (>=).
    if (st.airspeed >= st.takeoffSpeed) {
        const std::string reached =
            "Take-off: " + Speed(st, st.airspeed) + " reaches the " + need + " it needs; ";
        if (st.slowTick == 1) return reached + "the flight starts on the next pass.";
        return reached + "waiting for " + tick + ", then the flight starts on the next pass.";
    }
    // Reached only when airspeed is below takeoffSpeed, so the divisor is above zero. The value is
    // widened to 64 bits before multiplying and truncated: 45 of 60 gives 75 %.
    const uint64_t percent = uint64_t{st.airspeed} * 100 / st.takeoffSpeed;
    const std::string waiting = "Take-off: waiting for " + need + ", now " +
                                Speed(st, st.airspeed) + " (" + std::to_string(percent) + " %)";
    if (st.slowTick == 1)
        return waiting + "; the flight starts on the pass after the one that reads it.";
    return waiting + ", and for " + tick + "; the flight starts on the pass after both.";
}

std::string AlarmLine(const InstrumentState& st) {
    const std::string now = Speed(st, st.airspeed);
    // The instrument's own conditions: strict, in the display's unit, the
    // low limit only in flight.
    const bool high = st.highAlarmOn == 1 && st.airspeed > st.highAlarmSpeed;
    // The low limit applies only in flight, and both limits compare strictly.
    const bool low = st.lowAlarmOn == 1 && st.inFlight == 1 && st.airspeed < st.lowAlarmSpeed;
    if (!high && !low) {
        // Raised earlier but crossing no limit now.
        if (st.alarmActive != 0)
            return "Speed alarm raised by the last reading; " + now +
                   " crosses no limit now, so the next pass clears it.";
        std::string s = "No speed alarm: " + now;
        s += st.highAlarmOn == 1 ? ", not above the high limit of " + Speed(st, st.highAlarmSpeed)
                                 : ", the high limit is off";
        if (st.lowAlarmOn != 1)
            s += ", the low limit is off";
        else if (st.inFlight == 1)
            s += ", not below the low limit of " + Speed(st, st.lowAlarmSpeed);
        else
            s += ", the low limit of " + Speed(st, st.lowAlarmSpeed) + " counts only in flight";
        return s + ".";
    }
    std::string why;
    if (high) why = now + " is above the high limit of " + Speed(st, st.highAlarmSpeed);
    if (low) {
        if (high) why += ", and ";
        why += now + " is below the low limit of " + Speed(st, st.lowAlarmSpeed) + " in flight";
    }
    // Both limits at once can happen only if the low limit lies above the high one.
    const std::string title = high && low ? "Speed alarm"
                              : high      ? "High-speed alarm"
                                          : "Low-speed alarm";
    // Due: the condition holds, but the alarm is not yet raised.
    if (st.alarmActive == 0) return title + " due: " + why + "; the next pass raises it.";
    if (st.alarmAcknowledged != 0)
        return title + ": " + why +
               "; acknowledged: the lamp stays dark, the figure blinks until the speed is back "
               "within the limit.";
    return title + ": " + why +
           "; not acknowledged: the lamp blinks until the first key on the main display "
           "acknowledges it.";
}

}  // namespace

// Only the power line when not running; otherwise four lines in a fixed order.
std::vector<std::string> ExplainInstrument(const InstrumentState& st, const Sequence& run) {
    std::vector<std::string> lines{PowerLine(st, run)};
    if (run.power != Power::Running) return lines;
    lines.push_back(FlightLine(st));
    lines.push_back(st.inFlight == 1 ? LandingLine(st) : TakeoffLine(st));
    lines.push_back(AlarmLine(st));
    return lines;
}
