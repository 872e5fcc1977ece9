// The window served on a local socket: made with mode 0600, never over a
// path that is not a stale socket of this user, one client at a time, whose
// requests the window shows as they run and whose time is the only time
// while it is connected.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

#include "app/control_server.h"
#include "app/status_label.h"
#include "app/widgets.h"
#include "core/sequence.h"
#include "scenario/state_json.h"
#include "window_fixture.h"

namespace {

using Json = nlohmann::json;

// A client of the window: one request, its reply (events skipped).
class Client {
public:
    explicit Client(const QString& path) { socket_.connectToServer(path); }
    bool connected() { return socket_.waitForConnected(5000); }
    Json ask(const Json& request) {
        socket_.write(QByteArray::fromStdString(request.dump() + "\n"));
        socket_.flush();
        for (;;) {
            const Json reply = line();
            if (reply.is_null() || !reply.contains("event")) return reply;
        }
    }
    // The next line the window sends; null when none comes in time.
    Json line() {
        if (!QTest::qWaitFor([this] { return socket_.canReadLine(); }, 20000)) return {};
        return Json::parse(socket_.readLine().toStdString());
    }
    QLocalSocket& socket() { return socket_; }

private:
    QLocalSocket socket_;
};

// A bare socket file at `path` that nobody serves, as a window that ended leaves.
bool LeaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.toLocal8Bit().constData(), sizeof address.sun_path - 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

class ControlTest : public QObject, WindowFixture {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    ControlServer& server() { return *features.control; }
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        start();
        form->show();
    }
    void cleanup() { finish(); }

    void servesOnASocketOnlyItsUserCanOpen() {
        QString error;
        QVERIFY2(server().listen(path("a.sock"), error), qPrintable(error));
        struct stat st {};
        QCOMPARE(::lstat(path("a.sock").toLocal8Bit().constData(), &st), 0);
        QVERIFY(S_ISSOCK(st.st_mode));
        QCOMPARE(st.st_mode & 07777, 0600u);
        QCOMPARE(st.st_uid, ::geteuid());
    }

    // What is at the path already decides: only a stale socket of ours goes.
    void refusesAPathInTheWay() {
        const QByteArray keep("keep me\n");
        WriteTestFile(dir_, "file", keep);
        QVERIFY(QFile::link(path("file"), path("link")));
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
        auto* other = new ControlServer(*form, host(), scheduler(), features.player);
        QString error;
        QVERIFY2(other->listen(path("live.sock"), error), qPrintable(error));
        QVERIFY(LeaveStaleSocket(path("stale.sock")));
        const struct {
            const char* name;
            bool served;
            const char* message;  // the end of the error
        } cases[] = {
            {"file", false, "file is there and is not a socket: left alone"},
            {"link", false, "link is a symbolic link: not followed"},
            {"folder", false, "folder is there and is not a socket: left alone"},
            {"live.sock", false, "live.sock is in use: another window serves on it"},
            {"missing/a.sock", false, "missing"},
            {"stale.sock", true, ""},
        };
        for (const auto& c : cases) {
            auto* s = new ControlServer(*form, host(), scheduler(), features.player);
            error.clear();
            QCOMPARE(s->listen(path(c.name), error), c.served);
            QVERIFY2(c.served ? error.isEmpty() : error.endsWith(QLatin1String(c.message)),
                     qPrintable(QLatin1String(c.name) + QStringLiteral(": ") + error));
        }
        QFile file(path("file"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), keep);
        QVERIFY(QFileInfo(path("link")).isSymLink());
        // The window serving on live.sock still does, once the probe that
        // found it in use has gone.
        QVERIFY(QTest::qWaitFor([other] { return !other->connected(); }, 5000));
        Client client(path("live.sock"));
        QVERIFY(client.connected());
        const Json reply = client.ask({{"id", 1}, {"cmd", "expect power == off"}});
        QVERIFY2(reply["ok"] == true, reply.dump().c_str());
    }

    // A session: the window shows what the client does, the window's own
    // timers wait while it is connected, and a second client is turned away.
    void aClientDrivesTheWindowAsAPersonSeesIt() {
        QString error;
        QVERIFY2(server().listen(path("c.sock"), error), qPrintable(error));
        features.player->setSpeed(0);
        auto* label = form->findChild<StatusLabel*>(QStringLiteral("ControlLabel"));
        QVERIFY(label && label->isHidden());
        Client client(path("c.sock"));
        QVERIFY(client.connected());
        QVERIFY(QTest::qWaitFor([this] { return server().connected(); }, 5000));
        QVERIFY(scheduler().held());
        QVERIFY(label->isVisible());

        Client second(path("c.sock"));
        QVERIFY(second.connected());
        QVERIFY(second.line()["error"] == "busy: another client drives the window");

        QVERIFY(client.ask({{"id", 1}, {"cmd", "on"}})["ok"] == true);
        QVERIFY(client.ask({{"id", 2}, {"cmd", "wait-text \"1013mB\" within 10s"}})["ok"] == true);
        QVERIFY(client.ask({{"id", 3}, {"cmd", "slider alt 2000"}})["ok"] == true);
        QVERIFY(client.ask({{"id", 4}, {"cmd", "run 1s"}})["ok"] == true);
        // The controls and the LCD the person sees are the instrument's.
        QCOMPARE(form->TrackBar2->value(), 2000);
        LcdView expected(nullptr);
        expected.presentFrame(inst.frameBuffer);
        QCOMPARE(form->Image1->picture(), expected.picture());
        const Json state = client.ask({{"id", 5}, {"cmd", "state"}});
        QVERIFY(state["state"] == Json::parse(StateJson(host())));
        // No time passes but the client's.
        const uint64_t passes = seq.passes;
        QTest::qWait(300);
        QCOMPARE(seq.passes, passes);

        client.socket().disconnectFromServer();
        QVERIFY(QTest::qWaitFor([this] { return !server().connected(); }, 5000));
        QVERIFY(!scheduler().held());
        QVERIFY(label->isHidden());
        // The window's own steps go on.
        QVERIFY(QTest::qWaitFor([passes] { return seq.passes > passes; }, 5000));
    }

    // A client that goes in the middle of a long request, events streaming:
    // the window takes its time back from where the request stood.
    void aClientMayGoMidRequest() {
        QString error;
        QVERIFY2(server().listen(path("d.sock"), error), qPrintable(error));
        features.player->setSpeed(1);
        {
            Client client(path("d.sock"));
            QVERIFY(client.connected());
            QVERIFY(client.ask({{"id", 1}, {"cmd", "subscribe"}, {"events", {"frame"}}})["ok"] ==
                    true);
            client.socket().write("{\"id\":2,\"cmd\":\"on\"}\n{\"id\":3,\"cmd\":\"run 60s\"}\n");
            client.socket().flush();
            QVERIFY(client.line()["id"] == 2);
            QVERIFY(client.line()["event"] == "frame");
        }
        QVERIFY(QTest::qWaitFor([this] { return !server().connected(); }, 5000));
        QVERIFY(!scheduler().held());
        QVERIFY(seq.power != Power::Off);
        QVERIFY(scheduler().clock().nowUs < 60000000);
        // The next client is welcome.
        Client next(path("d.sock"));
        QVERIFY(next.connected());
        QVERIFY(next.ask({{"id", 1}, {"cmd", "expect power != off"}})["ok"] == true);
    }
};

}  // namespace

QTEST_MAIN(ControlTest)
#include "control_test.moc"
