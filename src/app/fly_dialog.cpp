/*
 * A dialog that turns a typed altitude and airspeed into slider moves. glide checks the fields,
 * takes the instrument over through host_.touch() and plans the motion with StartGlide. It then
 * either follows the glide to its end at once or sets gliding_ and starts clock_. After that, each
 * scheduler step calls onStep, which follows the glide to the real time elapsed. A hand on the
 * instrument or hiding the dialog ends the glide through stopGlide.
 */
#include "app/fly_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

#include "app/actions.h"
#include "app/step_scheduler.h"
#include "app/widgets.h"
#include "app/window_host.h"
#include "app/window_shell.h"
#include "core/state.h"
#include "scenario/fly_commands.h"

namespace {
// Bounds both the spin box's range and glide's check on seconds.
constexpr int kMaxGlideSeconds = 3600;

// The units offered beside each field, by the instrument's unit codes.
QComboBox* UnitBox(QWidget* parent, const char* name, Quantity quantity,
                   std::initializer_list<uint8_t> units) {
    // Each item's data is its unit code, which lets showBesideForm select an item with findData.
    // Items appear in the order given, for example {2, 0, 1}.
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (const uint8_t unit : units) {
        const QString written = QString::fromLatin1(UnitName(quantity, unit));
        box->addItem(written, unit);
    }
    return box;
}

// A value as written, spaces and all: "3000 ft" reads as "3000ft". Empty: none.
bool ReadValue(Quantity quantity, const QString& text, std::optional<RealValue>& value,
               QString& error) {
    QString token = text;
    // Every whitespace character is removed, so "3 000 ft" reads as "3000ft". An empty result
    // returns true with value left unset, which leaves that slider alone.
    token.remove(QRegularExpression(QStringLiteral("\\s")));
    if (token.isEmpty()) return true;
    RealValue read;
    std::string why;
    if (!ParseRealValue(quantity, token.toStdString(), read, why)) {
        error = QString::fromStdString(why);
        return false;
    }
    value = read;
    return true;
}
}  // namespace

FlyDialog::FlyDialog(WindowShell& shell, WindowHost& host, StepScheduler& scheduler)
    : QDialog(shell.mainWindow()), shell_(shell), host_(host) {
    setObjectName(QStringLiteral("FlyDialog"));
    setWindowTitle(QStringLiteral("Fly"));

    auto* grid = new QGridLayout(this);
    AltitudeEdit = new QLineEdit(this);
    AltitudeEdit->setObjectName(QStringLiteral("FlyAltitude"));
    AltitudeEdit->setPlaceholderText(QStringLiteral("leave as it is"));
    AltitudeUnit = UnitBox(this, "FlyAltitudeUnit", Quantity::Altitude, {0, 1});
    AirspeedEdit = new QLineEdit(this);
    AirspeedEdit->setObjectName(QStringLiteral("FlyAirspeed"));
    AirspeedEdit->setPlaceholderText(QStringLiteral("leave as it is"));
    AirspeedUnit = UnitBox(this, "FlyAirspeedUnit", Quantity::Airspeed, {2, 0, 1});
    OverSeconds = new QSpinBox(this);
    OverSeconds->setObjectName(QStringLiteral("FlyOver"));
    OverSeconds->setRange(0, kMaxGlideSeconds);
    OverSeconds->setValue(10);
    OverSeconds->setSuffix(QStringLiteral(" s"));
    OverSeconds->setToolTip(QStringLiteral("How long Glide takes; 0 moves at once"));
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("FlyNote"));
    note_->setWordWrap(true);
    note_->setMinimumWidth(260);
    // Room for the longest message, so the dialog does not jump when one comes.
    note_->setMinimumHeight(3 * note_->fontMetrics().lineSpacing());
    note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    grid->addWidget(new QLabel(QStringLiteral("Altitude"), this), 0, 0);
    grid->addWidget(AltitudeEdit, 0, 1);
    grid->addWidget(AltitudeUnit, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Airspeed"), this), 1, 0);
    grid->addWidget(AirspeedEdit, 1, 1);
    grid->addWidget(AirspeedUnit, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Glide over"), this), 2, 0);
    grid->addWidget(OverSeconds, 2, 1);
    grid->addWidget(note_, 3, 0, 1, 3);

    MoveButton = new QPushButton(QStringLiteral("Move"), this);
    MoveButton->setObjectName(QStringLiteral("FlyMove"));
    MoveButton->setToolTip(QStringLiteral("Move the sliders there now"));
    MoveButton->setDefault(true);
    GlideButton = new QPushButton(QStringLiteral("Glide"), this);
    GlideButton->setObjectName(QStringLiteral("FlyGlide"));
    GlideButton->setToolTip(
        QStringLiteral("Glide the sliders there over the time given; a key or a slider stops it"));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("FlyClose"));
    CloseButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MoveButton);
    buttons->addWidget(GlideButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    grid->addLayout(buttons, 4, 0, 1, 3);
    // Move is a glide of 0 seconds, which moves the sliders at once.
    connect(MoveButton, &QPushButton::clicked, this, [this] { fromFields(0); });
    connect(GlideButton, &QPushButton::clicked, this, [this] { fromFields(OverSeconds->value()); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);

    FlyAction = MakeAction(shell.mainWindow(), "FlyAction", QStringLiteral("Fly to…"),
                           {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)});
    FlyAction->setToolTip(QStringLiteral("Move the sliders to an altitude and an airspeed"));
    connect(FlyAction, &QAction::triggered, this, &FlyDialog::showBesideForm);
    shell.addMenuSection(WindowMenu::Instrument, QStringLiteral("Fly"), {FlyAction});

    // The user's own hand on the instrument ends a glide.
    connect(&host, &WindowHost::hand, this, &FlyDialog::stopGlide);
    connect(&scheduler, &StepScheduler::stepRan, this, &FlyDialog::onStep);
}

void FlyDialog::showBesideForm() {
    // The units the instrument shows, once its settings are loaded.
    if (!isVisible() && inst.qnh != 0) {
        AltitudeUnit->setCurrentIndex(AltitudeUnit->findData(inst.altUnit == 1 ? 1 : 0));
        AirspeedUnit->setCurrentIndex(AirspeedUnit->findData(inst.asiUnit <= 2 ? inst.asiUnit : 0));
    }
    if (!isVisible()) PlaceBesideForm(this, shell_.mainWindow());
    show();
    raise();
    activateWindow();
    AltitudeEdit->setFocus();
}

QString FlyDialog::Written(const QLineEdit* edit, const QComboBox* unit) {
    const QString text = edit->text().trimmed();
    // Only a bare integer gets the unit box's name appended: "3000" with "ft" gives "3000ft". Text
    // such as "3000 ft" or "95.5" is passed on as typed.
    static const QRegularExpression number(QStringLiteral("^-?\\d+$"));
    return number.match(text).hasMatch() ? text + unit->currentText() : text;
}

void FlyDialog::fromFields(int seconds) {
    QString error;
    glide(Written(AltitudeEdit, AltitudeUnit), Written(AirspeedEdit, AirspeedUnit), seconds, error);
}

bool FlyDialog::move(const QString& altitude, const QString& airspeed, QString& error) {
    return glide(altitude, airspeed, 0, error);
}

bool FlyDialog::glide(const QString& altitude, const QString& airspeed, int seconds,
                      QString& error) {
    FlyRequest request;
    QString why;
    // The checks run in order and the first failure sets the message. Nothing moves on failure.
    if (!ReadValue(Quantity::Altitude, altitude, request.altitude, why))
        error = QStringLiteral("Altitude: ") + why;
    else if (!ReadValue(Quantity::Airspeed, airspeed, request.airspeed, why))
        error = QStringLiteral("Airspeed: ") + why;
    else if (!request.altitude && !request.airspeed)
        error = QStringLiteral("Give an altitude, an airspeed or both");
    else if (seconds < 0 || seconds > kMaxGlideSeconds)
        error =
            QStringLiteral("A glide takes 0 to %1 s, not %2").arg(kMaxGlideSeconds).arg(seconds);
    // Before the first ON no setting is loaded: no count reads anything yet.
    else if (inst.qnh == 0)
        error = QStringLiteral("Press ON first: the settings it loads say what the sliders read");
    if (!error.isEmpty()) {
        note_->setText(error);
        return false;
    }
    // Any glide already running is dropped before the new one starts.
    gliding_ = false;
    // The user's hand, through this dialog: a scenario that plays gives way.
    host_.touch();
    // seconds is widened before it is turned into microseconds. 3600 s makes 3.6e9 µs, which would
    // overflow an int.
    glide_ = StartGlide(request, int64_t{seconds} * 1000000);
    QStringList notes;
    for (const std::string& n : glide_.notes) notes << QString::fromStdString(n);
    note_->setText(notes.join(QLatin1Char('\n')));
    // With 0 seconds the sliders jump to the end at once and gliding_ stays false.
    if (seconds == 0) {
        follow(0);
        return true;
    }
    gliding_ = true;
    clock_.start();
    return true;
}

// At each step, as the runner's fly follows its glide before each step; the
// end is reached at the first step on or after it.
void FlyDialog::onStep() {
    if (!gliding_) return;
    // Nanoseconds are converted to microseconds, the unit of durationUs.
    const int64_t elapsedUs = clock_.nsecsElapsed() / 1000;
    if (elapsedUs < glide_.durationUs) {
        follow(elapsedUs);
        return;
    }
    // The last step lands exactly on the end, even if it comes late, so the target values are
    // reached.
    follow(glide_.durationUs);
    gliding_ = false;
}

void FlyDialog::follow(int64_t elapsedUs) { FollowGlide(glide_, elapsedUs, host_); }

void FlyDialog::stopGlide() {
    // With no glide running, the last note stays. For example, hiding the dialog after a Move
    // keeps that move's message.
    if (!gliding_) return;
    gliding_ = false;
    note_->setText(QStringLiteral("Glide stopped: the sliders stay where they are"));
}

QString FlyDialog::note() const { return note_->text(); }

void FlyDialog::hideEvent(QHideEvent* event) {
    stopGlide();
    QDialog::hideEvent(event);
}
