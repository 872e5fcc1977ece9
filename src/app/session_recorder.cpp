#include "app/session_recorder.h"

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
}  // namespace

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
    connect(&scheduler, &StepScheduler::stepRan, this, [this] {
        if (recording_) write(writer_.Step());
    });
    connect(&scheduler, &StepScheduler::ticked, this, [this] {
        if (recording_) write(writer_.Tick());
    });
    // The runs gathered so far reach the partial file now and then, not only
    // at the next event, so a crash loses at most a second.
    flushTimer_ = new QTimer(this);
    connect(flushTimer_, &QTimer::timeout, this, [this] { write(writer_.Flush()); });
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
    emit recordingChanged(true);
    // A run cannot be set up from a script mid-way: the replay starts with ON.
    if (seq.power != Power::Off) host_.PowerOn();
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
    write(writer_.Flush());
    flushTimer_->stop();
    recording_ = false;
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
    if (recording_) write(writer_.Event(command));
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
