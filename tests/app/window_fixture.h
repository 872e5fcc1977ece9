// A fresh program and a fresh window for each window test, with every
// feature made as main() makes it, and ways to drive the instrument one step
// at a time.
#pragma once

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/features.h"
#include "app/pcmain.h"
#include "app/scenario_player_ui.h"
#include "app/step_scheduler.h"
#include "app/window_host.h"
#include "core/sequence.h"
#include "core/state.h"

// Every action `menu` offers, each submenu's right after the submenu's own.
inline QList<QAction*> MenuActions(const QMenu* menu) {
    QList<QAction*> all;
    for (QAction* action : menu->actions()) {
        all << action;
        if (const QMenu* sub = action->menu()) all << MenuActions(sub);
    }
    return all;
}

// `bytes` as the file `name` in `dir`; its path.
inline QString WriteTestFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    return path;
}

// Plays the scenario as fast as possible, to the end, through the window's
// event loop; false when it did not load or did not end.
inline bool PlayToEnd(ScenarioPlayerUi& ui, const QString& path) {
    ui.setSpeed(0);
    if (!ui.open(path)) return false;
    return QTest::qWaitFor([&ui] { return ui.state() == ScenarioPlayerUi::State::Finished; },
                           120000);
}

// The program's settings go to `config`, a scratch folder, never the user's.
inline void UseScratchSettings(const QTemporaryDir& config) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
}

struct WindowFixture {
    std::unique_ptr<TForm1> form;
    WindowFeatures features;

    void start() {
        ResetProgram();
        ResetSequence();
        form = std::make_unique<TForm1>();
        features = CreateFeatures(*form, form->host(), form->scheduler());
    }
    // The features go with the window.
    void finish() {
        form.reset();
        features = {};
    }

    WindowHost& host() const { return form->host(); }
    StepScheduler& scheduler() const { return form->scheduler(); }

    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    void steps(int count) {
        for (int i = 0; i < count; ++i) scheduler().runStep();
    }
    // ON, the 80 splash frames, and the first main-loop pass.
    void powerOnToMainLoop() {
        click(form->Button1);
        steps(81);
    }
};
