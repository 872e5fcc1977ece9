// How the window turns real time into the instrument's ticks and steps: the
// 100 ms tick timer, the step timer at the chosen pace (or unpaced slices of
// steps), holding both while a scenario delivers its own, the rates the
// status bar shows, and the window's simulated clock a snapshot keeps.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <cstdint>
#include <functional>

#include "scenario/clock.h"

class QTimer;
class WindowHost;

class StepScheduler : public QObject {
    Q_OBJECT

public:
    // The tick timer runs from creation, whether the instrument is on or off.
    StepScheduler(WindowHost& host, QObject* parent);
    ~StepScheduler() override;

    // Passes per second, 0 unpaced; one of kPaces.
    int pace() const { return pace_; }
    void setPace(int pace);
    // Splash frames or passes a second over the last second, never the two mixed.
    double measuredRate() const { return measuredRate_; }
    // Main-loop passes a second since the main loop began, also within its
    // first second; 0 before it.
    double passRate() const;

    // While held, neither timer runs: a scenario delivers ticks and steps
    // itself, and `clock`, when given, says where the scenario's time stands:
    // clock() gives it, as the window's, while held. Released, both timers go
    // on from the window's clock, the steps at the pace if the instrument is on.
    void hold(bool held, std::function<SimClock()> clock = {});
    bool held() const { return held_; }

    // One tick of the instrument's time base, counted on the window's clock.
    void tick();
    // One instrument step, then the next one is scheduled; false when off.
    bool runStep();
    // Steps back to back until `budgetMs` have passed or no step is due (OFF,
    // a pace set); the pane takes their lines at the end. Unpaced, each turn
    // of the event loop runs one slice, so widgets repaint once a slice.
    void runSlice(int budgetMs);
    // After ON or OFF: the first step one interval after ON, none after OFF.
    void powerPressed(bool on);
    // Stops the instrument where it is: no further step runs.
    void halt();
    // The counts as at program start, after the window is reset.
    void resetCounts();

    // The window's clock now: ticks since the window opened, the time since
    // the last one (real time), and the step schedule; while held, the
    // clock of whoever holds it.
    SimClock clock() const;
    // Ticks go on from `clock`, the next tick and step as far off as they
    // were (a step at most one interval of the window's pace). While held
    // nothing starts: the clock waits for the release.
    void restoreClock(const SimClock& clock);

    QTimer* tickTimer() const { return tickTimer_; }
    QTimer* stepTimer() const { return stepTimer_; }

signals:
    void ticked();   // one tick, from the timer or a scenario
    void stepRan();  // one instrument step
    void paceChanged(int pace);
    // A scenario took the timers, or gave them back.
    void heldChanged(bool held);
    // Once a second: the measured rate, for the status bar.
    void rateMeasured(double rate);

private:
    void stepTimerFired();
    void scheduleNextStep();
    void startTicks();
    void updateRate();

    WindowHost& host_;
    QTimer* tickTimer_;
    QTimer* stepTimer_;
    QTimer* rateTimer_;
    int pace_;
    bool held_ = false;
    // The holder's time, while held.
    std::function<SimClock()> heldClock_;
    int64_t ticks_ = 0;          // ticks since the window opened
    int64_t tickOffsetUs_ = 0;   // a loaded clock's time past its last tick
    QElapsedTimer sinceTick_;    // real time since the last tick, or the load
    uint64_t stepsCounted_ = 0;  // splash frames or passes, whichever ran last
    double measuredRate_ = 0.0;
    QElapsedTimer rateClock_;
    uint64_t passesRun_ = 0;
    QElapsedTimer passClock_;  // from the start of the main loop
};
