// The simulator window: the controls that stand in for the instrument's
// hardware, and the host the instrument draws into and reads from.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include "core/host.h"
#include "core/state.h"

class ClickArea;
class KeyHelpWindow;
class LcdWindow;
class QAction;
class QMenu;
class Lamp;
class LcdView;
class Panel;
class Pictures;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QStatusBar;
class QTimer;
class QWheelEvent;

class TForm1 : public QWidget, public Host {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Passes per second, 0 unpaced; one of kPaces.
    int pace() const { return pace_; }
    void setPace(int pace);
    // What the status bar shows: splash frames or passes a second over the
    // last second, never the two mixed.
    double measuredRate() const { return measuredRate_; }
    // Main-loop passes a second since the main loop began, also within its
    // first second; 0 before it.
    double passRate() const;
    // Stops the instrument where it is: no further step runs.
    void haltInstrument();
    // While held, neither the 100 ms timer nor the step timer runs: a scenario
    // that plays in the window delivers ticks and steps itself. Releasing
    // starts both again, the steps at the pace, if the instrument is on.
    void holdTimers(bool held);
    bool timersHeld() const { return timersHeld_; }
    // The window as at program start: instrument off and zeroed, sliders at 1
    // with their labels "0", boxes clear, lamp bright, pane empty.
    void resetToStart();
    // Lines appended to the communication pane since program start.
    uint64_t commLines() const { return commLines_; }
    // A loaded snapshot sets the count; the pane's text stays.
    void setCommLines(uint64_t lines) { commLines_ = lines; }

    // Every key and knob input of the window comes through here, whatever
    // gave it: click areas, knob buttons, keyboard, wheel or the painted knob.
    void keyInput(KeyCode code);
    // The right-click menu of the face and the LCD. Other features add their
    // own titled section; the help section stays last.
    QMenu* contextMenu() const { return contextMenu_; }
    void addMenuSection(const QString& title, const QList<QAction*>& actions);
    // The window that says what each key does on the screen shown now.
    KeyHelpWindow* keyHelp() const { return keyHelp_; }
    void showKeyHelp();
    void showAbout();
    void openUserGuide();
    // The clipboard, PNG files, screenshots and GIF recordings.
    Pictures* pictures() const { return pictures_; }
    // The LCD on its own, big; made when first asked for, null until then.
    LcdWindow* lcdWindow() const { return lcdWindow_; }
    void showLcdWindow();
    // The wheel over the face, the LCD or the LCD window turns the knob.
    void turnKnobByWheel(const QWheelEvent& event);

    // Host
    void AppendCommLine(const char* line) override;
    bool CalibrateTicked() override;
    bool KeyFastTicked() override;
    void SetLamp(bool bright) override;
    void SetViewVisible(bool visible) override;
    // What the instrument last asked of the view; the widget follows at the
    // end of each step.
    bool viewVisible() const { return viewVisible_; }
    void PresentFrame() override;
    void PumpMessages() override {}  // Qt's event loop runs between steps

    // Controls, in creation order: later ones lie on top.
    QLabel* Image2;
    QLabel* Label13;
    Lamp* Shape1;
    ClickArea* Image3;
    ClickArea* Image5;
    ClickArea* Image6;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* Button1;
    QPushButton* Button2;
    QSlider* TrackBar1;
    QStatusBar* StatusBar1;
    Panel* Panel1;
    LcdView* Image1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;
    QSlider* TrackBar2;
    QPushButton* Button3;
    QPushButton* Button4;
    QGroupBox* GroupBox1;
    QPlainTextEdit* Memo1;
    QTimer* Timer1;
    // In the status bar: the pace and the rate it reaches.
    QComboBox* PaceBox;
    QLabel* RateLabel;
    // Runs the instrument's steps.
    QTimer* StepTimer;
    // Over the painted knob: a click on its right half turns it clockwise.
    QWidget* Knob;
    // The keyboard's way to every control; also listed in the context menu.
    QAction* EnterAction;
    QAction* LeftAction;
    QAction* RightAction;
    QAction* KnobCwAction;
    QAction* KnobCcwAction;
    QAction* OnAction;
    QAction* OffAction;
    QAction* CalibrateAction;
    QAction* KeyFastAction;
    QAction* KeyHelpAction;
    QAction* LcdWindowAction;

signals:
    // After every frame painted into the LCD view (splash frames and passes):
    // inst.frameBuffer holds what the view now shows.
    void framePresented();
    // Each input as the instrument receives it, for recorders.
    void keyGiven(KeyCode code);
    void powerPressed(bool on);  // ON or OFF
    void stepRan();              // one instrument step

public slots:
    // One instrument step, then the next one is scheduled.
    void runStep();
    // Steps back to back until `budgetMs` have passed or no step is due (OFF,
    // a pace set); the pane takes their lines at the end. Unpaced, each turn
    // of the event loop runs one slice, so widgets repaint once a slice.
    void runSlice(int budgetMs);
    void powerOn();
    void powerOff();

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void createControls();
    void createStatusBar();
    void createInput();
    void createContextMenu();
    bool overFaceOrLcd(QPoint position) const;
    void arrangeTabOrder();
    void scheduleNextStep();
    void stepTimerFired();
    void appendToPane(const QStringList& lines);
    void updateRate();

    int pace_;
    bool timersHeld_ = false;
    uint64_t commLines_ = 0;
    bool commStarted_ = false;
    // During an unpaced slice: the passes' lines, taken into the pane at its end.
    bool slicing_ = false;
    bool stepping_ = false;    // inside runStep: the view's visibility waits for its end
    bool viewVisible_ = true;  // what the instrument last asked of the view
    QStringList sliceLines_;
    bool centred_ = false;
    bool frameAwaited_ = false;  // centred before a window manager framed it
    void centreByFrame();
    uint64_t stepsCounted_ = 0;  // splash frames or passes, whichever ran last
    double measuredRate_ = 0.0;
    QElapsedTimer rateClock_;
    uint64_t passesRun_ = 0;
    QElapsedTimer passClock_;  // from the start of the main loop
    QTimer* rateTimer_;
    QList<QObject*> wheelTargets_;
    int wheelRemainder_ = 0;  // eighths of a degree not yet a whole detent
    QMenu* contextMenu_ = nullptr;
    QAction* helpSection_ = nullptr;
    KeyHelpWindow* keyHelp_ = nullptr;
    Pictures* pictures_ = nullptr;
    LcdWindow* lcdWindow_ = nullptr;
};

// The user guide Help opens: the installed one beside the program when there
// is one, else the source tree's.
QString UserGuidePath();

// The one window of the program; null when none exists.
extern TForm1* Form1;
