/*
 * Builds a rich-text table of what each key and the knob does on the instrument's current screen,
 * along with a plain-line copy of the same text for assistive technology. HelpHtml asks
 * CurrentKeyHelp for a heading, a note and rows, and Row pairs each row with the keyboard name at
 * the same index. The window rebuilds its label only when the shown KeyHelp table or the power
 * state differs from the last one drawn. While the window is visible a 100 ms timer calls refresh,
 * and hiding the window stops that timer.
 */
#include "app/key_help_window.h"

#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/widgets.h"
#include "core/sequence.h"
#include "core/state.h"
#include "scenario/key_help_now.h"
#include "screens/key_help.h"

namespace {
// Often enough that the table changes with the LCD, cheap while it does not.
constexpr int kRefreshMs = 100;

// A row of the table; `spoken` gets it as a line for assistive technology.
QString Row(const KeyHelpRow& row, const QString& keys, QString& spoken) {
    const QString control = QString::fromLatin1(row.control);
    const QString action = QString::fromLatin1(row.action);
    // The spoken line takes keys and action unescaped, because the accessible name is read as
    // plain text; only the HTML copy escapes them.
    spoken += QStringLiteral("\n%1 (%2): %3").arg(control, keys, action);
    return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td><td>%3</td></tr>")
        .arg(control, keys.toHtmlEscaped(), action.toHtmlEscaped());
}

// The window's text, and in `spoken` the same as plain lines.
QString HelpHtml(const QStringList& keys, QString& spoken) {
    const KeyHelpNow now = CurrentKeyHelp();
    const QString heading = QString::fromLatin1(now.heading.c_str());
    const QString note = QString::fromLatin1(now.note.c_str());
    spoken = heading;
    // With no rows, the note stands in place of the table and is shown even when it is empty.
    if (now.rows.empty()) {
        spoken += QStringLiteral("\n") + note;
        return QStringLiteral("<p><b>%1</b></p><p>%2</p>").arg(heading, note);
    }
    QString html = QStringLiteral("<p><b>%1</b>").arg(heading);
    if (!note.isEmpty()) {
        spoken += QStringLiteral("\n") + note;
        html += QStringLiteral("<br><i>%1</i>").arg(note);
    }
    html += QStringLiteral("</p><table cellspacing=\"0\" cellpadding=\"3\">");
    for (int i = 0; i < static_cast<int>(now.rows.size()); ++i)
        html += Row(now.rows[static_cast<std::size_t>(i)], keys.value(i), spoken);
    return html + QStringLiteral("</table>");
}
}  // namespace

KeyHelpWindow::KeyHelpWindow(QWidget* form, const QStringList& keys)
    : QWidget(form, Qt::Tool), form_(form), keys_(keys) {
    setObjectName(QStringLiteral("KeyHelpWindow"));
    setWindowTitle(QStringLiteral("QTR-5 keys"));
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("KeyHelpText"));
    label_->setTextFormat(Qt::RichText);
    label_->setWordWrap(true);
    label_->setFixedWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &KeyHelpWindow::refresh);
    // Fills the label straight away, so the window has its text and size before it is first shown.
    refresh();
}

void KeyHelpWindow::refresh() {
    // Power is compared as well as the table, so a change between two states that are not running,
    // where help stays nullptr in both, still rebuilds the text.
    const KeyHelp* help = seq.power == Power::Running ? KeyHelpFor(inst) : nullptr;
    const int power = static_cast<int>(seq.power);
    if (help == shown_ && power == shownPower_) return;
    shown_ = help;
    shownPower_ = power;
    QString spoken;
    label_->setText(HelpHtml(keys_, spoken));
    // Read as plain lines, one a row, not as the table's markup.
    label_->setAccessibleName(spoken);
    // The label's width is fixed at 460, so resizing here lets the height follow the number of
    // rows and wrapped lines.
    adjustSize();
}

QString KeyHelpWindow::text() const { return label_->text(); }

void KeyHelpWindow::placeBesideForm() { PlaceBesideForm(this, form_); }

void KeyHelpWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer is stopped while the window is hidden, so any change made in that time is picked
    // up here on showing.
    refresh();
    timer_->start(kRefreshMs);
}

void KeyHelpWindow::hideEvent(QHideEvent* event) {
    timer_->stop();
    QWidget::hideEvent(event);
}
