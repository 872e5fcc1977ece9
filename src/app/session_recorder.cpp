#include "app/session_recorder.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSlider>
#include <QTemporaryFile>
#include <QTimer>
#include <filesystem>
#include <system_error>

#include "app/pcmain.h"
#include "app/scenario_player_ui.h"
#include "core/sequence.h"
#include "scenario/script.h"
#include "version.h"

SessionRecorder::SessionRecorder(TForm1* form) : QObject(form), form_(form) {
    connect(form, &TForm1::keyGiven, this, [this](KeyCode code) {
        if (const char* word = KeyWord(code)) recordEvent(std::string("key ") + word);
    });
    connect(form, &TForm1::powerPressed, this, [this](bool on) { recordEvent(on ? "on" : "off"); });
    connect(form, &TForm1::stepRan, this, [this] {
        if (recording()) write(writer_.Step());
    });
    connect(form->Timer1, &QTimer::timeout, this, [this] {
        if (recording()) write(writer_.Tick());
    });
    const std::pair<QSlider*, const char*> sliders[] = {{form->TrackBar1, "slider asi "},
                                                        {form->TrackBar2, "slider alt "}};
    for (const auto& [slider, command] : sliders)
        connect(slider, &QSlider::valueChanged, this, [this, word = command](int position) {
            recordEvent(word + std::to_string(position));
        });
    const std::pair<QCheckBox*, const char*> boxes[] = {{form->CheckBox2, "box calibrate "},
                                                        {form->CheckBox3, "box keyfast "}};
    for (const auto& [box, command] : boxes)
        connect(box, &QCheckBox::toggled, this, [this, word = command](bool ticked) {
            recordEvent(std::string(word) + (ticked ? "on" : "off"));
        });
    // The runs gathered so far reach the file now and then, not only at the
    // next event, so a crash loses at most a second.
    flushTimer_ = new QTimer(this);
    connect(flushTimer_, &QTimer::timeout, this, [this] { write(writer_.Flush()); });
}

// No signal from here: whoever listened may be gone with the window.
SessionRecorder::~SessionRecorder() {
    QString ignored;
    complete(ignored);
}

QString SessionRecorder::partialPath() const { return file_ ? partial_ : QString(); }

bool SessionRecorder::start(const QString& path, QString& error) {
    if (recording()) stop(error);
    const QFileInfo info(path);
    file_ = std::make_unique<QTemporaryFile>(
        info.absoluteDir().filePath(QStringLiteral(".%1.recording-XXXXXX").arg(info.fileName())));
    file_->setAutoRemove(false);
    if (!file_->open()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file_->errorString());
        file_.reset();
        return false;
    }
    file_->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Asking the name links a file opened without one into the directory:
    // from here on a crash leaves it there.
    partial_ = file_->fileName();
    target_ = info.absoluteFilePath();
    writer_ = RecordingWriter();
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const WindowScenarioHost host(*form_);
    write(RecordingHeader(QTR5_VERSION, date.toStdString(), form_->pace()));
    write(StartStateCommands(host));
    flushTimer_->start(1000);
    emit recordingChanged(true);
    // A run cannot be set up from a script mid-way: the replay starts with ON.
    if (seq.power != Power::Off) form_->powerOn();
    return true;
}

bool SessionRecorder::stop(QString& error) {
    if (!recording()) return true;
    const bool done = complete(error);
    emit recordingChanged(false);
    return done;
}

bool SessionRecorder::complete(QString& error) {
    if (!recording()) return true;
    write(writer_.Flush());
    flushTimer_->stop();
    const QString partial = partial_;
    const bool flushed = file_->flush();
    file_->close();
    file_.reset();
    std::error_code ec;
    // A rename replaces the target in one go: readers see the old or the whole new file.
    if (flushed) std::filesystem::rename(partial.toStdString(), target_.toStdString(), ec);
    if (!flushed || ec) {
        error = QStringLiteral("cannot complete %1 (%2); the recording is in %3")
                    .arg(target_,
                         flushed ? QString::fromStdString(ec.message())
                                 : QStringLiteral("write failed"),
                         partial);
        return false;
    }
    return true;
}

void SessionRecorder::recordEvent(const std::string& command) {
    if (recording()) write(writer_.Event(command));
}

void SessionRecorder::write(const std::string& text) {
    if (!file_ || text.empty()) return;
    file_->write(text.data(), static_cast<qint64>(text.size()));
    file_->flush();
}
