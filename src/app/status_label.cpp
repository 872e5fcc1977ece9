/*
 * Holds several forms of one text and paints the first that fits the present width, or the last
 * when none fits. The size hints tie the status bar's layout to the forms: the preferred width
 * fits the first form and the minimum width fits the last. widthOf adds both side margins, the
 * same ones paintEvent removes.
 */
#include "app/status_label.h"

#include <QPainter>
#include <QStyle>

void StatusLabel::setForms(const QStringList& forms) {
    if (forms == forms_) return;
    forms_ = forms;
    // value(0) gives an empty string for an empty list.
    setText(forms.value(0));
    updateGeometry();
    update();
}

int StatusLabel::widthOf(const QString& text) const {
    return fontMetrics().horizontalAdvance(text) + 2 * margin();
}

QString StatusLabel::shownText() const {
    for (const QString& form : forms_)
        if (widthOf(form) <= contentsRect().width()) return form;
    return forms_.isEmpty() ? QString() : forms_.last();
}

QSize StatusLabel::sizeHint() const {
    const QSize full = QLabel::sizeHint();
    return forms_.isEmpty() ? full : QSize(widthOf(forms_.first()), full.height());
}

QSize StatusLabel::minimumSizeHint() const {
    const QSize full = QLabel::sizeHint();
    return forms_.isEmpty() ? QSize(0, full.height())
                            : QSize(widthOf(forms_.last()), full.height());
}

void StatusLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    style()->drawItemText(&p, contentsRect().marginsRemoved(QMargins(margin(), 0, margin(), 0)),
                          Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), shownText(),
                          foregroundRole());
}
