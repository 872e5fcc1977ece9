// The window driven by another program: the control protocol served on a
// local socket that only the window's user can open (mode 0600), one client
// at a time. Its requests go through the window's host as a scenario's do,
// so whoever watches the window sees what the client does; while a client
// is connected, time passes only as its requests ask, at the scenario speed.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

#include "app/scenario_player_ui.h"

class ControlSession;
class QLocalServer;
class QLocalSocket;
class QTimer;
class StatusLabel;

class ControlServer : public QObject {
    Q_OBJECT

public:
    ControlServer(WindowShell& shell, WindowHost& host, StepScheduler& scheduler,
                  ScenarioPlayerUi* player);
    ~ControlServer() override;

    // Where a window serves when no path is given: $XDG_RUNTIME_DIR/qtr5.sock;
    // "" with the reason when that variable is not set.
    static QString defaultPath(QString& error);

    // Serves on `path`. A path that is there already is taken over only when
    // it is a socket of this user that nobody serves (one left by a window
    // that ended); a symbolic link, another kind of file, someone else's
    // socket or one in use are refused. False with a message naming the path.
    bool listen(const QString& path, QString& error);
    QString path() const { return path_; }
    bool connected() const { return socket_ != nullptr; }

signals:
    // A client came or went.
    void clientChanged(bool connected);

private:
    void accept();
    void read();
    void drop();
    void play();
    void send(const std::string& line);
    void updateLabel();

    WindowShell& shell_;
    WindowHost& host_;
    StepScheduler& scheduler_;
    ScenarioPlayerUi* player_;
    WindowScenarioFiles files_;
    QLocalServer* server_;
    QLocalSocket* socket_ = nullptr;
    std::unique_ptr<ControlSession> session_;
    QByteArray pending_;       // a request's start, until its newline comes
    bool skipping_ = false;    // inside a line too long to keep
    QTimer* timer_;            // plays requests that take simulated time
    QElapsedTimer sincePlay_;  // real time since the last play
    StatusLabel* label_;
    QString path_;
};
