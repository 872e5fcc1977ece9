// Pictures and GIFs of the window: the clipboard, PNG files and the
// screenshot hold the frame buffer dot for dot, default names never take a
// file's place, and GIFs hold exactly the frames shown for as long as they
// were shown.
#include "app/pictures.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "../gif_decode.h"
#include "app/settings.h"
#include "app/widgets.h"
#include "window_fixture.h"

namespace {

// Where img differs from the frame buffer at scale, from (left, top) on;
// empty when every pixel is right.
QString Mismatch(const QImage& img, const uint8_t* frame, int scale, int left = 0, int top = 0) {
    for (int y = 0; y < kLcdHeight * scale; ++y)
        for (int x = 0; x < kLcdWidth * scale; ++x) {
            const int dx = x / scale, dy = y / scale;
            const bool dark = ((frame[(dy / 8) * kLcdWidth + dx] >> (dy % 8)) & 1) != 0;
            const QRgb want = dark ? kLcdDark : kLcdBackground;
            const QRgb got = img.pixel(left + x, top + y);
            if (qRgb(qRed(got), qGreen(got), qBlue(got)) != want)
                return QStringLiteral("pixel (%1,%2) of dot (%3,%4) is %5, want %6")
                    .arg(x)
                    .arg(y)
                    .arg(dx)
                    .arg(dy)
                    .arg(got, 8, 16)
                    .arg(want, 8, 16);
        }
    return {};
}

LcdFrame CurrentFrame() {
    LcdFrame frame;
    std::memcpy(frame.data(), inst.frameBuffer, kFrameBytes);
    return frame;
}

std::string ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

}  // namespace

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        fx.start();
        pictures = fx.features.pictures;
        now = 0;
        pictures->setClock([this] { return now; });
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void cleanup() {
        fx.finish();
        dir.reset();
    }

    void clipboardGetsTheLcdAtTwiceItsSize();
    void pngHoldsTheFrameBufferAtEachScale_data();
    void pngHoldsTheFrameBufferAtEachScale();
    void savingRefusesWithTheReason_data();
    void savingRefusesWithTheReason();
    void defaultNamesNeverTakeAFilesPlace();
    void savedFolderComesBackAndResetForgetsIt();
    void screenshotShowsTheWholeWindow();
    void gifHoldsEveryFrameShownForItsTime();
    void gifOfARealRunMatchesTheFramesAndTheClock();
    void lastThirtySecondsCatchWhatJustHappened();
    void nothingShownYetIsSaidSo();
    void gifIndicatorShowsBesideTheStatusBar();
    void aLongGifStopsTakingFramesAndSaysSo();
    void shortcutsAreTheirsAlone_data();
    void shortcutsAreTheirsAlone();
    void menuHasItsOwnSectionBeforeHelp();

private:
    // Steps one at a time on the test's clock, as the step timer would.
    void stepsAt(int count, int64_t intervalMs) {
        for (int i = 0; i < count; ++i) {
            now += intervalMs;
            fx.form->scheduler().runStep();
        }
    }
    QString file(const QString& name) const { return dir->filePath(name); }

    WindowFixture fx;
    Pictures* pictures = nullptr;
    int64_t now = 0;
    std::unique_ptr<QTemporaryDir> dir;
};

void PicturesTest::clipboardGetsTheLcdAtTwiceItsSize() {
    fx.powerOnToMainLoop();
    QGuiApplication::clipboard()->clear();
    pictures->copyLcd();
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(228, 128));
    QCOMPARE(Mismatch(copied, inst.frameBuffer, 2), QString());

    // The shortcut does the same, with another frame on the LCD.
    fx.form->show();
    fx.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fx.form.get()));
    fx.form->keyInput(KeyEnter);
    fx.steps(1);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(fx.form.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Mismatch(QGuiApplication::clipboard()->image(), inst.frameBuffer, 2), QString());
}

void PicturesTest::pngHoldsTheFrameBufferAtEachScale_data() {
    QTest::addColumn<int>("scale");
    for (const int scale : Pictures::kScales) QTest::addRow("%dx", scale) << scale;
}

void PicturesTest::pngHoldsTheFrameBufferAtEachScale() {
    QFETCH(int, scale);
    fx.powerOnToMainLoop();
    const QString path = file(QStringLiteral("lcd.png"));
    QCOMPARE(pictures->saveLcd(path, scale), QString());
    QImage saved;
    QVERIFY(saved.load(path, "PNG"));
    QCOMPARE(saved.size(), QSize(114 * scale, 64 * scale));
    QCOMPARE(Mismatch(saved, inst.frameBuffer, scale), QString());
}

void PicturesTest::savingRefusesWithTheReason_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a scale the menu lacks") << "lcd.png" << 3 << "the scale must be 1, 2, 4 or 8";
    QTest::newRow("a folder in the way") << "folder" << 2 << "it is a directory";
    QTest::newRow("a missing folder") << "missing/lcd.png" << 2 << "No such file or directory";
}

void PicturesTest::savingRefusesWithTheReason() {
    QFETCH(QString, name);
    QFETCH(int, scale);
    QFETCH(QString, reason);
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("folder")));
    fx.powerOnToMainLoop();
    const QString path = file(name);
    QCOMPARE(pictures->saveLcd(path, scale),
             QStringLiteral("cannot write %1: %2").arg(path, reason));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void PicturesTest::defaultNamesNeverTakeAFilesPlace() {
    const QDateTime when(QDate(2024, 1, 2), QTime(3, 4, 5));
    const QString first = file(QStringLiteral("qtr5-20240102-030405.png"));
    QCOMPARE(UniqueFileName(dir->path(), when, QStringLiteral("png")), first);
    // The same second as a GIF is another name.
    QCOMPARE(UniqueFileName(dir->path(), when, QStringLiteral("gif")),
             file(QStringLiteral("qtr5-20240102-030405.gif")));
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = file(QStringLiteral("qtr5-20240102-030405-2.png"));
    QCOMPARE(UniqueFileName(dir->path(), when, QStringLiteral("png")), second);
    // A link to nowhere is taken too: writing would create its target.
    QVERIFY(QFile::link(file(QStringLiteral("nowhere")), second));
    QCOMPARE(UniqueFileName(dir->path(), when, QStringLiteral("png")),
             file(QStringLiteral("qtr5-20240102-030405-3.png")));
}

void PicturesTest::savedFolderComesBackAndResetForgetsIt() {
    QSettings settings(file(QStringLiteral("qtr5.ini")), QSettings::IniFormat);
    const QString fallback = file(QStringLiteral("fallback"));
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("shots")));
    SavePicturesFolder(settings, file(QStringLiteral("shots")));
    QCOMPARE(SavedPicturesFolder(settings, fallback), file(QStringLiteral("shots")));
    // A folder removed since is not offered.
    SavePicturesFolder(settings, file(QStringLiteral("gone")));
    QVERIFY(SavedPicturesFolder(settings, fallback) != file(QStringLiteral("gone")));
    SavePicturesFolder(settings, file(QStringLiteral("shots")));
    ResetSettings(settings);
    QVERIFY(SavedPicturesFolder(settings, fallback) != file(QStringLiteral("shots")));
}

void PicturesTest::screenshotShowsTheWholeWindow() {
    fx.powerOnToMainLoop();
    const QString path = file(QStringLiteral("window.png"));
    QCOMPARE(pictures->saveWindow(path), QString());
    QImage shot;
    QVERIFY(shot.load(path, "PNG"));
    QCOMPARE(shot.size(), fx.form->size() * fx.form->devicePixelRatio());
    // The LCD sits where the view is, dot for dot at the view's size.
    const QPoint lcd = fx.form->Image1->mapTo(fx.form.get(), QPoint(0, 0));
    QCOMPARE(Mismatch(shot, inst.frameBuffer, 2, lcd.x(), lcd.y()), QString());
}

// On the test's clock: the splash at 40 ms a frame, then passes at 100 ms,
// a key that changes the screen, and the GIF stopped 250 ms after the
// last pass.
void PicturesTest::gifHoldsEveryFrameShownForItsTime() {
    std::vector<std::pair<LcdFrame, int64_t>> presented;  // frame and when
    connect(&fx.form->host(), &WindowHost::framePresented, this, [&] {
        presented.push_back({CurrentFrame(), now});
    });
    now = 1000;
    fx.click(fx.form->Button1);
    stepsAt(10, 40);
    pictures->startGif();
    const int64_t start = now;
    presented.assign(1, {CurrentFrame(), now});
    stepsAt(70, 40);
    stepsAt(1, 40);  // the main loop's first pass
    stepsAt(5, 100);
    fx.form->keyInput(KeyEnter);
    stepsAt(5, 100);
    now += 250;
    const int64_t recorded = pictures->gifMs();
    QCOMPARE(recorded, now - start);
    const std::vector<ShownFrame> frames = pictures->stopGif();
    QVERIFY(!pictures->gifRunning());
    const QString path = file(QStringLiteral("run.gif"));
    QCOMPARE(pictures->saveGif(path, frames), QString());

    // What was shown, a picture only when it changed, each until the next.
    std::vector<LcdFrame> expected;
    std::vector<int> expectedCs;
    for (std::size_t i = 0; i < presented.size(); ++i) {
        if (!expected.empty() && expected.back() == presented[i].first) continue;
        expected.push_back(presented[i].first);
        std::size_t next = i + 1;
        while (next < presented.size() && presented[next].first == presented[i].first) ++next;
        const int64_t until = next < presented.size() ? presented[next].second : now;
        expectedCs.push_back(static_cast<int>((until - presented[i].second) / 10));
    }
    QVERIFY(expected.size() > 10);

    const DecodedGif gif = DecodeGif(ReadAll(path));
    QVERIFY2(gif.ok, gif.error.c_str());
    QCOMPARE(gif.width, 228);
    QCOMPARE(gif.height, 128);
    QCOMPARE(gif.canvas.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        QVERIFY2(gif.canvas[i] == ExpectedCanvas(expected[i].data(), 2),
                 qPrintable(QStringLiteral("frame %1").arg(i)));
    QCOMPARE(gif.delaysCs, expectedCs);
    int total = 0;
    for (const int cs : gif.delaysCs) total += cs;
    QCOMPARE(static_cast<int64_t>(total), recorded / 10);
    // Dark dots black, background the view's grey.
    QCOMPARE(gif.palette.size(), std::size_t{2});
    QCOMPARE(qRgb(gif.palette[1].Red, gif.palette[1].Green, gif.palette[1].Blue), kLcdDark);
    QCOMPARE(qRgb(gif.palette[0].Red, gif.palette[0].Green, gif.palette[0].Blue), kLcdBackground);
}

// The window's own timers and clock, started and stopped right after a
// frame. A busy machine may show two frames closer together than a viewer
// can tell apart; only those may be missing from the GIF.
void PicturesTest::gifOfARealRunMatchesTheFramesAndTheClock() {
    QElapsedTimer clock;
    clock.start();
    std::vector<int64_t> readings;  // every time the GIF side read the clock
    pictures->setClock([&] {
        readings.push_back(clock.elapsed());
        return readings.back();
    });
    std::vector<std::pair<LcdFrame, int64_t>> shown;  // changes, each when first shown
    int64_t startMs = 0, stopMs = 0;
    std::vector<ShownFrame> frames;
    int framesToGo = -1;
    // Connected after the GIF side's: its clock reading for this frame is the last one.
    connect(&fx.form->host(), &WindowHost::framePresented, this, [&] {
        if (framesToGo == 0) return;  // stopped
        if (shown.empty() || shown.back().first != CurrentFrame())
            shown.push_back({CurrentFrame(), readings.back()});
        if (framesToGo < 0) {
            const std::size_t mark = readings.size();
            pictures->startGif();
            startMs = readings.at(mark);
            shown.assign(1, {CurrentFrame(), startMs});
            framesToGo = 40;
        } else if (framesToGo > 0 && --framesToGo == 0) {
            const std::size_t mark = readings.size();
            frames = pictures->stopGif();
            stopMs = readings.at(mark);
        }
    });
    fx.form->show();
    fx.form->powerOn();
    QTRY_VERIFY_WITH_TIMEOUT(framesToGo == 0, 20000);
    const QString path = file(QStringLiteral("real.gif"));
    QCOMPARE(pictures->saveGif(path, frames), QString());

    const DecodedGif gif = DecodeGif(ReadAll(path));
    QVERIFY2(gif.ok, gif.error.c_str());
    QVERIFY(shown.size() > 20);  // the splash changes on most frames
    std::size_t next = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::vector<uint8_t> want = ExpectedCanvas(shown[i].first.data(), 2);
        if (next < gif.canvas.size() && gif.canvas[next] == want) {
            ++next;
            continue;
        }
        // Back to the picture before a brief one: the GIF never left it.
        if (next > 0 && gif.canvas[next - 1] == want) continue;
        const int64_t until = i + 1 < shown.size() ? shown[i + 1].second : stopMs;
        QVERIFY2(until - shown[i].second < FrameTimeline::kMinSpacingMs,
                 qPrintable(QStringLiteral("frame %1 of %2, shown %3 ms, is not in the GIF")
                                .arg(i)
                                .arg(shown.size())
                                .arg(until - shown[i].second)));
    }
    QCOMPARE(next, gif.canvas.size());
    int total = 0;
    for (const int cs : gif.delaysCs) total += cs;
    QCOMPARE(static_cast<int64_t>(total), (stopMs - startMs + 5) / 10);
}

void PicturesTest::lastThirtySecondsCatchWhatJustHappened() {
    now = 0;
    fx.powerOnToMainLoop();
    // The menu opens and closes every 3 s, for 45 s at 10 passes a second.
    for (int second = 0; second < 45; ++second) {
        if (second % 3 == 0) fx.form->keyInput(KeyEnter);
        stepsAt(10, 100);
    }
    const std::vector<ShownFrame> frames = pictures->lastSeconds();
    int64_t total = 0;
    for (const ShownFrame& f : frames) total += f.durationMs;
    QCOMPARE(total, Pictures::kHistoryMs);
    QCOMPARE(frames.back().frame, CurrentFrame());
    QCOMPARE(frames.size(), std::size_t{11});

    const QString path = file(QStringLiteral("last.gif"));
    QCOMPARE(pictures->saveGif(path, frames), QString());
    const DecodedGif gif = DecodeGif(ReadAll(path));
    QVERIFY2(gif.ok, gif.error.c_str());
    int totalCs = 0;
    for (const int cs : gif.delaysCs) totalCs += cs;
    QCOMPARE(totalCs, 3000);
    QCOMPARE(gif.canvas.back(), ExpectedCanvas(inst.frameBuffer, 2));
}

void PicturesTest::nothingShownYetIsSaidSo() {
    const QString path = file(QStringLiteral("empty.gif"));
    QVERIFY(pictures->lastSeconds().empty());
    QCOMPARE(pictures->saveGif(path, pictures->lastSeconds()),
             QStringLiteral("cannot write %1: the LCD has shown nothing yet").arg(path));
    QVERIFY(!QFile::exists(path));
}

void PicturesTest::gifIndicatorShowsBesideTheStatusBar() {
    fx.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(fx.form.get()));
    const QRect pace = fx.form->PaceBox->geometry();
    const QRect rate = fx.form->RateLabel->geometry();
    QVERIFY(!pictures->GifLabel->isVisible());

    pictures->startGif();
    now += 12345;
    QTest::qWait(250);
    QVERIFY(pictures->GifLabel->isVisible());
    QCOMPARE(pictures->GifLabel->text(), QStringLiteral("● REC 12.3 s"));
    QCOMPARE(pictures->GifAction->text(), QStringLiteral("Stop GIF recording and save…"));
    QCOMPARE(fx.form->PaceBox->geometry(), pace);
    QCOMPARE(fx.form->RateLabel->geometry(), rate);

    pictures->stopGif();
    QVERIFY(!pictures->GifLabel->isVisible());
    QCOMPARE(pictures->GifAction->text(), QStringLiteral("Start GIF recording"));
    QCOMPARE(pictures->gifMs(), int64_t{0});
}

void PicturesTest::shortcutsAreTheirsAlone_data() {
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("action");
    QTest::newRow("copy") << QKeySequence(Qt::CTRL | Qt::Key_C) << "CopyLcdAction";
    QTest::newRow("save PNG") << QKeySequence(Qt::CTRL | Qt::Key_S) << "SaveLcd2Action";
    QTest::newRow("screenshot") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)
                                << "ScreenshotAction";
    QTest::newRow("GIF") << QKeySequence(Qt::CTRL | Qt::Key_R) << "GifAction";
    QTest::newRow("last 30 s") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R) << "HistoryAction";
}

// A key two actions claim would do neither: Qt calls it ambiguous.
void PicturesTest::shortcutsAreTheirsAlone() {
    QFETCH(QKeySequence, key);
    QFETCH(QString, action);
    QStringList owners;
    for (const QAction* a : fx.form->actions())
        if (a->shortcuts().contains(key)) owners << a->objectName();
    QCOMPARE(owners, QStringList{action});
}

void PicturesTest::menuHasItsOwnSectionBeforeHelp() {
    QStringList sections;
    QStringList inSection;
    for (const QAction* a : fx.form->menu(WindowMenu::File)->actions()) {
        if (a->isSeparator() && !a->text().isEmpty())
            sections << a->text();
        else if (sections.value(sections.size() - 1) == QStringLiteral("Pictures and recordings"))
            inSection << a->text();
    }
    // In the File menu, with other features' sections; Help stays last.
    const auto pictures = sections.indexOf(QStringLiteral("Pictures and recordings"));
    QVERIFY(pictures >= 0);
    const QList<QAction*> context = MenuActions(fx.form->contextMenu());
    QVERIFY(context.indexOf(fx.form->menu(WindowMenu::File)->menuAction()) <
            context.indexOf(fx.form->menu(WindowMenu::Help)->menuAction()));
    QCOMPARE(fx.form->contextMenu()->actions().constLast(),
             fx.form->menu(WindowMenu::Help)->menuAction());
    QCOMPARE(inSection,
             (QStringList{"Copy LCD picture", "Save LCD as PNG", "Save window screenshot…",
                          "Start GIF recording", "Save last 30 seconds as GIF…"}));
    const QMenu* scales = fx.form->findChild<QMenu*>(QStringLiteral("SaveLcdMenu"));
    QVERIFY(scales);
    QStringList sizes;
    for (const QAction* a : scales->actions()) sizes << a->text();
    QCOMPARE(sizes,
             (QStringList{"1× (114 × 64)", "2× (228 × 128)", "4× (456 × 256)", "8× (912 × 512)"}));
}

// Memory stays bounded however long a GIF runs: at its limit it takes no
// more frames, the user is told, and what it holds is saved as it was.
void PicturesTest::aLongGifStopsTakingFramesAndSaysSo() {
    fx.powerOnToMainLoop();
    pictures->startGif();
    const int64_t start = now;
    stepsAt(10, 100);
    QVERIFY(pictures->gifRunning());
    QVERIFY(fx.form->message().isEmpty() || !fx.form->message().contains(QStringLiteral("full")));
    now = start + Pictures::kMaxGifMs - 50;
    fx.form->keyInput(KeyEnter);  // a new frame just before the limit
    stepsAt(1, 0);
    stepsAt(20, 1000);  // long past it, with frames changing
    fx.form->keyInput(KeyLeft);
    stepsAt(5, 100);
    QVERIFY2(fx.form->message().contains(QStringLiteral("GIF recording is full")),
             qPrintable(fx.form->message()));
    QVERIFY(pictures->gifRunning());
    QCOMPARE(pictures->gifMs(), Pictures::kMaxGifMs);
    const std::vector<ShownFrame> frames = pictures->stopGif();
    int64_t total = 0;
    for (const ShownFrame& f : frames) total += f.durationMs;
    QCOMPARE(total, Pictures::kMaxGifMs);
    QVERIFY(frames.size() <= 13);  // what came before the limit, no more
    // A new recording starts afresh.
    pictures->startGif();
    stepsAt(3, 100);
    QCOMPARE(pictures->gifMs(), int64_t{300});
}

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
