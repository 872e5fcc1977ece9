// Records what the user does in the window as a scenario: every event, and
// the timer ticks and instrument steps between them in the order they came,
// so that qtr5-run replays the session to the same frames.
#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryFile>
#include <memory>

#include "scenario/recording.h"

class QTimer;
class TForm1;

class SessionRecorder : public QObject {
    Q_OBJECT

public:
    explicit SessionRecorder(TForm1* form);
    // A recording in progress is completed, as by stop().
    ~SessionRecorder() override;

    // Starts recording into `path`. The file is written as the session goes,
    // under a temporary name beside it, and takes its name when recording
    // stops. The recording begins with the window's present state; when the
    // instrument is on, the recorder presses ON, so the replay starts where
    // the window does. False with the reason when the file cannot be made.
    bool start(const QString& path, QString& error);
    // Completes the file; false with the reason when it cannot be renamed
    // (the temporary file then keeps everything).
    bool stop(QString& error);
    bool recording() const { return file_ != nullptr; }
    QString target() const { return target_; }
    // The file being written while recording.
    QString partialPath() const;

signals:
    void recordingChanged(bool recording);

private:
    bool complete(QString& error);
    void recordEvent(const std::string& command);
    void write(const std::string& text);

    TForm1* form_;
    std::unique_ptr<QTemporaryFile> file_;
    QString target_;
    QString partial_;
    RecordingWriter writer_;
    QTimer* flushTimer_;
};
