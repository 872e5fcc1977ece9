/*
 * Runs a step-by-step lesson in a tool window beside the main window. Lesson files appear as
 * checkable menu actions, and one is loaded and driven through its states. While the lesson sets
 * up or shows a solution, the panel holds the step scheduler and advances the lesson on its own
 * clock from a 10 ms timer. While it waits for the user, the scheduler is released, and its steps
 * and the host's keys are passed on to the lesson. Completion is saved in the settings and ticks
 * the menu action; a scenario or the demo taking the scheduler stops the lesson.
 */
#include "app/lesson_panel.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "app/scenario_player_ui.h"
#include "app/settings.h"
#include "app/step_scheduler.h"
#include "app/widgets.h"
#include "app/window_host.h"
#include "app/window_shell.h"

namespace {
constexpr int kPlayMs = 10;         // how often play goes on
// Setting up keeps advancing until this much wall time has passed in one tick, so the window stays
// responsive during long set-ups.
constexpr qint64 kSliceMs = 15;     // the longest the window is kept busy at once
constexpr int64_t kChunk = 500;     // events between looks at the clock
constexpr int64_t kShowChunk = 50;  // a solution shown: few events at a time

// The keys as the window's menus name them.
QString KeyName(KeyCode code) {
    switch (code) {
    case KeyEnter: return QStringLiteral("centre key");
    case KeyLeft: return QStringLiteral("left key");
    case KeyRight: return QStringLiteral("right key");
    case KeyKnobCw: return QStringLiteral("knob clockwise");
    case KeyKnobCcw: return QStringLiteral("knob anticlockwise");
    // Other codes get an empty name, so the key label reads just "Pressed: ".
    default: return {};
    }
}

QLabel* WrappedLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A lesson built into the program; "" when there is none.
std::string ReadLesson(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives "", which start() still hands to Load; Load's errors then
    // go to the error message.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& tip) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    // Stops Enter from pressing the button when a label or other widget has focus.
    button->setAutoDefault(false);
    // The keyboard stays the instrument's: Space and Enter are its centre key.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
}  // namespace

LessonPanel::LessonPanel(WindowShell& shell, WindowHost& host, StepScheduler& scheduler,
                         ScenarioPlayerUi* player)
    : QWidget(shell.mainWindow(), Qt::Tool),
      shell_(shell),
      host_(host),
      scheduler_(scheduler),
      player_(player) {
    setObjectName(QStringLiteral("LessonPanel"));
    setWindowTitle(QStringLiteral("Lesson"));
    // The panel never takes the keys from the form.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    TitleLabel = WrappedLabel(this, "LessonTitle");
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    ProgressLabel = WrappedLabel(this, "LessonProgress");
    InstructionLabel = WrappedLabel(this, "LessonInstruction");
    QFont large = InstructionLabel->font();
    large.setPointSizeF(large.pointSizeF() * 1.2);
    InstructionLabel->setFont(large);
    // Reserves five lines, so the buttons below do not jump as instructions of different lengths
    // come and go.
    InstructionLabel->setMinimumHeight(5 * InstructionLabel->fontMetrics().lineSpacing());
    HintLabel = WrappedLabel(this, "LessonHint");
    // Dark text on amber, as the inspector marks a change: readable on any desktop.
    HintLabel->setStyleSheet(
        QStringLiteral("QLabel { background: rgb(255, 214, 110); color: black; padding: 4px; }"));
    KeyLabel = WrappedLabel(this, "LessonKey");
    ExplanationLabel = WrappedLabel(this, "LessonExplanation");
    ExplanationLabel->setMinimumHeight(4 * ExplanationLabel->fontMetrics().lineSpacing());

    ShowMeButton = Button(this, "LessonShowMe", QStringLiteral("Show me"),
                          QStringLiteral("The instrument does this step in front of you"));
    SkipButton = Button(this, "LessonSkip", QStringLiteral("Skip"),
                        QStringLiteral("Do this step at once and go on to the next"));
    RestartButton = Button(this, "LessonRestart", QStringLiteral("Restart"),
                           QStringLiteral("Start the lesson again from the instrument off"));
    connect(ShowMeButton, &QPushButton::clicked, this, &LessonPanel::showMe);
    connect(SkipButton, &QPushButton::clicked, this, &LessonPanel::skip);
    connect(RestartButton, &QPushButton::clicked, this, &LessonPanel::restart);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ShowMeButton);
    buttons->addWidget(SkipButton);
    buttons->addStretch();
    buttons->addWidget(RestartButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitleLabel);
    layout->addWidget(ProgressLabel);
    layout->addWidget(InstructionLabel);
    layout->addWidget(HintLabel);
    layout->addWidget(KeyLabel);
    layout->addLayout(buttons);
    auto* doing = new QLabel(QStringLiteral("The instrument:"), this);
    layout->addWidget(doing);
    layout->addWidget(ExplanationLabel);
    layout->addStretch();
    resize(380, 360);

    playTimer_ = new QTimer(this);
    // Keeps the 10 ms play ticks close to their interval, which paces a solution replayed at real
    // time.
    playTimer_->setTimerType(Qt::PreciseTimer);
    connect(playTimer_, &QTimer::timeout, this, &LessonPanel::play);
    refreshTimer_ = new QTimer(this);
    connect(refreshTimer_, &QTimer::timeout, this, &LessonPanel::refresh);
    keyTimer_ = new QTimer(this);
    keyTimer_->setSingleShot(true);
    // Each key restarts this single-shot timer, so the label clears kKeyShownMs after the last key
    // given.
    connect(keyTimer_, &QTimer::timeout, KeyLabel, &QLabel::clear);

    findLessons();
    QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                       QString::fromLatin1(kSettingsApplication));
    // One action per lesson in the same order, so LessonActions[i] belongs to lessons_[i]; ended()
    // relies on this.
    for (int i = 0; i < lessons_.size(); ++i) {
        auto* action = new QAction(lessons_[i].title, shell.mainWindow());
        action->setObjectName(QStringLiteral("Lesson_") + lessons_[i].name);
        action->setCheckable(true);
        action->setChecked(LessonCompleted(settings, lessons_[i].name));
        action->setToolTip(QStringLiteral("Start this lesson; a tick marks it as completed"));
        // The tick is the completion's, not the click's.
        connect(action, &QAction::triggered, this, [this, action, i] {
            QSettings kept(QString::fromLatin1(kSettingsOrganisation),
                           QString::fromLatin1(kSettingsApplication));
            // Triggering a checkable action flips its tick; this puts it back to the stored
            // completion, so an unticked lesson stays unticked until ended() saves it.
            action->setChecked(LessonCompleted(kept, lessons_[i].name));
            start(i);
        });
        LessonActions << action;
    }
    shell.addMenuSection(WindowMenu::Lessons, QStringLiteral("Lessons"), LessonActions);

    connect(&scheduler, &StepScheduler::stepRan, this, &LessonPanel::stepRan);
    connect(&host, &WindowHost::keyGiven, this, &LessonPanel::keyGiven);
    // A scenario or the demo takes the timers: the lesson gives way. (The
    // inspector's pause holds them too, and the lesson waits with it.) The
    // player says it plays only once it has taken them.
    connect(&scheduler, &StepScheduler::heldChanged, this, [this](bool held) {
        // Only a hold taken by another owner matters here: held is true while this panel is not
        // holding and a lesson runs.
        if (!held || holding_ || !lesson_ || player_ == nullptr) return;
        // Deferred to the next event-loop pass, because the player reports Playing or Paused only
        // after it has taken the timers.
        QTimer::singleShot(0, this, [this] {
            const auto state = player_->state();
            if (state == ScenarioPlayerUi::State::Playing ||
                state == ScenarioPlayerUi::State::Paused)
                stop();
        });
    });
}

LessonPanel::~LessonPanel() { playTimer_->stop(); }

void LessonPanel::findLessons() {
    const QDir dir(QString::fromLatin1(kLessonsFolder));
    // Sorted by file name, which sets the menu's order.
    for (const QFileInfo& file :
         dir.entryInfoList({QStringLiteral("*.qtr")}, QDir::Files, QDir::Name)) {
        const std::string text = ReadLesson(file.filePath());
        QString title = QString::fromStdString(LessonTitle(text));
        // A lesson whose text yields no title is listed under its file name without the extension.
        if (title.isEmpty()) title = file.completeBaseName();
        lessons_ << Entry{file.filePath(), file.completeBaseName(), title};
    }
}

bool LessonPanel::start(int index) {
    if (index < 0 || index >= lessons_.size()) return false;
    const Entry& entry = lessons_[index];
    ScriptSource source;
    // The source is named after the file, so Load's errors point to it.
    source.name = entry.name.toStdString() + ".qtr";
    source.text = ReadLesson(entry.path);
    std::string errors;
    auto lesson = std::make_unique<Lesson>(host_);
    // Loaded before anything is stopped, so a lesson that fails leaves the running lesson and the
    // panel as they were.
    if (!lesson->Load(source, errors)) {
        shell_.showError(QStringLiteral("Lesson"),
                         QStringLiteral("%1 cannot be played:\n%2")
                             .arg(entry.title, QString::fromStdString(errors)));
        return false;
    }
    if (player_ != nullptr) player_->stop();
    // Read before stop() hides the panel; only a panel that was hidden is placed beside the form,
    // so one the user has moved stays where it is.
    const bool shown = isVisible();
    stop();
    lesson_ = std::move(lesson);
    current_ = index;
    restart();
    if (!shown) PlaceBesideForm(this, shell_.mainWindow());
    show();
    raise();
    return true;
}

void LessonPanel::restart() {
    if (!lesson_) return;
    // Held before the instrument is reset and the lesson started, so its setting-up lines run from
    // play() ticks on the lesson's clock rather than from the scheduler.
    hold();
    host_.resetToStart();
    lesson_->Start();
    ended_ = false;
    KeyLabel->clear();
    playTimer_->start(kPlayMs);
    refreshTimer_->start(kRefreshMs);
    refresh();
}

void LessonPanel::showMe() {
    if (!lesson_ || lesson_->state() != Lesson::State::Waiting) return;
    // Both ShowMe and Skip act only while Waiting, and they start from the scheduler's clock, the
    // time the user has reached.
    lesson_->ShowMe(scheduler_.clock());
    hold();
    // Restarted so the first Showing tick measures only the time since the click.
    realTime_.start();
    refresh();
}

void LessonPanel::skip() {
    if (!lesson_ || lesson_->state() != Lesson::State::Waiting) return;
    lesson_->Skip(scheduler_.clock());
    hold();
    refresh();
}

void LessonPanel::stop() {
    playTimer_->stop();
    refreshTimer_->stop();
    // Must come before lesson_ is reset, because release() reads the lesson's clock to hand it
    // back to the scheduler.
    release();
    lesson_.reset();
    current_ = -1;
    hide();
}

void LessonPanel::closeEvent(QCloseEvent* event) {
    stop();
    QWidget::closeEvent(event);
}

// While the lesson plays its own lines, they give the ticks and steps.
void LessonPanel::hold() {
    if (holding_) return;
    holding_ = true;
    // The lambda reads lesson_ on every call, so once the lesson is gone the scheduler gets a
    // default SimClock.
    scheduler_.hold(true, [this] { return lesson_ ? lesson_->Clock() : SimClock(); });
}

// The user's turn: the window's timers go on from the lesson's clock.
void LessonPanel::release() {
    if (!holding_) return;
    // Read before holding_ is cleared, so the scheduler goes on from the lesson's time; e.g. after
    // a 3 s solution, the window's clock has moved on 3 s.
    const SimClock at = lesson_ ? lesson_->Clock() : scheduler_.clock();
    holding_ = false;
    scheduler_.hold(false);
    scheduler_.restoreClock(at);
}

void LessonPanel::play() {
    if (!lesson_) return;
    const Lesson::State before = lesson_->state();
    if (before == Lesson::State::Setting) {
        QElapsedTimer wall;
        wall.start();
        // Chunks of kChunk events, with the wall clock checked between them, until the lesson
        // leaves Setting or kSliceMs pass; any rest waits for the next tick.
        do lesson_->Advance(Lesson::kPlayAll, kChunk);
        while (lesson_->state() == Lesson::State::Setting && !wall.hasExpired(kSliceMs));
    } else if (before == Lesson::State::Showing) {
        // A solution is shown at real time, so the user can follow it.
        const int64_t elapsedUs = realTime_.isValid() ? realTime_.nsecsElapsed() / 1000 : 0;
        realTime_.start();
        // The target is the lesson's time plus the wall time since the last tick, e.g. +10000 µs
        // for a 10 ms tick, with at most kShowChunk events per call.
        lesson_->Advance(lesson_->Clock().nowUs + elapsedUs, kShowChunk);
    }
    const std::string said = lesson_->TakeMessages();
    // Whatever the lesson said goes to standard error as it stands.
    if (!said.empty()) std::fputs(said.c_str(), stderr);
    const Lesson::State now = lesson_->state();
    // On entering Showing from another state, the wall timer restarts, so the first show tick does
    // not count time spent setting up.
    if (now == Lesson::State::Showing && before != Lesson::State::Showing) realTime_.start();
    // release() does nothing when not holding, so calling it on every tick while Waiting is
    // harmless.
    if (now == Lesson::State::Waiting || now == Lesson::State::Finished) release();
    // ended_ makes the end run once, even though play() may tick again before the timers are
    // stopped.
    if (now == Lesson::State::Finished && !ended_) ended();
    if (now != before) refresh();
}

void LessonPanel::stepRan() {
    // Only the user's steps count: while holding, the scheduler's steps are the lesson's own.
    if (!lesson_ || holding_ || lesson_->state() != Lesson::State::Waiting) return;
    // The step done: the lesson's next lines take the timers at once, here,
    // before the window's next step.
    if (lesson_->Stepped(scheduler_.clock())) hold();
    // The last step done ends the lesson here.
    if (lesson_->state() == Lesson::State::Finished) {
        release();
        ended();
    }
    refresh();
}

void LessonPanel::keyGiven(KeyCode code) {
    if (!lesson_) return;
    // Passed on whether the user or the lesson's own lines gave it.
    lesson_->KeyGiven(code);
    // Named for a moment, whoever gave it: a watcher sees what was done.
    KeyLabel->setText(QStringLiteral("Pressed: %1").arg(KeyName(code)));
    keyTimer_->start(kKeyShownMs);
}

void LessonPanel::ended() {
    ended_ = true;
    refreshTimer_->stop();
    playTimer_->stop();
    // Only a completed lesson gets its tick; one ended with skips or failures keeps its tick as it
    // was.
    const bool completed = lesson_->Completed();
    if (completed) {
        QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                           QString::fromLatin1(kSettingsApplication));
        // current_ indexes lessons_ and LessonActions alike.
        SaveLessonCompleted(settings, lessons_[current_].name);
        LessonActions[current_]->setChecked(true);
    }
    refresh();
    // Emitted after the labels show the final state.
    emit finished(completed);
}

void LessonPanel::refresh() {
    if (!lesson_) return;
    const Lesson& l = *lesson_;
    const Lesson::State state = l.state();
    TitleLabel->setText(QString::fromStdString(l.Title()));
    if (state == Lesson::State::Finished) {
        const auto failed = static_cast<int>(l.Failures().size());
        ProgressLabel->setText(
            l.Completed() ? QStringLiteral("Lesson complete: all %1 steps done.").arg(l.Steps())
            : failed > 0  ? QStringLiteral("Lesson ended: %1 steps did not work out.").arg(failed)
            : l.Skipped() > 0
                ? QStringLiteral("Lesson ended: %1 of %2 steps skipped. Restart to do them all.")
                      .arg(l.Skipped())
                      .arg(l.Steps())
                : QStringLiteral("Lesson ended."));
    } else {
        QString progress =
            QStringLiteral("Step %1 of %2").arg(std::max(l.Step(), 1)).arg(l.Steps());
        if (state == Lesson::State::Showing) progress += QStringLiteral(": showing you");
        if (state == Lesson::State::Setting) progress += QStringLiteral(": setting up");
        ProgressLabel->setText(progress);
    }
    InstructionLabel->setText(QString::fromStdString(l.Instruction()));
    const QString hint = QString::fromStdString(l.Hint());
    HintLabel->setText(hint);
    HintLabel->setVisible(!hint.isEmpty());
    QStringList lines;
    for (const std::string& line : l.Explanation()) lines << QString::fromStdString(line);
    const QString words = lines.join(QLatin1Char('\n'));
    // Set only on a change, so a selection in this selectable label survives the refresh timer's
    // passes.
    if (ExplanationLabel->text() != words) ExplanationLabel->setText(words);
    const bool waiting = state == Lesson::State::Waiting;
    // The same Waiting condition that showMe() and skip() check, so a disabled button matches a
    // press that would do nothing.
    ShowMeButton->setEnabled(waiting);
    SkipButton->setEnabled(waiting);
}
