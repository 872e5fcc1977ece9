// A window beside the form that shows the instrument from inside: what it is
// doing in plain words, every field of its state record, the window's items
// and the hook counts, each field that changed since the last refresh
// marked; and pause, one step and one tick for the live instrument.
#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class ScenarioPlayerUi;
class StepScheduler;
class WindowHost;
class WindowShell;

class Inspector : public QWidget {
    Q_OBJECT

public:
    // Often enough to watch the numbers move, seldom enough to read them.
    static constexpr int kRefreshMs = 250;

    // Adds its entry to the shell's menu. `player` holds the scheduler while
    // a scenario plays: then pause, step and tick wait.
    Inspector(WindowShell& shell, WindowHost& host, StepScheduler& scheduler,
              const ScenarioPlayerUi* player);

    // Reads the instrument and the window now. Rows whose value changed since
    // the last refresh are marked, the others unmarked; when nothing at all
    // changed the marks stay, so a paused run keeps showing its last step.
    void refresh();

    // Holds the window's timers: no tick and no step runs until resumed.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // While paused: one step (a main-loop pass, or a splash frame), or one
    // tick of the 100 ms timer, then a refresh.
    void stepOnce();
    void tickOnce();
    // A scenario or a demo plays and holds the timers.
    bool scenarioPlays() const;

    // Row of a name as a script writes it (menuItem, passes, hooks.SaveSettings).
    int rowOf(const QString& name) const;
    QString valueOf(const QString& name) const;
    bool marked(const QString& name) const;
    QString explanation() const;

    QAction* InspectorAction;  // shows and hides the window
    QLabel* Explanation;
    QTableWidget* Table;
    QPushButton* PauseButton;
    QPushButton* StepButton;
    QPushButton* TickButton;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillNames();
    void updateControls();

    WindowShell& shell_;
    WindowHost& host_;
    StepScheduler& scheduler_;
    const ScenarioPlayerUi* player_;
    QTimer* timer_;
    bool paused_ = false;
    // What each row is compared by (the frame's bytes, not its summary),
    // and whether it is marked; nothing is marked until the table is filled.
    std::vector<std::string> keys_;
    std::vector<bool> marks_;
    bool filled_ = false;
};
