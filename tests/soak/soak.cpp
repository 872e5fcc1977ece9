// The window left running unpaced and offscreen for many passes: its resident
// memory must stay flat and the communication pane at its bound. Prints the
// figures; exit status 1 when either check fails.
//
//     qtr5-soak [--passes N] [--max-growth-kb K]
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/pcmain.h"
#include "app/step_scheduler.h"
#include "app/window_host.h"
#include "core/sequence.h"
#include "core/state.h"

namespace {

// VmRSS of this process in kB, 0 when /proc cannot tell.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

bool Number(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && value > 0;
}

}  // namespace

int main(int argc, char** argv) {
    long passes = 200000, maxGrowthKb = 5 * 1024;
    for (int i = 1; i < argc; ++i) {
        long* target = std::strcmp(argv[i], "--passes") == 0          ? &passes
                       : std::strcmp(argv[i], "--max-growth-kb") == 0 ? &maxGrowthKb
                                                                      : nullptr;
        if (target == nullptr || i + 1 == argc || !Number(argv[++i], *target)) {
            std::fprintf(stderr, "usage: qtr5-soak [--passes N] [--max-growth-kb K]\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TForm1 form;
    form.scheduler().setPace(0);
    form.show();

    long startKb = 0, endKb = 0;
    QElapsedTimer clock;
    QObject::connect(&form.host(), &WindowHost::framePresented, &form, [&] {
        if (seq.power != Power::Running) return;
        if (seq.passes == 1) {
            startKb = ResidentKb();
            clock.start();
        }
        // Now and then the menu and back, so more than one screen is drawn.
        if (seq.passes % 50 == 0) form.keyInput(KeyEnter);
        if (static_cast<long>(seq.passes) >= passes) {
            endKb = ResidentKb();
            form.haltInstrument();
            app.quit();
        }
    });
    form.powerOn();
    app.exec();

    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    const int blocks = form.Memo1->blockCount();
    const int bound = WindowHost::kPaneLines;
    const long growthKb = endKb - startKb;
    std::printf("passes: %llu in %.1f s (%.0f passes/s)\n",
                static_cast<unsigned long long>(seq.passes), seconds,
                seconds > 0 ? static_cast<double>(seq.passes) / seconds : 0.0);
    std::printf(
        "resident memory: %ld kB at the first pass, %ld kB at the last, growth %ld kB "
        "(limit %ld kB)\n",
        startKb, endKb, growthKb, maxGrowthKb);
    std::printf("communication pane: %d lines, bound %d\n", blocks, bound);

    bool ok = true;
    if (static_cast<long>(seq.passes) < passes) {
        std::printf("FAIL: the main loop stopped early\n");
        ok = false;
    }
    if (startKb == 0 || endKb == 0) {
        std::printf("FAIL: /proc/self/status gives no VmRSS\n");
        ok = false;
    }
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps freed memory in quarantine: growth says nothing here.
    std::printf("memory growth not judged under AddressSanitizer\n");
#else
    if (growthKb >= maxGrowthKb) {
        std::printf("FAIL: resident memory grew by %ld kB\n", growthKb);
        ok = false;
    }
#endif
    if (bound <= 0 || (passes >= bound && blocks != bound)) {
        std::printf("FAIL: the pane holds %d lines, its bound is %d\n", blocks, bound);
        ok = false;
    }
    return ok ? 0 : 1;
}
