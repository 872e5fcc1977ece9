// Records what the user does in the window as a scenario: every event, and
// the timer ticks and instrument steps between them in the order they came,
// so that qtr5-run replays the session to the same frames.
#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryFile>
#include <memory>
#include <string>

#include "scenario/recording.h"

class QAction;
class QDateTime;
class QSettings;
class QTimer;
class StepScheduler;
class WindowHost;
class WindowShell;

// The folder the last recording went into; at first the one the pictures go
// to, or fallback where there is none.
QString SavedRecordingFolder(QSettings& settings, const QString& fallback);
void SaveRecordingFolder(QSettings& settings, const QString& folder);
// A name no file has yet, for a recording begun at `when`, in that folder:
// qtr5-YYYYMMDD-HHMMSS.qtr.
QString ProposedRecordingPath(QSettings& settings, const QDateTime& when);
// Whether each event gets a comment line saying what it was in the window;
// off unless it was chosen.
bool SavedCommentEvents(QSettings& settings);
void SaveCommentEvents(QSettings& settings, bool comment);

class SessionRecorder : public QObject {
    Q_OBJECT

public:
    SessionRecorder(WindowShell& shell, WindowHost& host, StepScheduler& scheduler);
    // A recording in progress is completed, as by stop().
    ~SessionRecorder() override;

    // Starts recording into `path`. The recording begins with the window's
    // present state; when the instrument is on, the recorder presses ON, so
    // the replay starts where the window does. As the session goes it is
    // appended to a partial file beside `path`, which a crash leaves behind.
    // False with the reason when the partial file cannot be made.
    bool start(const QString& path, QString& error);
    // Writes the whole recording to its file as every file of the window is
    // written (an old file stays whole on failure) and removes the partial
    // one; false with the reason, and the partial file kept, when it cannot.
    // A write to the partial file that fails is shown at once (a box for the
    // first of a spell, the status bar for each) and held in problem() until
    // a later write succeeds; the recording goes on in memory.
    bool stop(QString& error);
    bool recording() const { return recording_; }
    QString target() const { return target_; }
    // The partial file while recording.
    QString partialPath() const;
    // Why the partial file is behind the session, or "" while it keeps up.
    QString problem() const { return problem_; }
    // A comment line before each event: "# the knob turned clockwise by the
    // wheel", "# the Enter key clicked on the face". CommentAction sets it
    // and the program keeps it.
    void setCommentEvents(bool comment);
    bool commentEvents() const { return commentEvents_; }

    QAction* CommentAction;

signals:
    void recordingChanged(bool recording);
    void problemChanged();

protected:
    // While events are commented: how the user's last input came.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool complete(QString& error);
    void recordEvent(const std::string& command);
    void settle(const std::string& how);
    void watchInput();
    void write(const std::string& text);
    void writePartial();

    WindowShell& shell_;
    WindowHost& host_;
    StepScheduler& scheduler_;
    bool recording_ = false;
    std::string text_;  // the whole recording so far; the file gets it at the end
    std::unique_ptr<QTemporaryFile> partial_;
    std::size_t onDisk_ = 0;  // the whole lines of text_ the partial file holds
    QString problem_;         // why the partial file is behind, "" while it keeps up
    bool closing_ = false;    // the window goes: nothing more is shown in it
    QString target_;
    QString partialName_;
    RecordingWriter writer_;
    QTimer* flushTimer_;
    bool commentEvents_ = false;
    bool watching_ = false;
    // Commented, an event waits for the host's hand() that tells the user's
    // own from a program's; a tick, a step or another event settles it first.
    std::string pending_;
    std::string input_;  // how the user's last input came: "by the wheel"
};
