// The window's benchmarks need an application for their widgets; offscreen
// unless a platform is chosen, so they run anywhere.
#include <QApplication>

#include "summary.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarksWithSummaries(argc, argv);
}
