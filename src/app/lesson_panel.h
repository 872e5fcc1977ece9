// Lessons in the window: the Lessons menu lists the lessons built into the
// program, each marked once completed (kept in the settings), and a small
// window beside the form teaches the one chosen: its instruction, the step
// it is on, the hint after a key that did not do it, what the instrument is
// doing, and Show me, Skip and Restart. The lesson itself is the Qt-free
// Lesson; this is its view and its clock.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

#include "core/state.h"
#include "scenario/lesson.h"

class QAction;
class QLabel;
class QPushButton;
class QTimer;
class ScenarioPlayerUi;
class StepScheduler;
class WindowHost;
class WindowShell;

class LessonPanel : public QWidget {
    Q_OBJECT

public:
    // A lesson the menu offers: where its text is, its name in the settings
    // (the file's name without .qtr) and its title.
    struct Entry {
        QString path;
        QString name;
        QString title;
    };
    // Where the program's lessons are: built in, one .qtr each.
    static constexpr const char* kLessonsFolder = ":/lessons";
    // How often the panel reads the instrument's state, and how long a key
    // stays named in it.
    static constexpr int kRefreshMs = 200;
    static constexpr int kKeyShownMs = 1500;

    // `player` stops when a lesson starts.
    LessonPanel(WindowShell& shell, WindowHost& host, StepScheduler& scheduler,
                ScenarioPlayerUi* player);
    ~LessonPanel() override;

    const QList<Entry>& lessons() const { return lessons_; }
    // Starts lesson `index` from program start and shows the panel; false,
    // with a message, when it cannot be read or checked.
    bool start(int index);
    void showMe();
    void skip();
    void restart();
    // The lesson ends here and the panel closes; the window runs on as it stands.
    void stop();
    const Lesson* lesson() const { return lesson_.get(); }
    int current() const { return current_; }
    // Reads the lesson and the instrument into the panel now.
    void refresh();

    QList<QAction*> LessonActions;  // one a lesson, checked once completed
    QLabel* TitleLabel;
    QLabel* ProgressLabel;
    QLabel* InstructionLabel;
    QLabel* HintLabel;
    QLabel* KeyLabel;
    QLabel* ExplanationLabel;
    QPushButton* ShowMeButton;
    QPushButton* SkipButton;
    QPushButton* RestartButton;

signals:
    // The lesson reached its end; `completed` when it counts as done.
    void finished(bool completed);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void findLessons();
    void play();
    void hold();
    void release();
    void stepRan();
    void keyGiven(KeyCode code);
    void ended();

    WindowShell& shell_;
    WindowHost& host_;
    StepScheduler& scheduler_;
    ScenarioPlayerUi* player_;
    QList<Entry> lessons_;
    std::unique_ptr<Lesson> lesson_;
    int current_ = -1;
    bool holding_ = false;  // the lesson holds the window's timers
    bool ended_ = false;
    QTimer* playTimer_;
    QTimer* refreshTimer_;
    QTimer* keyTimer_;
    QElapsedTimer realTime_;  // since the last piece of a solution shown
};
