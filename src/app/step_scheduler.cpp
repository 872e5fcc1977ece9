#include "app/step_scheduler.h"

#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/pace.h"
#include "app/window_host.h"
#include "core/sequence.h"

namespace {
// Unpaced, steps run back to back for about one frame of a 60 Hz screen
// between two turns of the event loop.
constexpr int kUnpacedSliceMs = 16;
constexpr int kRateEveryMs = 1000;

QTimer* PreciseTimer(QObject* parent, const char* name) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setTimerType(Qt::PreciseTimer);
    return timer;
}
}  // namespace

StepScheduler::StepScheduler(WindowHost& host, QObject* parent)
    : QObject(parent), host_(host), pace_(static_cast<int>(kDefaultPace)) {
    setObjectName(QStringLiteral("StepScheduler"));
    stepTimer_ = PreciseTimer(this, "StepTimer");
    connect(stepTimer_, &QTimer::timeout, this, &StepScheduler::stepTimerFired);
    tickTimer_ = PreciseTimer(this, "TickTimer");
    connect(tickTimer_, &QTimer::timeout, this, &StepScheduler::tick);
    sinceTick_.start();
    tickTimer_->start(static_cast<int>(kTickMs));

    rateTimer_ = new QTimer(this);
    connect(rateTimer_, &QTimer::timeout, this, &StepScheduler::updateRate);
    rateTimer_->start(kRateEveryMs);
    rateClock_.start();
}

StepScheduler::~StepScheduler() { stepTimer_->stop(); }

void StepScheduler::setPace(int pace) {
    if (pace == pace_) return;
    pace_ = pace;
    // A new pace takes effect from now, not at the next step.
    if (stepTimer_->isActive()) stepTimer_->start(StepIntervalMs(seq.power, pace_));
    emit paceChanged(pace_);
}

double StepScheduler::passRate() const {
    if (seq.power != Power::Running || !passClock_.isValid()) return 0.0;
    const qint64 ms = passClock_.elapsed();
    return ms > 0 ? static_cast<double>(passesRun_) * 1000.0 / static_cast<double>(ms) : 0.0;
}

void StepScheduler::tick() {
    Timer1Timer();
    ++ticks_;
    tickOffsetUs_ = 0;
    sinceTick_.restart();
    // A loaded clock's first tick came early or late; the rest keep 100 ms.
    if (tickTimer_->interval() != kTickMs) tickTimer_->setInterval(static_cast<int>(kTickMs));
    emit ticked();
}

void StepScheduler::hold(bool held, std::function<SimClock()> clock) {
    const bool changed = held != held_;
    held_ = held;
    heldClock_ = held ? std::move(clock) : nullptr;
    if (held) {
        tickTimer_->stop();
        stepTimer_->stop();
    } else {
        startTicks();
        sinceTick_.restart();
        if (seq.power != Power::Off) stepTimer_->start(StepIntervalMs(seq.power, pace_));
    }
    if (changed) emit heldChanged(held);
}

// The next tick as far off as the clock's phase says: a whole interval
// unless a loaded clock stands between two ticks.
void StepScheduler::startTicks() {
    tickTimer_->start(static_cast<int>((kTickUs - tickOffsetUs_ + 999) / 1000));
}

void StepScheduler::powerPressed(bool on) {
    if (!on) {
        if (seq.power == Power::Off) stepTimer_->stop();
        return;
    }
    // A restart's splash frames are not counted as passes of the run before.
    stepsCounted_ = 0;
    rateClock_.restart();
    // The first step comes one interval after ON, also when ON restarts a run.
    if (!held_) stepTimer_->start(StepIntervalMs(seq.power, pace_));
}

bool StepScheduler::runStep() {
    const Power before = seq.power;
    if (!host_.instrumentStep()) {
        stepTimer_->stop();
        return false;
    }
    emit stepRan();
    if (before == Power::Running) {
        ++passesRun_;
        ++stepsCounted_;
    } else if (seq.power == Power::Running) {
        // The splash is over: the meters count passes from here.
        passesRun_ = 0;
        passClock_.start();
        stepsCounted_ = 0;
        rateClock_.restart();
    } else {
        ++stepsCounted_;
    }
    scheduleNextStep();
    return true;
}

// Paced, one step a timeout. Unpaced, a slice of steps a timeout: the widgets
// repaint once a slice instead of once a pass (no screen shows more), and
// events, keys and clicks among them, still reach the instrument at the end of
// a step, between two slices.
void StepScheduler::stepTimerFired() {
    if (pace_ != 0)
        runStep();
    else
        runSlice(kUnpacedSliceMs);
}

void StepScheduler::runSlice(int budgetMs) {
    QElapsedTimer slice;
    slice.start();
    host_.beginSlice();
    do runStep();
    while (pace_ == 0 && stepTimer_->isActive() && !slice.hasExpired(budgetMs));
    host_.endSlice();
}

// A repeating timer keeps the pace exact on average; its interval changes only
// when the power state calls for another one.
void StepScheduler::scheduleNextStep() {
    if (seq.power == Power::Off || held_) {
        stepTimer_->stop();
        return;
    }
    const int interval = StepIntervalMs(seq.power, pace_);
    if (!stepTimer_->isActive() || stepTimer_->interval() != interval) stepTimer_->start(interval);
}

void StepScheduler::halt() {
    stepTimer_->stop();
    if (seq.power != Power::Off) Button2Click();
}

void StepScheduler::resetCounts() {
    passesRun_ = 0;
    stepsCounted_ = 0;
}

SimClock StepScheduler::clock() const {
    if (held_ && heldClock_) return heldClock_();
    SimClock c;
    // Held, the window's time moves only with the scenario's ticks.
    const int64_t real = held_ ? 0 : sinceTick_.nsecsElapsed() / 1000;
    const int64_t past = std::min<int64_t>(tickOffsetUs_ + real, kTickUs - 1);
    c.nowUs = std::min(ticks_ * kTickUs + past, kMaxClockUs);
    const int remainingMs = stepTimer_->remainingTime();
    c.stepsActive = stepTimer_->isActive() && remainingMs >= 0;
    // Unpaced comes closest to the runner's fastest pace.
    c.rate = pace_ == 0 ? kMaxStepRate : seq.power == Power::Splash ? kSplashRate : pace_;
    c.anchorUs =
        c.stepsActive ? std::min(c.nowUs + int64_t{remainingMs} * 1000, kMaxClockUs) : c.nowUs;
    c.count = 0;
    return c;
}

void StepScheduler::restoreClock(const SimClock& c) {
    stepTimer_->stop();
    ticks_ = c.nowUs / kTickUs;
    tickOffsetUs_ = c.nowUs % kTickUs;
    sinceTick_.restart();
    // A scenario holds the timers: its own ticks and steps go on from here.
    if (held_) return;
    startTicks();
    if (seq.power == Power::Off) return;
    // The next step as far off as it was, at most one step of the window's pace.
    const int regular = StepIntervalMs(seq.power, pace_);
    int next = regular;
    if (c.stepsActive) {
        const int64_t nextUs = c.anchorUs + c.count * 1000000 / c.rate;
        next = static_cast<int>(std::clamp<int64_t>((nextUs - c.nowUs) / 1000, 0, regular));
    }
    stepTimer_->start(next);
}

void StepScheduler::updateRate() {
    const qint64 ms = rateClock_.restart();
    measuredRate_ =
        ms > 0 ? static_cast<double>(stepsCounted_) * 1000.0 / static_cast<double>(ms) : 0.0;
    stepsCounted_ = 0;
    emit rateMeasured(measuredRate_);
}
