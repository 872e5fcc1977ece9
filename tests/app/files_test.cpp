// Every file the window writes (PNG pictures, the screenshot, GIFs, session
// recordings, snapshots) is written whole: a link is followed and stays, a
// FIFO is written in place, and a failure keeps the old file and is said. A
// recording that falls behind says so at once and keeps whole lines. What the
// window reads is a regular file of a sane size, or refused at once. All of
// it in a scratch folder.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/demo_mode.h"
#include "app/pictures.h"
#include "app/scenario_player_ui.h"
#include "app/session_recorder.h"
#include "app/snapshot_ui.h"
#include "app/status_label.h"
#include "app/widgets.h"
#include "window_fixture.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// While it lives, no file of this process grows past `bytes`; a write past it
// fails instead of ending the process.
class SizeLimit {
public:
    explicit SizeLimit(rlim_t bytes) {
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~SizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    SizeLimit(const SizeLimit&) = delete;
    SizeLimit& operator=(const SizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
    bool ok_ = false;
};

}  // namespace

class FilesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { fx.finish(); }

    void aLinkIsFollowedAndStays_data() { writers(); }
    void aLinkIsFollowedAndStays();
    void aFifoIsWrittenInPlace_data() { writers(); }
    void aFifoIsWrittenInPlace();
    void aFailureKeepsTheOldFile_data() { writers(); }
    void aFailureKeepsTheOldFile();
    void aRecordingThatCannotBeWrittenIsShown_data();
    void aRecordingThatCannotBeWrittenIsShown();
    void aRecordingFallingBehindIsShownAtOnce_data();
    void aRecordingFallingBehindIsShownAtOnce();
    void whatIsNotAFileIsRefusedAtOnce_data();
    void whatIsNotAFileIsRefusedAtOnce();

private:
    // Each writer the window has, as the window calls it: "" when written,
    // else why not.
    using Writer = std::function<QString(FilesTest&, const QString&)>;
    void writers();
    QString recordSession(const QString& path);
    QString path(const char* name) const { return dir->filePath(QString::fromLatin1(name)); }

    WindowFixture fx;
    std::unique_ptr<QTemporaryDir> dir;  // a fresh one for each case
};

Q_DECLARE_METATYPE(std::function<QString(FilesTest&, const QString&)>)
// Makes the file a reader is given; false when it cannot.
using MakeFile = std::function<bool(const QString&)>;
Q_DECLARE_METATYPE(MakeFile)

void FilesTest::init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    fx.start();
    // Something on the LCD, for the pictures and the GIF.
    fx.powerOnToMainLoop();
}

QString FilesTest::recordSession(const QString& file) {
    QString error;
    if (!fx.features.recorder->start(file, error)) return error;
    fx.click(fx.form->Image6);
    fx.steps(2);
    return fx.features.recorder->stop(error) ? QString() : error;
}

void FilesTest::writers() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("starts");  // how a whole file begins
    QTest::addColumn<Writer>("write");
    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QTest::newRow("LCD picture") << "png" << png << Writer([](FilesTest& t, const QString& p) {
        return t.fx.features.pictures->saveLcd(p, 4);
    });
    QTest::newRow("window picture") << "png" << png << Writer([](FilesTest& t, const QString& p) {
        return t.fx.features.pictures->saveWindow(p);
    });
    QTest::newRow("screenshot on closing")
        << "png" << png << Writer([](FilesTest& t, const QString& p) {
               return WriteImageFile(p, t.fx.form->picture());
           });
    QTest::newRow("GIF") << "gif" << QByteArray("GIF89a")
                         << Writer([](FilesTest& t, const QString& p) {
                                Pictures& pictures = *t.fx.features.pictures;
                                return pictures.saveGif(p, pictures.lastSeconds());
                            });
    QTest::newRow("snapshot") << "json" << QByteArray("{")
                              << Writer([](FilesTest& t, const QString& p) {
                                     QString error;
                                     t.fx.features.snapshots->saveSnapshot(p, error);
                                     return error;
                                 });
    QTest::newRow("session recording")
        << "qtr" << QByteArray("# QTR-5 session recorded")
        << Writer([](FilesTest& t, const QString& p) { return t.recordSession(p); });
}

void FilesTest::aLinkIsFollowedAndStays() {
    QFETCH(QString, suffix);
    QFETCH(QByteArray, starts);
    QFETCH(Writer, write);
    const QString target = path("target.") + suffix;
    const QString link = path("link.") + suffix;
    WriteAll(target, "old");
    QVERIFY(QFile::link(target, link));

    QCOMPARE(write(*this, link), QString());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QVERIFY(ReadAll(target).startsWith(starts));
}

void FilesTest::aFifoIsWrittenInPlace() {
    QFETCH(QString, suffix);
    QFETCH(QByteArray, starts);
    QFETCH(Writer, write);
    const QString fifo = path("pipe.") + suffix;
    const std::string name = QFile::encodeName(fifo).toStdString();
    QVERIFY(mkfifo(name.c_str(), 0600) == 0);
    std::string received;
    std::thread reader([&] {
        const int fd = ::open(name.c_str(), O_RDONLY);
        if (fd < 0) return;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
    });
    const QString error = write(*this, fifo);
    // A writer that never opened the FIFO leaves the reader waiting: free it.
    if (const int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    reader.join();

    QCOMPARE(error, QString());
    struct stat st;
    QVERIFY(::lstat(name.c_str(), &st) == 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    QVERIFY2(QByteArray::fromStdString(received).startsWith(starts),
             QByteArray::fromStdString(received).left(40).constData());
}

void FilesTest::aFailureKeepsTheOldFile() {
    QFETCH(QString, suffix);
    QFETCH(Writer, write);
    // A folder that is a plain file: nothing can be made in it.
    WriteAll(path("plain"), "plain");
    const QString inFile = path("plain/new.") + suffix;
    const QString refused = write(*this, inFile);
    QVERIFY2(refused.contains(inFile), qPrintable(refused));
    QCOMPARE(ReadAll(path("plain")), QByteArray("plain"));

    // A disk that fills up half-way: the old file stays as it was.
    const QString old = path("old.") + suffix;
    WriteAll(old, "the old file");
    QString error;
    {
        const SizeLimit full(16);
        QVERIFY(full.ok());
        error = write(*this, old);
    }
    QVERIFY2(error.contains(old), qPrintable(error));
    QCOMPARE(ReadAll(old), QByteArray("the old file"));
    // No half-written file is left beside it.
    const QStringList left = QDir(dir->path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : left)
        QVERIFY2(!name.contains(QStringLiteral("old.")) || name == QFileInfo(old).fileName() ||
                     name.contains(QStringLiteral(".recording-")),
                 qPrintable(name));
}

// Stopped from the menu, a recording that cannot be written is said in the
// status bar and a message box, and the partial file keeps all of it.
void FilesTest::aRecordingThatCannotBeWrittenIsShown_data() {
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("stopped") << false;
    QTest::newRow("the window closed") << true;
}

void FilesTest::aRecordingThatCannotBeWrittenIsShown() {
    QFETCH(bool, byClosing);
    const QString target = path("kept.qtr");
    WriteAll(target, "the old recording");
    SessionRecorder& recorder = *fx.features.recorder;
    QString error;
    QVERIFY2(recorder.start(target, error), qPrintable(error));
    fx.click(fx.form->Image6);
    fx.steps(2);
    const QString partial = recorder.partialPath();
    {
        const SizeLimit full(16);
        QVERIFY(full.ok());
        if (byClosing)
            QVERIFY(!fx.form->close());  // kept open once, so the user reads why
        else
            fx.features.player->RecordAction->trigger();  // stops the recording
    }
    QVERIFY(!recorder.recording());
    QCOMPARE(ReadAll(target), QByteArray("the old recording"));
    QVERIFY2(fx.form->message().contains(QStringLiteral("cannot write ") + target),
             qPrintable(fx.form->message()));
    QVERIFY2(fx.form->message().contains(partial), qPrintable(fx.form->message()));
    // The partial file's own failure may have been said first, in a box of its own.
    bool shown = false;
    for (const QMessageBox* box : fx.form->findChildren<QMessageBox*>(QStringLiteral("ErrorBox")))
        shown = shown || (box->isVisible() && box->text() == fx.form->message());
    QVERIFY(shown);
    QVERIFY(ReadAll(partial).contains("\nkey right\n"));
    if (byClosing) QVERIFY(fx.form->close());
}

// The partial file falls behind part-way through a line: the user hears it at
// once, the indicator stops saying all is well, the file keeps only whole
// lines, and it catches up once there is room again.
void FilesTest::aRecordingFallingBehindIsShownAtOnce_data() {
    QTest::addColumn<int>("room");  // bytes the partial file may still grow
    QTest::newRow("none") << 0;
    QTest::newRow("a cut-off step line") << 5;  // "step " and no count
    QTest::newRow("a step line and part of the key") << 9;
}

void FilesTest::aRecordingFallingBehindIsShownAtOnce() {
    QFETCH(int, room);
    const QString target = path("session.qtr");
    SessionRecorder& recorder = *fx.features.recorder;
    // Only the steps the test makes: no timer adds its own to the lines.
    fx.scheduler().hold(true);
    QString error;
    QVERIFY2(recorder.start(target, error), qPrintable(error));
    fx.steps(3);
    fx.click(fx.form->Image6);
    fx.steps(3);
    const QString partial = recorder.partialPath();
    const QByteArray before = ReadAll(partial);
    QVERIFY(before.endsWith("key right\n"));
    {
        const SizeLimit full(static_cast<rlim_t>(before.size() + room));
        QVERIFY(full.ok());
        fx.click(fx.form->Image6);  // "step 3", "key right": more than the room
    }
    // Of what fitted, the whole lines.
    const QByteArray next("step 3\nkey right\n");
    QCOMPARE(ReadAll(partial), before + next.left(next.left(room).lastIndexOf('\n') + 1));
    QVERIFY2(fx.form->message().contains(partial), qPrintable(fx.form->message()));
    bool boxShown = false;
    for (const QMessageBox* box : fx.form->findChildren<QMessageBox*>(QStringLiteral("ErrorBox")))
        boxShown = boxShown || (box->isVisible() && box->text().contains(partial));
    QVERIFY(boxShown);
    const QLabel* indicator = fx.features.player->RecordLabel;
    QVERIFY2(indicator->text().contains(QStringLiteral("not on disk")),
             qPrintable(indicator->text()));

    // Room again: what was held back reaches the file, and all is well again.
    fx.steps(2);
    fx.click(fx.form->Image6);
    QCOMPARE(ReadAll(partial), before + "step 3\nkey right\nstep 2\nkey right\n");
    QCOMPARE(indicator->text(), QStringLiteral("Recording session.qtr"));
    QVERIFY2(fx.form->message().contains(QStringLiteral("again")), qPrintable(fx.form->message()));
    QVERIFY2(recorder.stop(error), qPrintable(error));
    QCOMPARE(ReadAll(target), before + "step 3\nkey right\nstep 2\nkey right\n");
}

// Each way the window reads a file, on each kind of file it must not read:
// refused at once, naming the file and what it is, never waiting on it.
void FilesTest::whatIsNotAFileIsRefusedAtOnce_data() {
    QTest::addColumn<Writer>("read");  // what the user is shown
    QTest::addColumn<MakeFile>("make");
    QTest::addColumn<QString>("said");
    const struct {
        const char* name;
        Writer read;
    } readers[] = {
        {"Load snapshot",
         [](FilesTest& t, const QString& p) {
             QString error;
             return t.fx.features.snapshots->loadSnapshot(p, error) ? QString() : error;
         }},
        {"Open scenario",
         [](FilesTest& t, const QString& p) {
             ScenarioPlayerUi& ui = *t.fx.features.player;
             return ui.open(p) ? QString() : ui.results()->messages()->toPlainText();
         }},
        {"demo",
         [](FilesTest& t, const QString& p) {
             return t.fx.features.demo->start(p, false)
                        ? QString()
                        : t.fx.features.player->results()->messages()->toPlainText();
         }},
    };
    const auto name = [](const QString& p) { return QFile::encodeName(p).toStdString(); };
    const struct {
        const char* name;
        MakeFile make;
        const char* said;
    } kinds[] = {
        {"FIFO", [name](const QString& p) { return mkfifo(name(p).c_str(), 0600) == 0; },
         "it is a FIFO, not a file"},
        {"character device",
         [name](const QString& p) {
             return mknod(name(p).c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
         },
         "it is a character device, not a file"},
        {"link to a FIFO",
         [name](const QString& p) {
             const QString fifo = p + QStringLiteral(".fifo");
             return mkfifo(name(fifo).c_str(), 0600) == 0 && QFile::link(fifo, p);
         },
         "it is a FIFO, not a file"},
        {"huge file",
         [](const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.resize((qint64{16} << 20) + 1);
         },
         "it is too large (16.0 MiB"},
    };
    for (const auto& reader : readers)
        for (const auto& kind : kinds)
            QTest::addRow("%s on a %s", reader.name, kind.name)
                << reader.read << kind.make << QString::fromLatin1(kind.said);
}

void FilesTest::whatIsNotAFileIsRefusedAtOnce() {
    QFETCH(Writer, read);
    QFETCH(MakeFile, make);
    QFETCH(QString, said);
    const QString notAFile = path("flight.qtr");
    QVERIFY(make(notAFile));
    // A reader stuck on the FIFO is let go after a while, so a window that
    // waits fails here instead of hanging.
    std::atomic<bool> done{false};
    std::thread release([&] {
        const std::string fifo =
            QFile::encodeName(QFileInfo(notAFile).canonicalFilePath()).toStdString();
        for (int i = 0; i < 60 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) {
                ::close(fd);
                return;
            }
        }
    });
    QElapsedTimer clock;
    clock.start();
    const QString shown = read(*this, notAFile);
    const qint64 tookMs = clock.elapsed();
    done = true;
    release.join();
    QVERIFY2(shown.contains(notAFile) && shown.contains(said), qPrintable(shown));
    QVERIFY2(tookMs < 1000, qPrintable(QString::number(tookMs)));
    // The window goes on as it was.
    QCOMPARE(seq.power, Power::Running);
}

QTEST_MAIN(FilesTest)
#include "files_test.moc"
