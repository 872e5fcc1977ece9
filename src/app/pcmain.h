// The simulator window: the controls that stand in for the instrument's
// hardware, its keyboard and menus, and the shell its features live in. The
// instrument sees it through its WindowHost.
#pragma once

#include <QWidget>
#include <array>

#include "app/status_label.h"
#include "app/window_shell.h"
#include "core/state.h"

class ClickArea;
class KnobArea;
class KeyHelpWindow;
class HelpViewer;
class LcdWindow;
class QAction;
class QMenu;
class QMenuBar;
class Lamp;
class LcdView;
class Panel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QStatusBar;
class QWheelEvent;
class StepScheduler;
class WindowHost;

class TForm1 : public QWidget, public WindowShell {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The instrument's host in this window, and the scheduler of its steps.
    WindowHost& host() const { return *host_; }
    StepScheduler& scheduler() const;
    // Stops the instrument where it is: no further step runs.
    void haltInstrument();

    // Every key and knob input of the window comes through here, whatever
    // gave it: click areas, knob buttons, keyboard, wheel or the painted knob.
    void keyInput(KeyCode code);
    // The menu bar above the client area, and one of its menus.
    QMenuBar* menuBar() const { return menuBar_; }
    QMenu* menu(WindowMenu which) const { return menus_[static_cast<std::size_t>(which)]; }
    // The right-click menu of the face and the LCD: the Instrument menu's
    // entries, then the other menus of the menu bar as submenus, Help last.
    QMenu* contextMenu() const { return contextMenu_; }
    // How long the status bar says what OFF did.
    static constexpr int kOffNoteMs = 6000;
    // Where the controls sit, below the menu bar: their geometry is relative
    // to it.
    QWidget* clientArea() const { return client_; }
    // The window that says what each key does on the screen shown now.
    KeyHelpWindow* keyHelp() const { return keyHelp_; }
    void showKeyHelp();
    void showAbout();
    // The user guide in a window of its own, or why it cannot be shown.
    HelpViewer* openUserGuide();
    // The wheel over the face, the LCD or the LCD window turns the knob.
    void turnKnobByWheel(const QWheelEvent& event);

    // WindowShell
    QWidget* mainWindow() override { return this; }
    using WindowShell::addMenuSection;
    void addMenuSection(WindowMenu menu, const QString& title,
                        const QList<QAction*>& actions) override;
    void addStatusWidget(QWidget* widget) override;
    void showMessage(const QString& text, int timeoutMs) override;
    QString message() const override;
    void showError(const QString& title, const QString& text) override;
    QImage picture() override;
    LcdWindow* showLcdWindow() override;
    LcdWindow* lcdWindow() const override { return lcdWindow_; }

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
    // In the status bar: the pace and the rate it reaches.
    QComboBox* PaceBox;
    StatusLabel* RateLabel;
    // Shown while the communication pane has the keyboard.
    StatusLabel* TypingLabel;
    // Over the painted knob: a click on its right half turns it clockwise.
    KnobArea* Knob;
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
    QAction* QuitAction;  // closes the window as its close button does

signals:
    // The user chose a pace in the status bar (not a program that set one).
    void paceChosen(int pace);

public slots:
    // ON and OFF as the user presses them.
    void powerOn();
    void powerOff();
    // The measured rate at the bar's right end.
    void showRate(double rate);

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
    void noteOff();
    void centreByFrame();

    WindowHost* host_ = nullptr;
    bool centred_ = false;
    bool frameAwaited_ = false;  // centred before a window manager framed it
    QList<QObject*> wheelTargets_;
    int wheelRemainder_ = 0;  // eighths of a degree not yet a whole detent
    QWidget* client_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    std::array<QMenu*, static_cast<std::size_t>(WindowMenu::Help) + 1> menus_{};
    QMenu* contextMenu_ = nullptr;
    QAction* quitSeparator_ = nullptr;  // File's sections go before it
    QAction* contextEnd_ = nullptr;     // the Instrument entries go before it
    HelpViewer* helpViewer_ = nullptr;
    KeyHelpWindow* keyHelp_ = nullptr;
    QString message_;  // the last note in full
    LcdWindow* lcdWindow_ = nullptr;
};

// The user guide Help opens: the installed one beside the program when there
// is one, else the source tree's (which may be missing too).
QString UserGuidePath();

// The one window of the program; null when none exists.
extern TForm1* Form1;
