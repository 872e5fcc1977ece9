// The results of a scenario played in the window: each failed expectation
// (line, expected, found), each error of a script that did not play, the
// pictures of a frame that differed, and the messages as printed.
#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

#include "app/failure_picture.h"
#include "scenario/script.h"

class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// A small window beside the form.
class ScenarioResults : public QWidget {
    Q_OBJECT

public:
    explicit ScenarioResults(QWidget* form);
    // Shown, beside the form the first time, and wide enough for its columns.
    void showBesideForm();
    void clear(const QString& scenario);
    void setSummary(const QString& text);
    void addFailure(const PlayFailure& failure);
    void addMessages(const QString& text);
    // Each message line that names its place (FILE:LINE: what) and is not a
    // failure already listed becomes a row: what stopped the scenario.
    void listErrors();
    QTreeWidget* failures() const { return failures_; }
    QPlainTextEdit* messages() const { return messages_; }
    QString summary() const;
    // Expected, actual and difference of the selected frame failure, shown
    // under the list; null when the selected row has none.
    QImage picture() const;
    QLabel* pictureLabel() const { return picture_; }
    // What a double click on `row` opens: the frame's pictures full size, or
    // the script at the row's line. The window it opened, or null.
    QWidget* openRow(QTreeWidgetItem* row);

private:
    struct Row {
        QString script;
        int line = 0;
        QImage picture;
    };
    void addRow(const Row& row, const QStringList& columns, const QString& tip);
    void showSelected();
    void fitColumns();

    QLabel* summary_;
    QTreeWidget* failures_;
    QLabel* picture_;
    QPlainTextEdit* messages_;
    std::vector<Row> rows_;
};

// A failure's place as the list shows it: the script's file name and line.
QString FailurePlace(const std::string& script, int line);
