#include "app/fly_readout.h"

#include "app/step_scheduler.h"
#include "app/window_host.h"
#include "app/window_shell.h"
#include "core/state.h"
#include "fly/inverse.h"
#include "fly/units.h"

SliderReadout::SliderReadout(WindowShell& shell, WindowHost& host, StepScheduler& scheduler)
    : QLabel(shell.mainWindow()), host_(host) {
    setObjectName(QStringLiteral("SliderReadout"));
    setToolTip(QStringLiteral("What the sliders read once the instrument has settled"));
    shell.addStatusWidget(this);
    connect(&host, &WindowHost::sliderMoved, this, &SliderReadout::refresh);
    // Unpaced, frames come far faster than anyone reads them, and each reading
    // runs both sensor chains: once an event-loop turn is plenty then.
    later_.setSingleShot(true);
    later_.setInterval(0);
    connect(&later_, &QTimer::timeout, this, &SliderReadout::refresh);
    connect(&host, &WindowHost::framePresented, this, [this, &scheduler] {
        if (scheduler.pace() != 0)
            refresh();
        else if (!later_.isActive())
            later_.start();
    });
    refresh();
}

QString SliderReadout::textFor(int altCount, int asiCount) {
    // The QNH is 0 only until the first ON loads the settings.
    if (inst.qnh == 0) return {};
    const int32_t altitude = SettledAltitude(altCount, inst.altUnit);
    const uint32_t airspeed = SettledAirspeed(asiCount, inst.asiUnit, altCount);
    const uint8_t asiUnit = inst.asiUnit <= 2 ? inst.asiUnit : 0;
    return QStringLiteral("sliders: %1 %2, %3 %4")
        .arg(altitude)
        .arg(QString::fromLatin1(UnitName(Quantity::Altitude, inst.altUnit == 1 ? 1 : 0)))
        .arg(airspeed)
        .arg(QString::fromLatin1(UnitName(Quantity::Airspeed, asiUnit)));
}

void SliderReadout::refresh() {
    const QString text =
        textFor(host_.SliderPosition(Slider::Alt), host_.SliderPosition(Slider::Asi));
    if (text != this->text()) setText(text);
}
