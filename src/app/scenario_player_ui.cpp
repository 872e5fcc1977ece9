/*
 * Plays a scenario in the window and records sessions, tying the menu actions, the status bar
 * widgets and the results pane to one state: Idle, Playing, Paused, Stopped or Finished. open
 * reads and loads the script, resets the host and makes the step scheduler follow the player's
 * clock. A timer then advances the player by the real time passed times the speed, in chunks cut
 * off by a slice of wall time. After each advance the messages and any new failures go to stderr
 * and the pane. When a run finishes or is stopped, the scheduler's clock goes on from the
 * scenario's time.
 */
#include "app/scenario_player_ui.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>

#include "app/actions.h"
#include "app/session_recorder.h"
#include "app/settings.h"
#include "app/status_label.h"
#include "app/step_scheduler.h"
#include "app/widgets.h"
#include "app/window_files.h"
#include "app/window_host.h"
#include "app/window_shell.h"
#include "core/sequence.h"

namespace {
// The target of a run at speed 0: the player advances until it finishes.
constexpr int64_t kForever = std::numeric_limits<int64_t>::max();
constexpr int kRecordedNoteMs = 5000;

// Speed 0 means no pacing; any other speed is a multiple of real time, so 4 gives "4 ×".
QString SpeedName(int speed) {
    return speed == 0 ? QStringLiteral("as fast as possible") : QStringLiteral("%1 ×").arg(speed);
}

// Microseconds shown as seconds with one decimal: 12345678 gives 12.3.
QString Seconds(int64_t us) { return QString::number(static_cast<double>(us) / 1e6, 'f', 1); }

// A file's name cut in its middle to fit a crowded status bar.
QString ShortName(const QString& name) {
    // A name longer than 18 characters keeps its first 8 and last 9 around an ellipsis, 18
    // characters in all, so the .qtr end stays readable.
    constexpr int kMost = 18;
    if (name.size() <= kMost) return name;
    return name.left(kMost / 2 - 1) + QChar(0x2026) + name.right(kMost / 2);
}

// The one .qtr file a drag carries, or "".
QString DroppedScenario(const QMimeData* data) {
    // Only a drag of exactly one URL counts. Two files, or a name not ending in .qtr in any case,
    // give an empty string, and nothing is accepted.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
    const QString path = data->urls().first().toLocalFile();
    return path.endsWith(QLatin1String(".qtr"), Qt::CaseInsensitive) ? path : QString();
}
}  // namespace

bool WindowScenarioFiles::ReadUpTo(const std::string& path, std::size_t maxBytes,
                                   std::string& bytes, std::string& why) {
    QString reason;
    // The smaller of the caller's limit and kMaxScenarioBytes, so a caller cannot raise the limit
    // past kMaxScenarioBytes.
    const int64_t limit = static_cast<int64_t>(std::min<std::size_t>(maxBytes, kMaxScenarioBytes));
    if (!ReadRegularFile(QString::fromStdString(path), limit, bytes, reason)) {
        why = reason.toStdString();
        return false;
    }
    return true;
}

// ---- Playing and recording.

ScenarioPlayerUi::ScenarioPlayerUi(WindowShell& shell, WindowHost& host, StepScheduler& scheduler,
                                   SessionRecorder* recorder)
    : QObject(shell.mainWindow()),
      shell_(shell),
      window_(shell.mainWindow()),
      host_(host),
      scheduler_(scheduler),
      recorder_(recorder) {
    // The main window is the QObject parent. recorder_ must not be null, because its comment
    // action and signals are used below.
    setObjectName(QStringLiteral("ScenarioPlayer"));
    QWidget* window = shell.mainWindow();
    const auto make = [window](const char* name, const QString& text, const QKeySequence& key) {
        return MakeAction(window, name, text, {key});
    };
    OpenAction = make("OpenScenarioAction", QStringLiteral("Open scenario…"),
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    PauseAction = make("PauseScenarioAction", QStringLiteral("Pause scenario"),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    StopAction = make("StopScenarioAction", QStringLiteral("Stop scenario and take over"),
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X));
    RecordAction = make("RecordSessionAction", QStringLiteral("Record session…"),
                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    // It is checkable, but whether it is checked is set by updateControls from the recorder, not
    // by the click.
    RecordAction->setCheckable(true);
    connect(OpenAction, &QAction::triggered, this, &ScenarioPlayerUi::chooseAndOpen);
    connect(PauseAction, &QAction::triggered, this,
            [this] { state_ == State::Paused ? resume() : pause(); });
    connect(StopAction, &QAction::triggered, this, &ScenarioPlayerUi::stop);
    connect(RecordAction, &QAction::triggered, this, &ScenarioPlayerUi::toggleRecording);

    SpeedMenu = new QMenu(QStringLiteral("Scenario speed"), window);
    SpeedMenu->setObjectName(QStringLiteral("ScenarioSpeedMenu"));
    speedGroup_ = new QActionGroup(this);
    for (const int speed : kSpeeds) {
        QAction* a = SpeedMenu->addAction(SpeedName(speed));
        a->setObjectName(QStringLiteral("ScenarioSpeed%1").arg(speed));
        a->setCheckable(true);
        // Each action carries its speed in its data, which setSpeed matches to check the right
        // entry.
        a->setData(speed);
        a->setChecked(speed == speed_);
        speedGroup_->addAction(a);
        connect(a, &QAction::triggered, this, [this, speed] { setSpeed(speed); });
    }
    shell.addMenuSection(WindowMenu::Scenario, QStringLiteral("Scenario"),
                         {OpenAction, PauseAction, StopAction, SpeedMenu->menuAction(),
                          RecordAction, recorder_->CommentAction});

    ProgressLabel = new StatusLabel(window);
    ProgressLabel->setObjectName(QStringLiteral("ScenarioProgress"));
    // Short words in the narrow bar; the menu has the long ones.
    pauseButton_ = new QToolButton(window);
    pauseButton_->setObjectName(QStringLiteral("ScenarioPauseButton"));
    // The buttons trigger the actions, so a click takes the same path as the menu and the
    // shortcut.
    connect(pauseButton_, &QToolButton::clicked, PauseAction, &QAction::trigger);
    stopButton_ = new QToolButton(window);
    stopButton_->setObjectName(QStringLiteral("ScenarioStopButton"));
    stopButton_->setText(QStringLiteral("Stop"));
    stopButton_->setToolTip(QStringLiteral("Stop the scenario and take over (%1)")
                                .arg(StopAction->shortcut().toString(QKeySequence::NativeText)));
    connect(stopButton_, &QToolButton::clicked, StopAction, &QAction::trigger);
    for (QToolButton* b : {pauseButton_, stopButton_}) {
        b->setFixedHeight(15);
        b->setAutoRaise(true);
    }
    RecordLabel = new StatusLabel(window);
    RecordLabel->setObjectName(QStringLiteral("RecordLabel"));
    for (QWidget* w : {static_cast<QWidget*>(ProgressLabel), static_cast<QWidget*>(pauseButton_),
                       static_cast<QWidget*>(stopButton_), static_cast<QWidget*>(RecordLabel)})
        shell.addStatusWidget(w);

    results_ = new ScenarioResults(window);
    // The pane keeps the scenario's shortcuts, and does not take the keys from the form.
    results_->addActions({OpenAction, PauseAction, StopAction, RecordAction});
    results_->setAttribute(Qt::WA_ShowWithoutActivating);
    connect(recorder_, &SessionRecorder::recordingChanged, this, &ScenarioPlayerUi::updateControls);
    connect(recorder_, &SessionRecorder::problemChanged, this, &ScenarioPlayerUi::updateControls);

    outcomeTimer_ = new QTimer(this);
    outcomeTimer_->setObjectName(QStringLiteral("OutcomeTimer"));
    outcomeTimer_->setSingleShot(true);
    // One shot: a Finished or Stopped text stays kOutcomeShownMs, then the label hides until the
    // state changes.
    outcomeTimer_->setInterval(kOutcomeShownMs);
    connect(outcomeTimer_, &QTimer::timeout, this, [this] {
        outcomeExpired_ = true;
        updateControls();
    });
    timer_ = new QTimer(this);
    // Precise, because each tick's real time is measured and multiplied by the speed.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &ScenarioPlayerUi::onTimer);

    // The user's hand while a scenario plays or waits takes over.
    connect(&host, &WindowHost::hand, this, &ScenarioPlayerUi::takeOver);

    window->setAcceptDrops(true);
    // Watches the main window for drags, drops and closing.
    window->installEventFilter(this);
    runOptions_.quiet = false;
    // files_ reaches every player by pointer through runOptions_.
    runOptions_.files = &files_;
    updateControls();
}

// Stopped so that no tick comes while the object is torn down.
ScenarioPlayerUi::~ScenarioPlayerUi() { timer_->stop(); }

bool ScenarioPlayerUi::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            if (!DroppedScenario(drag->mimeData()).isEmpty()) drag->acceptProposedAction();
            // The event is handled here either way; a drag that is not one .qtr file is just not
            // accepted.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = DroppedScenario(drop->mimeData());
            if (path.isEmpty()) return true;
            drop->acceptProposedAction();
            // After the drag has ended: playing may open a message.
            QTimer::singleShot(0, this, [this, path] { open(path); });
            return true;
        }
        case QEvent::Close: {
            // A recording that cannot be written keeps the window open once, so
            // the user reads why before it goes.
            QString error;
            // A recording that fails to stop is reported on stderr and in a message, and the close
            // is ignored so the window stays.
            if (recorder_->recording() && !recorder_->stop(error)) {
                std::fprintf(stderr, "qtr5: %s\n", qPrintable(error));
                shell_.showError(QStringLiteral("Recording"),
                                 error + QStringLiteral("\nClose the window again to quit."));
                event->ignore();
                return true;
            }
            // No tick after the window closes.
            timer_->stop();
            break;
        }
        default: break;
        }
    }
    // Every other event, and a close that goes ahead, reaches the window as usual.
    return QObject::eventFilter(watched, event);
}

void ScenarioPlayerUi::chooseAndOpen() {
    const QString path =
        QFileDialog::getOpenFileName(shell_.mainWindow(), QStringLiteral("Open scenario"),
                                     QString(), QStringLiteral("Scenarios (*.qtr);;All files (*)"));
    if (!path.isEmpty()) open(path);
}

bool ScenarioPlayerUi::open(const QString& path) {
    QString error;
    // Any recording ends first. If it cannot be written the error is shown, and opening goes on.
    if (!recorder_->stop(error)) shell_.showError(QStringLiteral("Recording"), error);
    timer_->stop();
    // The scheduler is held only while a scenario plays or pauses, so only then does it get its
    // clock back.
    if (state_ == State::Playing || state_ == State::Paused) releaseTimers();
    player_.reset();
    scenario_ = path;
    results_->clear(path);
    // failuresShown_ back at 0 lets afterAdvance list the new player's failures from its first
    // one.
    failuresShown_ = 0;
    exitStatus_ = kExitPassed;
    scriptError_ = false;
    messages_.str({});

    ScriptSource source;
    source.name = path.toStdString();
    // The script's folder: /s/a.qtr gives /s.
    source.dir = std::filesystem::path(source.name).parent_path().string();
    QString why;
    // An unreadable file finishes at once with kExitError and no player, which progressForms shows
    // as "cannot be read".
    if (!ReadRegularFile(path, kMaxScenarioBytes, source.text, why)) {
        const QString message = QStringLiteral("qtr5: cannot read %1: %2").arg(path, why);
        std::fprintf(stderr, "%s\n", qPrintable(message));
        state_ = State::Finished;
        exitStatus_ = kExitError;
        updateControls();
        results_->addMessages(message);
        results_->showBesideForm();
        emit finished(exitStatus_);
        return false;
    }
    // The player prints results to std::cout and its messages into messages_, which afterAdvance
    // hands on.
    player_ = std::make_unique<ScenarioPlayer>(host_, runOptions_, std::cout, messages_);
    // For a script that does not load, afterAdvance passes its messages to the pane. showOutcome,
    // seeing kExitError, then turns the placed message lines into rows.
    if (!player_->Load({source})) {
        // Nothing ran: the window stays as it was.
        state_ = State::Finished;
        scriptError_ = true;
        exitStatus_ = kExitError;
        afterAdvance();
        showOutcome();
        emit finished(exitStatus_);
        return false;
    }
    // The host goes back to its start before the scheduler is held and takes its time from the
    // player's clock.
    host_.resetToStart();
    scheduler_.hold(true, [this] { return clock(); });
    state_ = State::Playing;
    startTimer();
    updateControls();
    return true;
}

void ScenarioPlayerUi::startTimer() {
    // The clock restarts with the timer, so time spent paused is never played.
    clock_.start();
    // At speed 0 the interval is 0: a tick comes whenever the event loop has nothing pending.
    timer_->start(speed_ == 0 ? 0 : kFrameMs);
}

void ScenarioPlayerUi::pause() {
    if (state_ != State::Playing) return;
    timer_->stop();
    state_ = State::Paused;
    updateControls();
}

void ScenarioPlayerUi::resume() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    startTimer();
    updateControls();
}

void ScenarioPlayerUi::stop() {
    if (state_ != State::Playing && state_ != State::Paused) return;
    timer_->stop();
    // Stopped, unlike Finished, leaves the player where it stood and the window free to go on from
    // there.
    state_ = State::Stopped;
    releaseTimers();
    updateControls();
}

void ScenarioPlayerUi::takeOver() { stop(); }

void ScenarioPlayerUi::setSpeed(int speed) {
    speed_ = speed;
    for (QAction* a : speedGroup_->actions()) a->setChecked(a->data().toInt() == speed);
    // A running timer restarts at the new interval; while paused, resume starts it.
    if (state_ == State::Playing) startTimer();
    updateControls();
}

int ScenarioPlayerUi::status() const { return exitStatus_; }

void ScenarioPlayerUi::onTimer() {
    // The real time since the last tick, in microseconds, times the speed: 20 ms at 4× sets the
    // target 80000 µs past the player's time.
    const int64_t elapsedUs = clock_.nsecsElapsed() / 1000;
    clock_.restart();
    if (speed_ == 0)
        advance(kForever, false);
    else
        advance(player_->NowUs() + elapsedUs * speed_, false);
}

// Plays realMs of real time in one go, without yielding to the window, and works while paused too.
void ScenarioPlayerUi::playFor(qint64 realMs) {
    if (!player_ || (state_ != State::Playing && state_ != State::Paused)) return;
    advance(speed_ == 0 ? kForever : player_->NowUs() + realMs * 1000 * speed_, true);
}

// Up to untilUs, in chunks, giving the window back now and then unless toEnd.
void ScenarioPlayerUi::advance(int64_t untilUs, bool toEnd) {
    QElapsedTimer wall;
    wall.start();
    // At least one chunk always runs. Then it continues until the player finishes, reaches
    // untilUs, or, unless toEnd, has used kSliceMs of wall time, so the window still answers at
    // speed 0.
    do {
        player_->Advance(untilUs, kChunk);
    } while (!player_->Finished() && player_->NowUs() < untilUs &&
             (toEnd || wall.elapsed() < kSliceMs));
    afterAdvance();
}

void ScenarioPlayerUi::afterAdvance() {
    // The stream is emptied each time, so nothing is printed or listed twice.
    const std::string said = messages_.str();
    if (!said.empty()) {
        messages_.str({});
        std::fputs(said.c_str(), stderr);
        results_->addMessages(QString::fromStdString(said));
    }
    // Without a player there are no failures to add and nothing to finish.
    if (!player_) return;
    const auto& failures = player_->Failures();
    // failuresShown_ counts the failures already in the pane, so each failure is added once.
    for (; failuresShown_ < failures.size(); ++failuresShown_) {
        results_->addFailure(failures[failuresShown_]);
        if (!quiet_) results_->showBesideForm();
    }
    // Only a run still playing or paused finishes here; a stopped run stays Stopped.
    if (player_->Finished() && (state_ == State::Playing || state_ == State::Paused)) {
        timer_->stop();
        state_ = State::Finished;
        exitStatus_ = player_->Status();
        // The window is the user's again, from where the scenario left it.
        releaseTimers();
        updateControls();
        // quiet_ keeps the pane closed both on failures and at the end.
        if (!quiet_) showOutcome();
        emit finished(player_->Status());
        return;
    }
    updateControls();
}

// The window's timers go on from the scenario's time, so that the window's
// clock runs on from where the scenario's stood.
void ScenarioPlayerUi::releaseTimers() {
    // The clock is read before the hold is released and restored right after.
    const SimClock at = clock();
    scheduler_.hold(false);
    scheduler_.restoreClock(at);
}

SimClock ScenarioPlayerUi::clock() const {
    SimClock c = player_ ? player_->Clock() : SimClock();
    // A run notices OFF at its next event; the clock says it now.
    if (seq.power == Power::Off) c.stepsActive = false;
    return c;
}

QString ScenarioPlayerUi::progressText() const { return progressForms().value(0); }

// The forms run from longest to shortest: the full text, the same with the shortened name when
// that differs, then the fewest words. The fewest form keeps "%1" by passing "%1" itself as the
// first arg, and forms fills it with the short name: "Paused %1:7" becomes "Paused check.qtr:7".
QStringList ScenarioPlayerUi::progressForms() const {
    // Each text again with the file's name shortened, then in fewer words.
    const QString full = QFileInfo(scenario_).fileName();
    const auto forms = [&full](const std::function<QString(const QString&)>& text,
                               const QString& fewest) {
        const QString shortName = ShortName(full);
        QStringList all{text(full)};
        if (shortName != full) all << text(shortName);
        if (!fewest.isEmpty()) all << fewest.arg(shortName);
        return all;
    };
    // Both are empty when there is no player.
    const QString line = player_ ? QString::number(player_->LineNumber()) : QString();
    const QString time = player_ ? Seconds(player_->NowUs()) : QString();
    const QString speed = speed_ == 0 ? QStringLiteral("max") : SpeedName(speed_);
    switch (state_) {
    case State::Idle: return {};
    case State::Playing:
        return forms(
            [&](const QString& name) {
                return QStringLiteral("Playing %1:%2 %3 s %4").arg(name, line, time, speed);
            },
            QStringLiteral("%1:%2 %3 s").arg(QStringLiteral("%1"), line, time));
    case State::Paused:
        return forms(
            [&](const QString& name) {
                return QStringLiteral("Paused at %1:%2 %3 s").arg(name, line, time);
            },
            QStringLiteral("Paused %1:%2").arg(QStringLiteral("%1"), line));
    case State::Stopped:
        return forms(
            [&](const QString& name) {
                return QStringLiteral("Stopped at %1:%2 %3 s").arg(name, line, time);
            },
            QStringLiteral("Stopped %1:%2").arg(QStringLiteral("%1"), line));
    case State::Finished: break;
    }
    // Finished without a player means the file could not be read.
    if (!player_)
        return forms(
            [](const QString& name) { return QStringLiteral("%1: cannot be read").arg(name); }, {});
    const int checked = player_->Expectations();
    const auto failed = static_cast<int>(player_->Failures().size());
    switch (player_->Status()) {
    case kExitPassed:
        return forms(
            [&](const QString& name) {
                return QStringLiteral("%1 passed: %2 expectations held").arg(name).arg(checked);
            },
            QStringLiteral("%1 passed (%2)").arg(QStringLiteral("%1")).arg(checked));
    case kExitFailed:
        return forms(
            [&](const QString& name) {
                return QStringLiteral("%1 failed: %2 of %3 expectations")
                    .arg(name)
                    .arg(failed)
                    .arg(checked);
            },
            QStringLiteral("%1 failed %2 of %3")
                .arg(QStringLiteral("%1"))
                .arg(failed)
                .arg(checked));
    // kExitError and any other status: scriptError_ tells a script that never loaded apart from a
    // run stopped by an error.
    default:
        return forms(
            [this](const QString& name) {
                return scriptError_ ? QStringLiteral("%1: script error, nothing ran").arg(name)
                                    : QStringLiteral("%1: stopped by an error").arg(name);
            },
            {});
    }
}

void ScenarioPlayerUi::showOutcome() {
    // On error, the placed message lines become rows before the pane shows.
    if (exitStatus_ == kExitError) results_->listErrors();
    // A pass has nothing to list: the status bar says it.
    if (exitStatus_ != kExitPassed) results_->showBesideForm();
}

void ScenarioPlayerUi::updateControls() {
    const bool active = state_ == State::Playing || state_ == State::Paused;
    PauseAction->setEnabled(active);
    PauseAction->setText(state_ == State::Paused ? QStringLiteral("Resume scenario")
                                                 : QStringLiteral("Pause scenario"));
    pauseButton_->setText(state_ == State::Paused ? QStringLiteral("Resume")
                                                  : QStringLiteral("Pause"));
    pauseButton_->setToolTip(QStringLiteral("%1 (%2)").arg(
        PauseAction->text(), PauseAction->shortcut().toString(QKeySequence::NativeText)));
    StopAction->setEnabled(active);
    pauseButton_->setVisible(active);
    stopButton_->setVisible(active);
    const QString progress = progressText();
    // Only a change of state restarts the countdown: a Finished or Stopped text hides after
    // kOutcomeShownMs, while any other state stays shown.
    if (state_ != shownState_) {
        shownState_ = state_;
        outcomeExpired_ = false;
        if (state_ == State::Finished || state_ == State::Stopped)
            outcomeTimer_->start();
        else
            outcomeTimer_->stop();
    }
    ProgressLabel->setForms(progressForms());
    ProgressLabel->setToolTip(progress);
    ProgressLabel->setVisible(!progress.isEmpty() && !outcomeExpired_);
    // Idle leaves the pane's summary as it was.
    if (state_ != State::Idle) results_->setSummary(progress);
    const bool recording = recorder_->recording();
    RecordAction->setChecked(recording);
    RecordAction->setText(recording ? QStringLiteral("Stop recording")
                                    : QStringLiteral("Record session…"));
    const QString name = QFileInfo(recorder_->target()).fileName();
    // A problem from the recorder means it records in memory only, and the problem's text becomes
    // the label's tip.
    const bool behind = !recorder_->problem().isEmpty();
    const QString shortName = ShortName(name);
    // Three forms, long to short, the first with the full name and the others with the shortened
    // one.
    RecordLabel->setForms(
        !recording ? QStringList()
        : behind ? QStringList{QStringLiteral("Recording %1 in memory only: not on disk").arg(name),
                               QStringLiteral("Recording %1 in memory only").arg(shortName),
                               QStringLiteral("Rec %1: memory only").arg(shortName)}
                 : QStringList{QStringLiteral("Recording %1").arg(name),
                               QStringLiteral("Recording %1").arg(shortName),
                               QStringLiteral("Rec %1").arg(shortName)});
    RecordLabel->setToolTip(recorder_->problem());
    RecordLabel->setVisible(recording);
}

void ScenarioPlayerUi::toggleRecording() {
    QString error;
    if (recorder_->recording()) {
        if (!recorder_->stop(error))
            shell_.showError(QStringLiteral("Recording"), error);
        else
            shell_.showMessage(QStringLiteral("Recorded %1").arg(recorder_->target()),
                               kRecordedNoteMs);
        return;
    }
    updateControls();  // unchecked until it really records
    // A name of the date and time in the folder the last recording went to.
    QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                       QString::fromLatin1(kSettingsApplication));
    QFileDialog dialog(shell_.mainWindow(), QStringLiteral("Record a session"), QString(),
                       QStringLiteral("Scenarios (*.qtr)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("qtr"));
    dialog.selectFile(ProposedRecordingPath(settings, QDateTime::currentDateTime()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString path = dialog.selectedFiles().constFirst();
    // The suffix check is case-sensitive, so "a.QTR" becomes "a.QTR.qtr".
    if (!path.endsWith(QLatin1String(".qtr"))) path += QStringLiteral(".qtr");
    // With the instrument on, any answer but Yes records nothing.
    if (seq.power != Power::Off &&
        QMessageBox::question(shell_.mainWindow(), QStringLiteral("Record a session"),
                              QStringLiteral("The instrument is on. A recording begins with "
                                             "ON, so that it replays exactly: restart the "
                                             "instrument now?")) != QMessageBox::Yes)
        return;
    stop();  // a scenario that plays hands over first
    // A failed start is shown, and the folder is not remembered.
    if (!recorder_->start(path, error)) {
        shell_.showError(QStringLiteral("Recording"), error);
        return;
    }
    // Only a recording that started remembers its folder for the next proposed name.
    SaveRecordingFolder(settings, QFileInfo(path).absolutePath());
}
