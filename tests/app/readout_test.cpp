// The status bar reads the sliders in real units: the display's units, the
// settled reading, following the sliders and the settings.
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QStatusBar>

#include "window_fixture.h"

class ReadoutTest : public QObject {
    Q_OBJECT

private slots:
    void init() { fx.start(); }
    void cleanup() { fx.finish(); }

    void emptyUntilTheSettingsAreLoaded();
    void readsTheSlidersInTheDisplayUnits_data();
    void readsTheSlidersInTheDisplayUnits();
    void theOriginalStatusBarStays();
    void followsASettingUnpacedToo();
    void saysWhatTheChannelsReadAndASliderApart();

private:
    WindowFixture fx;
    QLabel* readout() { return fx.form->findChild<QLabel*>(QStringLiteral("SliderReadout")); }
};

void ReadoutTest::emptyUntilTheSettingsAreLoaded() {
    QVERIFY(readout() != nullptr);
    fx.form->TrackBar2->setValue(3200);
    QCOMPARE(readout()->text(), QString());
    fx.powerOnToMainLoop();
    QCOMPARE(readout()->text(), QStringLiteral("reads: 1100 ft, 0 mph"));
}

void ReadoutTest::readsTheSlidersInTheDisplayUnits_data() {
    QTest::addColumn<int>("alt");
    QTest::addColumn<int>("asi");
    QTest::addColumn<int>("altUnit");
    QTest::addColumn<int>("asiUnit");
    QTest::addColumn<int>("tas");
    QTest::addColumn<QString>("text");
    QTest::newRow("feet and mph") << 3200 << 1000 << 0 << 0 << 0 << "reads: 1100 ft, 122 mph";
    QTest::newRow("metres and knots") << 3200 << 1000 << 1 << 2 << 0 << "reads: 335 m, 106 kt";
    QTest::newRow("km/h") << 2048 << 1000 << 0 << 1 << 0 << "reads: 11348 ft, 196 km/h";
    // TAS at the altitude of the altitude slider: 122 + 122 x 113 x 175 / 10^5.
    QTest::newRow("TAS at 11348 ft") << 2048 << 1000 << 0 << 0 << 1 << "reads: 11348 ft, 146 mph";
    QTest::newRow("the ends") << 0 << 4096 << 0 << 0 << 0 << "reads: 50860 ft, 247 mph";
}

// The filter is still on its way: the readout shows where it will settle.
void ReadoutTest::readsTheSlidersInTheDisplayUnits() {
    QFETCH(int, alt);
    QFETCH(int, asi);
    QFETCH(int, altUnit);
    QFETCH(int, asiUnit);
    QFETCH(int, tas);
    QFETCH(QString, text);
    fx.powerOnToMainLoop();
    inst.altUnit = static_cast<uint8_t>(altUnit);
    inst.asiUnit = static_cast<uint8_t>(asiUnit);
    inst.asiTas = static_cast<uint8_t>(tas);
    fx.form->TrackBar2->setValue(alt);
    fx.form->TrackBar1->setValue(asi);
    QCOMPARE(readout()->text(), text);
    const InstrumentState before = inst;
    fx.steps(1);
    QVERIFY(inst.airspeed != before.airspeed);  // still on its way
    QCOMPARE(readout()->text(), text);
}

void ReadoutTest::theOriginalStatusBarStays() {
    QCOMPARE(fx.form->StatusBar1->geometry(), QRect(0, 385, 621, 19));
    QVERIFY(fx.form->PaceBox->isVisibleTo(fx.form.get()));
    QVERIFY(fx.form->RateLabel->isVisibleTo(fx.form.get()));
    QVERIFY(readout()->isVisibleTo(fx.form.get()));
    // The readout follows a setting changed on the instrument's screens.
    fx.powerOnToMainLoop();
    fx.form->TrackBar2->setValue(3200);
    inst.altUnit = 1;
    fx.steps(1);
    QVERIFY(readout()->text().startsWith(QStringLiteral("reads: 335 m,")));
}

// Unpaced, the readout takes one reading for all the frames of a turn.
void ReadoutTest::followsASettingUnpacedToo() {
    fx.powerOnToMainLoop();
    fx.form->scheduler().setPace(0);
    fx.form->TrackBar2->setValue(3200);
    inst.altUnit = 1;
    fx.steps(1);
    QTRY_VERIFY(readout()->text().startsWith(QStringLiteral("reads: 335 m,")));
}

// ON zeroes the airspeed channel and leaves its slider: the reading says
// what the LCD shows, and names the slider that reads otherwise.
void ReadoutTest::saysWhatTheChannelsReadAndASliderApart() {
    fx.powerOnToMainLoop();
    // At start the sliders stand at 1 and say 0, as the channels read.
    QCOMPARE(readout()->text(), QStringLiteral("reads: 50860 ft, 0 mph"));
    fx.form->TrackBar2->setValue(3200);
    fx.form->TrackBar1->setValue(1000);
    QCOMPARE(readout()->text(), QStringLiteral("reads: 1100 ft, 122 mph"));
    fx.click(fx.form->Button2);
    fx.powerOnToMainLoop();
    QCOMPARE(inst.asiAdcInput, 0);
    QCOMPARE(readout()->text(), QStringLiteral("reads: 1100 ft, 0 mph (slider: 122 mph)"));
    // Moved, the slider's channel follows and the two agree again.
    fx.form->TrackBar1->setValue(1001);
    QCOMPARE(readout()->text(), QStringLiteral("reads: 1100 ft, 122 mph"));
    // Both apart: a snapshot's channels with the sliders elsewhere.
    inst.altAdcInput = 0;
    inst.asiAdcInput = 0;
    fx.steps(1);
    QCOMPARE(readout()->text(),
             QStringLiteral("reads: 50860 ft, 0 mph (sliders: 1100 ft, 122 mph)"));
}

QTEST_MAIN(ReadoutTest)
#include "readout_test.moc"
