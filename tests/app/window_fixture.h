// A fresh program and a fresh window for each window test, with every
// feature made as main() makes it, and ways to drive the instrument one step
// at a time.
#pragma once

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/features.h"
#include "app/pcmain.h"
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
