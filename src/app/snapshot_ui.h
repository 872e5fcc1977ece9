// Save snapshot and Load snapshot in the window: the whole run in one file,
// the same file the scenario runner's `save state` and `load state` use.
//
// A window snapshot holds the instrument, the run's progress and hook counts,
// the sliders, labels, boxes, lamp and the count of communication lines, and
// the window's clock: timer ticks since the window opened, the time since
// the last tick and the time to the next step. Loading restores all of that
// but the pace (the window keeps its own) and the pane's text (your notes
// stay; only its line count is taken).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "scenario/snapshot.h"

class QAction;
class TForm1;

// The window's controls as a snapshot holds them, and their return from one
// (sliders quietly: the channels come from the snapshot, not from a move).
HostModel WindowHostModel(const TForm1& form);
void RestoreWindowHostModel(TForm1& form, const HostModel& model);

class SnapshotUi : public QObject {
    Q_OBJECT

public:
    // Adds the Snapshot section to the form's context menu; lives as long as
    // the form, as its child named "SnapshotUi".
    explicit SnapshotUi(TForm1* form);

    QAction* SaveAction;
    QAction* LoadAction;

    // The window's part of a snapshot, as it stands now.
    HostModel hostModel() const;
    SimClock clock() const;

    // What the menu's file dialogs call; tests call them directly. False with
    // a message naming the file (and for a bad one the field); a failed load
    // changes nothing.
    bool saveSnapshot(const QString& path, QString& error) const;
    bool loadSnapshot(const QString& path, QString& error);

public slots:
    void saveWithDialog();
    void loadWithDialog();

private:
    static bool writeSnapshot(const Snapshot& snapshot, const QString& path, QString& error);
    void apply(const Snapshot& snapshot);
    void ticked();

    TForm1* form_;
    int64_t ticks_ = 0;         // Timer1 ticks since the window opened
    int64_t tickOffsetUs_ = 0;  // a loaded clock's time past its last tick
    QElapsedTimer sinceTick_;   // real time since the last tick, or the load
    QString folder_;            // where the last dialog saved or loaded
};
