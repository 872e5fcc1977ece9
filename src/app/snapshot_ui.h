// Save snapshot and Load snapshot in the window: the whole run in one file,
// the same file the scenario runner's `save state` and `load state` use.
//
// A window snapshot holds the instrument, the run's progress and hook counts,
// the sliders, labels, boxes, lamp and the count of communication lines, and
// the window's clock: timer ticks since the window opened, the time since
// the last tick and the time to the next step; while a scenario plays, the
// scenario's clock, so the runner goes on as the scenario does. Loading restores all of that
// but the pace (the window keeps its own) and the pane's text (your notes
// stay; only its line count is taken). While a scenario holds the timers,
// loading leaves them held: the scenario goes on from the loaded run.
#pragma once

#include <QObject>
#include <QString>

#include "scenario/snapshot.h"

class QAction;
class StepScheduler;
class WindowHost;
class WindowShell;

class SnapshotUi : public QObject {
    Q_OBJECT

public:
    // Adds the Snapshot section to the shell's context menu; lives as long as
    // the window, as its child named "SnapshotUi".
    SnapshotUi(WindowShell& shell, WindowHost& host, StepScheduler& scheduler);

    QAction* SaveAction;
    QAction* LoadAction;

    // The window's part of a snapshot and its clock, as they stand now.
    HostModel hostModel() const;
    SimClock clock() const;

    // What the menu's file dialogs call; tests call them directly. False with
    // a message naming the file (and for a bad one the field); a failed load
    // changes nothing, a failed save keeps the old file whole.
    bool saveSnapshot(const QString& path, QString& error) const;
    bool loadSnapshot(const QString& path, QString& error);

public slots:
    void saveWithDialog();
    void loadWithDialog();

private:
    static bool writeSnapshot(const Snapshot& snapshot, const QString& path, QString& error);
    void apply(const Snapshot& snapshot);

    WindowShell& shell_;
    WindowHost& host_;
    StepScheduler& scheduler_;
    QString folder_;  // where the last dialog saved or loaded
};
