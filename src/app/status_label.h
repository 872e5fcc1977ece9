// A status-bar label that says the same thing in shorter words when the bar
// is crowded: it shows the longest of its forms that fits the room the bar
// gives it, and its tooltip keeps the whole.
#pragma once

#include <QLabel>
#include <QStringList>

class StatusLabel : public QLabel {
public:
    explicit StatusLabel(QWidget* parent) : QLabel(parent) {}

    // Longest first; the first is also text(). An empty list empties it.
    void setForms(const QStringList& forms);
    // The form the label shows at its present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int widthOf(const QString& text) const;
    QStringList forms_;
};
