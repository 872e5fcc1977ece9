// A flight played over and over for a stand, optionally on the big LCD in
// full screen, through the window's scenario player. The first key, click
// or wheel turn of a visitor only ends the round: the instrument is theirs
// from the next one on; a shortcut starts the demo again.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class QAction;
class QTimer;
class ScenarioPlayerUi;
class WindowHost;
class WindowShell;

class DemoMode : public QObject {
    Q_OBJECT

public:
    enum class State { Off, Playing, Paused };
    // Between two rounds the last picture stays this long.
    static constexpr int kRoundGapMs = 2000;

    DemoMode(WindowShell& shell, WindowHost& host, ScenarioPlayerUi* player);

    // Plays the scenario from the window as created, again and again. False
    // when it cannot be played: the player's results window says why.
    bool start(const QString& path, bool fullScreen);
    // The visitor takes over: the round ends where it is, the window runs
    // on its own and the LCD leaves full screen.
    void pause();
    // Starts the demo again from the flight's beginning.
    bool resume();
    State state() const { return state_; }
    // Rounds begun since start.
    int rounds() const { return rounds_; }

    QAction* DemoAction;            // choose a file, play in the window
    QAction* DemoFullScreenAction;  // choose a file, play on the full-screen LCD
    QAction* ResumeAction;          // after a pause

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(bool fullScreen);
    bool beginRound();
    void onFinished(int status);
    void setState(State state);
    void watchInput();
    void endSwallow();

    WindowShell& shell_;
    WindowHost& host_;
    ScenarioPlayerUi* player_;
    QTimer* nextRound_;
    State state_ = State::Off;
    QString path_;
    bool fullScreen_ = false;
    int rounds_ = 0;
    // The input that paused the demo, swallowed to its end.
    enum class Swallow : uint8_t { None, Key, Mouse, Touch };
    Swallow swallowing_ = Swallow::None;
    int swallowKey_ = 0;
    bool watching_ = false;  // the application's input passes through eventFilter
};
