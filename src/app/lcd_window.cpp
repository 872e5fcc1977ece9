#include "app/lcd_window.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/actions.h"
#include "app/pcmain.h"
#include "app/widgets.h"
#include "app/window_host.h"
#include "lcd/lcd.h"

namespace {
// Long enough that dragging a window edge writes the settings once, not per step.
constexpr int kSaveDelayMs = 500;

const QString kTip = QStringLiteral(
    "The instrument's keys work here too; the wheel turns the knob.\n"
    "Double-click or F11 for full screen; right-click for the menu");

QRgb Opaque(uint32_t rgb) { return 0xff000000u | rgb; }

}  // namespace

LcdWindow::LcdWindow(TForm1* form) : QWidget(form, Qt::Window), form_(form) {
    setObjectName(QStringLiteral("LcdWindow"));
    setWindowTitle(QStringLiteral("QTR-5 LCD"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(LcdWindowWidth(1), LcdWindowHeight(1));
    setToolTip(kTip);

    saveTimer_ = new QTimer(this);
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(kSaveDelayMs);
    connect(saveTimer_, &QTimer::timeout, this, &LcdWindow::saveSettings);

    QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                       QString::fromLatin1(kSettingsApplication));
    const LcdWindowSettings saved = SavedLcdWindow(settings);
    look_ = saved.look;
    dotGap_ = saved.dotGap;
    createActions();
    if (saved.geometry.isEmpty() || !restoreGeometry(saved.geometry))
        setScale(saved.scale);
    else
        fitOnScreen();
    // A projector's full screen is for this session; the next one opens in a window.
    if (isFullScreen()) setWindowState(windowState() & ~Qt::WindowFullScreen);
    scale_ = LcdFitScale(width(), height());
    connect(&form->host(), &WindowHost::framePresented, this, &LcdWindow::showFrame);
    lampBright_ = form->host().LampBright();
    connect(&form->host(), &WindowHost::lampChanged, this, &LcdWindow::setLamp);
}

LcdWindow::~LcdWindow() {
    if (isVisible() || saveTimer_->isActive()) saveSettings();
}

void LcdWindow::createActions() {
    BiggerAction = MakeAction(this, "LcdBiggerAction", QStringLiteral("Bigger"),
                              {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    SmallerAction =
        MakeAction(this, "LcdSmallerAction", QStringLiteral("Smaller"), {QKeySequence::ZoomOut});
    DotGapAction = MakeAction(this, "LcdDotGapAction", QStringLiteral("Dot gap"),
                              {QKeySequence(Qt::CTRL | Qt::Key_G)});
    FullScreenAction =
        MakeAction(this, "LcdFullScreenAction", QStringLiteral("Full screen"), {Qt::Key_F11});
    CloseAction = MakeAction(this, "LcdCloseAction", QStringLiteral("Close"),
                             {QKeySequence(Qt::CTRL | Qt::Key_W)});
    DotGapAction->setCheckable(true);
    FullScreenAction->setCheckable(true);
    DotGapAction->setChecked(dotGap_);
    connect(BiggerAction, &QAction::triggered, this, [this] { setScale(scale_ + 1); });
    connect(SmallerAction, &QAction::triggered, this, [this] { setScale(scale_ - 1); });
    connect(DotGapAction, &QAction::toggled, this, &LcdWindow::setDotGap);
    connect(FullScreenAction, &QAction::toggled, this, &LcdWindow::setFullScreenOn);
    connect(CloseAction, &QAction::triggered, this, &QWidget::close);

    LookGroup = new QActionGroup(this);
    for (int i = 0; i < kLcdLookCount; ++i) {
        QAction* look = LookGroup->addAction(QString::fromLatin1(kLcdLooks[i].name));
        look->setObjectName(
            QStringLiteral("LcdLook_%1").arg(QString::fromLatin1(kLcdLooks[i].key)));
        look->setCheckable(true);
        look->setChecked(i == look_);
        connect(look, &QAction::triggered, this, [this, i] { setLook(i); });
    }
    ScaleGroup = new QActionGroup(this);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("LcdWindowMenu"));
    scaleMenu_ = new QMenu(QStringLiteral("Scale"), this);
    scaleMenu_->setObjectName(QStringLiteral("LcdScaleMenu"));
    connect(scaleMenu_, &QMenu::aboutToShow, this, &LcdWindow::fillScaleMenu);
    fillScaleMenu();
    lookMenu_ = new QMenu(QStringLiteral("Look"), this);
    lookMenu_->setObjectName(QStringLiteral("LcdLookMenu"));
    lookMenu_->addActions(LookGroup->actions());
}

// One entry per whole scale the screen has room for: the screen is known only
// once the window is on it, and it may change when the window moves.
void LcdWindow::fillScaleMenu() {
    for (QAction* action : ScaleGroup->actions()) delete action;
    const int most = maxScale();
    for (int s = 1; s <= most; ++s) {
        QAction* action = ScaleGroup->addAction(QStringLiteral("%1 ×").arg(s));
        action->setObjectName(QStringLiteral("LcdScale_%1").arg(s));
        action->setCheckable(true);
        action->setChecked(s == scale_);
        action->setEnabled(!isFullScreen());
        connect(action, &QAction::triggered, this, [this, s] { setScale(s); });
    }
    scaleMenu_->clear();
    scaleMenu_->addActions(ScaleGroup->actions());
}

// The main window's keys, knob and shortcuts work here too, for a presenter
// whose focus is on the big LCD; the window's own shortcuts win a clash.
void LcdWindow::adoptFormShortcuts() {
    QList<QKeySequence> own;
    for (QAction* action : actions())
        if (action->parent() == this) own += action->shortcuts();
    for (QAction* action : form_->actions()) {
        const QList<QKeySequence> keys = action->shortcuts();
        const bool clash = std::any_of(keys.begin(), keys.end(),
                                       [&own](const QKeySequence& k) { return own.contains(k); });
        if (!keys.isEmpty() && !clash) addAction(action);
    }
}

int LcdWindow::maxScale() const {
    const QScreen* s = screen();
    if (s == nullptr) return 1;
    // The window manager's frame, where one is known already.
    const QSize frame = frameGeometry().size() - size();
    const QSize room = s->availableGeometry().size() - frame;
    return LcdFitScale(room.width(), room.height());
}

// A saved geometry larger than the screen, or off it (another monitor, a
// damaged settings file), would open a window nobody can see whole, at a
// cost of gigabytes, and be saved back: it is fitted to the screen it lands
// on, or the primary one.
void LcdWindow::fitOnScreen() {
    QScreen* s = QGuiApplication::screenAt(geometry().center());
    if (s == nullptr) s = QGuiApplication::primaryScreen();
    if (s == nullptr) return;
    const QRect room = s->availableGeometry();
    // Not shown yet, it has no frame of its own: the form's is the one the
    // window manager will give it.
    const QWidget* framed = isVisible() ? static_cast<const QWidget*>(this) : form_;
    const QMargins frame(framed->geometry().left() - framed->frameGeometry().left(),
                         framed->geometry().top() - framed->frameGeometry().top(),
                         framed->frameGeometry().right() - framed->geometry().right(),
                         framed->frameGeometry().bottom() - framed->geometry().bottom());
    const QRect inner = room.marginsRemoved(frame);
    const QSize inside = size().boundedTo(inner.size()).expandedTo(minimumSize());
    const QPoint at = geometry().topLeft();
    // A screen smaller than the smallest window: its top left corner.
    const int left = std::clamp(at.x(), inner.left(),
                                std::max(inner.left(), inner.right() + 1 - inside.width()));
    const int top = std::clamp(at.y(), inner.top(),
                               std::max(inner.top(), inner.bottom() + 1 - inside.height()));
    setGeometry(QRect(QPoint(left, top), inside));
}

void LcdWindow::setScale(int scale) {
    if (isFullScreen()) return;
    scale = std::clamp(scale, 1, maxScale());
    resize(LcdWindowWidth(scale), LcdWindowHeight(scale));
}

void LcdWindow::setLook(int look) {
    if (look < 0 || look >= kLcdLookCount) return;
    if (QAction* action = LookGroup->actions().value(look)) action->setChecked(true);
    if (look == look_) return;
    look_ = look;
    render();
    scheduleSave();
}

void LcdWindow::setDotGap(bool on) {
    DotGapAction->setChecked(on);
    if (on == dotGap_) return;
    dotGap_ = on;
    render();
    scheduleSave();
}

void LcdWindow::setFullScreenOn(bool on) {
    FullScreenAction->setChecked(on);
    if (on == isFullScreen()) return;
    if (on) {
        normalGeometry_ = saveGeometry();
        normalScale_ = scale_;
    }
    setWindowState(on ? windowState() | Qt::WindowFullScreen
                      : windowState() & ~Qt::WindowFullScreen);
    show();
}

void LcdWindow::saveSettings() {
    saveTimer_->stop();
    LcdWindowSettings lcd;
    const bool full = isFullScreen() && !normalGeometry_.isEmpty();
    lcd.geometry = full ? normalGeometry_ : saveGeometry();
    lcd.scale = full ? normalScale_ : scale_;
    lcd.look = look_;
    lcd.dotGap = dotGap_;
    QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                       QString::fromLatin1(kSettingsApplication));
    SaveLcdWindow(settings, lcd);
}

void LcdWindow::scheduleSave() { saveTimer_->start(); }

void LcdWindow::showFrame() {
    if (!isVisible()) return;
    // Most passes draw what the last one did; the big picture is only redrawn
    // when a dot changed.
    if (cell_ == LcdCell(scale_, devicePixelRatioF()) &&
        std::memcmp(shown_, inst.frameBuffer, sizeof shown_) == 0)
        return;
    render();
}

// Row by row: one line of device pixels per dot row, copied down the cell,
// then the gap rows in the glass colour.
void LcdWindow::render() {
    const double ratio = devicePixelRatioF();
    const int cell = LcdCell(scale_, ratio);
    const int gap = LcdDotGap(cell, dotGap_);
    const LcdLook& look = kLcdLooks[look_];
    const QRgb on = Opaque(look.on);
    const QRgb off = Opaque(look.off);
    const QRgb glass = Opaque(look.glass);
    QImage image(kLcdWidth * cell, kLcdHeight * cell, QImage::Format_RGB32);
    const int width = image.width();
    std::vector<QRgb> line(static_cast<size_t>(width), glass);
    for (int y = 0; y < kLcdHeight; ++y) {
        for (int x = 0; x < kLcdWidth; ++x) {
            const bool lit = (inst.frameBuffer[(y / 8) * kLcdWidth + x] & bitMask[y % 8]) != 0;
            std::fill_n(line.begin() + x * cell, cell - gap, lit ? on : off);
        }
        for (int r = 0; r < cell; ++r) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y * cell + r));
            if (r < cell - gap)
                std::copy(line.begin(), line.end(), row);
            else
                std::fill_n(row, width, glass);
        }
    }
    image.setDevicePixelRatio(ratio);
    picture_ = std::move(image);
    cell_ = cell;
    std::memcpy(shown_, inst.frameBuffer, sizeof shown_);
    update();
}

void LcdWindow::paintEvent(QPaintEvent*) {
    const double ratio = devicePixelRatioF();
    // Moved to a screen of another pixel ratio: the dots follow its pixels.
    if (cell_ != LcdCell(scale_, ratio)) render();
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(Opaque(kLcdLooks[look_].glass)));
    // The lamp's strip and the LCD below it, centred on whole device pixels,
    // so no dot straddles two.
    const int strip = kLcdLampRows * cell_;
    const int left = (static_cast<int>(width() * ratio) - picture_.width()) / 2;
    const int top = (static_cast<int>(height() * ratio) - picture_.height() - strip) / 2;
    painter.drawImage(QPointF(left / ratio, (top + strip) / ratio), picture_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 160), std::max(1.0, cell_ / ratio / 3)));
    painter.setBrush(QColor::fromRgb(lampBright_ ? kLampBright : kLampDark));
    const double radius = kLcdLampDots * cell_ / ratio / 2;
    painter.drawEllipse(QPointF(width() / 2.0, (top + strip / 2.0) / ratio), radius, radius);
}

QPoint LcdWindow::lampCentre() const {
    const double ratio = devicePixelRatioF();
    const int strip = kLcdLampRows * cell_;
    const int top = (static_cast<int>(height() * ratio) - picture_.height() - strip) / 2;
    return QPointF(width() / 2.0, (top + strip / 2.0) / ratio).toPoint();
}

void LcdWindow::setLamp(bool bright) {
    if (bright == lampBright_) return;
    lampBright_ = bright;
    update();
}

void LcdWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int scale = LcdFitScale(width(), height());
    if (scale != scale_) {
        scale_ = scale;
        if (QAction* action = ScaleGroup->actions().value(scale - 1)) action->setChecked(true);
        if (isVisible()) render();
    }
    if (isVisible()) scheduleSave();
}

void LcdWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (isVisible()) scheduleSave();
}

void LcdWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    adoptFormShortcuts();
    render();
}

void LcdWindow::hideEvent(QHideEvent* event) {
    saveSettings();
    QWidget::hideEvent(event);
}

void LcdWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const bool full = isFullScreen();
    FullScreenAction->setChecked(full);
    // No tip over a projected LCD while the pointer rests on it.
    setToolTip(full ? QString() : kTip);
    BiggerAction->setEnabled(!full);
    SmallerAction->setEnabled(!full);
    for (QAction* action : ScaleGroup->actions()) action->setEnabled(!full);
}

void LcdWindow::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    menu_->clear();
    menu_->addSection(QStringLiteral("LCD window"));
    menu_->addMenu(scaleMenu_);
    menu_->addActions({BiggerAction, SmallerAction});
    menu_->addMenu(lookMenu_);
    menu_->addActions({DotGapAction, FullScreenAction, CloseAction});
    // Then everything the main window's menu offers.
    menu_->addActions(form_->contextMenu()->actions());
    menu_->popup(event->globalPos());
}

void LcdWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    event->accept();
    setFullScreenOn(!isFullScreen());
}

void LcdWindow::wheelEvent(QWheelEvent* event) {
    form_->turnKnobByWheel(*event);
    event->accept();
}

void LcdWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        event->accept();
        setFullScreenOn(false);
        return;
    }
    QWidget::keyPressEvent(event);
}
