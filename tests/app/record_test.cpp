// A session in the window, recorded and replayed headless: every frame and
// the final state must be the same. Also: the file is there while recording
// and complete after closing the window.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <set>
#include <sstream>

#include "../hashing_host.h"
#include "app/pictures.h"
#include "app/scenario_player_ui.h"
#include "app/session_recorder.h"
#include "app/settings.h"
#include "app/widgets.h"
#include "frames/files.h"
#include "scenario/script.h"
#include "scenario/state_json.h"
#include "window_fixture.h"

namespace {

QString ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class RecordTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The program's settings go to a scratch folder, never the user's.
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }
    void init() {
        QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                           QString::fromLatin1(kSettingsApplication));
        ResetSettings(settings);
        fx.start();
        fx.form->show();
        QVERIFY(QTest::qWaitForWindowActive(fx.form.get()));
        // The schedule below gives every tick and step; real timers would add their own.
        fx.form->scheduler().hold(true);
        recorder = fx.features.recorder;
        frames.clear();
        connect(&fx.form->host(), &WindowHost::framePresented, this,
                [this] { frames.push_back(FrameHash()); });
    }
    void cleanup() { fx.finish(); }

    void aReplayedRecordingGivesTheSameFrames_data();
    void aReplayedRecordingGivesTheSameFrames();
    void theFileGrowsAsTheSessionGoes();
    void closingTheWindowCompletesTheRecording();
    void aRecordingPlaysInTheWindowAsLongAsTheSessionTook();
    void theRecordActionProposesANameAndKeepsTheFolder();
    void eventsCanBeCommentedWithWhatTheyWereInTheWindow();

private:
    WindowFixture fx;
    SessionRecorder* recorder = nullptr;
    std::vector<uint64_t> frames;
    QTemporaryDir dir;
    QTemporaryDir config;

    void tick(int n) {
        for (int i = 0; i < n; ++i)
            QMetaObject::invokeMethod(fx.form->scheduler().tickTimer(), "timeout");
    }
    // Steps with ticks among them, in a fixed, uneven rhythm.
    void run(int steps) {
        for (int i = 0; i < steps; ++i) {
            fx.form->scheduler().runStep();
            tick(i % 3 == 0 ? 1 : i % 7 == 0 ? 2 : 0);
        }
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(fx.form.get(), static_cast<Qt::Key>(key), modifiers);
    }
    // What a user does: every kind of input, by mouse and keyboard.
    void session() {
        TForm1& form = *fx.form;
        form.TrackBar2->setValue(2600);
        fx.click(form.Button1);
        run(70);
        fx.click(form.Image5);  // a key during the splash
        run(30);
        press(Qt::Key_Right);
        run(4);
        fx.click(form.Button3);
        press(Qt::Key_Down);  // lost: one key waits at a time
        run(3);
        press(Qt::Key_Return);
        tick(25);
        run(5);
        press(Qt::Key_K, Qt::ControlModifier);  // KeyFast
        press(Qt::Key_Up);
        form.TrackBar1->setValue(3100);
        run(120);
        press(Qt::Key_L, Qt::ControlModifier);  // Calibrate
        press(Qt::Key_Left);
        run(40);
        press(Qt::Key_F, Qt::ControlModifier);  // OFF
        tick(12);
        press(Qt::Key_O, Qt::ControlModifier);  // ON
        run(90);
        fx.click(form.Button1);  // ON while running
        run(85);
    }
};

void RecordTest::aReplayedRecordingGivesTheSameFrames_data() {
    QTest::addColumn<bool>("startRunning");
    QTest::newRow("from the window as created") << false;
    QTest::newRow("while the instrument runs") << true;
}

void RecordTest::aReplayedRecordingGivesTheSameFrames() {
    QFETCH(bool, startRunning);
    TForm1& form = *fx.form;
    if (startRunning) {
        // A session before the recording: state that power-on keeps must carry over.
        form.TrackBar1->setValue(2000);
        form.powerOn();
        run(150);
        form.CheckBox3->setChecked(true);
    }
    const QString path = dir.filePath(QStringLiteral("session.qtr"));
    QString error;
    frames.clear();
    QVERIFY2(recorder->start(path, error), qPrintable(error));
    session();
    const std::vector<uint64_t> windowFrames = frames;
    const std::string windowState = StateJson(form.host());
    QVERIFY2(recorder->stop(error), qPrintable(error));

    const QString text = ReadAll(path);
    QVERIFY(text.startsWith(QStringLiteral("# QTR-5 session recorded with qtr5 ")));
    // Each input in the runner's own words, the lost knob click too.
    for (const char* line :
         {"slider alt 2600", "on", "key enter", "key right", "key cw", "box keyfast on", "key ccw",
          "slider asi 3100", "box calibrate on", "key left", "off"})
        QVERIFY2(text.contains(QStringLiteral("\n%1\n").arg(QLatin1String(line))), line);
    QVERIFY(
        text.contains(QStringLiteral("\nkey right\nstep 1\ntick 1\nstep 3\ntick 1\nkey cw\n"
                                     "key cw\nstep 1\ntick 1\nstep 2\nkey enter\ntick 25\n")));
    if (startRunning)
        QVERIFY2(text.contains(QStringLiteral("\nbox keyfast on\n")) &&
                     text.contains(QStringLiteral("\nslider asi 2000\n")),
                 qPrintable(text.left(400)));

    const Played replay =
        PlayHeadless({path.toStdString(), "", text.toStdString()}, 0, 0, &fx.form->host());
    QVERIFY2(replay.status == kExitPassed, replay.err.c_str());
    QVERIFY(windowFrames.size() > 400);
    QCOMPARE(replay.frames.size(), windowFrames.size());
    for (std::size_t i = 0; i < windowFrames.size(); ++i)
        QVERIFY2(replay.frames[i] == windowFrames[i],
                 qPrintable(QStringLiteral("frame %1").arg(i)));
    if (startRunning) {
        // Counts since program start cannot be set: compare the rest.
        QCOMPARE(QString::fromStdString(replay.state)
                     .section(QStringLiteral("\"hooks\""), 0, 0)
                     .remove(QRegularExpression(QStringLiteral("\"commLines\": \\d+, "))),
                 QString::fromStdString(windowState)
                     .section(QStringLiteral("\"hooks\""), 0, 0)
                     .remove(QRegularExpression(QStringLiteral("\"commLines\": \\d+, "))));
    } else {
        QCOMPARE(QString::fromStdString(replay.state), QString::fromStdString(windowState));
    }
}

void RecordTest::theFileGrowsAsTheSessionGoes() {
    const QString path = dir.filePath(QStringLiteral("growing.qtr"));
    QString error;
    QVERIFY(recorder->start(path, error));
    QVERIFY(!QFile::exists(path));  // only a complete recording has the name
    fx.click(fx.form->Button1);
    run(3);
    fx.click(fx.form->Image6);
    // Found as a crashed session's user finds it: in the directory, by its name.
    const QStringList found =
        QDir(dir.path())
            .entryList({QStringLiteral(".growing.qtr.recording-*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(found.size(), 1);
    const QString partial = dir.filePath(found.first());
    QCOMPARE(recorder->partialPath(), partial);
    // Up to the last event, without a stop or a flush: a crash here loses none of it.
    QVERIFY2(ReadAll(partial).endsWith(QStringLiteral("\non\nstep 1\ntick 1\nstep 2\nkey right\n")),
             qPrintable(ReadAll(partial)));
    QVERIFY(recorder->stop(error));
    QVERIFY(!QFile::exists(partial));
    QVERIFY(ReadAll(path).endsWith(QStringLiteral("key right\n")));
}

void RecordTest::closingTheWindowCompletesTheRecording() {
    auto* ui = fx.features.player;
    const struct {
        const char* name;
        std::function<void()> end;
    } ends[] = {
        {"close", [this] { fx.form->close(); }},
        {"destroy", [this] { fx.finish(); }},
    };
    for (const auto& e : ends) {
        if (!fx.form) {
            fx.start();
            fx.form->scheduler().hold(true);
            ui = fx.features.player;
        }
        const QString path = dir.filePath(QLatin1String(e.name) + QStringLiteral(".qtr"));
        QString error;
        QVERIFY(ui->recorder()->start(path, error));
        const QString partial = ui->recorder()->partialPath();
        fx.form->powerOn();
        run(2);
        e.end();
        QVERIFY2(QFile::exists(path), e.name);
        QVERIFY2(!QFile::exists(partial), e.name);
        QVERIFY2(ReadAll(path).endsWith(QStringLiteral("\non\nstep 1\ntick 1\nstep 1\n")),
                 qPrintable(ReadAll(path)));
    }
}

// The ticks carry the session's time: played at 1 x, a recording takes as
// long as the session did, and the LCD changes along the way.
void RecordTest::aRecordingPlaysInTheWindowAsLongAsTheSessionTook() {
    const QString path = dir.filePath(QStringLiteral("timed.qtr"));
    QString error;
    QVERIFY2(recorder->start(path, error), qPrintable(error));
    fx.click(fx.form->Button1);
    // The splash, eight frames a tick; then a key every half second.
    for (int i = 0; i < 81; ++i) {
        fx.form->scheduler().runStep();
        tick(i % 8 == 7 ? 1 : 0);
    }
    for (int key = 0; key < 2; ++key) {
        press(Qt::Key_Right);
        for (int i = 0; i < 5; ++i) {
            fx.form->scheduler().runStep();
            tick(1);
        }
    }
    QVERIFY2(recorder->stop(error), qPrintable(error));
    int ticks = 0;
    const QRegularExpression tickLine(QStringLiteral("^tick (\\d+)$"),
                                      QRegularExpression::MultilineOption);
    for (auto m = tickLine.globalMatch(ReadAll(path)); m.hasNext();)
        ticks += m.next().captured(1).toInt();
    QCOMPARE(ticks, 20);
    const qint64 sessionMs = ticks * 100;

    auto* ui = fx.features.player;
    ui->setSpeed(1);
    // What the LCD shows, looked at as a user would, now and then.
    std::set<uint64_t> seen;
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&seen] { seen.insert(FrameHash()); });
    look.start(50);
    QElapsedTimer played;
    played.start();
    QVERIFY(ui->open(path));
    QVERIFY(QTest::qWaitFor([ui] { return ui->state() == ScenarioPlayerUi::State::Finished; },
                            static_cast<int>(sessionMs * 5 + 10000)));
    const qint64 tookMs = played.elapsed();
    QCOMPARE(ui->status(), kExitPassed);
    QVERIFY2(tookMs >= sessionMs * 9 / 10,
             qPrintable(QStringLiteral("%1 ms for a session of %2 ms").arg(tookMs).arg(sessionMs)));
    QVERIFY2(seen.size() > 2, qPrintable(QStringLiteral("%1 frames seen").arg(seen.size())));
}

// The dialog Record session opens: the name it proposes, then a name chosen
// in its place (nothing chosen: the dialog is cancelled).
QString RecordWith(QAction* record, const QString& chosen) {
    QString proposed;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        proposed = dialog->selectedFiles().value(0);
        if (chosen.isEmpty()) return dialog->reject();
        dialog->selectFile(chosen);
        static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    });
    record->trigger();
    return proposed;
}

void RecordTest::theRecordActionProposesANameAndKeepsTheFolder() {
    QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                       QString::fromLatin1(kSettingsApplication));
    const QString pictures = dir.filePath(QStringLiteral("pictures"));
    const QString mine = dir.filePath(QStringLiteral("mine"));
    QVERIFY(QDir().mkpath(pictures) && QDir().mkpath(mine));
    SavePicturesFolder(settings, pictures);
    settings.sync();
    QAction* record = fx.features.player->RecordAction;
    const QRegularExpression dated(QStringLiteral("/qtr5-\\d{8}-\\d{6}\\.qtr$"));

    // At first where the pictures go, named by the date and time.
    const QString first = RecordWith(record, mine + QStringLiteral("/flight.qtr"));
    QCOMPARE(QFileInfo(first).absolutePath(), pictures);
    QVERIFY2(dated.match(first).hasMatch(), qPrintable(first));
    QVERIFY(recorder->recording());
    QCOMPARE(recorder->target(), mine + QStringLiteral("/flight.qtr"));
    record->trigger();  // stops
    QVERIFY(QFile::exists(mine + QStringLiteral("/flight.qtr")));

    // Then where the last recording went, also in a window made afresh.
    fx.finish();
    fx.start();
    const QString second = RecordWith(fx.features.player->RecordAction, {});
    QCOMPARE(QFileInfo(second).absolutePath(), mine);
    QVERIFY2(dated.match(second).hasMatch(), qPrintable(second));
    QVERIFY(!fx.features.recorder->recording());
}

void RecordTest::eventsCanBeCommentedWithWhatTheyWereInTheWindow() {
    QVERIFY(!recorder->commentEvents());  // off at first
    recorder->CommentAction->trigger();
    QVERIFY(recorder->commentEvents());
    // Kept: a window made afresh comments too.
    fx.finish();
    fx.start();
    fx.form->show();
    QVERIFY(QTest::qWaitForWindowActive(fx.form.get()));
    fx.form->scheduler().hold(true);
    recorder = fx.features.recorder;
    QVERIFY(recorder->commentEvents());
    QVERIFY(recorder->CommentAction->isChecked());

    TForm1& form = *fx.form;
    form.powerOn();
    fx.steps(81);
    const QString path = dir.filePath(QStringLiteral("commented.qtr"));
    QString error;
    QVERIFY2(recorder->start(path, error), qPrintable(error));
    // Each input as a user gives it, the event loop turning between them.
    const std::vector<std::function<void()>> inputs = {
        [&] {
            const QPoint at = form.Image1->rect().center();
            QWheelEvent wheel(at, form.Image1->mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(form.Image1, &wheel);
        },
        [&] { fx.click(form.Image5); },
        [&] { fx.click(form.Button4); },
        [&] { press(Qt::Key_K, Qt::ControlModifier); },
        [&] { fx.click(form.CheckBox2); },
        [&] { form.TrackBar1->setValue(1234); },           // no input event: the hand alone
        [&] { fx.host().MoveSlider(Slider::Alt, 2000); },  // a program's move
        [&] { fx.click(form.Button2); },
    };
    for (const auto& input : inputs) {
        input();
        fx.steps(1);
        QCoreApplication::processEvents();
    }
    QVERIFY2(recorder->stop(error), qPrintable(error));
    const QString text = ReadAll(path);
    for (const char* lines : {
             "# ON pressed as the recording began, so that the replay starts where the window "
             "is\non\n",
             "# the knob turned clockwise by the wheel\nkey cw\n",
             "# the Enter key clicked on the face\nkey enter\n",
             "# the knob turned anticlockwise by the AntiClockwise button\nkey ccw\n",
             "# KeyFast ticked by the key Ctrl+K\nbox keyfast on\n",
             "# Calibrate ticked by a click\nbox calibrate on\n",
             "# the airspeed slider to 1234 by hand\nslider asi 1234\n",
             "# the altitude slider to 2000 not by hand (a scenario, a glide or the demo)\n"
             "slider alt 2000\n",
             "# OFF by the OFF button\noff\n",
         })
        QVERIFY2(text.contains(QLatin1String(lines)), qPrintable(QLatin1String(lines) + text));
    // Still the same replay: comments are comments.
    const Played replay =
        PlayHeadless({path.toStdString(), "", text.toStdString()}, 0, 0, &fx.form->host());
    QVERIFY2(replay.status == kExitPassed, replay.err.c_str());

    // Off again, and kept off.
    recorder->CommentAction->trigger();
    fx.finish();
    fx.start();
    QVERIFY(!fx.features.recorder->commentEvents());
}

QTEST_MAIN(RecordTest)
#include "record_test.moc"
