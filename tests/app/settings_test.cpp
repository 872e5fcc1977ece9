// What the window keeps between runs: read back as saved, and a missing or
// damaged value never gives a pace the window cannot run at.
#include "app/settings.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/pace.h"

// Each test works on one ini file in a temporary folder that lives as long as the test object;
// init opens it and cleanup empties it, so no test sees values another one left.
class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir.isValid());
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("qtr5.ini")),
                                               QSettings::IniFormat);
    }
    void cleanup() {
        // Clearing before the reset leaves no keys in the file once the QSettings is destroyed,
        // which keeps the next test's file empty.
        settings->clear();
        settings.reset();
    }

    void paceComesBackAsSaved() {
        // Every pace is saved and read back on the same key, so each save must replace the one
        // before it.
        for (const int pace : kPaces) {
            SavePace(*settings, pace);
            QCOMPARE(SavedPace(*settings, -1), pace);
        }
    }

    // An invalid QVariant stands for a key never written; 7 is a number outside the window's
    // paces, -10 is negative, and a word is not a number at all.
    void unusablePaceFallsBack_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("nothing saved") << QVariant();
        QTest::newRow("not a pace of the window") << QVariant(7);
        QTest::newRow("negative") << QVariant(-10);
        QTest::newRow("not a number") << QVariant(QStringLiteral("fast"));
    }
    void unusablePaceFallsBack() {
        QFETCH(QVariant, stored);
        // The row with nothing saved stores no value, so the key stays absent.
        if (stored.isValid()) settings->setValue(QStringLiteral("window/pace"), stored);
        QCOMPARE(SavedPace(*settings, kDefaultPace), kDefaultPace);
    }

    void lcdWindowComesBackAsSaved() {
        // Thirteen bytes, one of them zero, with the length given explicitly, so the round trip
        // must keep binary data whole and not stop at the zero byte.
        const QByteArray geometry("\x01\xd9\xd0\xcb\0geometry", 13);
        for (int look = 0; look < kLcdLookCount; ++look) {
            for (const bool gap : {false, true}) {
                // 0 falls back (see below), so 1 and kLcdMaxScale are the two ends of the accepted
                // range, with 7 between them.
                for (const int scale : {1, 7, kLcdMaxScale}) {
                    SaveLcdWindow(*settings, {geometry, scale, look, gap});
                    // The values are flushed to the file before a second QSettings reads it.
                    settings->sync();
                    // Read back from the file, as the next run does.
                    QSettings again(settings->fileName(), QSettings::IniFormat);
                    const LcdWindowSettings got = SavedLcdWindow(again);
                    QCOMPARE(got.geometry, geometry);
                    QCOMPARE(got.scale, scale);
                    QCOMPARE(got.look, look);
                    QCOMPARE(got.dotGap, gap);
                }
            }
        }
    }

    void unusableLcdWindowValuesFallBack_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        // Each row spoils one key and leaves the rest absent, so every field must come back as
        // LcdWindowSettings' default and the geometry empty. Look and gap are taken only in the
        // form SaveLcdWindow writes, so a bare number or "yes" falls back too.
        QTest::newRow("scale 0") << "lcd/scale" << QVariant(0);
        QTest::newRow("scale negative") << "lcd/scale" << QVariant(-3);
        QTest::newRow("scale beyond any screen") << "lcd/scale" << QVariant(kLcdMaxScale + 1);
        QTest::newRow("scale not a number") << "lcd/scale" << QVariant(QStringLiteral("big"));
        QTest::newRow("look unknown") << "lcd/look" << QVariant(QStringLiteral("pink"));
        QTest::newRow("look by number") << "lcd/look" << QVariant(2);
        QTest::newRow("gap as yes") << "lcd/dotGap" << QVariant(QStringLiteral("yes"));
        QTest::newRow("gap as a number") << "lcd/dotGap" << QVariant(1);
        QTest::newRow("geometry as text")
            << "lcd/geometry" << QVariant(QStringLiteral("0,0,300x200"));
    }
    void unusableLcdWindowValuesFallBack() {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        settings->setValue(key, stored);
        settings->sync();
        QSettings again(settings->fileName(), QSettings::IniFormat);
        const LcdWindowSettings got = SavedLcdWindow(again);
        const LcdWindowSettings defaults;
        QVERIFY(got.geometry.isEmpty());
        QCOMPARE(got.scale, defaults.scale);
        QCOMPARE(got.look, defaults.look);
        QCOMPARE(got.dotGap, defaults.dotGap);
    }

    // The program itself, with its settings in a scratch folder: a run keeps
    // what it finds, a run with --reset-settings leaves nothing behind.
    void programResetsOnlyWhenAsked_data() {
        QTest::addColumn<bool>("reset");
        QTest::newRow("plain run") << false;
        QTest::newRow("--reset-settings") << true;
    }
    void programResetsOnlyWhenAsked() {
        QFETCH(bool, reset);
        // A folder per row, given to the program as XDG_CONFIG_HOME, so it reads and writes
        // qtr5/qtr5.conf there instead of the user's own settings.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString file = home.filePath(QStringLiteral("qtr5/qtr5.conf"));
        {
            QSettings kept(file, QSettings::IniFormat);
            SavePace(kept, 2);
            SaveLcdWindow(kept, {QByteArray("place"), 5, 2, true});
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the window start without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        program.setProcessEnvironment(env);
        QStringList args{QStringLiteral("--quit-after"), QStringLiteral("0")};
        if (reset) args << QStringLiteral("--reset-settings");
        program.start(QStringLiteral(QTR5_PROGRAM), args);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);

        QSettings after(file, QSettings::IniFormat);
        // A plain run keeps the keys it found, and a reset run leaves none.
        QCOMPARE(after.allKeys().isEmpty(), reset);
        const LcdWindowSettings lcd = SavedLcdWindow(after);
        // After a reset every value is the fallback: kDefaultPace, kLcdDefaultScale, look 0 and no
        // gap. Otherwise the values are those saved above.
        QCOMPARE(SavedPace(after, kDefaultPace), reset ? kDefaultPace : 2);
        QCOMPARE(lcd.scale, reset ? kLcdDefaultScale : 5);
        QCOMPARE(lcd.look, reset ? 0 : 2);
        QCOMPARE(lcd.dotGap, !reset);
    }

    void resetForgetsEverything() {
        // Keys in two groups, so the reset has to clear more than the pace.
        SavePace(*settings, 50);
        settings->setValue(QStringLiteral("lcd/scale"), 4);
        ResetSettings(*settings);
        QCOMPARE(SavedPace(*settings, kDefaultPace), kDefaultPace);
        QVERIFY(settings->allKeys().isEmpty());
        // Gone from the file too, not just from memory.
        QSettings again(settings->fileName(), QSettings::IniFormat);
        QVERIFY(again.allKeys().isEmpty());
    }

private:
    // Made once with the test object; every test reopens the same file inside it.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
};

// Runs each private slot in turn, with init before it and cleanup after it.
QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
