// The status bar's reading in real units: what the instrument shows, once
// settled, from what its channels hold, in the present settings and display
// units; and what a slider would read where it differs (ON zeroes the
// airspeed channel and leaves its slider).
#pragma once

#include <QTimer>

#include "app/status_label.h"

class StepScheduler;
class WindowHost;
class WindowShell;

class SliderReadout : public StatusLabel {
    Q_OBJECT

public:
    // Joins the status bar, beside the pace box, and follows the sliders and
    // every frame (a setting changed on a screen shows at once).
    SliderReadout(WindowShell& shell, WindowHost& host, StepScheduler& scheduler);

    // "reads: 1100 ft, 122 mph", then "(slider: 178 mph)" for a slider that
    // reads otherwise; empty before the first ON, when no setting is loaded.
    static QString textFor(int altChannel, int asiChannel, int altSlider, int asiSlider);
    // The same in shorter words for a crowded bar, longest first: the
    // readings with the slider's, then the readings and that a slider differs.
    static QStringList formsFor(int altChannel, int asiChannel, int altSlider, int asiSlider);

public slots:
    void refresh();

private:
    WindowHost& host_;
    QTimer later_;  // unpaced: one refresh for all the frames of a turn
};
