/*
 * Shows a scenario's results in a tool window beside the form: a summary, a list of rows, the
 * selected row's pictures at half size and the printed messages. Each tree item keeps its index
 * into rows_ under Qt::UserRole, and rows_ holds the script, line and picture the list does not
 * show. addFailure and listErrors append rows, and clear drops them together with the items. A
 * double click opens the row's picture full size or its script at the line, and each change of
 * content refits a visible window.
 */
#include "app/results_window.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/widgets.h"
#include "app/window_files.h"

namespace {
// The picture under the list: two pixels a dot, half the runner's size.
constexpr int kListedPictureDivisor = 2;
// The results never cover more of the screen than this, in percent.
constexpr int kMostOfScreen = 90;

// A window of the results' own, gone when closed.
void ShowOwnWindow(QWidget* window, QWidget* beside, const QString& title) {
    // The window frees itself when closed, so the pointer ShowScriptAt or ShowPictureLarge returns
    // is good only until the user closes that window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    PlaceBesideForm(window, beside);
    window->show();
    window->raise();
}

// The script read-only, its line selected and in view.
QWidget* ShowScriptAt(QWidget* parent, const QString& path, int line) {
    std::string text;
    QString why;
    auto* view = new QPlainTextEdit(parent);
    // A top-level window of its own, yet still a child of parent and so deleted with it if it is
    // not closed first.
    view->setWindowFlag(Qt::Window);
    view->setObjectName(QStringLiteral("ScenarioScript"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A file ReadRegularFile refuses still opens a window, which shows the path and the reason
    // instead of the script.
    view->setPlainText(ReadRegularFile(path, kMaxScenarioBytes, text, why)
                           ? QString::fromStdString(text)
                           : QStringLiteral("cannot read %1: %2").arg(path, why));
    const QTextBlock block = view->document()->findBlockByNumber(line - 1);
    if (block.isValid()) {
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }
    view->resize(560, 420);
    ShowOwnWindow(view, parent,
                  QStringLiteral("%1 line %2").arg(QFileInfo(path).fileName()).arg(line));
    view->centerCursor();
    return view;
}

QWidget* ShowPictureLarge(QWidget* parent, const QImage& picture, const QString& title) {
    auto* window = new QScrollArea(parent);
    window->setWindowFlag(Qt::Window);
    window->setObjectName(QStringLiteral("ScenarioPicture"));
    auto* label = new QLabel(window);
    label->setPixmap(QPixmap::fromImage(picture));
    window->setWidget(label);
    // Four pixels more each way than the picture, room for the scroll area's frame around it.
    window->resize(picture.size() + QSize(4, 4));
    ShowOwnWindow(window, parent, title);
    return window;
}
}  // namespace

QString FailurePlace(const std::string& script, int line) {
    return QStringLiteral("%1:%2")
        .arg(QFileInfo(QString::fromStdString(script)).fileName())
        .arg(line);
}

// A Qt::Tool window owned by the form. The list takes the spare height, the picture sits centred
// below it, and the messages are capped at 90 pixels.
ScenarioResults::ScenarioResults(QWidget* form) : QWidget(form, Qt::Tool) {
    setObjectName(QStringLiteral("ScenarioResults"));
    setWindowTitle(QStringLiteral("Scenario results"));
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("ScenarioSummary"));
    failures_ = new QTreeWidget(this);
    failures_->setObjectName(QStringLiteral("ScenarioFailures"));
    failures_->setRootIsDecorated(false);
    failures_->setHeaderLabels(
        {QStringLiteral("Line"), QStringLiteral("Expected"), QStringLiteral("Found")});
    failures_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    failures_->header()->setStretchLastSection(false);
    failures_->setToolTip(
        QStringLiteral("Double-click a row: a frame's pictures full size, "
                       "else the script at its line"));
    // Every change of the current row, including the one addRow makes, shows that row's picture or
    // hides the label.
    connect(failures_, &QTreeWidget::currentItemChanged, this, &ScenarioResults::showSelected);
    connect(failures_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { openRow(item); });
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("ScenarioFramePictures"));
    picture_->setToolTip(
        QStringLiteral("Expected, actual and difference; double-click the row "
                       "for them full size"));
    picture_->hide();
    messages_ = new QPlainTextEdit(this);
    messages_->setObjectName(QStringLiteral("ScenarioMessages"));
    messages_->setReadOnly(true);
    messages_->setMaximumHeight(90);
    layout->addWidget(summary_);
    layout->addWidget(failures_, 1);
    layout->addWidget(picture_, 0, Qt::AlignHCenter);
    layout->addWidget(messages_);
    resize(460, 260);
}

// Placed beside the form only while hidden, so a window already showing stays where the user moved
// it.
void ScenarioResults::showBesideForm() {
    fitColumns();
    if (!isVisible()) PlaceBesideForm(this, parentWidget());
    show();
}

void ScenarioResults::clear(const QString& scenario) {
    setWindowTitle(QStringLiteral("Scenario results: %1").arg(QFileInfo(scenario).fileName()));
    summary_->clear();
    failures_->clear();
    // Set again because listErrors may have renamed the columns to Line and Error.
    failures_->setHeaderLabels(
        {QStringLiteral("Line"), QStringLiteral("Expected"), QStringLiteral("Found")});
    rows_.clear();
    messages_->clear();
    showSelected();
}

void ScenarioResults::setSummary(const QString& text) { summary_->setText(text); }
QString ScenarioResults::summary() const { return summary_->text(); }

void ScenarioResults::addRow(const Row& row, const QStringList& columns, const QString& tip) {
    auto* item = new QTreeWidgetItem(failures_, columns);
    // The index into rows_. rows_ only grows, and clear empties it together with the list, so the
    // index stays valid.
    item->setData(0, Qt::UserRole, static_cast<int>(rows_.size()));
    for (int c = 1; c < columns.size(); ++c) item->setToolTip(c, tip);
    rows_.push_back(row);
    // The first picture shows at once; the user picks among the others.
    if (!row.picture.isNull() && picture_->isHidden()) failures_->setCurrentItem(item);
    if (isVisible()) fitColumns();
}

void ScenarioResults::addFailure(const PlayFailure& f) {
    addRow({QString::fromStdString(f.script), f.line, FailurePicture(f)},
           {FailurePlace(f.script, f.line), QString::fromStdString(f.expected),
            QString::fromStdString(f.found)},
           QString::fromStdString(f.message));
}

void ScenarioResults::addMessages(const QString& text) {
    QString t = text;
    // appendPlainText starts its own paragraph, so a trailing newline would leave an empty line;
    // "a\n" appends only "a".
    if (t.endsWith(QLatin1Char('\n'))) t.chop(1);
    messages_->appendPlainText(t);
}

void ScenarioResults::listErrors() {
    static const QRegularExpression kPlaced(QStringLiteral("^(.+):(\\d+): (.+)$"));
    QStringList listed;
    for (const Row& row : rows_) listed << FailurePlace(row.script.toStdString(), row.line);
    // Taken before any row is added here, so it is true only when the run listed no failures.
    const bool onlyErrors = rows_.empty();
    for (const QString& line : messages_->toPlainText().split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = kPlaced.match(line);
        if (!m.hasMatch()) continue;
        const QString script = m.captured(1);
        const int at = m.captured(2).toInt();
        if (listed.contains(FailurePlace(script.toStdString(), at))) continue;
        auto* item = new QTreeWidgetItem(
            failures_, {FailurePlace(script.toStdString(), at), m.captured(3), QString()});
        item->setData(0, Qt::UserRole, static_cast<int>(rows_.size()));
        item->setToolTip(1, line);
        // An error row has no picture, so openRow shows its script.
        rows_.push_back({script, at, {}});
    }
    // A script that never ran has errors, not expectations.
    if (onlyErrors && !rows_.empty())
        failures_->setHeaderLabels({QStringLiteral("Line"), QStringLiteral("Error"), QString()});
    if (isVisible()) fitColumns();
}

QImage ScenarioResults::picture() const {
    const QTreeWidgetItem* item = failures_->currentItem();
    if (item == nullptr) return {};
    return rows_[static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt())].picture;
}

void ScenarioResults::showSelected() {
    const QImage shown = picture();
    picture_->setVisible(!shown.isNull());
    if (shown.isNull()) {
        picture_->clear();
        return;
    }
    // Halved with nearest-pixel scaling, so pixels are dropped rather than blended: a 480×128
    // picture shows at 240×64.
    picture_->setPixmap(QPixmap::fromImage(shown.scaled(
        shown.size() / kListedPictureDivisor, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    if (isVisible()) fitColumns();
}

QWidget* ScenarioResults::openRow(QTreeWidgetItem* item) {
    if (item == nullptr) return nullptr;
    const Row& row = rows_[static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt())];
    if (!row.picture.isNull())
        return ShowPictureLarge(this, row.picture,
                                QStringLiteral("%1: expected, actual, difference")
                                    .arg(FailurePlace(row.script.toStdString(), row.line)));
    // A row without a picture, an error row among them, opens the script read-only at its line.
    return ShowScriptAt(this, row.script, row.line);
}

// Every column readable and the picture whole, as far as the screen allows.
void ScenarioResults::fitColumns() {
    // The window only grows here. Its size becomes the largest of its current size, the list's
    // full width and its size hint, bounded to 90 percent of the available area: 1920×1040 allows
    // at most 1728×936.
    QHeaderView* header = failures_->header();
    int columns = 0;
    // From the contents, not the sections: those are laid out only once shown.
    for (int c = 0; c < header->count(); ++c)
        columns += std::max(static_cast<const QAbstractItemView*>(failures_)->sizeHintForColumn(c),
                            header->sectionSizeHint(c));
    const QMargins margins = layout()->contentsMargins();
    // The width also counts the list's frame on both sides, a vertical scroll bar and the layout's
    // left and right margins.
    const int listWidth = columns + 2 * failures_->frameWidth() +
                          failures_->verticalScrollBar()->sizeHint().width() + margins.left() +
                          margins.right();
    const QSize hint = sizeHint();
    QSize wanted(std::max({width(), listWidth, hint.width()}), std::max(height(), hint.height()));
    const QScreen* s = screen();
    if (s != nullptr)
        wanted = wanted.boundedTo(s->availableGeometry().size() * kMostOfScreen / 100);
    resize(wanted);
    // Grown past the screen's edge where it stands: a place beside the form
    // that has room for it.
    if (isVisible() && s != nullptr && !s->availableGeometry().contains(frameGeometry()))
        PlaceBesideForm(this, parentWidget());
}
