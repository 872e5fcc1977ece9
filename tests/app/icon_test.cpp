// The window's icon is built into the program: a static library's resource
// is easily left behind by the linker.
#include <QIcon>
#include <QImage>
#include <QTest>

class IconTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowIconIsInTheProgram() {
        const QImage image(QStringLiteral(":/icons/qtr5.png"));
        QVERIFY2(!image.isNull(), "no :/icons/qtr5.png resource");
        QCOMPARE(image.size(), QSize(256, 256));
        // Drawn, not empty: the middle of the face is opaque, the corners are not.
        QCOMPARE(qAlpha(image.pixel(128, 128)), 255);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QVERIFY(!QIcon(QStringLiteral(":/icons/qtr5.png")).isNull());
    }
};

QTEST_MAIN(IconTest)
#include "icon_test.moc"
