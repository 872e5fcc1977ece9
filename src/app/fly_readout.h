// The status bar's reading of the sliders in real units: what the instrument
// shows, once settled, with the sliders where they stand and the present
// settings and display units.
#pragma once

#include <QLabel>
#include <QTimer>

class StepScheduler;
class WindowHost;
class WindowShell;

class SliderReadout : public QLabel {
    Q_OBJECT

public:
    // Joins the status bar, beside the pace box, and follows the sliders and
    // every frame (a setting changed on a screen shows at once).
    SliderReadout(WindowShell& shell, WindowHost& host, StepScheduler& scheduler);

    // "sliders: 1100 ft, 122 mph"; empty before the first ON, when no setting is loaded.
    static QString textFor(int altCount, int asiCount);

public slots:
    void refresh();

private:
    WindowHost& host_;
    QTimer later_;  // unpaced: one refresh for all the frames of a turn
};
