#pragma once

#include "platform/TableViewCell.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

// One question of a questionnaire: its title, its options (single or multiple choice by type) and, for the
// types that take one, a remark field. The cell keeps the resident's choices while the questionnaire lives.
class QuestionCell : public TableViewCell
{
    Q_OBJECT
public:
    explicit QuestionCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    // Single choice (1, 3), multiple choice (4, 5), remark only (2); any other type only turns options on.
    static bool hasOptions(qint64 type) { return type != 2; }
    static bool hasRemark(qint64 type) { return type == 2 || type == 3 || type == 5; }
    // The letter shown before an option: A to E, later options keep E.
    static QString letterForOption(int index);
    // What the title and an option show: the question's number or the option's letter, and its text.
    static QString titleText(int index, const QString& title);
    static QString optionText(int index, const QString& option);
    // The heights of the title and of an option in a cell `cellWidth` wide, as the cell lays them out: a
    // long text wraps, a word too wide for a line broken anywhere, up to the most a title or an option is
    // given.
    static int titleHeight(const QString& text, int cellWidth);
    static int optionHeight(const QString& text, int cellWidth);
    // Where the options start, from the cell's left.
    static constexpr int kOptionsLeft = 17;
    // The most height a title or an option takes: what a long text shows of itself before the next
    // question's controls.
    static constexpr int kMostTextHeight = 999;

    // Builds the cell's content for the question row (with its "selectArr") at the zero-based position.
    void updateWithInfo(const QJsonObject& info, int andIndex);
    void btnAction(QPushButton* button);
    // The chosen options' texts in option order joined by "#", then the remark (after a "#" when options
    // came before); empty when nothing is chosen or written.
    QString answer() const;

    qint64 questionType() const { return m_type; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QList<QPushButton*> optionButtons() const { return m_buttons; }
    bool isOptionSelected(int index) const;
    QLineEdit* remarkField() const { return m_remarkField; }

private:
    void setOptionSelected(int index, bool selected);

    qint64 m_type = 0;
    QJsonObject m_info;
    QStringList m_options;
    QLabel* m_titleLabel = nullptr;
    QList<QPushButton*> m_buttons;
    QList<bool> m_selected;
    QPushButton* m_lastButton = nullptr;
    QLineEdit* m_remarkField = nullptr;
};
