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
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "app/pcmain.h"
#include "app/settings.h"
#include "app/widgets.h"
#include "core/state.h"
#include "frames/files.h"
#include "lcd/lcd.h"

namespace {
const QString kFolderKey = QStringLiteral("pictures/folder");

QString WriteBytes(const QString& path, const QByteArray& bytes) {
    std::string error;
    if (WriteWholeFile(QFile::encodeName(path).toStdString(), bytes.toStdString(), false, error))
        return {};
    return QString::fromLocal8Bit(error.c_str());
}

QString WritePng(const QString& path, const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return QStringLiteral("cannot write %1: the picture could not be encoded").arg(path);
    return WriteBytes(path, bytes);
}

GifColour Colour(QRgb rgb) {
    return {static_cast<uint8_t>(qRed(rgb)), static_cast<uint8_t>(qGreen(rgb)),
            static_cast<uint8_t>(qBlue(rgb))};
}
}  // namespace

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

QString UniqueFileName(const QString& folder, const QDateTime& when, const QString& suffix) {
    const QDir dir(folder);
    const QString stem = QStringLiteral("qtr5-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem + QLatin1Char('.') + suffix;
    // exists() is false for a dangling link, which a write would follow.
    for (int n = 2; QFileInfo(dir, name).exists() || QFileInfo(dir, name).isSymLink(); ++n)
        name = QStringLiteral("%1-%2.%3").arg(stem).arg(n).arg(suffix);
    return dir.filePath(name);
}

QString SavedPicturesFolder(QSettings& settings, const QString& fallback) {
    const QString saved = settings.value(kFolderKey).toString();
    if (!saved.isEmpty() && QFileInfo(saved).isDir()) return saved;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : fallback;
}

void SavePicturesFolder(QSettings& settings, const QString& folder) {
    settings.setValue(kFolderKey, folder);
}

Pictures::Pictures(TForm1* form) : QObject(form), form_(form) {
    setObjectName(QStringLiteral("Pictures"));
    elapsed_.start();
    clock_ = [this] { return static_cast<int64_t>(elapsed_.elapsed()); };

    CopyAction = makeAction("CopyLcdAction", QStringLiteral("Copy LCD picture"),
                            QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(CopyAction, &QAction::triggered, this, &Pictures::copyLcd);
    auto* saveMenu = new QMenu(QStringLiteral("Save LCD as PNG"), form);
    saveMenu->setObjectName(QStringLiteral("SaveLcdMenu"));
    for (std::size_t i = 0; i < std::size(kScales); ++i) {
        const int scale = kScales[i];
        const QString name = QStringLiteral("SaveLcd%1Action").arg(scale);
        // Ctrl+S saves the size the window shows.
        SaveLcdActions[i] =
            makeAction(name.toLatin1().constData(),
                       QStringLiteral("%1× (%2 × %3)")
                           .arg(scale)
                           .arg(kLcdWidth * scale)
                           .arg(kLcdHeight * scale),
                       scale == 2 ? QKeySequence(Qt::CTRL | Qt::Key_S) : QKeySequence());
        saveMenu->addAction(SaveLcdActions[i]);
        connect(SaveLcdActions[i], &QAction::triggered, this, [this, scale] { askSaveLcd(scale); });
    }
    ScreenshotAction = makeAction("ScreenshotAction", QStringLiteral("Save window screenshot…"),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(ScreenshotAction, &QAction::triggered, this, &Pictures::askSaveWindow);
    RecordAction = makeAction("RecordAction", QStringLiteral("Start GIF recording"),
                              QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(RecordAction, &QAction::triggered, this, &Pictures::toggleRecording);
    HistoryAction = makeAction("HistoryAction", QStringLiteral("Save last 30 seconds as GIF…"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    connect(HistoryAction, &QAction::triggered, this, &Pictures::askSaveHistory);
    form->addMenuSection(
        QStringLiteral("Pictures and recordings"),
        {CopyAction, saveMenu->menuAction(), ScreenshotAction, RecordAction, HistoryAction});

    // Left of the rate, after the pace box, which stay where they are.
    RecordLabel = new QLabel(form->StatusBar1);
    RecordLabel->setObjectName(QStringLiteral("RecordLabel"));
    RecordLabel->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
    RecordLabel->setToolTip(QStringLiteral("Recording the LCD; %1 stops and saves it")
                                .arg(RecordAction->shortcut().toString(QKeySequence::NativeText)));
    form->StatusBar1->addWidget(RecordLabel);
    RecordLabel->hide();
    indicatorTimer_ = new QTimer(this);
    connect(indicatorTimer_, &QTimer::timeout, this, &Pictures::updateIndicator);

    connect(form, &TForm1::framePresented, this, &Pictures::frameShown);
}

QAction* Pictures::makeAction(const char* name, const QString& text, const QKeySequence& key) {
    auto* action = new QAction(text, form_);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        // In a submenu too the shortcut works from the window.
        form_->addAction(action);
    }
    return action;
}

void Pictures::frameShown() {
    const int64_t now = clock_();
    history_.Present(inst.frameBuffer, now);
    if (recording_) recorder_.Present(inst.frameBuffer, now);
}

void Pictures::copyLcd() {
    QGuiApplication::clipboard()->setImage(LcdImage(inst.frameBuffer, kClipboardScale));
}

QString Pictures::saveLcd(const QString& path, int scale) {
    if (std::find(std::begin(kScales), std::end(kScales), scale) == std::end(kScales))
        return QStringLiteral("cannot write %1: the scale must be 1, 2, 4 or 8").arg(path);
    return WritePng(path, LcdImage(inst.frameBuffer, scale));
}

QString Pictures::saveWindow(const QString& path) {
    return WritePng(path, form_->grab().toImage());
}

void Pictures::startRecording() {
    if (recording_) return;
    recording_ = true;
    recordStartMs_ = clock_();
    recorder_.Clear();
    // What the LCD shows now opens the recording.
    recorder_.Present(inst.frameBuffer, recordStartMs_);
    RecordAction->setText(QStringLiteral("Stop GIF recording and save…"));
    updateIndicator();
    RecordLabel->show();
    indicatorTimer_->start(100);
}

int64_t Pictures::recordedMs() const { return recording_ ? clock_() - recordStartMs_ : 0; }

std::vector<ShownFrame> Pictures::stopRecording() {
    if (!recording_) return {};
    std::vector<ShownFrame> frames = recorder_.Shown(clock_());
    recording_ = false;
    recorder_.Clear();
    indicatorTimer_->stop();
    RecordLabel->hide();
    RecordAction->setText(QStringLiteral("Start GIF recording"));
    return frames;
}

std::vector<ShownFrame> Pictures::lastSeconds() const { return history_.Shown(clock_()); }

QString Pictures::saveGif(const QString& path, const std::vector<ShownFrame>& frames) {
    if (frames.empty())
        return QStringLiteral("cannot write %1: the LCD has shown nothing yet").arg(path);
    GifStyle style;
    style.scale = kGifScale;
    style.dark = Colour(kLcdDark);
    style.background = Colour(kLcdBackground);
    std::string error;
    if (WriteGif(QFile::encodeName(path).toStdString(), frames, style, error)) return {};
    return QString::fromLocal8Bit(error.c_str());
}

void Pictures::updateIndicator() {
    RecordLabel->setText(
        QStringLiteral("● REC %1 s").arg(static_cast<double>(recordedMs()) / 1000.0, 0, 'f', 1));
}

void Pictures::askAndWrite(const QString& title, const QString& suffix, const QString& filter,
                           const std::function<QString(const QString&)>& write) {
    QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                       QString::fromLatin1(kSettingsApplication));
    QString folder = SavedPicturesFolder(settings, QDir::homePath());
    QString file = UniqueFileName(folder, QDateTime::currentDateTime(), suffix);
    for (;;) {
        QFileDialog dialog(form_, title, folder, filter);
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
        // Nothing is lost: the same picture or recording can go elsewhere.
        QMessageBox::warning(form_, title, error);
    }
}

void Pictures::askSaveLcd(int scale) {
    // The frame of the moment the key was pressed, not of when the dialog closes.
    const QImage image = LcdImage(inst.frameBuffer, scale);
    askAndWrite(QStringLiteral("Save LCD as PNG (%1×)").arg(scale), QStringLiteral("png"),
                QStringLiteral("PNG images (*.png)"),
                [&image](const QString& path) { return WritePng(path, image); });
}

void Pictures::askSaveWindow() {
    const QImage image = form_->grab().toImage();
    askAndWrite(QStringLiteral("Save window screenshot"), QStringLiteral("png"),
                QStringLiteral("PNG images (*.png)"),
                [&image](const QString& path) { return WritePng(path, image); });
}

void Pictures::toggleRecording() {
    if (!recording_) {
        startRecording();
        return;
    }
    const std::vector<ShownFrame> frames = stopRecording();
    askAndWrite(QStringLiteral("Save GIF recording"), QStringLiteral("gif"),
                QStringLiteral("GIF animations (*.gif)"),
                [this, &frames](const QString& path) { return saveGif(path, frames); });
}

void Pictures::askSaveHistory() {
    const std::vector<ShownFrame> frames = lastSeconds();
    if (frames.empty()) {
        QMessageBox::information(form_, QStringLiteral("Save last 30 seconds as GIF"),
                                 QStringLiteral("The LCD has shown nothing yet."));
        return;
    }
    askAndWrite(QStringLiteral("Save last 30 seconds as GIF"), QStringLiteral("gif"),
                QStringLiteral("GIF animations (*.gif)"),
                [this, &frames](const QString& path) { return saveGif(path, frames); });
}
