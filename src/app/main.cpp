// The simulator window's program: the window, its event loop, and a few
// options for recording a session (screenshots, measured pace).
#include <QFileInfo>
#include <QIcon>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/application.h"
#include "app/control_server.h"
#include "app/demo_mode.h"
#include "app/features.h"
#include "app/options.h"
#include "app/pace.h"
#include "app/pcmain.h"
#include "app/pictures.h"
#include "app/scenario_player_ui.h"
#include "app/settings.h"
#include "app/step_scheduler.h"
#include "app/window_host.h"

namespace {

// Known from the file name before the window opens, so a typo costs nothing.
bool ScreenshotFormatKnown(const QString& file) {
    const QByteArray suffix = QFileInfo(file).suffix().toLower().toLatin1();
    return QImageWriter::supportedImageFormats().contains(suffix);
}

int Run(Qtr5Application& app, const WindowOptions& options) {
    if (!options.screenshot.isEmpty() && !ScreenshotFormatKnown(options.screenshot)) {
        std::fprintf(stderr,
                     "qtr5: cannot write the screenshot %s: unknown image format (use "
                     ".png)\n",
                     qPrintable(options.screenshot));
        return 2;
    }
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/qtr5.png")));
    // Desktops match the window to its desktop entry, and so to the icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.qtr5sim.qtr5"));
    QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                       QString::fromLatin1(kSettingsApplication));
    if (options.resetSettings) ResetSettings(settings);
    TForm1 form;
    WindowHost& host = form.host();
    StepScheduler& scheduler = form.scheduler();
    const WindowFeatures features = CreateFeatures(form, host, scheduler);
    scheduler.setPace(options.paceGiven ? options.pace
                                        : SavedPace(settings, static_cast<int>(kDefaultPace)));
    // A pace given on the command line is for this run; one chosen in the window is kept.
    QObject::connect(&form, &TForm1::paceChosen, &form,
                     [&settings](int pace) { SavePace(settings, pace); });
    if (!options.control.isEmpty()) {
        QString error;
        if (!features.control->listen(options.control, error)) {
            std::fprintf(stderr, "qtr5: %s\n", qPrintable(error));
            return 2;
        }
        std::fprintf(stderr, "qtr5: control socket %s\n", qPrintable(options.control));
    }
    form.show();
    if (options.powerOn) form.powerOn();
    // After ON: the power-on reset zeroes the airspeed channel.
    if (options.altitude >= 0) host.MoveSlider(Slider::Alt, options.altitude);
    if (options.airspeed >= 0) host.MoveSlider(Slider::Asi, options.airspeed);
    ScenarioPlayerUi* scenarios = features.player;
    scenarios->setSpeed(options.speed);
    DemoMode* demo = features.demo;
    if (!options.demo.isEmpty())
        QTimer::singleShot(0, demo,
                           [demo, &options] { demo->start(options.demo, options.fullScreen); });
    if (!options.play.isEmpty()) {
        if (options.exitAtEnd)
            QObject::connect(scenarios, &ScenarioPlayerUi::finished, &app,
                             [](int result) { QCoreApplication::exit(result); });
        // Once the event loop runs, so that --exit can end it.
        QTimer::singleShot(0, scenarios,
                           [scenarios, file = options.play] { scenarios->open(file); });
    }
    int status = 0;
    if (options.quitAfterMs >= 0) {
        QTimer::singleShot(options.quitAfterMs, &form, [&form, &scheduler, &options, &status] {
            std::printf("%.1f passes/s\n", scheduler.passRate());
            std::fflush(stdout);
            if (!options.screenshot.isEmpty()) {
                QString error = WriteImageFile(options.screenshot, form.picture());
                if (!error.isEmpty()) {
                    // "cannot write PATH: why", said of the screenshot.
                    error.replace(QRegularExpression(QStringLiteral("^cannot write ")),
                                  QStringLiteral("cannot write the screenshot "));
                    std::fprintf(stderr, "qtr5: %s\n", qPrintable(error));
                    status = 1;
                }
            }
            // A recording that cannot be written keeps the window: say so by the status.
            if (!form.close()) QCoreApplication::exit(1);
        });
    }
    const int loop = app.exec();
    return loop != 0 ? loop : status;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const ParsedCommandLine parsed = ParseWindowOptions(args);
    if (!parsed.run) {
        std::fputs(qPrintable(parsed.out), stdout);
        std::fputs(qPrintable(parsed.err), stderr);
        return parsed.status;
    }
    const QString platform = !parsed.options.platform.isEmpty()
                                 ? parsed.options.platform
                                 : QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
    if (!DisplayAvailable(platform, !qEnvironmentVariableIsEmpty("DISPLAY"),
                          !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))) {
        std::fputs(qPrintable(NoDisplayMessage()), stderr);
        return 2;
    }
    Qtr5Application app(argc, argv);
    try {
        return Run(app, parsed.options);
    } catch (const std::exception& error) {
        ReportFatalError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ReportFatalError(QStringLiteral("An unknown error ended the program."));
    }
    return 1;
}
