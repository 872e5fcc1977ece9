// The LCD window: the whole-number scale a window size gives, every dot
// painted from the frame buffer as a block of device pixels in each look,
// with and without the dot gap, on every frame; the instrument's keys and
// the wheel while it has the focus; full screen; and what it keeps for the
// next run.
#include "app/lcd_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDataStream>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cstring>

#include "app/lcd_window_layout.h"
#include "app/settings.h"
#include "app/widgets.h"
#include "window_fixture.h"

Q_DECLARE_METATYPE(Qt::Key)

namespace {

// The store the program itself uses.
std::unique_ptr<QSettings> ProgramSettings() {
    return std::make_unique<QSettings>(QString::fromLatin1(kSettingsOrganisation),
                                       QString::fromLatin1(kSettingsApplication));
}

QRgb Opaque(uint32_t rgb) { return 0xff000000u | rgb; }

// A frame with every kind of byte, the corner dots (0,0) and (113,63) lit.
void FillPattern() {
    for (int i = 0; i < kFrameBytes; ++i) inst.frameBuffer[i] = static_cast<uint8_t>(i * 37 + 11);
}

// Every device pixel of the picture against the frame buffer: the dot's
// colour in its cell less the gap, the glass in the gap. Empty when all match.
QString Mismatch(const QImage& picture, int cell, int gap, const LcdLook& look) {
    if (picture.size() != QSize(kLcdWidth * cell, kLcdHeight * cell))
        return QStringLiteral("picture is %1 x %2, want cells of %3")
            .arg(picture.width())
            .arg(picture.height())
            .arg(cell);
    for (int py = 0; py < picture.height(); ++py) {
        for (int px = 0; px < picture.width(); ++px) {
            const int x = px / cell;
            const int y = py / cell;
            const bool inGap = px % cell >= cell - gap || py % cell >= cell - gap;
            const bool lit = (inst.frameBuffer[(y / 8) * kLcdWidth + x] >> (y % 8)) & 1;
            const uint32_t want = inGap ? look.glass : lit ? look.on : look.off;
            const uint32_t got = picture.pixel(px, py) & 0xffffffu;
            if (got != want)
                return QStringLiteral("pixel (%1,%2) of dot (%3,%4) is %5, want %6")
                    .arg(px)
                    .arg(py)
                    .arg(x)
                    .arg(y)
                    .arg(got, 6, 16, QLatin1Char('0'))
                    .arg(want, 6, 16, QLatin1Char('0'));
        }
    }
    return {};
}

QString Mismatch(const LcdWindow& lcd) {
    return Mismatch(lcd.picture(), lcd.cell(), LcdDotGap(lcd.cell(), lcd.dotGap()),
                    kLcdLooks[lcd.look()]);
}

}  // namespace

class LcdWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { fx.finish(); }

    void fitScale_data();
    void fitScale();
    void cellAndGap_data();
    void cellAndGap();
    void looksByKey();
    void opensFromShortcutAndMenu();
    void scaleFollowsTheWindowSize_data();
    void scaleFollowsTheWindowSize();
    void scaleMenuAndShortcutsSizeTheWindow();
    void paintsEveryDot_data();
    void paintsEveryDot();
    void followsEveryFrame();
    void showsTheFrameItMissedWhileClosed();
    void paintedCentredOnTheGlass();
    void showsTheLamp();
    void instrumentKeysWorkHere_data();
    void instrumentKeysWorkHere();
    void wheelTurnsTheKnob();
    void fullScreenAndBack();
    void keepsItsSettingsUntilReset();
    void fullScreenIsNotKept();
    void aSavedGeometryIsFittedToTheScreen_data();
    void aSavedGeometryIsFittedToTheScreen();
    void dotsAreDevicePixelBlocksOnHighDpi();

private:
    LcdWindow& open();
    QTemporaryDir config;
    WindowFixture fx;
};

void LcdWindowTest::initTestCase() {
    // The program's settings go to a scratch folder, never the user's.
    QVERIFY(config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QVERIFY(ProgramSettings()->fileName().startsWith(config.path()));
}

void LcdWindowTest::init() {
    ResetSettings(*ProgramSettings());
    fx.start();
    fx.form->show();
}

LcdWindow& LcdWindowTest::open() {
    fx.form->showLcdWindow();
    LcdWindow* lcd = fx.form->lcdWindow();
    if (!QTest::qWaitForWindowExposed(lcd)) qFatal("the LCD window never showed");
    return *lcd;
}

void LcdWindowTest::fitScale_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("scale");
    // 114 x 64 dots, the lamp's 8 rows above them, and 8 pixels of glass each side.
    QTest::newRow("exactly 1") << 130 << 88 << 1;
    QTest::newRow("smaller than 1 still 1") << 60 << 30 << 1;
    QTest::newRow("one short of 2 across") << 243 << 500 << 1;
    QTest::newRow("exactly 2") << 244 << 160 << 2;
    QTest::newRow("one short of 2 down") << 500 << 159 << 1;
    QTest::newRow("width decides") << 700 << 600 << 6;
    QTest::newRow("height decides") << 2000 << 448 << 6;
    QTest::newRow("a full HD projector") << 1920 << 1080 << 14;
    QTest::newRow("capped") << 100000 << 100000 << kLcdMaxScale;
}

void LcdWindowTest::fitScale() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, scale);
    QCOMPARE(LcdFitScale(width, height), scale);
    // The window a scale asks for gives that scale back.
    QCOMPARE(LcdFitScale(LcdWindowWidth(scale), LcdWindowHeight(scale)), scale);
}

void LcdWindowTest::cellAndGap_data() {
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("gapOn");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("gap");
    QTest::newRow("1 x, no gap") << 1 << 1.0 << false << 1 << 0;
    QTest::newRow("gap needs a cell of 3") << 2 << 1.0 << true << 2 << 0;
    QTest::newRow("smallest gap") << 3 << 1.0 << true << 3 << 1;
    QTest::newRow("gap off") << 8 << 1.0 << false << 8 << 0;
    QTest::newRow("one pixel up to 15") << 15 << 1.0 << true << 15 << 1;
    QTest::newRow("two from 16") << 16 << 1.0 << true << 16 << 2;
    QTest::newRow("ratio 2 doubles the cell") << 4 << 2.0 << true << 8 << 1;
    QTest::newRow("ratio 2 at 1 x") << 1 << 2.0 << false << 2 << 0;
    QTest::newRow("ratio 1.5 rounds down") << 3 << 1.5 << false << 4 << 0;
    QTest::newRow("ratio 1.25 at 1 x") << 1 << 1.25 << false << 1 << 0;
    QTest::newRow("ratio 3") << 8 << 3.0 << true << 24 << 3;
}

void LcdWindowTest::cellAndGap() {
    QFETCH(int, scale);
    QFETCH(double, ratio);
    QFETCH(bool, gapOn);
    QFETCH(int, cell);
    QFETCH(int, gap);
    QCOMPARE(LcdCell(scale, ratio), cell);
    QCOMPARE(LcdDotGap(cell, gapOn), gap);
}

void LcdWindowTest::looksByKey() {
    for (int i = 0; i < kLcdLookCount; ++i) QCOMPARE(FindLcdLook(kLcdLooks[i].key), i);
    QCOMPARE(FindLcdLook("pink"), -1);
    QCOMPARE(FindLcdLook(""), -1);
    // The first look is the main window's LCD, dot for dot.
    QCOMPARE(Opaque(kLcdLooks[0].on), kLcdDark);
    QCOMPARE(Opaque(kLcdLooks[0].off), kLcdBackground);
}

void LcdWindowTest::opensFromShortcutAndMenu() {
    TForm1& form = *fx.form;
    QVERIFY(form.lcdWindow() == nullptr);
    const QList<QAction*> menu = MenuActions(form.contextMenu());
    QVERIFY(menu.contains(form.LcdWindowAction));
    QVERIFY(menu.indexOf(form.LcdWindowAction) < menu.indexOf(form.KeyHelpAction));

    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
    LcdWindow* lcd = form.lcdWindow();
    QVERIFY(lcd);
    QVERIFY(lcd->isVisible());
    QVERIFY(lcd->isWindow());
    lcd->close();
    QVERIFY(!lcd->isVisible());
    // The menu entry opens the same window again.
    form.LcdWindowAction->trigger();
    QCOMPARE(form.lcdWindow(), lcd);
    QVERIFY(lcd->isVisible());
    // Closing the main window closes it too.
    form.close();
    QVERIFY(!lcd->isVisible());
}

void LcdWindowTest::scaleFollowsTheWindowSize_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("scale");
    QTest::newRow("the smallest window") << QSize(130, 88) << 1;
    QTest::newRow("just big enough for 3") << QSize(358, 232) << 3;
    QTest::newRow("a pixel too narrow for 3") << QSize(357, 400) << 2;
    QTest::newRow("wide and low") << QSize(700, 160) << 2;
}

void LcdWindowTest::scaleFollowsTheWindowSize() {
    QFETCH(QSize, size);
    QFETCH(int, scale);
    LcdWindow& lcd = open();
    FillPattern();
    lcd.resize(size);
    QTRY_COMPARE(lcd.size(), size);
    QCOMPARE(lcd.scale(), scale);
    QCOMPARE(lcd.cell(), scale);
    QCOMPARE(Mismatch(lcd), QString());
}

void LcdWindowTest::scaleMenuAndShortcutsSizeTheWindow() {
    LcdWindow& lcd = open();
    const int most = lcd.maxScale();
    const QRect room = lcd.screen()->availableGeometry();
    QCOMPARE(most, LcdFitScale(room.width(), room.height()));
    QVERIFY(most >= 3);

    // One entry per scale that fits, the current one ticked.
    QMenu* scales = lcd.findChild<QMenu*>(QStringLiteral("LcdScaleMenu"));
    QVERIFY(scales);
    emit scales->aboutToShow();
    const QList<QAction*> entries = scales->actions();
    QCOMPARE(entries.size(), most);
    for (int s = 1; s <= most; ++s) QCOMPARE(entries[s - 1]->text(), QStringLiteral("%1 ×").arg(s));
    entries[2]->trigger();
    QTRY_COMPARE(lcd.size(), QSize(LcdWindowWidth(3), LcdWindowHeight(3)));
    QCOMPARE(lcd.scale(), 3);
    QVERIFY(entries[2]->isChecked());

    lcd.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&lcd));
    const struct {
        QKeySequence key;
        int scale;
    } steps[] = {{QKeySequence(Qt::CTRL | Qt::Key_Minus), 2},
                 {QKeySequence(Qt::CTRL | Qt::Key_Minus), 1},
                 {QKeySequence(Qt::CTRL | Qt::Key_Minus), 1},  // no smaller than 1
                 {QKeySequence(Qt::CTRL | Qt::Key_Plus), 2},
                 {QKeySequence(Qt::CTRL | Qt::Key_Equal), 3}};
    for (const auto& step : steps) {
        QTest::keySequence(&lcd, step.key);
        QTRY_COMPARE(lcd.scale(), step.scale);
        QCOMPARE(lcd.size(), QSize(LcdWindowWidth(step.scale), LcdWindowHeight(step.scale)));
    }
    // No bigger than the screen has room for.
    lcd.setScale(most + 5);
    QTRY_COMPARE(lcd.scale(), most);
}

void LcdWindowTest::paintsEveryDot_data() {
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("look");
    QTest::addColumn<bool>("gap");
    QTest::newRow("1 x grey") << 1 << 0 << false;
    QTest::newRow("1 x grey, gap asked but no room") << 1 << 0 << true;
    QTest::newRow("2 x transflective") << 2 << 1 << false;
    QTest::newRow("3 x blue with gap") << 3 << 2 << true;
    QTest::newRow("5 x transflective with gap") << 5 << 1 << true;
    QTest::newRow("6 x grey with gap") << 6 << 0 << true;
}

void LcdWindowTest::paintsEveryDot() {
    QFETCH(int, scale);
    QFETCH(int, look);
    QFETCH(bool, gap);
    LcdWindow& lcd = open();
    FillPattern();
    fx.form->host().PresentFrame();
    lcd.setScale(scale);
    lcd.setLook(look);
    lcd.setDotGap(gap);
    QTRY_COMPARE(lcd.scale(), scale);
    QCOMPARE(lcd.cell(), scale);
    QCOMPARE(Mismatch(lcd.picture(), scale, LcdDotGap(scale, gap), kLcdLooks[look]), QString());
}

void LcdWindowTest::followsEveryFrame() {
    LcdWindow& lcd = open();
    lcd.setScale(2);
    lcd.setDotGap(true);
    QTRY_COMPARE(lcd.scale(), 2);
    QSignalSpy frames(&fx.form->host(), &WindowHost::framePresented);
    // The splash moves on every frame and the main display follows the
    // sliders: each frame must show, not only the first.
    fx.click(fx.form->Button1);
    for (int step = 0; step < 90; ++step) {
        if (step == 85) fx.form->TrackBar2->setValue(3000);
        fx.form->scheduler().runStep();
        QCOMPARE(frames.size(), step + 1);
        const QString wrong = Mismatch(lcd);
        if (!wrong.isEmpty()) QFAIL(qPrintable(QStringLiteral("step %1: %2").arg(step).arg(wrong)));
    }
    // A frame presented by hand: all lit, then all dark.
    for (const uint8_t fill : {0xff, 0x00}) {
        std::memset(inst.frameBuffer, fill, sizeof inst.frameBuffer);
        fx.form->host().PresentFrame();
        QCOMPARE(Mismatch(lcd), QString());
    }
}

void LcdWindowTest::showsTheFrameItMissedWhileClosed() {
    LcdWindow& lcd = open();
    std::memset(inst.frameBuffer, 0, sizeof inst.frameBuffer);
    fx.form->host().PresentFrame();
    lcd.close();
    FillPattern();
    fx.form->host().PresentFrame();
    open();
    QCOMPARE(Mismatch(lcd), QString());
}

void LcdWindowTest::paintedCentredOnTheGlass() {
    LcdWindow& lcd = open();
    std::memset(inst.frameBuffer, 0xff, sizeof inst.frameBuffer);
    fx.form->host().PresentFrame();
    lcd.setLook(2);
    // Scale 2 with 11 pixels to spare across and 7 down.
    lcd.resize(LcdWindowWidth(2) + 11, LcdWindowHeight(2) + 7);
    QTRY_COMPARE(lcd.scale(), 2);
    const QImage seen = lcd.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The LCD lies below the lamp's strip.
    const int left = kLcdWindowMargin + 5;
    const int top = kLcdWindowMargin + 3 + kLcdLampRows * 2;
    const QRgb on = Opaque(kLcdLooks[2].on);
    const QRgb glass = Opaque(kLcdLooks[2].glass);
    const struct {
        int x, y;
        QRgb want;
    } probes[] = {{0, 0, glass},
                  {left - 1, top, glass},
                  {left, top - 1, glass},
                  {left, top, on},
                  {left + 227, top + 127, on},
                  {left + 228, top + 127, glass},
                  {left + 227, top + 128, glass},
                  {seen.width() - 1, seen.height() - 1, glass}};
    for (const auto& p : probes)
        QVERIFY2(seen.pixel(p.x, p.y) == p.want, qPrintable(QStringLiteral("(%1,%2) is %3")
                                                                .arg(p.x)
                                                                .arg(p.y)
                                                                .arg(seen.pixel(p.x, p.y), 8, 16)));
}

// The alarm lamp shows above the LCD as the main window's lamp does, in a
// window and on the full screen a demo uses.
void LcdWindowTest::showsTheLamp() {
    LcdWindow& lcd = open();
    lcd.setScale(3);
    QTRY_COMPARE(lcd.scale(), 3);
    const auto lampAt = [&lcd] {
        const QImage seen = lcd.grab().toImage().convertToFormat(QImage::Format_RGB32);
        return seen.pixel(lcd.lampCentre()) & 0xffffffu;
    };
    WindowHost& host = fx.form->host();
    for (const bool full : {false, true}) {
        lcd.setFullScreenOn(full);
        QTRY_COMPARE(lcd.isFullScreen(), full);
        for (const bool bright : {false, true, false}) {
            host.SetLamp(bright);
            QCOMPARE(lcd.lampBright(), bright);
            QCOMPARE(lampAt(), (bright ? kLampBright : kLampDark) & 0xffffffu);
        }
    }
    lcd.setFullScreenOn(false);
    // It stands clear of the dots: the LCD's first row lies below it.
    const int lampBottom = lcd.lampCentre().y() + kLcdLampDots * lcd.cell() / 2;
    QVERIFY(lampBottom < (lcd.height() - kLcdHeight * lcd.cell()) / 2 + kLcdLampRows * lcd.cell());
}

void LcdWindowTest::instrumentKeysWorkHere_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("code");
    QTest::newRow("Return") << Qt::Key_Return << int{KeyEnter};
    QTest::newRow("Space") << Qt::Key_Space << int{KeyEnter};
    QTest::newRow("Left") << Qt::Key_Left << int{KeyLeft};
    QTest::newRow("Right") << Qt::Key_Right << int{KeyRight};
    QTest::newRow("Down") << Qt::Key_Down << int{KeyKnobCw};
    QTest::newRow("Up") << Qt::Key_Up << int{KeyKnobCcw};
}

void LcdWindowTest::instrumentKeysWorkHere() {
    QFETCH(Qt::Key, key);
    QFETCH(int, code);
    LcdWindow& lcd = open();
    lcd.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&lcd));
    inst.menuTimeout = 0;
    QTest::keyClick(&lcd, key);
    QCOMPARE(inst.pendingKey, code);
    QCOMPARE(inst.menuTimeout, 30);
    // The main window's other shortcuts work here too, its own ones as well.
    QTest::keyClick(&lcd, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(fx.form->CheckBox2->isChecked());
    QTest::keyClick(&lcd, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(lcd.dotGap());
    QTest::keyClick(&lcd, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(seq.power, Power::Splash);
}

void LcdWindowTest::wheelTurnsTheKnob() {
    LcdWindow& lcd = open();
    const QPointF at(lcd.width() / 2.0, lcd.height() / 2.0);
    const struct {
        int delta;
        char key;
    } rows[] = {{-120, 'c'}, {120, 'a'}, {-60, '.'}, {-60, 'c'}};
    for (const auto& row : rows) {
        inst.pendingKey = KeyNone;
        QWheelEvent event(at, lcd.mapToGlobal(at), {}, {0, row.delta}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&lcd, &event);
        const char got = inst.pendingKey == KeyKnobCw    ? 'c'
                         : inst.pendingKey == KeyKnobCcw ? 'a'
                                                         : '.';
        QCOMPARE(got, row.key);
    }
}

void LcdWindowTest::fullScreenAndBack() {
    LcdWindow& lcd = open();
    lcd.setScale(2);
    QTRY_COMPARE(lcd.scale(), 2);
    const QSize normal = lcd.size();
    const QRect screen = lcd.screen()->geometry();
    lcd.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&lcd));

    // F11 in, Esc out; a double-click in, F11 out; Esc in a window does nothing.
    const struct {
        const char* how;
        bool full;
    } steps[] = {
        {"F11", true}, {"Esc", false}, {"Esc", false}, {"double-click", true}, {"F11", false}};
    for (const auto& step : steps) {
        const QString how = QString::fromLatin1(step.how);
        if (how == QStringLiteral("F11"))
            QTest::keyClick(&lcd, Qt::Key_F11);
        else if (how == QStringLiteral("Esc"))
            QTest::keyClick(&lcd, Qt::Key_Escape);
        else
            QTest::mouseDClick(&lcd, Qt::LeftButton);
        QTRY_COMPARE(lcd.isFullScreen(), step.full);
        QTRY_COMPARE(lcd.size(), step.full ? screen.size() : normal);
        QCOMPARE(lcd.FullScreenAction->isChecked(), step.full);
        QCOMPARE(lcd.scale(), step.full ? LcdFitScale(screen.width(), screen.height()) : 2);
        // Scales are the screen's business in full screen.
        QCOMPARE(lcd.BiggerAction->isEnabled(), !step.full);
        // A tip in a window names the keys; none pops up over a projected LCD.
        QCOMPARE(lcd.toolTip().contains(QStringLiteral("F11")), !step.full);
        QCOMPARE(Mismatch(lcd), QString());
    }
}

void LcdWindowTest::keepsItsSettingsUntilReset() {
    QRect before;
    {
        LcdWindow& lcd = open();
        lcd.setScale(3);
        lcd.setLook(1);
        lcd.setDotGap(true);
        lcd.move(40, 30);
        QTRY_COMPARE(lcd.scale(), 3);
        before = lcd.geometry();
        // Closed in full screen: the settings keep the window it came from.
        lcd.setFullScreenOn(true);
        QTRY_COMPARE(lcd.size(), lcd.screen()->geometry().size());
        QVERIFY(lcd.scale() > 3);
        lcd.close();
        const LcdWindowSettings saved = SavedLcdWindow(*ProgramSettings());
        QCOMPARE(saved.scale, 3);
        QCOMPARE(saved.look, 1);
        QVERIFY(saved.dotGap);
        QVERIFY(!saved.geometry.isEmpty());
    }
    // The next run: a new window and a new LCD window.
    fx.finish();
    fx.start();
    fx.form->show();
    {
        LcdWindow& lcd = open();
        QVERIFY(!lcd.isFullScreen());
        QCOMPARE(lcd.geometry(), before);
        QCOMPARE(lcd.scale(), 3);
        QCOMPARE(lcd.look(), 1);
        QVERIFY(lcd.dotGap());
        QVERIFY(lcd.DotGapAction->isChecked());
        QVERIFY(lcd.LookGroup->actions()[1]->isChecked());
        QCOMPARE(Mismatch(lcd), QString());
    }
    // What --reset-settings does: the next window starts from the defaults.
    fx.finish();
    ResetSettings(*ProgramSettings());
    fx.start();
    fx.form->show();
    LcdWindow& lcd = open();
    QCOMPARE(lcd.scale(), kLcdDefaultScale);
    QCOMPARE(lcd.look(), 0);
    QVERIFY(!lcd.dotGap());
}

void LcdWindowTest::fullScreenIsNotKept() {
    {
        // Full screen given by the window manager, not by the window's own keys.
        LcdWindow& lcd = open();
        lcd.setWindowState(lcd.windowState() | Qt::WindowFullScreen);
        QTRY_COMPARE(lcd.size(), lcd.screen()->geometry().size());
        lcd.close();
    }
    fx.finish();
    fx.start();
    fx.form->show();
    LcdWindow& lcd = open();
    QVERIFY(!lcd.isFullScreen());
    QVERIFY(lcd.size() != lcd.screen()->geometry().size());
}

namespace {

// A saved window geometry as QWidget::saveGeometry writes it (version 3.0),
// with any rectangle in it, as a damaged or foreign settings file may hold.
QByteArray GeometryBytes(const QRect& window) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    out << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << window << window << qint32(0)
        << quint8(0) << quint8(0) << qint32(screen.width()) << window;
    return bytes;
}

// The window's rectangle in a saved geometry.
QRect SavedRect(const QByteArray& bytes) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    QRect frame, normal, window;
    qint32 screen = 0, width = 0;
    quint8 maximized = 0, fullScreen = 0;
    in >> magic >> major >> minor >> frame >> normal >> screen >> maximized >> fullScreen >>
        width >> window;
    return window;
}

}  // namespace

// A geometry too large for the screen, or off it, opens a window that fits
// the screen and is saved back fitted, so it does not come back every run.
void LcdWindowTest::aSavedGeometryIsFittedToTheScreen_data() {
    QTest::addColumn<QRect>("saved");
    QTest::newRow("far too large") << QRect(0, 0, 100000, 100000);
    QTest::newRow("off the screen") << QRect(60000, -50000, 300, 200);
    QTest::newRow("larger and partly off") << QRect(-4000, 200, 9000, 700);
}

void LcdWindowTest::aSavedGeometryIsFittedToTheScreen() {
    QFETCH(QRect, saved);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    ProgramSettings()->setValue(QStringLiteral("lcd/geometry"), GeometryBytes(saved));
    {
        LcdWindow& lcd = open();
        QVERIFY2(room.contains(lcd.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(lcd.frameGeometry().x())
                                .arg(lcd.frameGeometry().y())
                                .arg(lcd.frameGeometry().width())
                                .arg(lcd.frameGeometry().height())));
        QVERIFY(lcd.scale() >= 1);
        QCOMPARE(Mismatch(lcd), QString());
        lcd.close();
    }
    fx.finish();
    const QRect kept = SavedRect(SavedLcdWindow(*ProgramSettings()).geometry);
    QVERIFY2(room.contains(kept), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                 .arg(kept.x())
                                                 .arg(kept.y())
                                                 .arg(kept.width())
                                                 .arg(kept.height())));
}

// Run again in a process of its own whose screen has two device pixels to
// a logical one: each dot must take whole device pixels, not be smoothed.
void LcdWindowTest::dotsAreDevicePixelBlocksOnHighDpi() {
    if (qEnvironmentVariable("QT_SCALE_FACTOR") != QStringLiteral("2")) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("dotsAreDevicePixelBlocksOnHighDpi")});
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        QVERIFY2(child.exitCode() == 0, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("PASS   : LcdWindowTest::dotsAreDevicePixelBlocks")),
                 qPrintable(out));
        return;
    }
    LcdWindow& lcd = open();
    QCOMPARE(lcd.devicePixelRatioF(), 2.0);
    FillPattern();
    fx.form->host().PresentFrame();
    lcd.setLook(2);
    lcd.setDotGap(true);
    lcd.setScale(2);
    QTRY_COMPARE(lcd.scale(), 2);
    QCOMPARE(lcd.cell(), 4);
    QCOMPARE(lcd.picture().devicePixelRatio(), 2.0);
    QCOMPARE(Mismatch(lcd), QString());
    // What the screen gets: the same device pixels, placed on whole ones.
    const QImage seen = lcd.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(seen.size(), lcd.size() * 2);
    const QImage inner = seen.copy(2 * kLcdWindowMargin, 2 * kLcdWindowMargin + kLcdLampRows * 4,
                                   lcd.picture().width(), lcd.picture().height());
    QCOMPARE(Mismatch(inner, 4, 1, kLcdLooks[2]), QString());
}

QTEST_MAIN(LcdWindowTest)
#include "lcd_window_test.moc"
