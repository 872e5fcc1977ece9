// The Fly dialog: real units in, the window's sliders moved to the nearest
// reading the instrument can show, at once or glided with the steps; bad
// input moves nothing; the user's hand or Close ends a glide.
#include "app/fly_dialog.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <cmath>
#include <functional>

#include "app/widgets.h"
#include "fly/inverse.h"
#include "window_fixture.h"

namespace {

// Distance of a count's settled reading from the wanted value.
double AltOff(int count, uint8_t unit, double wanted) {
    // Absolute difference, so a reading above or below the wanted value counts the same;
    // checkNearest compares this across neighbouring counts to find which count comes closest.
    return std::abs(SettledAltitude(count, unit) - wanted);
}
// The airspeed reading also depends on an altitude count, so callers pass the altitude slider's
// count alongside the airspeed count.
double AsiOff(int count, uint8_t unit, int altCount, double wanted) {
    // Converted to double so the subtraction and abs are done in floating point, whatever type
    // SettledAirspeed returns.
    return std::abs(static_cast<double>(SettledAirspeed(count, unit, altCount)) - wanted);
}

}  // namespace

// Each test function gets a fresh WindowFixture: init starts it and cleanup finishes it, so no
// slider position, glide or note carries over between functions or data rows.
class FlyDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        fx.start();
        // The dialog belongs to the fixture's features; the test only keeps a pointer to it and
        // never deletes it.
        dialog = fx.features.fly;
    }
    void cleanup() { fx.finish(); }

    void movesToTheNearestReading_data();
    void movesToTheNearestReading();
    void badInputIsRefusedAndNothingMoves_data();
    void badInputIsRefusedAndNothingMoves();
    void theFieldsTheShortcutAndTheMenu();
    void aGlideReachesTheEndThroughTheCountsBetween();
    void theUsersHandOrCloseStopsAGlide();

private:
    WindowFixture fx;
    FlyDialog* dialog = nullptr;

    // The sliders, their labels and the channels: what a user's drag changes.
    struct Controls {
        // alt is read from TrackBar2 and asi from TrackBar1, so the field order does not follow
        // the slider numbering.
        int alt, asi;
        QString altLabel, asiLabel;
        int32_t altChannel, asiChannel;
        // The defaulted equality lets a test take a whole snapshot before an action and check
        // afterwards that nothing in it changed.
        bool operator==(const Controls&) const = default;
    };
    // The channel values are read from the global inst, so a snapshot also catches a slider that
    // moved without the instrument following it.
    Controls controls() const {
        const TForm1& f = *fx.form;
        return {f.TrackBar2->value(), f.TrackBar1->value(), f.Label3->text(),
                f.Label13->text(),    inst.altAdcInput,     inst.asiAdcInput};
    }
    // The sliders stand where the instrument reads nearest to the values
    // wanted, and the channels and labels have followed.
    void checkNearest(double altitude, uint8_t altUnit, double airspeed, uint8_t asiUnit) {
        const Controls c = controls();
        // The instrument's input channel must hold the same count as the slider, and each label
        // must show that count as plain digits.
        QCOMPARE(c.altChannel, c.alt);
        QCOMPARE(c.asiChannel, c.asi);
        QCOMPARE(c.altLabel, QString::number(c.alt));
        QCOMPARE(c.asiLabel, QString::number(c.asi));
        const double alt = AltOff(c.alt, altUnit, altitude);
        // The chosen count must be a local minimum: both neighbours inside 0..kSliderMax must be
        // no closer (ties allowed). At an end of travel only the inward neighbour is checked,
        // which is how out-of-reach rows pass with the slider at 0 or kSliderMax.
        for (const int n : {c.alt - 1, c.alt + 1})
            if (n >= 0 && n <= kSliderMax)
                QVERIFY2(AltOff(n, altUnit, altitude) >= alt, qPrintable(QString::number(n)));
        // The airspeed distance is measured with the final altitude count, since the airspeed
        // reading depends on it.
        const double asi = AsiOff(c.asi, asiUnit, c.alt, airspeed);
        for (const int n : {c.asi - 1, c.asi + 1})
            if (n >= 0 && n <= kSliderMax)
                QVERIFY2(AsiOff(n, asiUnit, c.alt, airspeed) >= asi,
                         qPrintable(QString::number(n)));
    }
};

// The units are passed as numbers; the rows show altitude 0 for ft and 1 for m, and airspeed 0 for
// mph, 1 for km/h and 2 for kt.
void FlyDialogTest::movesToTheNearestReading_data() {
    QTest::addColumn<QString>("altitude");
    QTest::addColumn<QString>("airspeed");
    QTest::addColumn<double>("altWanted");  // what the nearest reading is nearest to
    QTest::addColumn<int>("altUnit");
    QTest::addColumn<double>("asiWanted");
    QTest::addColumn<int>("asiUnit");
    QTest::addColumn<QString>("note");  // "" when both are in reach
    // Each row gives the typed text and the value it should settle nearest to; the typed text
    // needs no space between number and unit.
    QTest::newRow("3000 ft, 95 kt") << "3000ft"
                                    << "95kt" << 3000.0 << 0 << 95.0 << 2 << "";
    // Leading, trailing and inner spaces are accepted and give the same result as the row above.
    QTest::newRow("with spaces") << " 3000 ft "
                                 << "95 kt" << 3000.0 << 0 << 95.0 << 2 << "";
    QTest::newRow("metres, km/h") << "900m"
                                  << "180km/h" << 900.0 << 1 << 180.0 << 1 << "";
    // A negative altitude is accepted as long as it is reachable.
    QTest::newRow("below the QNH, mph") << "-300ft"
                                        << "110mph" << -300.0 << 0 << 110.0 << 0 << "";
    // Beyond reach: the ends of the travel, with a note.
    QTest::newRow("too high") << "99999ft"
                              << "0kt" << 99999.0 << 0 << 0.0 << 2
                              << "altitude 99999 ft is out of reach";
    // Out of reach is not refused: the slider goes to an end of its travel and the note names the
    // value and says "nearest".
    QTest::newRow("too fast") << "0ft"
                              << "500kt" << 0.0 << 0 << 500.0 << 2
                              << "airspeed 500 kt is out of reach";
}

// move works in one call with no stepping, so the checks run straight after it returns.
void FlyDialogTest::movesToTheNearestReading() {
    QFETCH(QString, altitude);
    QFETCH(QString, airspeed);
    QFETCH(double, altWanted);
    QFETCH(int, altUnit);
    QFETCH(double, asiWanted);
    QFETCH(int, asiUnit);
    QFETCH(QString, note);
    // Powered on first, because the "before ON" row of the next test shows the dialog refuses
    // while the instrument is off.
    fx.powerOnToMainLoop();
    QString error;
    QVERIFY2(dialog->move(altitude, airspeed, error), qPrintable(error));
    // A plain move must not leave a glide running that could shift the sliders after the checks.
    QVERIFY(!dialog->gliding());
    checkNearest(altWanted, static_cast<uint8_t>(altUnit), asiWanted,
                 static_cast<uint8_t>(asiUnit));
    // The note stays empty when both values are in reach, so a stale note from an earlier move
    // would fail here.
    if (note.isEmpty())
        QCOMPARE(dialog->note(), QString());
    else
        QVERIFY2(dialog->note().contains(note) && dialog->note().contains(QLatin1String("nearest")),
                 qPrintable(dialog->note()));
    // A value given alone moves its slider only.
    const Controls before = controls();
    // An empty altitude means "not given": only the airspeed slider moves, so the altitude keeps
    // this row's altWanted and the airspeed is checked against 60 kt, unit 2.
    QVERIFY2(dialog->move(QString(), QStringLiteral("60kt"), error), qPrintable(error));
    QCOMPARE(fx.form->TrackBar2->value(), before.alt);
    checkNearest(altWanted, static_cast<uint8_t>(altUnit), 60.0, 2);
}

// Every row goes through glide, so the seconds column is checked as well; message is a prefix of
// the error, not the whole text.
void FlyDialogTest::badInputIsRefusedAndNothingMoves_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("altitude");
    QTest::addColumn<QString>("airspeed");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("message");
    // Errors begin with the field's name and a colon, then say what the field accepts.
    QTest::newRow("no number") << true << "abc"
                               << "" << 0 << "Altitude: an altitude is a whole number and ft or m";
    // A bare number is refused here, whereas the dialog's edit fields supply the unit from their
    // combo box (see theFieldsTheShortcutAndTheMenu).
    QTest::newRow("no unit") << true << "3000"
                             << "" << 0 << "Altitude: an altitude is";
    QTest::newRow("furlongs") << true << ""
                              << "95 furlongs" << 0
                              << "Airspeed: an airspeed is a whole number and kt, mph or km/h";
    // The good altitude does not move either.
    QTest::newRow("one of two bad") << true << "3000ft"
                                    << "95knots" << 0 << "Airspeed: ";
    // A minus sign is refused for airspeed, although the previous test accepts it for altitude.
    QTest::newRow("negative speed") << true << ""
                                    << "-5kt" << 0
                                    << "Airspeed: an airspeed is "
                                       "not below zero";
    // 1234567 ft is refused outright, unlike 99999 ft, which the previous test moves to the end of
    // travel with a note.
    QTest::newRow("too far") << true << "1234567ft"
                             << "" << 0 << "Altitude: '1234567ft' is too far";
    // An airspeed of only a space counts as not given, so both fields are empty.
    QTest::newRow("neither") << true << ""
                             << " " << 0 << "Give an altitude, an airspeed or both";
    // 3601 is one second over the 3600 s limit the message names.
    QTest::newRow("too long") << true << "3000ft"
                              << "" << 3601 << "A glide takes 0 to 3600 s";
    // on is false, so the instrument is never powered and the refusal comes from that alone.
    QTest::newRow("before ON") << false << "3000ft"
                               << "95kt" << 0 << "Press ON first";
}

void FlyDialogTest::badInputIsRefusedAndNothingMoves() {
    QFETCH(bool, on);
    QFETCH(QString, altitude);
    QFETCH(QString, airspeed);
    QFETCH(int, seconds);
    QFETCH(QString, message);
    if (on) fx.powerOnToMainLoop();
    // Set to counts away from the ends, so any move, even a partial one, shows up in the snapshot.
    fx.form->TrackBar2->setValue(2500);
    fx.form->TrackBar1->setValue(700);
    const Controls before = controls();
    QString error;
    QVERIFY(!dialog->glide(altitude, airspeed, seconds, error));
    QVERIFY2(error.startsWith(message), qPrintable(error));
    // The refusal text is also shown as the dialog's note, word for word.
    QCOMPARE(dialog->note(), error);
    QVERIFY(!dialog->gliding());
    // A few steps give a glide that started by mistake the chance to move something before the
    // final comparison.
    fx.steps(3);
    QVERIFY(controls() == before);
}

void FlyDialogTest::theFieldsTheShortcutAndTheMenu() {
    TForm1& form = *fx.form;
    fx.powerOnToMainLoop();
    // Set before the dialog opens, so the airspeed unit box starts on kt as checked below.
    inst.asiUnit = 2;  // the display in knots: the dialog offers knots first
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The dialog's action must be reachable from the window's context menu as well as from the
    // Ctrl+Shift+F shortcut.
    QVERIFY(form.contextMenu()->actions().contains(dialog->FlyAction));
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->AltitudeUnit->currentText(), QStringLiteral("ft"));
    QCOMPARE(dialog->AirspeedUnit->currentText(), QStringLiteral("kt"));
    // A number takes the unit beside it; a number with its own unit keeps that.
    const struct {
        const char *altitude, *airspeed;
        int altUnitIndex;
        double altWanted;
        uint8_t altUnit;
        double asiWanted;
    } rows[] = {{"3000", "95", 0, 3000, 0, 95}, {"900", "80kt", 1, 900, 1, 80}};
    for (const auto& r : rows) {
        dialog->AltitudeEdit->setText(QLatin1String(r.altitude));
        dialog->AltitudeUnit->setCurrentIndex(r.altUnitIndex);
        dialog->AirspeedEdit->setText(QLatin1String(r.airspeed));
        QTest::mouseClick(dialog->MoveButton, Qt::LeftButton);
        checkNearest(r.altWanted, r.altUnit, r.asiWanted, 2);
    }
    // A bad field clicked through Move leaves the sliders untouched and only sets the note.
    dialog->AirspeedEdit->setText(QStringLiteral("fast"));
    const Controls before = controls();
    QTest::mouseClick(dialog->MoveButton, Qt::LeftButton);
    QVERIFY2(dialog->note().startsWith(QStringLiteral("Airspeed: ")), qPrintable(dialog->note()));
    QVERIFY(controls() == before);
    QTest::mouseClick(dialog->CloseButton, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
}

void FlyDialogTest::aGlideReachesTheEndThroughTheCountsBetween() {
    TForm1& form = *fx.form;
    fx.powerOnToMainLoop();  // the step timer runs on at the window's pace
    QString error;
    // Starting at 500 ft and 40 kt leaves room for several counts between start and end on both
    // sliders.
    QVERIFY(dialog->move(QStringLiteral("500ft"), QStringLiteral("40kt"), error));
    const Controls start = controls();
    QList<int> alts, asis;
    // Every value each slider passes through is recorded; the lambdas capture the lists by
    // reference and are tied to this test object.
    connect(form.TrackBar2, &QSlider::valueChanged, this, [&](int v) { alts << v; });
    connect(form.TrackBar1, &QSlider::valueChanged, this, [&](int v) { asis << v; });
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(dialog->glide(QStringLiteral("3000ft"), QStringLiteral("95kt"), 2, error),
             qPrintable(error));
    QVERIFY(dialog->gliding());
    // Up to 10 s for a 2 s glide, so a slow machine does not fail the test.
    QVERIFY(QTest::qWaitFor([this] { return !dialog->gliding(); }, 10000));
    // Not before its time: it follows real time, not the number of steps.
    QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
    checkNearest(3000, 0, 95, 2);
    const Controls end = controls();
    // Counts strictly between start and end, and never back: a glide, not a jump.
    const auto between = [](const QList<int>& seen, int from, int to) {
        int inside = 0;
        for (int i = 0; i < seen.size(); ++i) {
            if (std::min(from, to) < seen[i] && seen[i] < std::max(from, to)) ++inside;
            if (i > 0 && (seen[i] - seen[i - 1]) * (to - from) < 0) return -1;
        }
        return inside;
    };
    // At least two intermediate counts on each slider, so a single jump to the end, or one step on
    // the way, fails.
    QVERIFY2(between(alts, start.alt, end.alt) >= 2, qPrintable(QString::number(alts.size())));
    QVERIFY2(between(asis, start.asi, end.asi) >= 2, qPrintable(QString::number(asis.size())));
}

// Each of the three inputs must stop a running glide at once, freeze the sliders and leave a note
// starting "Glide stopped".
void FlyDialogTest::theUsersHandOrCloseStopsAGlide() {
    TForm1& form = *fx.form;
    const struct {
        const char* name;
        std::function<void()> input;
    } inputs[] = {
        {"right key", [&] { fx.click(form.Image6); }},
        {"altitude slider", [&] { form.TrackBar2->setValue(form.TrackBar2->value() + 3); }},
        {"close", [&] { dialog->CloseButton->click(); }},
    };
    fx.powerOnToMainLoop();
    for (const auto& i : inputs) {
        QString error;
        // Each round moves back to 0 ft and 40 kt and shows the dialog again, because the previous
        // round's Close hid it.
        QVERIFY(dialog->move(QStringLiteral("0ft"), QStringLiteral("40kt"), error));
        dialog->show();
        // 60 s is far longer than the test waits, so only the input can end this glide.
        QVERIFY(dialog->glide(QStringLiteral("5000ft"), QStringLiteral("120kt"), 60, error));
        QTest::qWait(300);
        i.input();
        // Checked straight after the input, with no stepping or waiting, so the stop has to happen
        // within the input's own handling.
        QVERIFY2(!dialog->gliding(), i.name);
        const Controls stopped = controls();
        // Another 300 ms with the step timer running: the snapshot taken at the stop must still
        // hold.
        QTest::qWait(300);
        QVERIFY2(controls() == stopped, i.name);
        QVERIFY2(dialog->note().startsWith(QStringLiteral("Glide stopped")), i.name);
    }
}

QTEST_MAIN(FlyDialogTest)
#include "fly_dialog_test.moc"
