#include "app/control_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <limits>

#include "app/status_label.h"
#include "app/step_scheduler.h"
#include "app/window_host.h"
#include "app/window_shell.h"
#include "scenario/protocol.h"

namespace {
using Play = ScenarioPlayerUi;
constexpr int64_t kForever = std::numeric_limits<int64_t>::max();
constexpr mode_t kMode = 0600;
constexpr char kBusy[] =
    "{\"id\":null,\"ok\":false,\"error\":\"busy: another client drives the window\"}\n";
constexpr char kPlaying[] =
    "{\"id\":null,\"ok\":false,\"error\":\"busy: a scenario plays in the window\"}\n";

QString Why() { return QString::fromLocal8Bit(std::strerror(errno)); }
}  // namespace

ControlServer::ControlServer(WindowShell& shell, WindowHost& host, StepScheduler& scheduler,
                             ScenarioPlayerUi* player)
    : QObject(shell.mainWindow()),
      shell_(shell),
      host_(host),
      scheduler_(scheduler),
      player_(player),
      server_(new QLocalServer(this)),
      timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("ControlServer"));
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &ControlServer::accept);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &ControlServer::play);
    connect(&host, &WindowHost::framePresented, this, [this] {
        if (session_) session_->FramePresented();
    });
    connect(&host, &WindowHost::lampChanged, this, [this](bool bright) {
        if (session_) session_->LampSet(bright);
    });
    label_ = new StatusLabel(shell.mainWindow());
    label_->setObjectName(QStringLiteral("ControlLabel"));
    label_->setVisible(false);
    shell.addStatusWidget(label_);
}

// The window goes with it: nothing to give back, nothing more to hear.
ControlServer::~ControlServer() {
    timer_->stop();
    if (socket_) socket_->disconnect(this);
}

QString ControlServer::defaultPath(QString& error) {
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty()) {
        error = QStringLiteral(
            "no SOCKET given and XDG_RUNTIME_DIR is not set: give a path, e.g. "
            "--control=/tmp/$USER-qtr5/qtr5.sock, in a folder only you can enter");
        return {};
    }
    return dir + QStringLiteral("/qtr5.sock");
}

bool ControlServer::listen(const QString& path, QString& error) {
    const QByteArray local = path.toLocal8Bit();
    struct stat st {};
    if (::lstat(local.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            error = QStringLiteral("%1 is a symbolic link: not followed").arg(path);
        else if (!S_ISSOCK(st.st_mode))
            error = QStringLiteral("%1 is there and is not a socket: left alone").arg(path);
        else if (st.st_uid != ::geteuid())
            error = QStringLiteral("%1 is another user's socket: left alone").arg(path);
        if (!error.isEmpty()) return false;
        // A socket of ours: in use, or left by a window that ended.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500)) {
            error = QStringLiteral("%1 is in use: another window serves on it").arg(path);
            return false;
        }
        if (::unlink(local.constData()) != 0 && errno != ENOENT) {
            error = QStringLiteral("cannot remove the old socket %1: %2").arg(path, Why());
            return false;
        }
    } else if (errno != ENOENT) {
        error = QStringLiteral("cannot serve on %1: %2").arg(path, Why());
        return false;
    }
    // Qt would say only "name error".
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        error = QStringLiteral("cannot serve on %1: no folder %2").arg(path, folder);
        return false;
    }
    if (!server_->listen(path)) {
        error = QStringLiteral("cannot serve on %1: %2").arg(path, server_->errorString());
        return false;
    }
    // Nobody else on the machine may drive the window. Qt makes the socket in
    // a folder only the user can enter and moves it here; its mode is then
    // set to 0600 and checked, not trusted.
    const bool socket = ::lstat(local.constData(), &st) == 0 && S_ISSOCK(st.st_mode);
    if (!socket || ::chmod(local.constData(), kMode) != 0 || ::lstat(local.constData(), &st) != 0 ||
        (st.st_mode & 07777) != kMode) {
        server_->close();
        error = QStringLiteral("%1 was not made a socket with mode 0600: not served").arg(path);
        return false;
    }
    path_ = path;
    return true;
}

void ControlServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // A client that has just gone (another window's look whether the
        // path is in use) may not have been heard going yet.
        if (socket_) socket_->waitForDisconnected(0);
        const bool playing = player_ && (player_->state() == ScenarioPlayerUi::State::Playing ||
                                         player_->state() == ScenarioPlayerUi::State::Paused);
        if (socket_ || playing) {
            socket->write(socket_ ? kBusy : kPlaying);
            socket->flush();
            socket->disconnectFromServer();
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        socket_ = socket;
        connect(socket, &QLocalSocket::readyRead, this, &ControlServer::read);
        connect(socket, &QLocalSocket::disconnected, this, &ControlServer::drop);
        session_ = std::make_unique<ControlSession>(
            host_, files_, scheduler_.clock(), [this](const std::string& line) { send(line); });
        // Time is the client's now: it passes only as its requests ask.
        scheduler_.hold(true, [this] { return session_->Clock(); });
        updateLabel();
        emit clientChanged(true);
        // Requests sent before the connection was taken.
        if (socket->bytesAvailable() > 0) read();
    }
}

void ControlServer::read() {
    if (!socket_ || !session_) return;
    pending_ += socket_->readAll();
    for (;;) {
        const qsizetype end = pending_.indexOf('\n');
        if (end < 0) {
            // A line without end in sight is dropped as it comes, not kept.
            if (static_cast<std::size_t>(pending_.size()) > kMaxRequestBytes) {
                skipping_ = true;
                pending_.clear();
            }
            break;
        }
        QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (skipping_ || static_cast<std::size_t>(line.size()) > kMaxRequestBytes) {
            skipping_ = false;
            session_->TakeTooLong();
            continue;
        }
        if (line.endsWith('\r')) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        session_->Take(line.toStdString());
    }
    if (session_->Busy() && !timer_->isActive()) {
        sincePlay_.start();
        timer_->start(player_ && player_->speed() != 0 ? Play::kFrameMs : 0);
    }
}

// Plays what waits for time at the scenario speed, as a scenario plays,
// giving the window back now and then so it repaints.
void ControlServer::play() {
    if (!session_) return;
    const int speed = player_ ? player_->speed() : 0;
    const int64_t elapsedUs = sincePlay_.nsecsElapsed() / 1000;
    sincePlay_.restart();
    const int64_t untilUs = speed == 0 ? kForever : session_->Clock().nowUs + elapsedUs * speed;
    QElapsedTimer wall;
    wall.start();
    while (session_->Advance(untilUs, Play::kChunk) && session_->Clock().nowUs < untilUs &&
           wall.elapsed() < Play::kSliceMs) {
    }
    if (!session_->Busy()) timer_->stop();
}

// Into the socket's buffer, which the event loop empties: a client that went
// is then heard going there, never inside the session's own call that sent.
void ControlServer::send(const std::string& line) {
    if (!socket_) return;
    socket_->write(line.data(), static_cast<qint64>(line.size()));
    socket_->write("\n", 1);
}

// The window is the user's again, its timers going on from the client's time.
void ControlServer::drop() {
    if (!socket_) return;
    timer_->stop();
    const SimClock at = session_->Clock();
    session_.reset();
    scheduler_.hold(false);
    scheduler_.restoreClock(at);
    socket_->disconnect(this);
    socket_->deleteLater();
    socket_ = nullptr;
    pending_.clear();
    skipping_ = false;
    updateLabel();
    emit clientChanged(false);
}

void ControlServer::updateLabel() {
    label_->setForms(socket_
                         ? QStringList{QStringLiteral("A client drives the instrument"),
                                       QStringLiteral("Client drives"), QStringLiteral("Client")}
                         : QStringList());
    label_->setToolTip(socket_ ? QStringLiteral("Driven through %1").arg(path_) : QString());
    label_->setVisible(socket_ != nullptr);
}
