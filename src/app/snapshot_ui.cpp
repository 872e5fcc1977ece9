#include "app/snapshot_ui.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <algorithm>

#include "app/pace.h"
#include "app/pcmain.h"
#include "app/widgets.h"
#include "core/sequence.h"

namespace {

QAction* MakeAction(QWidget* form, const char* name, const char* text, Qt::Key key,
                    const char* tip) {
    auto* action = new QAction(QString::fromLatin1(text), form);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(QString::fromLatin1(tip));
    return action;
}

void SetLabel(QLabel* label, const std::string& text) {
    label->setText(QString::fromStdString(text));
    label->adjustSize();
}

void SetSlider(QSlider* slider, int32_t position) {
    // Quietly: the channel comes from the snapshot, not from a slider move.
    const QSignalBlocker quiet(slider);
    slider->setValue(position);
}
}  // namespace

SnapshotUi::SnapshotUi(TForm1* form) : QObject(form), form_(form) {
    setObjectName(QStringLiteral("SnapshotUi"));
    sinceTick_.start();
    connect(form->Timer1, &QTimer::timeout, this, &SnapshotUi::ticked);

    SaveAction = MakeAction(form, "SaveSnapshotAction", "Save snapshot...", Qt::Key_F5,
                            "The whole run in a file, to go on from later");
    connect(SaveAction, &QAction::triggered, this, &SnapshotUi::saveWithDialog);
    LoadAction = MakeAction(form, "LoadSnapshotAction", "Load snapshot...", Qt::Key_F9,
                            "Go on from a saved run");
    connect(LoadAction, &QAction::triggered, this, &SnapshotUi::loadWithDialog);

    form->addMenuSection(QStringLiteral("Snapshot"), {SaveAction, LoadAction});
    folder_ = QDir::homePath();
}

void SnapshotUi::ticked() {
    ++ticks_;
    tickOffsetUs_ = 0;
    sinceTick_.restart();
    // A loaded clock's first tick came early or late; the rest keep 100 ms.
    if (form_->Timer1->interval() != kTickMs) form_->Timer1->setInterval(kTickMs);
}

HostModel WindowHostModel(const TForm1& form) {
    HostModel h;
    h.lampBright = form.Shape1->colour() == kLampBright;
    h.commLines = form.commLines();
    h.asiSlider = form.TrackBar1->value();
    h.altSlider = form.TrackBar2->value();
    h.asiLabel = form.Label13->text().toStdString();
    h.altLabel = form.Label3->text().toStdString();
    h.calibrate = form.CheckBox2->isChecked();
    h.keyFast = form.CheckBox3->isChecked();
    h.viewVisible = form.viewVisible();
    return h;
}

void RestoreWindowHostModel(TForm1& f, const HostModel& h) {
    SetSlider(f.TrackBar1, h.asiSlider);
    SetSlider(f.TrackBar2, h.altSlider);
    SetLabel(f.Label13, h.asiLabel);
    SetLabel(f.Label3, h.altLabel);
    // The boxes' own signals keep their menu actions in step.
    f.CheckBox2->setChecked(h.calibrate);
    f.CheckBox3->setChecked(h.keyFast);
    f.Shape1->setColour(h.lampBright ? kLampBright : kLampDark);
    f.setCommLines(h.commLines);
    // The loaded frame at once, not at the next step.
    f.PresentFrame();
    f.SetViewVisible(h.viewVisible);
}

HostModel SnapshotUi::hostModel() const { return WindowHostModel(*form_); }

SimClock SnapshotUi::clock() const {
    SimClock c;
    const int64_t past =
        std::min<int64_t>(tickOffsetUs_ + sinceTick_.nsecsElapsed() / 1000, kTickUs - 1);
    c.nowUs = std::min(ticks_ * kTickUs + past, kMaxClockUs);
    const int remainingMs = form_->StepTimer->remainingTime();
    c.stepsActive = form_->StepTimer->isActive() && remainingMs >= 0;
    // Unpaced comes closest to the runner's fastest pace.
    c.rate = form_->pace() == 0           ? kMaxStepRate
             : seq.power == Power::Splash ? kSplashRate
                                          : form_->pace();
    c.anchorUs =
        c.stepsActive ? std::min(c.nowUs + int64_t{remainingMs} * 1000, kMaxClockUs) : c.nowUs;
    c.count = 0;
    return c;
}

bool SnapshotUi::writeSnapshot(const Snapshot& snapshot, const QString& path, QString& error) {
    std::string text, why;
    if (!SnapshotText(snapshot, text, why)) {
        error = QStringLiteral("cannot save %1: %2").arg(path, QString::fromStdString(why));
        return false;
    }
    // Whole or not at all: an interrupted save leaves the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool SnapshotUi::saveSnapshot(const QString& path, QString& error) const {
    return writeSnapshot(CaptureSnapshot(hostModel(), clock()), path, error);
}

bool SnapshotUi::loadSnapshot(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    Snapshot snapshot;
    std::string why;
    if (!ParseSnapshot(bytes.toStdString(), path.toStdString(), snapshot, why)) {
        error = QString::fromStdString(why);
        return false;
    }
    apply(snapshot);
    return true;
}

// Nothing of the run moves while it is replaced: the step timer rests, and
// starts again in the power state the snapshot holds.
void SnapshotUi::apply(const Snapshot& s) {
    TForm1& f = *form_;
    f.StepTimer->stop();
    ApplySnapshot(s);

    RestoreWindowHostModel(f, s.host);

    // The clock: ticks go on from the snapshot's count, the next one as far
    // off as it was.
    ticks_ = s.clock.nowUs / kTickUs;
    tickOffsetUs_ = s.clock.nowUs % kTickUs;
    sinceTick_.restart();
    f.Timer1->start(static_cast<int>((kTickUs - tickOffsetUs_ + 999) / 1000));

    if (seq.power == Power::Off) return;
    // The next step as far off as it was, at most one step of the window's pace.
    const int regular = StepIntervalMs(seq.power, f.pace());
    int next = regular;
    if (s.clock.stepsActive) {
        const int64_t nextUs = s.clock.anchorUs + s.clock.count * 1000000 / s.clock.rate;
        next = static_cast<int>(std::clamp<int64_t>((nextUs - s.clock.nowUs) / 1000, 0, regular));
    }
    f.StepTimer->start(next);
}

void SnapshotUi::saveWithDialog() {
    // The run as it is when asked, not when the dialog closes.
    const Snapshot snapshot = CaptureSnapshot(hostModel(), clock());
    const QString name =
        QStringLiteral("qtr5-%1.json")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString path = QFileDialog::getSaveFileName(form_, QStringLiteral("Save snapshot"),
                                                      QDir(folder_).filePath(name),
                                                      QStringLiteral("Snapshots (*.json)"));
    if (path.isEmpty()) return;
    folder_ = QFileInfo(path).absolutePath();
    QString error;
    if (!writeSnapshot(snapshot, path, error))
        QMessageBox::warning(form_, QStringLiteral("Save snapshot"), error);
}

void SnapshotUi::loadWithDialog() {
    const QString path =
        QFileDialog::getOpenFileName(form_, QStringLiteral("Load snapshot"), folder_,
                                     QStringLiteral("Snapshots (*.json);;All files (*)"));
    if (path.isEmpty()) return;
    folder_ = QFileInfo(path).absolutePath();
    QString error;
    if (!loadSnapshot(path, error))
        QMessageBox::warning(form_, QStringLiteral("Load snapshot"), error);
}
