/*
 * Builds each window feature on the heap and returns pointers to all of them in a WindowFeatures.
 */
#include "app/features.h"

#include "app/control_server.h"
#include "app/demo_mode.h"
#include "app/fly_dialog.h"
#include "app/fly_readout.h"
#include "app/inspector.h"
#include "app/lesson_panel.h"
#include "app/pictures.h"
#include "app/scenario_player_ui.h"
#include "app/session_recorder.h"
#include "app/snapshot_ui.h"

WindowFeatures CreateFeatures(WindowShell& shell, WindowHost& host, StepScheduler& scheduler) {
    WindowFeatures f;
    f.readout = new SliderReadout(shell, host, scheduler);
    f.pictures = new Pictures(shell, host);
    f.snapshots = new SnapshotUi(shell, host, scheduler);
    f.recorder = new SessionRecorder(shell, host, scheduler);
    // The player takes the recorder, so the recorder must be made first.
    f.player = new ScenarioPlayerUi(shell, host, scheduler, f.recorder);
    f.fly = new FlyDialog(shell, host, scheduler);
    // The demo, the inspector, the control server and the lessons all take the player, so each is
    // made after it.
    f.demo = new DemoMode(shell, host, f.player);
    f.inspector = new Inspector(shell, host, scheduler, f.player);
    f.control = new ControlServer(shell, host, scheduler, f.player);
    f.lessons = new LessonPanel(shell, host, scheduler, f.player);
    return f;
}
