// Draws the application icon's PNG sizes from its SVG (make icons), and checks
// that the committed ones are still what the SVG draws.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const char kUsage[] =
    "usage: qtr5-icon [--check] SVG DIR SIZE...\n"
    "Draws SVG at every SIZE into DIR/SIZExSIZE.png; with --check, compares\n"
    "those files with fresh drawings instead and names each that differs.\n";

// Another rasteriser may round an edge differently; a changed picture moves
// far more than this.
constexpr int kTolerance = 8;

// Fills the image with transparency first, because a new QImage holds undefined pixels; the
// renderer then scales the SVG to the full size×size image.
QImage Draw(QSvgRenderer& svg, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    return image;
}

// The largest difference in any channel, or -1 when the sizes differ.
int Difference(const QImage& a, const QImage& b) {
    // Each channel is compared on its own and the largest gap is kept. For example, reds of 200
    // and 195 give 5, which is within kTolerance. Transparent pixels still count, since their
    // colour channels are compared too.
    if (a.size() != b.size()) return -1;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // --check is recognised only as the first argument. Anywhere else it would be read as the SVG,
    // DIR or a SIZE.
    const bool check = !args.isEmpty() && args.front() == QLatin1String("--check");
    if (check) args.pop_front();
    if (args.size() < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    QSvgRenderer svg(args[0]);
    if (!svg.isValid()) {
        std::fprintf(stderr, "qtr5-icon: %s is not a readable SVG picture\n", qPrintable(args[0]));
        return 2;
    }
    const QDir dir(args[1]);
    // Checking creates no folder. A missing folder shows up as every file being missing.
    if (!check && !QDir().mkpath(args[1])) {
        std::fprintf(stderr, "qtr5-icon: cannot make the folder %s\n", qPrintable(args[1]));
        return 2;
    }
    int status = 0;
    for (const QString& arg : args.mid(2)) {
        bool ok = false;
        const int size = arg.toInt(&ok);
        // A bad size ends the run with 2 at once. Files written for earlier sizes stay on disk.
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "qtr5-icon: size %s is not a number from 1 to 1024\n",
                         qPrintable(arg));
            return 2;
        }
        // A size of 48, for instance, names DIR/48x48.png.
        const QString file = dir.filePath(QStringLiteral("%1x%1.png").arg(size));
        const QImage drawn = Draw(svg, size);
        if (!check) {
            if (!drawn.save(file)) {
                std::fprintf(stderr, "qtr5-icon: cannot write %s\n", qPrintable(file));
                // Writing stops at the first file that cannot be saved, so later sizes are not
                // drawn.
                return 1;
            }
            continue;
        }
        const QImage kept(file);
        // The kept file is converted to the drawing's format, so both images are read the same
        // way. A null image skips the comparison and is reported below as missing.
        const int difference =
            kept.isNull() ? -1 : Difference(drawn, kept.convertToFormat(QImage::Format_ARGB32));
        if (kept.isNull()) {
            std::fprintf(stderr, "qtr5-icon: %s is missing or not a picture\n", qPrintable(file));
        } else if (difference < 0) {
            std::fprintf(stderr, "qtr5-icon: %s is %dx%d, not %dx%d\n", qPrintable(file),
                         kept.width(), kept.height(), size, size);
        } else if (difference > kTolerance) {
            std::fprintf(stderr, "qtr5-icon: %s is not what %s draws (a channel differs by %d)\n",
                         qPrintable(file), qPrintable(args[0]), difference);
        } else {
            continue;
        }
        // Checking does not stop at a bad file, so every differing size is named before the one
        // closing hint.
        status = 1;
    }
    if (status != 0) std::fputs("qtr5-icon: draw them again with make icons\n", stderr);
    return status;
}
