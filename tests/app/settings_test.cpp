// What the window keeps between runs: read back as saved, and a missing or
// damaged value never gives a pace the window cannot run at.
#include "app/settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/pace.h"

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir.isValid());
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("qtr5.ini")),
                                               QSettings::IniFormat);
    }
    void cleanup() {
        settings->clear();
        settings.reset();
    }

    void paceComesBackAsSaved() {
        for (const int pace : kPaces) {
            SavePace(*settings, pace);
            QCOMPARE(SavedPace(*settings, -1), pace);
        }
    }

    void unusablePaceFallsBack_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("nothing saved") << QVariant();
        QTest::newRow("not a pace of the window") << QVariant(7);
        QTest::newRow("negative") << QVariant(-10);
        QTest::newRow("not a number") << QVariant(QStringLiteral("fast"));
    }
    void unusablePaceFallsBack() {
        QFETCH(QVariant, stored);
        if (stored.isValid()) settings->setValue(QStringLiteral("window/pace"), stored);
        QCOMPARE(SavedPace(*settings, kDefaultPace), kDefaultPace);
    }

    void resetForgetsEverything() {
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
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
};

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
