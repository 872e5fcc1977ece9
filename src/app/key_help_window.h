// A small window beside the form: what each key and the knob does on the
// screen the LCD shows now, following the screen as it changes.
#pragma once

#include <QWidget>

struct KeyHelp;
class QLabel;
class QTimer;

class KeyHelpWindow : public QWidget {
public:
    // keys: how the keyboard gives the centre, left and right keys and the
    // knob clockwise and anticlockwise, in that order.
    KeyHelpWindow(QWidget* form, const QStringList& keys);
    // Reads the instrument's screen and state; the text changes only when they do.
    void refresh();
    // The table shown, nullptr while the instrument is off or starting.
    const KeyHelp* shown() const { return shown_; }
    QString text() const;
    // Beside the form's right edge, or its left when the screen has no room.
    void placeBesideForm();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* form_;
    QStringList keys_;
    QLabel* label_;
    QTimer* timer_;
    const KeyHelp* shown_ = nullptr;
    int shownPower_ = -1;
};
