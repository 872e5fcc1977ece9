// The window's own small widgets: the LCD view, the panel around it, the
// alarm lamp and the transparent click areas over the keys.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "core/state.h"

// Background dots: a fixed light grey standing for the inactive-window-border
// colour, so the view looks the same on every desktop.
inline constexpr QRgb kLcdBackground = qRgb(200, 200, 200);
inline constexpr QRgb kLcdDark = qRgb(0, 0, 0);
// The panel behind the view (the scroll-bar grey): it shows through the
// view's unpainted right column and bottom rows.
inline constexpr QRgb kPanelColour = qRgb(160, 160, 160);
inline constexpr QRgb kLampBright = qRgb(255, 0, 0);
inline constexpr QRgb kLampDark = qRgb(128, 0, 0);

// Image1: the LCD at twice its size. Until the first frame it is empty and
// the panel shows through.
class QTimer;

class LcdView : public QWidget {
public:
    static constexpr int kWidth = 229;
    static constexpr int kHeight = 133;

    explicit LcdView(QWidget* parent);
    // Paints every dot of the frame, each as its 2 x 2 block; the picture is
    // the one presentFrameDotByDot paints, written a view row at a time.
    void presentFrame(const uint8_t* frameBuffer);
    // The same picture, one plotLcdPixel per dot, column by column, top to
    // bottom: the reference the fast painting is checked and measured against.
    void presentFrameDotByDot(const uint8_t* frameBuffer);
    // The four view pixels of LCD dot (x, y).
    void plotLcdPixel(int32_t x, int32_t y, QRgb colour);
    const QImage& picture() const { return picture_; }

    // The screen's text for assistive technology (see lcd_accessible.h), read
    // at most every kReadMs after a frame, not once a pass.
    static constexpr int kReadMs = 250;
    const QString& spokenText() const { return spoken_; }
    // Reads the screen's text now; when it changed, tells assistive technology
    // (which Qt passes on only while a screen reader listens).
    void readScreen();
    // How many changes of the text were told since the view was made.
    int changesTold() const { return changesTold_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void createPicture();
    QImage picture_;  // null until the first frame; transparent where never painted
    QString spoken_;
    int changesTold_ = 0;
    QTimer* reader_;
};

// Panel1: the raised frame the view sits in.
class Panel : public QWidget {
public:
    // It paints every pixel of itself, so the face under it need not repaint.
    explicit Panel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Shape1: the alarm lamp, a filled circle.
class Lamp : public QWidget {
public:
    explicit Lamp(QWidget* parent);
    void setColour(QRgb colour);
    QRgb colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRgb colour_ = kLampBright;
};

// An invisible area over a key of the face picture; a press calls the handler.
// A key given by any hand shows on it for a moment, as the key pressed down.
class ClickArea : public QWidget {
public:
    static constexpr int kPressedMs = 150;

    ClickArea(QWidget* parent, std::function<void()> handler);
    void showPressed();
    bool pressed() const { return pressed_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> handler_;
    bool pressed_ = false;
    QTimer* release_;
};

// Over the painted knob: a click on its right half turns it clockwise, on
// its left half anticlockwise. Every turn, whoever gives it, moves the
// knob's index mark on by one detent.
class KnobArea : public QWidget {
public:
    KnobArea(QWidget* parent, std::function<void(KeyCode)> turned);
    void turn(int detents);
    // Where the index mark points, in degrees clockwise from the right.
    double indexDegrees() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(KeyCode)> turned_;
    int detents_ = 0;
};

// Moves a small window of the form beside it: right of the form, else left,
// else below, never over its controls while the screen has room anywhere.
void PlaceBesideForm(QWidget* window, const QWidget* form);
