/*
 * Puts a tool window beside the main form with a plain-words explanation, pause, step and tick
 * buttons, and a two-column table of every named value. ReadAll returns the rows in a fixed order.
 * fillNames writes the names once and sizes keys_ and marks_ to match, and refresh, run by a timer
 * only while the window is shown, compares each row's key with keys_ to update its text and its
 * amber mark. Pausing goes through the scheduler's hold, and updateControls brings paused_ back in
 * line when a scenario plays or has released the scheduler. The menu action and the show and hide
 * events keep each other's state matched.
 */
#include "app/inspector.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <bit>

#include "app/actions.h"
#include "app/scenario_player_ui.h"
#include "app/step_scheduler.h"
#include "app/widgets.h"
#include "app/window_host.h"
#include "app/window_shell.h"
#include "core/fields.h"
#include "core/sequence.h"
#include "core/state.h"
#include "scenario/explain.h"
#include "scenario/probe.h"

namespace {

// Dark text on amber: readable whatever the desktop's colours.
const QColor kMarkBackground(255, 214, 110);
const QColor kMarkText(0, 0, 0);

// One row as the table shows it, and what tells a change: the text, or for
// the frame buffer its bytes, since its summary can stay while dots move.
struct Reading {
    QString name;
    QString text;
    // The value compared between refreshes; for every row but the frame buffer it equals the text.
    std::string key;
};

Reading FieldReading(const FieldInfo& field) {
    Reading r{QString::fromLatin1(field.name), {}, {}};
    if (IsFrameBuffer(field)) {
        int dark = 0;
        // Counts the set bits over the whole frame buffer: a byte 0x0F adds 4 dots. The key holds
        // the raw bytes, so dots that move while their count stays the same still count as a
        // change.
        for (const uint8_t byte : inst.frameBuffer) dark += std::popcount(byte);
        r.text = QStringLiteral("%1 dark dots").arg(dark);
        r.key.assign(reinterpret_cast<const char*>(inst.frameBuffer), sizeof inst.frameBuffer);
        return r;
    }
    // Single values and text go through FormatValue; arrays join their elements with spaces, as in
    // "3 0 12".
    if (field.count == 1 || field.type == FieldType::Text) {
        r.key = FormatValue(ReadFieldValue(field, 0));
    } else {
        for (std::size_t i = 0; i < field.count; ++i) {
            if (i != 0) r.key += ' ';
            r.key += std::to_string(ReadField(field, i));
        }
    }
    r.text = QString::fromStdString(r.key);
    return r;
}

// Every name `dump state` and the scripts know, in their order: the state
// record, the window and the run, the hook counts.
std::vector<Reading> ReadAll(const ScenarioHost& host) {
    std::vector<Reading> rows;
    // The three counts together are exactly the number of rows pushed below.
    rows.reserve(static_cast<std::size_t>(kFieldCount + kWindowItemCount + kHookCount));
    // The order must be the same on every call: keys_ and marks_ are indexed by position, not by
    // name.
    for (int i = 0; i < kFieldCount; ++i) rows.push_back(FieldReading(kFields[i]));
    for (int i = 0; i < kWindowItemCount; ++i) {
        const std::string text = FormatValue(kWindowItems[i].read(host));
        rows.push_back(
            {QString::fromLatin1(kWindowItems[i].name), QString::fromStdString(text), text});
    }
    for (int i = 0; i < kHookCount; ++i) {
        const std::string text = std::to_string(hookCalls[i]);
        // The "hooks." prefix is the name rowOf and scripts look hook counts up by.
        rows.push_back({QStringLiteral("hooks.") + QString::fromLatin1(kHookNames[i]),
                        QString::fromStdString(text), text});
    }
    return rows;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& tip) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

Inspector::Inspector(WindowShell& shell, WindowHost& host, StepScheduler& scheduler,
                     const ScenarioPlayerUi* player)
    : QWidget(shell.mainWindow(), Qt::Tool),
      shell_(shell),
      host_(host),
      scheduler_(scheduler),
      player_(player) {
    setObjectName(QStringLiteral("Inspector"));
    setWindowTitle(QStringLiteral("Inspector"));

    Explanation = new QLabel(this);
    Explanation->setObjectName(QStringLiteral("InspectorExplanation"));
    Explanation->setWordWrap(true);
    Explanation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for the longest description, so the table does not jump.
    Explanation->setMinimumHeight(7 * Explanation->fontMetrics().lineSpacing());

    PauseButton = Button(this, "InspectorPause", QStringLiteral("&Pause"),
                         QStringLiteral("Hold the instrument where it is: no step, no tick"));
    // Being checkable lets the button's toggled state drive setPaused.
    PauseButton->setCheckable(true);
    StepButton = Button(this, "InspectorStep", QStringLiteral("&Step"),
                        QStringLiteral("While paused: one pass of the main loop (during the "
                                       "splash, one splash frame)"));
    TickButton = Button(this, "InspectorTick", QStringLiteral("&Tick"),
                        QStringLiteral("While paused: one tick of the 100 ms timer"));
    connect(PauseButton, &QPushButton::toggled, this, &Inspector::setPaused);
    connect(StepButton, &QPushButton::clicked, this, &Inspector::stepOnce);
    connect(TickButton, &QPushButton::clicked, this, &Inspector::tickOnce);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PauseButton);
    buttons->addWidget(StepButton);
    buttons->addWidget(TickButton);
    buttons->addStretch();

    Table = new QTableWidget(this);
    Table->setObjectName(QStringLiteral("InspectorTable"));
    Table->setColumnCount(2);
    Table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setWordWrap(false);
    // One line of text a row: the whole record is long.
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed rows, each one font height plus 6 pixels, keep the long table from resizing as values
    // change.
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
    // Names are written once here; afterwards refresh touches only the value column.
    fillNames();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Explanation);
    layout->addLayout(buttons);
    layout->addWidget(Table, 1);
    resize(440, 720);

    // Started in showEvent and stopped in hideEvent, so nothing is read while the window is
    // hidden.
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &Inspector::refresh);

    InspectorAction = MakeAction(shell.mainWindow(), "InspectorAction", QStringLiteral("Inspector"),
                                 {QKeySequence(Qt::CTRL | Qt::Key_I)});
    InspectorAction->setCheckable(true);
    InspectorAction->setToolTip(
        QStringLiteral("Every field of the instrument, live, and pause, step and tick"));
    // Ctrl+I closes it from its own window too.
    addAction(InspectorAction);
    connect(InspectorAction, &QAction::toggled, this, [this](bool on) {
        // showEvent and hideEvent set this action's checked state themselves; returning when it
        // already matches the visibility stops that from hiding or showing the window again.
        if (on == isVisible()) return;
        if (!on) {
            hide();
            return;
        }
        // The window is placed beside the form each time the action opens it.
        PlaceBesideForm(this, shell_.mainWindow());
        show();
        raise();
    });
    shell.addMenuSection(QStringLiteral("View"), {InspectorAction});

    // Power and the end of a scenario change whether Step may run and whether the scheduler is
    // still held.
    connect(&host, &WindowHost::powerPressed, this, &Inspector::updateControls);
    if (player_ != nullptr)
        connect(player_, &ScenarioPlayerUi::finished, this, &Inspector::updateControls);
    updateControls();
}

void Inspector::fillNames() {
    const std::vector<Reading> rows = ReadAll(host_);
    Table->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < Table->rowCount(); ++i) {
        Table->setItem(i, 0, new QTableWidgetItem(rows[static_cast<std::size_t>(i)].name));
        Table->setItem(i, 1, new QTableWidgetItem);
    }
    Table->resizeColumnToContents(0);
    // One key and one mark per row, in ReadAll's order.
    keys_.assign(rows.size(), std::string());
    marks_.assign(rows.size(), false);
}

void Inspector::refresh() {
    updateControls();
    QStringList lines;
    for (const std::string& line : ExplainInstrument(inst, seq))
        lines << QString::fromStdString(line);
    const QString words = lines.join(QLatin1Char('\n'));
    // The label is only set on a real change, which spares a relayout on every timer tick.
    if (Explanation->text() != words) Explanation->setText(words);

    const std::vector<Reading> rows = ReadAll(host_);
    bool any = false;
    // If no key changed and the table was already filled, returning here keeps the marks: after a
    // Step while paused, the fields that step changed stay amber through the quiet refreshes that
    // follow.
    for (std::size_t i = 0; i < rows.size(); ++i) any = any || rows[i].key != keys_[i];
    if (!any && filled_) return;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        const bool changed = rows[i].key != keys_[i];
        if (changed) {
            keys_[i] = rows[i].key;
            QTableWidgetItem* value = Table->item(row, 1);
            value->setText(rows[i].text);
            // A long array shows whole in the tip.
            value->setToolTip(rows[i].text.size() > 24 ? rows[i].text : QString());
        }
        // The first reading after opening marks nothing: all of it is new.
        const bool mark = changed && filled_;
        // Items are restyled only when their mark flips.
        if (mark == marks_[i]) continue;
        marks_[i] = mark;
        for (int column = 0; column < 2; ++column) {
            QTableWidgetItem* item = Table->item(row, column);
            // An empty brush brings back the default colours.
            item->setBackground(mark ? QBrush(kMarkBackground) : QBrush());
            item->setForeground(mark ? QBrush(kMarkText) : QBrush());
        }
    }
    // From now on a change is marked.
    filled_ = true;
}

bool Inspector::scenarioPlays() const {
    if (player_ == nullptr) return false;
    const auto state = player_->state();
    // A scenario counts as playing while it is paused too, since it still owns the timers.
    return state == ScenarioPlayerUi::State::Playing || state == ScenarioPlayerUi::State::Paused;
}

void Inspector::setPaused(bool paused) {
    // While a scenario plays a request to pause is turned into a resume; updateControls then
    // unchecks the button.
    if (scenarioPlays()) paused = false;
    if (paused != paused_) {
        paused_ = paused;
        // The scheduler is told only when the state really changes.
        scheduler_.hold(paused);
    }
    updateControls();
    refresh();
}

void Inspector::stepOnce() {
    // Does nothing unless paused and no scenario plays.
    if (!paused_ || scenarioPlays()) return;
    scheduler_.runStep();
    refresh();
}

void Inspector::tickOnce() {
    if (!paused_ || scenarioPlays()) return;
    scheduler_.tick();
    refresh();
}

void Inspector::updateControls() {
    const bool playing = scenarioPlays();
    // A scenario took the timers over; when it ends it gives them back running.
    if (paused_ && (playing || !scheduler_.held())) paused_ = false;
    PauseButton->setEnabled(!playing);
    {
        // Blocking the button's signals stops setChecked from calling setPaused back.
        const QSignalBlocker quiet(PauseButton);
        PauseButton->setChecked(paused_);
    }
    PauseButton->setText(paused_ ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
    // A step also needs power on; a tick does not.
    StepButton->setEnabled(paused_ && !playing && seq.power != Power::Off);
    TickButton->setEnabled(paused_ && !playing);
}

int Inspector::rowOf(const QString& name) const {
    // Linear search through the name column; -1 when no row has the name.
    for (int i = 0; i < Table->rowCount(); ++i)
        if (Table->item(i, 0)->text() == name) return i;
    return -1;
}

QString Inspector::valueOf(const QString& name) const {
    const int row = rowOf(name);
    return row < 0 ? QString() : Table->item(row, 1)->text();
}

bool Inspector::marked(const QString& name) const {
    const int row = rowOf(name);
    // An unknown name reads as unmarked.
    return row >= 0 && marks_[static_cast<std::size_t>(row)];
}

QString Inspector::explanation() const { return Explanation->text(); }

void Inspector::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Keeps the action checked however the window came to be shown; its handler returns at once
    // because the window is already visible.
    InspectorAction->setChecked(true);
    refresh();
    // One refresh now, then one every kRefreshMs.
    timer_->start(kRefreshMs);
}

void Inspector::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    InspectorAction->setChecked(false);
    timer_->stop();
    // The first refresh after reopening then marks nothing and clears the marks left from before.
    filled_ = false;
}
