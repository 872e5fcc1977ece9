// A fresh program and a fresh window for each window test, with every
// feature made as main() makes it, and ways to drive the instrument one step
// at a time.
#pragma once

#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/features.h"
#include "app/pcmain.h"
#include "app/step_scheduler.h"
#include "app/window_host.h"
#include "core/sequence.h"
#include "core/state.h"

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
