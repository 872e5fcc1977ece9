// Scenarios in the window: open a .qtr file (menu, drop, command line) and
// play it through the window's own controls with the runner's meaning, in
// real time at a chosen speed; list what failed; record a session.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <sstream>

#include "app/results_window.h"
#include "frames/disk_files.h"
#include "scenario/clock.h"
#include "scenario/script.h"

class QAction;
class QActionGroup;
class QLabel;
class StatusLabel;
class QMenu;
class QTimer;
class QToolButton;
class SessionRecorder;
class StepScheduler;
class WindowHost;
class WindowShell;

// Files as the runner reads them, but only regular ones of a sane size: a
// scenario's `load state` or golden frame on a FIFO must not hold up the window.
class WindowScenarioFiles : public DiskFiles {
public:
    bool ReadUpTo(const std::string& path, std::size_t maxBytes, std::string& bytes,
                  std::string& why) override;
};

class ScenarioPlayerUi : public QObject {
    Q_OBJECT

public:
    enum class State { Idle, Playing, Paused, Finished, Stopped };
    // Speeds offered: times real time, and 0 for as fast as possible.
    static constexpr int kSpeeds[] = {1, 2, 4, 8, 16, 0};
    // How play keeps up with real time, for whatever else plays at this speed:
    // real time turned into play every kFrameMs, the window kept busy at most
    // kSliceMs at once, the clock looked at every kChunk events.
    static constexpr int kFrameMs = 10;
    static constexpr qint64 kSliceMs = 15;
    static constexpr int64_t kChunk = 500;

    // Records sessions with `recorder`; plays through the window's host, which
    // it gives back at the user's hand.
    ScenarioPlayerUi(WindowShell& shell, WindowHost& host, StepScheduler& scheduler,
                     SessionRecorder* recorder);
    ~ScenarioPlayerUi() override;

    // Checks the scenario and plays it from the window's program-start state.
    // A script error is listed and nothing runs: false.
    bool open(const QString& path);
    void pause();
    void resume();
    // The user takes over: play ends here and the window runs on its own.
    void stop();
    void setSpeed(int speed);
    int speed() const { return speed_; }
    // Quiet, failures and the end do not bring up the results window (a
    // demo on a stand); they are listed in it all the same.
    void setQuiet(bool quiet) { quiet_ = quiet; }
    State state() const { return state_; }
    // The runner's exit status once finished (2 after a script error).
    int status() const;
    // Plays on as if realMs of real time had passed at the present speed (as
    // fast as possible: to the end). The play timer calls it with the time
    // that did pass.
    void playFor(qint64 realMs);
    const ScenarioPlayer* player() const { return player_.get(); }
    ScenarioResults* results() const { return results_; }
    SessionRecorder* recorder() const { return recorder_; }
    // What the status bar shows: line and simulated time, or the outcome;
    // then the same in shorter words, for a crowded bar.
    QString progressText() const;
    QStringList progressForms() const;
    // The scenario's simulated clock, as a `save state` at this point of the
    // scenario would hold it: what a snapshot of the window keeps while a
    // scenario plays.
    SimClock clock() const;

    QAction* OpenAction;
    QAction* PauseAction;  // pause and resume
    QAction* StopAction;
    QAction* RecordAction;  // start and stop recording
    QMenu* SpeedMenu;
    StatusLabel* ProgressLabel;
    StatusLabel* RecordLabel;  // while a session is recorded
    // How long the outcome or the stop stays in the status bar.
    static constexpr int kOutcomeShownMs = 15000;

signals:
    // Played to the end, or stopped by a script or run-time error.
    void finished(int status);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTimer();
    void advance(int64_t untilUs, bool toEnd);
    void afterAdvance();
    void takeOver();
    void updateControls();
    void toggleRecording();
    void chooseAndOpen();
    void startTimer();
    void releaseTimers();
    // The outcome in the results window: a pass is said in the status bar
    // alone (its progress label), what went wrong is listed and shown.
    void showOutcome();

    WindowShell& shell_;
    // The window whose drops it takes, kept apart from the shell: its event
    // filter still hears events while the window is being destroyed.
    QWidget* window_;
    WindowHost& host_;
    StepScheduler& scheduler_;
    WindowScenarioFiles files_;
    RunOptions runOptions_;
    std::ostringstream messages_;  // the player's messages, passed on as they come
    std::unique_ptr<ScenarioPlayer> player_;
    std::size_t failuresShown_ = 0;
    State state_ = State::Idle;
    int exitStatus_ = 0;
    bool scriptError_ = false;  // the last scenario did not get past its check
    QString scenario_;
    int speed_ = 1;
    bool quiet_ = false;
    QTimer* timer_;
    // The outcome or the stop leaves the status bar after a while; the
    // results window keeps it.
    QTimer* outcomeTimer_;
    State shownState_ = State::Idle;
    bool outcomeExpired_ = false;
    QElapsedTimer clock_;  // real time since the last advance
    QActionGroup* speedGroup_;
    QToolButton* pauseButton_;
    QToolButton* stopButton_;
    ScenarioResults* results_;
    SessionRecorder* recorder_;
};
