#include "app/demo_mode.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "app/actions.h"
#include "app/lcd_window.h"
#include "app/scenario_player_ui.h"
#include "app/window_host.h"
#include "app/window_shell.h"
#include "scenario/script.h"

namespace {
// Long enough to read on a stand, gone by itself.
constexpr int kNoteMs = 15000;
}  // namespace

DemoMode::DemoMode(WindowShell& shell, WindowHost& host, ScenarioPlayerUi* player)
    : QObject(shell.mainWindow()), shell_(shell), host_(host), player_(player) {
    setObjectName(QStringLiteral("DemoMode"));
    QWidget* window = shell.mainWindow();
    DemoAction = MakeAction(window, "DemoAction", QStringLiteral("Demo…"));
    DemoAction->setToolTip(QStringLiteral("Play a flight over and over until a key or a click"));
    DemoFullScreenAction =
        MakeAction(window, "DemoFullScreenAction", QStringLiteral("Demo on the full-screen LCD…"));
    ResumeAction = MakeAction(window, "ResumeDemoAction", QStringLiteral("Play the demo again"),
                              {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)});
    ResumeAction->setEnabled(false);
    connect(DemoAction, &QAction::triggered, this, [this] { choose(false); });
    connect(DemoFullScreenAction, &QAction::triggered, this, [this] { choose(true); });
    connect(ResumeAction, &QAction::triggered, this, &DemoMode::resume);
    shell.addMenuSection(QStringLiteral("Demo"), {DemoAction, DemoFullScreenAction, ResumeAction});

    nextRound_ = new QTimer(this);
    nextRound_->setSingleShot(true);
    nextRound_->setInterval(kRoundGapMs);
    connect(nextRound_, &QTimer::timeout, this, &DemoMode::beginRound);
    connect(player, &ScenarioPlayerUi::finished, this, &DemoMode::onFinished);
    // The visitor's hand, on a control or anywhere (see eventFilter), ends the round.
    connect(&host, &WindowHost::hand, this, &DemoMode::pause);
}

void DemoMode::choose(bool fullScreen) {
    const QString path =
        QFileDialog::getOpenFileName(shell_.mainWindow(), QStringLiteral("Demo: choose a flight"),
                                     QString(), QStringLiteral("Scenarios (*.qtr);;All files (*)"));
    if (!path.isEmpty()) start(path, fullScreen);
}

bool DemoMode::start(const QString& path, bool fullScreen) {
    path_ = path;
    fullScreen_ = fullScreen;
    rounds_ = 0;
    return resume();
}

bool DemoMode::resume() {
    if (path_.isEmpty() || state_ == State::Playing) return false;
    shell_.showMessage(QString(), 0);
    if (fullScreen_) shell_.showLcdWindow()->setFullScreenOn(true);
    return beginRound();
}

bool DemoMode::beginRound() {
    // The stand shows the flight, not a list of what it expected.
    player_->setQuiet(true);
    if (!player_->open(path_)) {
        player_->setQuiet(false);
        setState(State::Off);
        return false;
    }
    ++rounds_;
    setState(State::Playing);
    return true;
}

void DemoMode::onFinished(int status) {
    if (state_ != State::Playing) return;
    if (status == kExitError) {
        // A round stopped by an error would stop every round the same way.
        player_->setQuiet(false);
        player_->results()->showBesideForm();
        setState(State::Off);
        return;
    }
    // A failed expectation does not end the demo: the next round begins.
    nextRound_->start();
}

void DemoMode::pause() {
    if (state_ != State::Playing) return;
    nextRound_->stop();
    player_->stop();
    player_->setQuiet(false);
    if (LcdWindow* lcd = shell_.lcdWindow()) lcd->setFullScreenOn(false);
    setState(State::Paused);
    shell_.showMessage(
        QStringLiteral("Demo paused: the instrument is yours; %1 plays the demo again")
            .arg(ResumeAction->shortcut().toString(QKeySequence::NativeText)),
        kNoteMs);
}

void DemoMode::setState(State state) {
    state_ = state;
    watchInput();
    ResumeAction->setEnabled(state == State::Paused);
}

// While a round plays, and until the input that ended it is over.
void DemoMode::watchInput() {
    const bool watch = state_ == State::Playing || swallowing_ != Swallow::None;
    if (watch == watching_) return;
    watching_ = watch;
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// Any key, button, wheel or touch anywhere in the program, before it reaches
// its target, is the visitor's hand. It only pauses the demo: it goes no
// further, nor do its repeats and its release, so the click that pauses is
// not also the centre key or ON.
bool DemoMode::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool keyEvent =
        type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    if (swallowing_ == Swallow::Key && keyEvent) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != swallowKey_) return QObject::eventFilter(watched, event);
        if (type == QEvent::KeyRelease && !key->isAutoRepeat()) endSwallow();
        event->accept();  // an accepted override keeps the key from every shortcut
        return true;
    }
    if (swallowing_ == Swallow::Mouse) {
        switch (type) {
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) endSwallow();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: return true;
        default: break;
        }
    }
    if (swallowing_ == Swallow::Touch) {
        if (type == QEvent::TouchEnd || type == QEvent::TouchCancel) endSwallow();
        if (type == QEvent::TouchUpdate || type == QEvent::TouchEnd || type == QEvent::TouchCancel)
            return true;
    }
    if (state_ != State::Playing) return QObject::eventFilter(watched, event);
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        swallowing_ = Swallow::Key;
        swallowKey_ = static_cast<QKeyEvent*>(event)->key();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: swallowing_ = Swallow::Mouse; break;
    case QEvent::TouchBegin: swallowing_ = Swallow::Touch; break;
    case QEvent::Wheel: break;
    default: return QObject::eventFilter(watched, event);
    }
    host_.touch();
    watchInput();
    event->accept();
    return true;
}

void DemoMode::endSwallow() {
    swallowing_ = Swallow::None;
    // Not from inside the filter's own call: the application is iterating its filters.
    QTimer::singleShot(0, this, &DemoMode::watchInput);
}
