/*
 * Copies, saves and records what the LCD and the window show: the LCD to the clipboard, the LCD as
 * a PNG at each scale in kScales, a window screenshot, a GIF recording that one action starts and
 * stops, and a GIF of the recent history. The host's framePresented signal reaches frameShown,
 * which always feeds history_ and feeds gifFrames_ only while a recording runs and is not yet
 * full. Every timestamp comes from clock_, in milliseconds since construction. Each interactive
 * save goes through askAndWrite, whose dialog loops until a write succeeds or the user cancels.
 * Every write encodes in memory and hands the bytes to WriteWholeFile.
 */
#include "app/pictures.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

#include "app/actions.h"
#include "app/settings.h"
#include "app/widgets.h"
#include "app/window_host.h"
#include "app/window_shell.h"
#include "core/state.h"
#include "frames/files.h"
#include "lcd/lcd.h"

namespace {
const QString kFolderKey = QStringLiteral("pictures/folder");

// Returns an empty string on success; otherwise WriteWholeFile's error text, decoded from the
// local 8-bit encoding.
QString WriteBytes(const QString& path, const QByteArray& bytes) {
    std::string error;
    if (WriteWholeFile(QFile::encodeName(path).toStdString(), bytes.toStdString(), false, error))
        return {};
    return QString::fromLocal8Bit(error.c_str());
}

// Encoded first, then written whole: a failed write keeps the old file.
QString WriteImage(const QString& path, const QImage& image, const QByteArray& format) {
    // The encoder writes into this in-memory array, so when encoding fails the path is never
    // touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format.constData()))
        return QStringLiteral("cannot write %1: the picture could not be encoded").arg(path);
    return WriteBytes(path, bytes);
}

// The format is always PNG, whatever suffix the path has.
QString WritePng(const QString& path, const QImage& image) {
    return WriteImage(path, image, QByteArrayLiteral("PNG"));
}

// Drops the alpha channel, keeping red, green and blue for the GIF palette.
GifColour Colour(QRgb rgb) {
    return {static_cast<uint8_t>(qRed(rgb)), static_cast<uint8_t>(qGreen(rgb)),
            static_cast<uint8_t>(qBlue(rgb))};
}
}  // namespace

// Each LCD dot becomes a scale × scale square. The frame buffer holds 8 rows per byte, with one
// byte per column in each band of 8 rows. At scale 2, pixel (5, 19) reads dot (2, 9): byte
// kLcdWidth + 2, masked with bitMask[1].
QImage LcdImage(const uint8_t* frameBuffer, int scale) {
    QImage image(kLcdWidth * scale, kLcdHeight * scale, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int dotY = y / scale;
        for (int x = 0; x < image.width(); ++x) {
            const int dotX = x / scale;
            const bool dark = (frameBuffer[(dotY / 8) * kLcdWidth + dotX] & bitMask[dotY % 8]) != 0;
            line[x] = dark ? kLcdDark : kLcdBackground;
        }
    }
    return image;
}

// The name follows the pattern qtr5-yyyyMMdd-HHmmss.suffix. When that name is taken, the loop
// tries -2, -3 and so on after the stem until a free name turns up.
QString UniqueFileName(const QString& folder, const QDateTime& when, const QString& suffix) {
    const QDir dir(folder);
    const QString stem = QStringLiteral("qtr5-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem + QLatin1Char('.') + suffix;
    // exists() is false for a dangling link, which a write would follow.
    for (int n = 2; QFileInfo(dir, name).exists() || QFileInfo(dir, name).isSymLink(); ++n)
        name = QStringLiteral("%1-%2.%3").arg(stem).arg(n).arg(suffix);
    return dir.filePath(name);
}

// The format comes from the lowercased suffix, so "shot.PNG" is encoded as PNG. A suffix Qt cannot
// encode returns the "could not be encoded" error.
QString WriteImageFile(const QString& path, const QImage& image) {
    return WriteImage(path, image, QFileInfo(path).suffix().toLower().toLatin1());
}

// A saved folder counts only if it is still a directory. Failing that, the system Pictures folder
// is used if it exists, and otherwise `fallback`.
QString SavedPicturesFolder(QSettings& settings, const QString& fallback) {
    const QString saved = settings.value(kFolderKey).toString();
    if (!saved.isEmpty() && QFileInfo(saved).isDir()) return saved;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : fallback;
}

void SavePicturesFolder(QSettings& settings, const QString& folder) {
    settings.setValue(kFolderKey, folder);
}

// The main window is the parent, so this object is deleted with it. elapsed_ starts here, so every
// frame time is measured from construction.
Pictures::Pictures(WindowShell& shell, WindowHost& host)
    : QObject(shell.mainWindow()), shell_(shell) {
    QWidget* window = shell.mainWindow();
    setObjectName(QStringLiteral("Pictures"));
    elapsed_.start();
    clock_ = [this] { return static_cast<int64_t>(elapsed_.elapsed()); };

    CopyAction = MakeAction(window, "CopyLcdAction", QStringLiteral("Copy LCD picture"),
                            {QKeySequence(Qt::CTRL | Qt::Key_C)});
    connect(CopyAction, &QAction::triggered, this, &Pictures::copyLcd);
    auto* saveMenu = new QMenu(QStringLiteral("Save LCD as PNG"), window);
    saveMenu->setObjectName(QStringLiteral("SaveLcdMenu"));
    // One save action per scale. Only scale 2 gets Ctrl+S.
    for (std::size_t i = 0; i < std::size(kScales); ++i) {
        const int scale = kScales[i];
        const QString name = QStringLiteral("SaveLcd%1Action").arg(scale);
        // Ctrl+S saves the size the window shows.
        SaveLcdActions[i] = MakeAction(
            window, name.toLatin1().constData(),
            QStringLiteral("%1× (%2 × %3)")
                .arg(scale)
                .arg(kLcdWidth * scale)
                .arg(kLcdHeight * scale),
            scale == 2 ? QList{QKeySequence(Qt::CTRL | Qt::Key_S)} : QList<QKeySequence>{});
        saveMenu->addAction(SaveLcdActions[i]);
        connect(SaveLcdActions[i], &QAction::triggered, this, [this, scale] { askSaveLcd(scale); });
    }
    ScreenshotAction =
        MakeAction(window, "ScreenshotAction", QStringLiteral("Save window screenshot…"),
                   {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    connect(ScreenshotAction, &QAction::triggered, this, &Pictures::askSaveWindow);
    GifAction = MakeAction(window, "GifAction", QStringLiteral("Start GIF recording"),
                           {QKeySequence(Qt::CTRL | Qt::Key_R)});
    connect(GifAction, &QAction::triggered, this, &Pictures::toggleGif);
    HistoryAction =
        MakeAction(window, "HistoryAction", QStringLiteral("Save last 30 seconds as GIF…"),
                   {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)});
    connect(HistoryAction, &QAction::triggered, this, &Pictures::askSaveHistory);
    shell.addMenuSection(
        WindowMenu::File, QStringLiteral("Pictures and recordings"),
        {CopyAction, saveMenu->menuAction(), ScreenshotAction, GifAction, HistoryAction});

    // Left of the rate, after the pace box, which stay where they are.
    GifLabel = new QLabel(window);
    GifLabel->setObjectName(QStringLiteral("GifLabel"));
    GifLabel->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
    GifLabel->setToolTip(QStringLiteral("Recording the LCD as a GIF; %1 stops and saves it")
                             .arg(GifAction->shortcut().toString(QKeySequence::NativeText)));
    shell.addStatusWidget(GifLabel);
    GifLabel->hide();
    indicatorTimer_ = new QTimer(this);
    connect(indicatorTimer_, &QTimer::timeout, this, &Pictures::updateIndicator);

    // This connection is the only way frames reach the history and the recording.
    connect(&host, &WindowHost::framePresented, this, &Pictures::frameShown);
}

// The history gets every frame, even while a recording is full or stopped.
void Pictures::frameShown() {
    const int64_t now = clock_();
    history_.Present(inst.frameBuffer, now);
    if (!gifRunning_ || gifFull_) return;
    // The first frame at or past kMaxGifMs marks the recording full and is dropped; because
    // gifFull_ is now set, later frames return at the check above. The note has timeout 0, so it
    // stays until another replaces it. Its minutes are kMaxGifMs / 60000 in integer division.
    if (now - gifStartMs_ >= kMaxGifMs) {
        gifFull_ = true;
        updateIndicator();
        shell_.showMessage(QStringLiteral("The GIF recording is full after %1 minutes: stop it to "
                                          "save it")
                               .arg(kMaxGifMs / 60000),
                           0);
        return;
    }
    gifFrames_.Present(inst.frameBuffer, now);
}

void Pictures::copyLcd() {
    QGuiApplication::clipboard()->setImage(LcdImage(inst.frameBuffer, kClipboardScale));
}

QString Pictures::saveLcd(const QString& path, int scale) {
    // Any scale outside kScales is refused before anything is drawn or written.
    if (std::find(std::begin(kScales), std::end(kScales), scale) == std::end(kScales))
        return QStringLiteral("cannot write %1: the scale must be 1, 2, 4 or 8").arg(path);
    return WritePng(path, LcdImage(inst.frameBuffer, scale));
}

QString Pictures::saveWindow(const QString& path) { return WritePng(path, shell_.picture()); }

// A second start while a recording runs does nothing, so it cannot clear frames already taken.
void Pictures::startGif() {
    if (gifRunning_) return;
    gifRunning_ = true;
    gifFull_ = false;
    gifStartMs_ = clock_();
    gifFrames_.Clear();
    // What the LCD shows now opens the GIF.
    gifFrames_.Present(inst.frameBuffer, gifStartMs_);
    GifAction->setText(QStringLiteral("Stop GIF recording and save…"));
    updateIndicator();
    GifLabel->show();
    indicatorTimer_->start(100);
}

// A full recording reports exactly kMaxGifMs. This keeps the end time at the cap however late the
// user stops.
int64_t Pictures::gifMs() const {
    if (!gifRunning_) return 0;
    return gifFull_ ? kMaxGifMs : std::min(clock_() - gifStartMs_, kMaxGifMs);
}

std::vector<ShownFrame> Pictures::stopGif() {
    if (!gifRunning_) return {};
    // The frames are taken, ending at the recording's capped end time, before the buffer is
    // cleared below.
    std::vector<ShownFrame> frames = gifFrames_.Shown(gifStartMs_ + gifMs());
    gifRunning_ = false;
    gifFull_ = false;
    gifFrames_.Clear();
    indicatorTimer_->stop();
    GifLabel->hide();
    GifAction->setText(QStringLiteral("Start GIF recording"));
    return frames;
}

// Ends at the current clock time, so the last frame lasts until now.
std::vector<ShownFrame> Pictures::lastSeconds() const { return history_.Shown(clock_()); }

// An empty list is an error and writes nothing. Otherwise the GIF uses kGifScale and the LCD's own
// dark and background colours.
QString Pictures::saveGif(const QString& path, const std::vector<ShownFrame>& frames) {
    if (frames.empty())
        return QStringLiteral("cannot write %1: the LCD has shown nothing yet").arg(path);
    GifStyle style;
    style.scale = kGifScale;
    style.dark = Colour(kLcdDark);
    style.background = Colour(kLcdBackground);
    std::string bytes, error;
    if (!EncodeGif(frames, style, bytes, error))
        return QStringLiteral("cannot write %1: %2")
            .arg(path, QString::fromLocal8Bit(error.c_str()));
    return WriteBytes(path, QByteArray::fromStdString(bytes));
}

// The 100 ms timer started in startGif calls this, and frameShown calls it once more at the moment
// the recording fills.
void Pictures::updateIndicator() {
    GifLabel->setText(QStringLiteral("● REC %1 s%2")
                          .arg(static_cast<double>(gifMs()) / 1000.0, 0, 'f', 1)
                          .arg(gifFull_ ? QStringLiteral(", full") : QString()));
}

// Settings are opened fresh on each call. The first suggestion is a unique name in the remembered
// folder. After a failed write, the warning is shown and the dialog reopens with the failed name
// and its folder. The folder is saved only after a write succeeds. Cancelling returns without
// writing or saving anything.
void Pictures::askAndWrite(const QString& title, const QString& suffix, const QString& filter,
                           const std::function<QString(const QString&)>& write) {
    QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                       QString::fromLatin1(kSettingsApplication));
    QString folder = SavedPicturesFolder(settings, QDir::homePath());
    QString file = UniqueFileName(folder, QDateTime::currentDateTime(), suffix);
    for (;;) {
        QFileDialog dialog(shell_.mainWindow(), title, folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(suffix);
        dialog.selectFile(file);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        file = dialog.selectedFiles().constFirst();
        folder = QFileInfo(file).absolutePath();
        const QString error = write(file);
        if (error.isEmpty()) {
            SavePicturesFolder(settings, folder);
            return;
        }
        // Nothing is lost: the same picture or GIF can go elsewhere.
        QMessageBox::warning(shell_.mainWindow(), title, error);
    }
}

void Pictures::askSaveLcd(int scale) {
    // The frame of the moment the key was pressed, not of when the dialog closes.
    const QImage image = LcdImage(inst.frameBuffer, scale);
    // The lambda holds `image` by reference. That is sound only because askAndWrite runs its
    // dialogs modally and returns before `image` goes out of scope.
    askAndWrite(QStringLiteral("Save LCD as PNG (%1×)").arg(scale), QStringLiteral("png"),
                QStringLiteral("PNG images (*.png)"),
                [&image](const QString& path) { return WritePng(path, image); });
}

void Pictures::askSaveWindow() {
    // The screenshot is taken before the dialog opens, so the dialog never appears in it.
    const QImage image = shell_.picture();
    askAndWrite(QStringLiteral("Save window screenshot"), QStringLiteral("png"),
                QStringLiteral("PNG images (*.png)"),
                [&image](const QString& path) { return WritePng(path, image); });
}

// Stopping comes before the dialog, so the recording ends at the key press. stopGif has already
// cleared the frames, so cancelling the dialog drops the recording for good.
void Pictures::toggleGif() {
    if (!gifRunning_) {
        startGif();
        return;
    }
    const std::vector<ShownFrame> frames = stopGif();
    askAndWrite(QStringLiteral("Save GIF recording"), QStringLiteral("gif"),
                QStringLiteral("GIF animations (*.gif)"),
                [this, &frames](const QString& path) { return saveGif(path, frames); });
}

void Pictures::askSaveHistory() {
    // The history is copied before the dialog opens. Frames shown while it is open do not change
    // what gets saved.
    const std::vector<ShownFrame> frames = lastSeconds();
    if (frames.empty()) {
        QMessageBox::information(shell_.mainWindow(), QStringLiteral("Save last 30 seconds as GIF"),
                                 QStringLiteral("The LCD has shown nothing yet."));
        return;
    }
    askAndWrite(QStringLiteral("Save last 30 seconds as GIF"), QStringLiteral("gif"),
                QStringLiteral("GIF animations (*.gif)"),
                [this, &frames](const QString& path) { return saveGif(path, frames); });
}
