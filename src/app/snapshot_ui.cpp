/*
 * Builds the Save snapshot (F5) and Load snapshot (F9) actions and moves a snapshot between the
 * running window and a file. Saving captures the host model and the scheduler's clock, turns them
 * into text and writes the file whole. Loading reads at most kMaxSnapshotBytes and parses into a
 * local Snapshot. Only when both steps succeed is it applied to the instrument, the host and the
 * scheduler, in that order. The two dialog slots share folder_, so each dialog opens where the
 * last one left off. Errors come back as text, and only the slots show them.
 */
#include "app/snapshot_ui.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "app/actions.h"
#include "app/step_scheduler.h"
#include "app/window_files.h"
#include "app/window_host.h"
#include "app/window_shell.h"
#include "frames/files.h"

SnapshotUi::SnapshotUi(WindowShell& shell, WindowHost& host, StepScheduler& scheduler)
    : QObject(shell.mainWindow()), shell_(shell), host_(host), scheduler_(scheduler) {
    setObjectName(QStringLiteral("SnapshotUi"));
    QWidget* window = shell.mainWindow();
    SaveAction = MakeAction(window, "SaveSnapshotAction", QStringLiteral("Save snapshot…"),
                            {QKeySequence(Qt::Key_F5)});
    SaveAction->setToolTip(QStringLiteral("The whole run in a file, to go on from later"));
    connect(SaveAction, &QAction::triggered, this, &SnapshotUi::saveWithDialog);
    LoadAction = MakeAction(window, "LoadSnapshotAction", QStringLiteral("Load snapshot…"),
                            {QKeySequence(Qt::Key_F9)});
    LoadAction->setToolTip(QStringLiteral("Go on from a saved run"));
    connect(LoadAction, &QAction::triggered, this, &SnapshotUi::loadWithDialog);

    shell.addMenuSection(WindowMenu::File, QStringLiteral("Snapshot"), {SaveAction, LoadAction});
    // The home folder serves until a dialog picks a file.
    folder_ = QDir::homePath();
}

HostModel SnapshotUi::hostModel() const { return host_.Model(); }

SimClock SnapshotUi::clock() const { return scheduler_.clock(); }

bool SnapshotUi::writeSnapshot(const Snapshot& snapshot, const QString& path, QString& error) {
    std::string text, why;
    if (!SnapshotText(snapshot, text, why)) {
        error = QStringLiteral("cannot save %1: %2").arg(path, QString::fromStdString(why));
        return false;
    }
    // Whole or not at all: an interrupted save leaves the old file.
    if (WriteWholeFile(QFile::encodeName(path).toStdString(), text, false, why)) return true;
    // The reason from WriteWholeFile becomes the whole message, decoded from the local 8-bit
    // encoding.
    error = QString::fromLocal8Bit(why.c_str());
    return false;
}

bool SnapshotUi::saveSnapshot(const QString& path, QString& error) const {
    return writeSnapshot(CaptureSnapshot(hostModel(), clock()), path, error);
}

bool SnapshotUi::loadSnapshot(const QString& path, QString& error) {
    std::string bytes;
    QString why;
    // A file over the size cap fails here, before any parsing.
    if (!ReadRegularFile(path, static_cast<int64_t>(kMaxSnapshotBytes), bytes, why)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, why);
        return false;
    }
    Snapshot snapshot;
    std::string wrong;
    // Parsing fills a local Snapshot, so a file that fails here leaves the run untouched.
    if (!ParseSnapshot(bytes, path.toStdString(), snapshot, wrong)) {
        error = QString::fromStdString(wrong);
        return false;
    }
    apply(snapshot);
    return true;
}

// Nothing of the run moves while it is replaced; the scheduler then goes on
// from the loaded clock in the power state the snapshot holds.
void SnapshotUi::apply(const Snapshot& s) {
    ApplySnapshot(s);
    host_.RestoreModel(s.host);
    // restoreClock reads seq.power to decide whether a step is due, so it must run after
    // ApplySnapshot.
    scheduler_.restoreClock(s.clock);
}

void SnapshotUi::saveWithDialog() {
    // The run as it is when asked, not when the dialog closes.
    const Snapshot snapshot = CaptureSnapshot(hostModel(), clock());
    // The proposed name is "qtr5-" followed by the current date and time to the second.
    const QString name =
        QStringLiteral("qtr5-%1.json")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString path = QFileDialog::getSaveFileName(
        shell_.mainWindow(), QStringLiteral("Save snapshot"), QDir(folder_).filePath(name),
        QStringLiteral("Snapshots (*.json)"));
    // An empty path means the dialog was cancelled: nothing is written and folder_ is kept.
    if (path.isEmpty()) return;
    // The folder is remembered even when the write below fails.
    folder_ = QFileInfo(path).absolutePath();
    QString error;
    if (!writeSnapshot(snapshot, path, error))
        shell_.showError(QStringLiteral("Save snapshot"), error);
}

void SnapshotUi::loadWithDialog() {
    const QString path =
        QFileDialog::getOpenFileName(shell_.mainWindow(), QStringLiteral("Load snapshot"), folder_,
                                     QStringLiteral("Snapshots (*.json);;All files (*)"));
    // A cancelled dialog loads nothing and keeps folder_.
    if (path.isEmpty()) return;
    folder_ = QFileInfo(path).absolutePath();
    QString error;
    if (!loadSnapshot(path, error)) shell_.showError(QStringLiteral("Load snapshot"), error);
}
