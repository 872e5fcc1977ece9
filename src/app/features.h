// Every feature of the window, made in one place: main() and the window tests
// both call CreateFeatures, so a test runs the window as the program does.
#pragma once

class ControlServer;
class DemoMode;
class FlyDialog;
class Inspector;
class LessonPanel;
class Pictures;
class ScenarioPlayerUi;
class SessionRecorder;
class SliderReadout;
class SnapshotUi;
class StepScheduler;
class WindowHost;
class WindowShell;

struct WindowFeatures {
    SliderReadout* readout = nullptr;
    Pictures* pictures = nullptr;
    SnapshotUi* snapshots = nullptr;
    SessionRecorder* recorder = nullptr;
    ScenarioPlayerUi* player = nullptr;
    FlyDialog* fly = nullptr;
    DemoMode* demo = nullptr;
    Inspector* inspector = nullptr;
    ControlServer* control = nullptr;  // serves only once asked to listen
    LessonPanel* lessons = nullptr;
};

// Each feature gets the shell, the host and the scheduler it needs and lives
// as long as the shell's window. The order is the status bar's and the
// context menu's, left to right and top to bottom.
WindowFeatures CreateFeatures(WindowShell& shell, WindowHost& host, StepScheduler& scheduler);
