// A small window that flies the sliders in real units: an altitude and an
// airspeed, each optional, moved there at once or glided there over a time.
// It finds the slider counts with the same code as the runner's `altitude`,
// `airspeed` and `fly`, and drags the window's sliders as a user would.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include "fly/glide.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class StepScheduler;
class WindowHost;
class WindowShell;

class FlyDialog : public QDialog {
    Q_OBJECT

public:
    // Adds its entry to the shell's menu, with its shortcut; shown on demand.
    // It moves the sliders through the host and follows the scheduler's steps.
    FlyDialog(WindowShell& shell, WindowHost& host, StepScheduler& scheduler);

    // Without the window: each value as written ("3000ft", "3000 ft", "95kt"),
    // "" to leave that slider. False with a message, and nothing moves, when
    // a value cannot be read or neither is given. A value beyond reach moves
    // to the nearest one the instrument can read; note() says so.
    bool move(const QString& altitude, const QString& airspeed, QString& error);
    // The same, glided over `seconds` of real time at the instrument's steps
    // (0: at once). Like a slider the user drags, it takes the instrument
    // back from a scenario that plays.
    bool glide(const QString& altitude, const QString& airspeed, int seconds, QString& error);
    bool gliding() const { return gliding_; }
    // Stops a glide where it stands.
    void stopGlide();
    // What the last move or glide had to say: out of reach, refused, done.
    QString note() const;

    QAction* FlyAction;  // shows the dialog
    QLineEdit* AltitudeEdit;
    QComboBox* AltitudeUnit;
    QLineEdit* AirspeedEdit;
    QComboBox* AirspeedUnit;
    QSpinBox* OverSeconds;
    QPushButton* MoveButton;
    QPushButton* GlideButton;
    QPushButton* CloseButton;

protected:
    // Closed (Close, Esc, the title bar), it stops a glide.
    void hideEvent(QHideEvent* event) override;

private:
    void showBesideForm();
    // A field's text with the unit box's unit when only a number is written.
    static QString Written(const QLineEdit* edit, const QComboBox* unit);
    void fromFields(int seconds);
    void onStep();
    void follow(int64_t elapsedUs);

    WindowShell& shell_;
    WindowHost& host_;
    QLabel* note_;
    Glide glide_;
    bool gliding_ = false;
    QElapsedTimer clock_;  // real time since the glide began
};
