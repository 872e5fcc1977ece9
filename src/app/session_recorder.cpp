#include "app/session_recorder.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QSettings>
#include <QShortcutEvent>
#include <QSlider>
#include <QTemporaryFile>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/pictures.h"
#include "app/settings.h"
#include "app/step_scheduler.h"
#include "app/window_host.h"
#include "app/window_shell.h"
#include "core/sequence.h"
#include "frames/files.h"
#include "scenario/script.h"
#include "version.h"

namespace {
constexpr int kFlushEveryMs = 1000;
constexpr int kCaughtUpNoteMs = 5000;
const QString kFolderKey = QStringLiteral("recording/folder");
const QString kCommentKey = QStringLiteral("recording/commentEvents");
constexpr char kNotByHand[] = "not by hand (a scenario, a glide or the demo)";

QSettings ProgramSettings() {
    return QSettings(QString::fromLatin1(kSettingsOrganisation),
                     QString::fromLatin1(kSettingsApplication));
}

// How an input event that reaches `watched` came, in a comment's words; ""
// for an event that is no input of the user's.
std::string InputWords(QObject* watched, QEvent* event, QWidget* mainWindow) {
    switch (event->type()) {
    case QEvent::Wheel: return "by the wheel";
    case QEvent::TouchBegin: return "by touch";
    case QEvent::Shortcut:
        return "by the key " + static_cast<QShortcutEvent*>(event)
                                   ->key()
                                   .toString(QKeySequence::NativeText)
                                   .toStdString();
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A modifier alone gives no input.
        if (key->key() == Qt::Key_Control || key->key() == Qt::Key_Shift ||
            key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta)
            return {};
        return "by the key " +
               QKeySequence(key->keyCombination()).toString(QKeySequence::NativeText).toStdString();
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: break;
    case QEvent::MouseMove:
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) return {};
        break;
    default: return {};
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return {};
    if (qobject_cast<QMenu*>(widget)) return "from the menu";
    if (qobject_cast<QSlider*>(widget)) return "by the mouse";
    if (qobject_cast<QCheckBox*>(widget)) return "by a click";
    if (const auto* button = qobject_cast<QAbstractButton*>(widget);
        button && !button->text().isEmpty())
        return "by the " + button->text().toStdString() + " button";
    if (widget->window() != mainWindow)
        return "clicked in the window " + widget->window()->windowTitle().toStdString();
    return "clicked on the face";
}
}  // namespace

QString SavedRecordingFolder(QSettings& settings, const QString& fallback) {
    const QString saved = settings.value(kFolderKey).toString();
    if (!saved.isEmpty() && QFileInfo(saved).isDir()) return saved;
    return SavedPicturesFolder(settings, fallback);
}

void SaveRecordingFolder(QSettings& settings, const QString& folder) {
    settings.setValue(kFolderKey, folder);
}

QString ProposedRecordingPath(QSettings& settings, const QDateTime& when) {
    return UniqueFileName(SavedRecordingFolder(settings, QDir::homePath()), when,
                          QStringLiteral("qtr"));
}

// Only the word a settings file writes for true turns it on.
bool SavedCommentEvents(QSettings& settings) {
    return settings.value(kCommentKey).toString() == QStringLiteral("true");
}

void SaveCommentEvents(QSettings& settings, bool comment) {
    settings.setValue(kCommentKey, comment);
}

SessionRecorder::SessionRecorder(WindowShell& shell, WindowHost& host, StepScheduler& scheduler)
    : QObject(shell.mainWindow()), shell_(shell), host_(host), scheduler_(scheduler) {
    setObjectName(QStringLiteral("SessionRecorder"));
    connect(&host, &WindowHost::keyGiven, this, [this](KeyCode code) {
        if (const char* word = KeyWord(code)) recordEvent(std::string("key ") + word);
    });
    connect(&host, &WindowHost::powerPressed, this,
            [this](bool on) { recordEvent(on ? "on" : "off"); });
    connect(&host, &WindowHost::sliderMoved, this, [this](Slider which, int position) {
        recordEvent((which == Slider::Asi ? "slider asi " : "slider alt ") +
                    std::to_string(position));
    });
    connect(&host, &WindowHost::boxToggled, this, [this](Box which, bool ticked) {
        recordEvent(std::string(which == Box::Calibrate ? "box calibrate " : "box keyfast ") +
                    (ticked ? "on" : "off"));
    });
    // Each event of the user's own is followed at once by hand().
    connect(&host, &WindowHost::hand, this,
            [this] { settle(input_.empty() ? std::string("by hand") : input_); });
    connect(&scheduler, &StepScheduler::stepRan, this, [this] {
        settle(kNotByHand);
        if (recording_) write(writer_.Step());
    });
    connect(&scheduler, &StepScheduler::ticked, this, [this] {
        settle(kNotByHand);
        if (recording_) write(writer_.Tick());
    });
    // The runs gathered so far reach the partial file now and then, not only
    // at the next event, so a crash loses at most a second.
    flushTimer_ = new QTimer(this);
    connect(flushTimer_, &QTimer::timeout, this, [this] {
        settle(kNotByHand);
        write(writer_.Flush());
    });

    CommentAction = new QAction(QStringLiteral("Comment recorded events"), this);
    CommentAction->setObjectName(QStringLiteral("CommentEventsAction"));
    CommentAction->setCheckable(true);
    CommentAction->setToolTip(
        QStringLiteral("Write a comment line before each recorded event saying what it was in "
                       "the window: the key, click, wheel or menu that gave it"));
    {
        QSettings settings = ProgramSettings();
        commentEvents_ = SavedCommentEvents(settings);
    }
    CommentAction->setChecked(commentEvents_);
    connect(CommentAction, &QAction::toggled, this, [this](bool on) {
        setCommentEvents(on);
        QSettings settings = ProgramSettings();
        SaveCommentEvents(settings, on);
    });
}

void SessionRecorder::setCommentEvents(bool comment) {
    if (comment == commentEvents_) return;
    settle(kNotByHand);
    commentEvents_ = comment;
    if (CommentAction->isChecked() != comment) CommentAction->setChecked(comment);
    watchInput();
}

// The whole program's input is watched only while it is commented.
void SessionRecorder::watchInput() {
    const bool watch = recording_ && commentEvents_;
    if (watch == watching_) return;
    watching_ = watch;
    input_.clear();
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool SessionRecorder::eventFilter(QObject* watched, QEvent* event) {
    const std::string words = InputWords(watched, event, shell_.mainWindow());
    if (!words.empty()) {
        // The input belongs to what it gives until the event loop turns.
        if (input_.empty()) QTimer::singleShot(0, this, [this] { input_.clear(); });
        input_ = words;
    }
    return QObject::eventFilter(watched, event);
}

// No signal from here: whoever listened may be gone with the window.
SessionRecorder::~SessionRecorder() {
    closing_ = true;
    QString error;
    if (!complete(error)) std::fprintf(stderr, "qtr5: %s\n", qPrintable(error));
}

QString SessionRecorder::partialPath() const { return recording_ ? partialName_ : QString(); }

bool SessionRecorder::start(const QString& path, QString& error) {
    if (recording_ && !stop(error)) shell_.showError(QStringLiteral("Recording"), error);
    const QFileInfo info(path);
    partial_ = std::make_unique<QTemporaryFile>(
        info.absoluteDir().filePath(QStringLiteral(".%1.recording-XXXXXX").arg(info.fileName())));
    partial_->setAutoRemove(false);
    if (!partial_->open()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, partial_->errorString());
        partial_.reset();
        return false;
    }
    // Asking the name links a file opened without one into the directory:
    // from here on a crash leaves it there.
    partialName_ = partial_->fileName();
    target_ = info.absoluteFilePath();
    recording_ = true;
    problem_.clear();
    onDisk_ = 0;
    text_.clear();
    writer_ = RecordingWriter();
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    write(RecordingHeader(QTR5_VERSION, date.toStdString(), scheduler_.pace()));
    write(StartStateCommands(host_));
    flushTimer_->start(kFlushEveryMs);
    watchInput();
    emit recordingChanged(true);
    // A run cannot be set up from a script mid-way: the replay starts with ON.
    if (seq.power != Power::Off) {
        host_.PowerOn();
        settle("pressed as the recording began, so that the replay starts where the window is");
    }
    return true;
}

bool SessionRecorder::stop(QString& error) {
    if (!recording_) return true;
    const bool done = complete(error);
    emit recordingChanged(false);
    return done;
}

bool SessionRecorder::complete(QString& error) {
    if (!recording_) return true;
    settle(kNotByHand);
    write(writer_.Flush());
    flushTimer_->stop();
    recording_ = false;
    watchInput();
    if (!problem_.isEmpty()) {
        problem_.clear();
        if (!closing_) emit problemChanged();
    }
    partial_->close();
    partial_.reset();
    std::string why;
    if (!WriteWholeFile(QFile::encodeName(target_).toStdString(), text_, false, why)) {
        // The partial file has what reached it as the session went.
        error = QStringLiteral("%1; the recording is kept in %2")
                    .arg(QString::fromLocal8Bit(why.c_str()), partialName_);
        return false;
    }
    QFile::remove(partialName_);
    return true;
}

void SessionRecorder::recordEvent(const std::string& command) {
    if (!recording_) return;
    settle(kNotByHand);
    if (commentEvents_)
        pending_ = command;
    else
        write(writer_.Event(command));
}

// The event waiting for its comment is written, said to have come `how`.
void SessionRecorder::settle(const std::string& how) {
    if (pending_.empty()) return;
    const std::string command = std::move(pending_);
    pending_.clear();
    write(writer_.Event(command, EventInWords(command) + " " + how));
}

// Kept in memory for the file, and appended to the partial file at once.
void SessionRecorder::write(const std::string& text) {
    if (!recording_ || text.empty()) return;
    text_ += text;
    writePartial();
}

// Whole lines only stay in the partial file: a write cut short is taken back
// to the last whole line and tried again with the next, so a replay of what
// is left never reads a cut-off "step " as "step 1".
void SessionRecorder::writePartial() {
    if (!partial_) return;
    const int fd = partial_->handle();
    int code = 0;
    while (onDisk_ < text_.size()) {
        const ssize_t n = ::pwrite(fd, text_.data() + onDisk_, text_.size() - onDisk_,
                                   static_cast<off_t>(onDisk_));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            code = n < 0 ? errno : ENOSPC;
            break;
        }
        onDisk_ += static_cast<std::size_t>(n);
    }
    if (onDisk_ == text_.size()) {
        if (!problem_.isEmpty()) {
            problem_.clear();
            if (closing_) return;
            shell_.showMessage(QStringLiteral("The recording reaches %1 again").arg(partialName_),
                               kCaughtUpNoteMs);
            emit problemChanged();
        }
        return;
    }
    const std::size_t lastLine = onDisk_ == 0 ? std::string::npos : text_.rfind('\n', onDisk_ - 1);
    const std::size_t whole = lastLine == std::string::npos ? 0 : lastLine + 1;
    if (::ftruncate(fd, static_cast<off_t>(whole)) == 0) onDisk_ = whole;
    const bool first = problem_.isEmpty();
    problem_ = QStringLiteral(
                   "cannot write %1: %2; the recording goes on in memory and is "
                   "written whole when it stops")
                   .arg(partialName_, QString::fromLocal8Bit(std::strerror(code)));
    if (closing_) return;
    // One box a spell of failures; the status bar and the indicator say each.
    if (first) {
        shell_.showError(QStringLiteral("Recording"), problem_);
        emit problemChanged();
    } else {
        shell_.showMessage(problem_, 0);
    }
}
