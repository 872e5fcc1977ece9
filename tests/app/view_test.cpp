// The LCD view and the alarm lamp: every dot as a 2 x 2 block, the edges the
// instrument never paints, and the lamp's two colours.
#include <QSet>
#include <cstring>
#include <random>

#include "app/widgets.h"
#include "window_fixture.h"

// Each test gets a new window from fx; it is never shown, and grab() renders widgets off screen
// when a test needs to see them.
class ViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() { fx.start(); }
    void cleanup() { fx.finish(); }

    void emptyViewAndBrightLampAtCreation();
    void dotsPaintAsTwoByTwoBlocks_data();
    void dotsPaintAsTwoByTwoBlocks();
    void everyFrameRepaintsEveryDot();
    void fastPaintingEqualsDotByDot_data();
    void fastPaintingEqualsDotByDot();
    void panelShowsAtTheUnpaintedEdges();
    void lampShowsBrightAndDark();

private:
    WindowFixture fx;
    // Null until a frame has been presented, as emptyViewAndBrightLampAtCreation checks.
    const QImage& view() { return fx.form->Image1->picture(); }
};

void ViewTest::emptyViewAndBrightLampAtCreation() {
    QVERIFY(view().isNull());
    QCOMPARE(fx.form->Shape1->colour(), kLampBright);
    QCOMPARE(fx.form->Shape1->size(), QSize(24, 24));
}

// Each page is 114 bytes, one per column, and bit n of a byte is row 8 × page + n; for example
// byte 911 is page 7, column 113, and bit 7 there is row 63, painted at pixels 226–227 × 126–127.
void ViewTest::dotsPaintAsTwoByTwoBlocks_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<QPoint>>("black");
    QTest::newRow("all clear") << 0 << 0x00 << QList<QPoint>{};
    QTest::newRow("dot (0,0)") << 0 << 0x01 << QList<QPoint>{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    QTest::newRow("byte 114 bit 7: dot (0,15)")
        << 114 << 0x80 << QList<QPoint>{{0, 30}, {1, 30}, {0, 31}, {1, 31}};
    QTest::newRow("dot (113,63)") << 911 << 0x80
                                  << QList<QPoint>{{226, 126}, {227, 126}, {226, 127}, {227, 127}};
    QTest::newRow("dots (5,0) and (5,2)")
        << 5 << 0x05
        << QList<QPoint>{{10, 0}, {11, 0}, {10, 1}, {11, 1}, {10, 4}, {11, 4}, {10, 5}, {11, 5}};
}

void ViewTest::dotsPaintAsTwoByTwoBlocks() {
    QFETCH(int, byte);
    QFETCH(int, bits);
    QFETCH(QList<QPoint>, black);
    // Clearing the whole buffer first means the one byte set by the row is the only thing lit.
    std::memset(inst.frameBuffer, 0, sizeof inst.frameBuffer);
    inst.frameBuffer[byte] = static_cast<uint8_t>(bits);
    fx.form->host().PresentFrame();

    const QImage& image = view();
    // 114 columns × 2 = 228 and 64 rows × 2 = 128, so column 228 and rows 128 to 132 are outside
    // every dot and stay transparent.
    QCOMPARE(image.size(), QSize(229, 133));
    const QSet<QPoint> dark(black.begin(), black.end());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb want = kLcdBackground;
            if (x == 228 || y >= 128)
                want = qRgba(0, 0, 0, 0);  // never painted
            else if (dark.contains(QPoint(x, y)))
                want = kLcdDark;
            if (image.pixel(x, y) != want)
                QFAIL(qPrintable(QStringLiteral("view pixel (%1,%2) is %3, want %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixel(x, y), 8, 16)
                                     .arg(want, 8, 16)));
        }
    }
}

void ViewTest::everyFrameRepaintsEveryDot() {
    // Filling the buffer and then clearing it means a painter that only drew the lit dots would
    // leave dark pixels behind from the first frame.
    std::memset(inst.frameBuffer, 0xff, sizeof inst.frameBuffer);
    fx.form->host().PresentFrame();
    QCOMPARE(view().pixel(0, 0), kLcdDark);
    QCOMPARE(view().pixel(227, 127), kLcdDark);
    std::memset(inst.frameBuffer, 0, sizeof inst.frameBuffer);
    fx.form->host().PresentFrame();
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 228; ++x)
            if (view().pixel(x, y) != kLcdBackground)
                QFAIL(qPrintable(QStringLiteral("dot left dark at (%1,%2)").arg(x).arg(y)));
}

namespace {
// kFrameBytes copies of fill.
QByteArray Frame(uint8_t fill) { return QByteArray(kFrameBytes, static_cast<char>(fill)); }

// Every byte of the frame from `byteOf(page, column)`.
template <typename F>
QByteArray FrameOf(F byteOf) {
    // Eight pages of kLcdWidth columns each; byte page × kLcdWidth + column holds the eight rows
    // of that column in that page.
    QByteArray frame = Frame(0);
    for (int page = 0; page < 8; ++page)
        for (int x = 0; x < kLcdWidth; ++x)
            frame[page * kLcdWidth + x] = static_cast<char>(byteOf(page, x));
    return frame;
}
}  // namespace

void ViewTest::fastPaintingEqualsDotByDot_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("all clear") << Frame(0x00);
    QTest::newRow("all dark") << Frame(0xff);
    // Bytes 0, 113, 798 (7 × 114) and 911 are the first and last columns of the top and bottom
    // pages; bit 0 is the top row and bit 7 is row 63.
    QByteArray corners = Frame(0);
    corners[0] = 0x01;
    corners[113] = 0x01;
    corners[798] = static_cast<char>(0x80);
    corners[911] = static_cast<char>(0x80);
    QTest::newRow("the four corner dots") << corners;
    // Columns 111 to 113 straddle the last group of eight and the two left over.
    for (const int column : {0, 7, 8, 103, 104, 111, 112, 113})
        QTest::addRow("column %d dark", column)
            << FrameOf([column](int, int x) { return x == column ? 0xff : 0x00; });
    QTest::newRow("page edges: rows 7 and 8, 55 and 56")
        << FrameOf([](int page, int) { return page == 0 || page == 6 ? 0x80 : 0x01; });
    QTest::newRow("checkerboard") << FrameOf(
        [](int page, int x) { return (x + page) % 2 ? 0x55 : 0xaa; });
    QTest::newRow("one dot a row, moving right")
        << FrameOf([](int page, int x) { return x % 8 == page ? 1 << (x / 8 % 8) : 0; });
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        // Fixed seeds give the same random frames on every run, so a failure can be repeated.
        std::mt19937 random(seed);
        QByteArray frame = Frame(0);
        for (char& byte : frame) byte = static_cast<char>(random() & 0xff);
        QTest::addRow("random %u", seed) << frame;
    }
}

void ViewTest::fastPaintingEqualsDotByDot() {
    QFETCH(QByteArray, frame);
    const auto* bytes = reinterpret_cast<const uint8_t*>(frame.constData());
    // Over the frame's negative, so a dot the fast painting skips shows.
    QByteArray negative = frame;
    for (char& byte : negative) byte = static_cast<char>(~byte);
    LcdView& fast = *fx.form->Image1;
    // Painting the inverse first means every dot starts in the opposite state, so any dot the
    // second call fails to repaint shows up as a difference.
    fast.presentFrame(reinterpret_cast<const uint8_t*>(negative.constData()));
    fast.presentFrame(bytes);
    // A separate view with no parent, painted by the dot-by-dot path, gives the picture the fast
    // path must match pixel for pixel.
    LcdView literal(nullptr);
    literal.presentFrameDotByDot(bytes);

    const QImage& got = fast.picture();
    const QImage& want = literal.picture();
    QCOMPARE(got.size(), want.size());
    QCOMPARE(got.format(), want.format());
    // The first differing pixel fails the row, with its position and both colours in hex.
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("view pixel (%1,%2) is %3, dot by dot %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(got.pixel(x, y), 8, 16)
                                     .arg(want.pixel(x, y), 8, 16)));
}

void ViewTest::panelShowsAtTheUnpaintedEdges() {
    std::memset(inst.frameBuffer, 0xff, sizeof inst.frameBuffer);
    fx.form->host().PresentFrame();
    // What a person sees: the panel, with the view one pixel in from its edge.
    const QImage seen = fx.form->Panel1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(seen.pixel(1 + 0, 1 + 0), kLcdDark);
    QCOMPARE(seen.pixel(1 + 227, 1 + 127), kLcdDark);
    // View column 228 and rows 128 to 132 are never painted and stay transparent, so the panel's
    // own colour must show there.
    QCOMPARE(seen.pixel(1 + 228, 1 + 60), kPanelColour);
    QCOMPARE(seen.pixel(1 + 100, 1 + 128), kPanelColour);
    QCOMPARE(seen.pixel(1 + 100, 1 + 132), kPanelColour);
}

void ViewTest::lampShowsBrightAndDark() {
    Lamp& lamp = *fx.form->Shape1;
    // Off, on, off checks both changes of state, not just the starting colour.
    for (const bool bright : {false, true, false}) {
        fx.form->host().SetLamp(bright);
        const QRgb want = bright ? kLampBright : kLampDark;
        QCOMPARE(lamp.colour(), want);
        const QImage seen = lamp.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // (12,12) is the centre of the 24 × 24 lamp and (5,12) lies closer to its left edge; both
        // must show the lamp's colour.
        QCOMPARE(seen.pixel(12, 12), want);
        QCOMPARE(seen.pixel(5, 12), want);
    }
}

QTEST_MAIN(ViewTest)
#include "view_test.moc"
