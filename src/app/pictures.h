// Pictures and GIFs: the LCD to the clipboard, to PNG files at a whole
// scale and to animated GIFs, and a picture of the whole window. The LCD's
// pictures come from the frame buffer, never from the widget.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "frames/gif.h"
#include "frames/timeline.h"

class QAction;
class QDateTime;
class QLabel;
class QSettings;
class QTimer;
class WindowHost;
class WindowShell;

// The LCD frame with each dot a scale x scale block in the view's colours.
QImage LcdImage(const uint8_t* frameBuffer, int scale);

// A name in folder that no file has yet: qtr5-YYYYMMDD-HHMMSS.suffix, or
// with -2, -3 ... before the suffix when that is taken.
QString UniqueFileName(const QString& folder, const QDateTime& when, const QString& suffix);

// The image as a file of the format its name's suffix says, written whole
// (the window's screenshot on closing); an empty string when done, else why not.
QString WriteImageFile(const QString& path, const QImage& image);

// The folder the last picture went into; the user's pictures folder at first,
// or fallback where there is none.
QString SavedPicturesFolder(QSettings& settings, const QString& fallback);
void SavePicturesFolder(QSettings& settings, const QString& folder);

class Pictures : public QObject {
    Q_OBJECT

public:
    static constexpr int64_t kHistoryMs = 30000;
    // The clipboard and the GIFs show the LCD as the window does.
    static constexpr int kClipboardScale = 2;
    static constexpr int kGifScale = 2;
    // A GIF recording keeps its frames in memory until it is saved: it stops
    // taking them here (about 30 MB of frames at most), and says so.
    static constexpr int64_t kMaxGifMs = 10 * 60 * 1000;
    static constexpr int kScales[] = {1, 2, 4, 8};

    Pictures(WindowShell& shell, WindowHost& host);

    // Milliseconds on the clock that times GIFs; tests give their own.
    void setClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }

    // The ways without questions, which the menu's dialogs end in: each
    // answers an empty string when done, else what went wrong.
    void copyLcd();
    QString saveLcd(const QString& path, int scale);
    QString saveWindow(const QString& path);
    bool gifRunning() const { return gifRunning_; }
    void startGif();
    // Milliseconds since the GIF started; 0 when none runs.
    int64_t gifMs() const;
    // Ends the GIF: its frames, the last one lasting until now.
    std::vector<ShownFrame> stopGif();
    // The frames of the last kHistoryMs, the last one lasting until now.
    std::vector<ShownFrame> lastSeconds() const;
    QString saveGif(const QString& path, const std::vector<ShownFrame>& frames);

    QAction* CopyAction;
    QAction* SaveLcdActions[std::size(kScales)];
    QAction* ScreenshotAction;
    QAction* GifAction;  // starts a GIF, and stops and saves it
    QAction* HistoryAction;
    // In the status bar while a GIF runs.
    QLabel* GifLabel;

private:
    void frameShown();
    void updateIndicator();
    void askSaveLcd(int scale);
    void askSaveWindow();
    void toggleGif();
    void askSaveHistory();
    // Asks for a file until one is written or the user gives up.
    void askAndWrite(const QString& title, const QString& suffix, const QString& filter,
                     const std::function<QString(const QString&)>& write);

    WindowShell& shell_;
    QElapsedTimer elapsed_;
    std::function<int64_t()> clock_;
    FrameTimeline history_{kHistoryMs};
    FrameTimeline gifFrames_;
    bool gifRunning_ = false;
    bool gifFull_ = false;  // kMaxGifMs recorded: no more frames until it is saved
    int64_t gifStartMs_ = 0;
    QTimer* indicatorTimer_;
};
