#include "app/key_help_window.h"

#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/widgets.h"
#include "core/sequence.h"
#include "core/state.h"
#include "screens/key_help.h"

namespace {
// Often enough that the table changes with the LCD, cheap while it does not.
constexpr int kRefreshMs = 100;

// A row of the table; `spoken` gets it as a line for assistive technology.
QString Row(const char* control, const QString& keys, const char* action, QString& spoken) {
    spoken += QStringLiteral("\n%1 (%2): %3")
                  .arg(QString::fromLatin1(control), keys, QString::fromLatin1(action));
    return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td><td>%3</td></tr>")
        .arg(QString::fromLatin1(control), keys.toHtmlEscaped(),
             QString::fromLatin1(action).toHtmlEscaped());
}

// The window's text, and in `spoken` the same as plain lines.
QString HelpHtml(const KeyHelp* help, const QStringList& keys, QString& spoken) {
    if (seq.power == Power::Off) {
        spoken = QStringLiteral("The instrument is off.\nON (Ctrl+O) starts it.");
        return QStringLiteral(
            "<p><b>The instrument is off.</b></p>"
            "<p>ON (Ctrl+O) starts it.</p>");
    }
    if (help == nullptr || seq.power == Power::Splash) {
        spoken = QStringLiteral(
            "The instrument is starting.\nThe keys take effect on the main display.");
        return QStringLiteral(
            "<p><b>The instrument is starting.</b></p>"
            "<p>The keys take effect on the main display.</p>");
    }
    spoken = QString::fromLatin1(help->title);
    QString html = QStringLiteral("<p><b>%1</b>").arg(QString::fromLatin1(help->title));
    if (help->when != KeyHelpCase::Normal) {
        spoken += QStringLiteral("\n%1").arg(QString::fromLatin1(KeyHelpCaseName(help->when)));
        html +=
            QStringLiteral("<br><i>%1</i>").arg(QString::fromLatin1(KeyHelpCaseName(help->when)));
    }
    html += QStringLiteral("</p><table cellspacing=\"0\" cellpadding=\"3\">");
    html += Row("centre key", keys.value(0), help->enter, spoken);
    html += Row("left key", keys.value(1), help->left, spoken);
    html += Row("right key", keys.value(2), help->right, spoken);
    html += Row("knob clockwise", keys.value(3), help->knobCw, spoken);
    html += Row("knob anticlockwise", keys.value(4), help->knobCcw, spoken);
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
    refresh();
}

void KeyHelpWindow::refresh() {
    const KeyHelp* help = seq.power == Power::Running ? KeyHelpFor(inst) : nullptr;
    const int power = static_cast<int>(seq.power);
    if (help == shown_ && power == shownPower_) return;
    shown_ = help;
    shownPower_ = power;
    QString spoken;
    label_->setText(HelpHtml(help, keys_, spoken));
    // Read as plain lines, one a row, not as the table's markup.
    label_->setAccessibleName(spoken);
    adjustSize();
}

QString KeyHelpWindow::text() const { return label_->text(); }

void KeyHelpWindow::placeBesideForm() { PlaceBesideForm(this, form_); }

void KeyHelpWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
    timer_->start(kRefreshMs);
}

void KeyHelpWindow::hideEvent(QHideEvent* event) {
    timer_->stop();
    QWidget::hideEvent(event);
}
