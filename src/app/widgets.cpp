#include "app/widgets.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "app/face.h"
#include "app/lcd_accessible.h"
#include "core/state.h"
#include "lcd/lcd.h"

namespace {

// The sixteen view pixels of eight neighbouring dots of one LCD row, for every
// pattern of those dots (bit i: dot i dark): a view row is then a few copies.
struct EightDots {
    QRgb pixels[16];
};

constexpr std::array<EightDots, 256> MakeEightDots() {
    std::array<EightDots, 256> table{};
    for (unsigned pattern = 0; pattern < 256; ++pattern)
        for (unsigned dot = 0; dot < 8; ++dot) {
            const QRgb colour = (pattern >> dot) & 1u ? kLcdDark : kLcdBackground;
            table[pattern].pixels[2 * dot] = colour;
            table[pattern].pixels[2 * dot + 1] = colour;
        }
    return table;
}

constexpr std::array<EightDots, 256> kEightDots = MakeEightDots();

// Eight frame bytes side by side, the first in the low byte.
uint64_t LoadEight(const uint8_t* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    } else {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        return value;
    }
}

// Bit `bit` of each of the eight bytes, the first byte's in bit 0: the
// multiplication moves byte i's low bit to bit 56 + i without carries.
unsigned RowPattern(uint64_t eight, int bit) {
    const uint64_t lows = (eight >> bit) & 0x0101010101010101u;
    return static_cast<unsigned>((lows * 0x0102040810204080u) >> 56);
}

}  // namespace

LcdView::LcdView(QWidget* parent) : QWidget(parent), reader_(new QTimer(this)) {
    InstallLcdAccessible();
    reader_->setSingleShot(true);
    reader_->setInterval(kReadMs);
    connect(reader_, &QTimer::timeout, this, &LcdView::readScreen);
}

void LcdView::readScreen() {
    QString text = ScreenText();
    if (text == spoken_) return;
    spoken_ = std::move(text);
    ++changesTold_;
    QAccessibleValueChangeEvent value(this, spoken_);
    QAccessible::updateAccessibility(&value);
    // Static text has no value interface, and some bridges pass a value change
    // on only for one: the description, the same text, changes too.
    QAccessibleEvent description(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
}

void LcdView::createPicture() {
    if (!picture_.isNull()) return;
    picture_ = QImage(kWidth, kHeight, QImage::Format_ARGB32);
    picture_.fill(Qt::transparent);
}

void LcdView::presentFrame(const uint8_t* frameBuffer) {
    createPicture();
    // The frames of the next moment join this one's reading.
    if (!reader_->isActive()) reader_->start();
    constexpr int kFullGroups = kLcdWidth / 8;    // 14 groups of eight columns
    constexpr int kTailColumn = kFullGroups * 8;  // then columns 112 and 113
    static_assert(kLcdWidth - kTailColumn == 2 && kLcdHeight % 8 == 0);
    const qsizetype stride = picture_.bytesPerLine();
    uchar* const bits = picture_.bits();  // one detach a frame, not one a pixel
    for (int page = 0; page < kLcdHeight / 8; ++page) {
        const uint8_t* const bytes = frameBuffer + page * kLcdWidth;
        // Rows 2y and 2y + 1 of the view for the eight LCD rows y of this page.
        uchar* const pageTop = bits + static_cast<qsizetype>(16 * page) * stride;
        for (int group = 0; group < kFullGroups; ++group) {
            const uint64_t eight = LoadEight(bytes + 8 * group);
            uchar* top = pageTop + static_cast<qsizetype>(group) * sizeof(EightDots);
            for (int bit = 0; bit < 8; ++bit, top += 2 * stride) {
                // A copy: held in registers for both rows, not read twice.
                const EightDots block = kEightDots[RowPattern(eight, bit)];
                std::memcpy(top, block.pixels, sizeof block.pixels);
                std::memcpy(top + stride, block.pixels, sizeof block.pixels);
            }
        }
        uchar* top = pageTop + static_cast<qsizetype>(2 * kTailColumn) * sizeof(QRgb);
        for (int bit = 0; bit < 8; ++bit, top += 2 * stride) {
            const unsigned pattern =
                ((bytes[kTailColumn] >> bit) & 1u) | (((bytes[kTailColumn + 1] >> bit) & 1u) << 1);
            const QRgb* const four = kEightDots[pattern].pixels;
            std::memcpy(top, four, 4 * sizeof(QRgb));
            std::memcpy(top + stride, four, 4 * sizeof(QRgb));
        }
    }
    update();
}

void LcdView::presentFrameDotByDot(const uint8_t* frameBuffer) {
    createPicture();
    for (int32_t x = 0; x < kLcdWidth; ++x) {
        for (int32_t y = 0; y < kLcdHeight; ++y) {
            const bool dark = (frameBuffer[(y / 8) * kLcdWidth + x] & bitMask[y % 8]) != 0;
            plotLcdPixel(x, y, dark ? kLcdDark : kLcdBackground);
        }
    }
    update();
}

void LcdView::plotLcdPixel(int32_t x, int32_t y, QRgb colour) {
    if (picture_.isNull() || x < 0 || x >= kLcdWidth || y < 0 || y >= kLcdHeight) return;
    auto* top = reinterpret_cast<QRgb*>(picture_.scanLine(2 * y)) + 2 * x;
    auto* bottom = reinterpret_cast<QRgb*>(picture_.scanLine(2 * y + 1)) + 2 * x;
    top[0] = colour;
    top[1] = colour;
    bottom[0] = colour;
    bottom[1] = colour;
}

void LcdView::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(kPanelColour));
    // A raised one-pixel bevel: light above and left, dark below and right.
    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.setPen(QColor(220, 220, 220));
    painter.drawLine(0, 0, right - 1, 0);
    painter.drawLine(0, 0, 0, bottom - 1);
    painter.setPen(QColor(90, 90, 90));
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, 0, right, bottom);
}

Lamp::Lamp(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

void Lamp::setColour(QRgb colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void Lamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(30, 30, 30), 1.0));
    painter.setBrush(QColor(colour_));
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

ClickArea::ClickArea(QWidget* parent, std::function<void()> handler)
    : QWidget(parent), handler_(std::move(handler)), release_(new QTimer(this)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    release_->setSingleShot(true);
    release_->setInterval(kPressedMs);
    connect(release_, &QTimer::timeout, this, [this] {
        pressed_ = false;
        update();
    });
}

void ClickArea::showPressed() {
    pressed_ = true;
    release_->start();
    update();
}

void ClickArea::paintEvent(QPaintEvent*) {
    if (!pressed_) return;
    // The key's cap in shadow, as if pushed into the plate.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    const QPointF centre = QRectF(rect()).center();
    p.drawEllipse(centre, 19.5, 19.5);
}

void ClickArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    handler_();
}

void ClickArea::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

KnobArea::KnobArea(QWidget* parent, std::function<void(KeyCode)> turned)
    : QWidget(parent), turned_(std::move(turned)) {
    setObjectName(QStringLiteral("Knob"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    const int r = static_cast<int>(kFaceKnobRadius);
    setGeometry(static_cast<int>(kFaceKnobCentre.x()) - r,
                static_cast<int>(kFaceKnobCentre.y()) - r, 2 * r, 2 * r);
}

void KnobArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    turned_(event->position().x() >= width() / 2.0 ? KeyKnobCw : KeyKnobCcw);
}

void KnobArea::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void KnobArea::turn(int detents) {
    constexpr int kDetentsPerTurn = static_cast<int>(360 / kKnobDetentDegrees);
    detents_ = (detents_ + detents) % kDetentsPerTurn;
    update();
}

double KnobArea::indexDegrees() const { return kKnobIndexDegrees + detents_ * kKnobDetentDegrees; }

void KnobArea::paintEvent(QPaintEvent*) {
    // At rest the face's own cap shows.
    if (detents_ == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    DrawKnobCap(p, kFaceKnobCentre - QPointF(pos()), indexDegrees());
}

void PlaceBesideForm(QWidget* window, const QWidget* form) {
    const QRect frame = form->frameGeometry();
    const QSize size = window->frameGeometry().size();
    constexpr int kGap = 8;
    QPoint at(frame.right() + kGap, frame.top());
    if (QScreen* s = form->screen()) {
        const QRect room = s->availableGeometry();
        if (at.x() + size.width() > room.right()) {
            if (frame.left() - kGap - size.width() >= room.left())
                at.setX(frame.left() - kGap - size.width());
            else if (frame.bottom() + kGap + size.height() <= room.bottom())
                at = QPoint(frame.left(), frame.bottom() + kGap);
            else
                at.setX(std::max(room.left(), room.right() - size.width()));
        }
    }
    window->move(at);
}
