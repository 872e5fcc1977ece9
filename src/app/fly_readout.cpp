#include "app/fly_readout.h"

#include "app/step_scheduler.h"
#include "app/window_host.h"
#include "app/window_shell.h"
#include "core/state.h"
#include "fly/inverse.h"

SliderReadout::SliderReadout(WindowShell& shell, WindowHost& host, StepScheduler& scheduler)
    : StatusLabel(shell.mainWindow()), host_(host) {
    setObjectName(QStringLiteral("SliderReadout"));
    setToolTip(
        QStringLiteral("What the instrument reads once it has settled, from its channels; "
                       "in brackets, a slider that would read otherwise (ON zeroes the "
                       "airspeed channel and leaves its slider)"));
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

namespace {

// The altitude and the airspeed a pair of counts settles on, in display units.
QStringList Readings(int altCount, int asiCount) {
    return {QString::fromStdString(AltitudeReading(altCount)),
            QString::fromStdString(AirspeedReading(asiCount, altCount))};
}

}  // namespace

QString SliderReadout::textFor(int altChannel, int asiChannel, int altSlider, int asiSlider) {
    return formsFor(altChannel, asiChannel, altSlider, asiSlider).value(0);
}

QStringList SliderReadout::formsFor(int altChannel, int asiChannel, int altSlider, int asiSlider) {
    // The QNH is 0 only until the first ON loads the settings.
    if (inst.qnh == 0) return {};
    const QStringList reads = Readings(altChannel, asiChannel);
    const QStringList sliders = Readings(altSlider, asiSlider);
    QStringList apart;
    for (int i = 0; i < 2; ++i)
        if (sliders[i] != reads[i]) apart << sliders[i];
    const QString readings = reads.join(QStringLiteral(", "));
    if (apart.isEmpty()) return {QStringLiteral("reads: ") + readings, readings};
    const QString which = apart.size() == 1 ? QStringLiteral("slider") : QStringLiteral("sliders");
    const QString them = apart.join(QStringLiteral(", "));
    return {QStringLiteral("reads: %1 (%2: %3)").arg(readings, which, them),
            QStringLiteral("%1 (%2 %3)").arg(readings, which, them),
            QStringLiteral("%1 (\u2260 %2)").arg(readings, which)};
}

void SliderReadout::refresh() {
    // A slider as its label shows it: at start it stands at 1 and says 0, as
    // its channel reads.
    const auto shown = [this](Slider which) {
        return QString::fromStdString(host_.SliderLabel(which)).toInt();
    };
    setForms(formsFor(inst.altAdcInput, inst.asiAdcInput, shown(Slider::Alt), shown(Slider::Asi)));
}
