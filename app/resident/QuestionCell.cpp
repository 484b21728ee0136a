/*
 * Builds one questionnaire question inside a table cell and records the resident's answer to it.
 * updateWithInfo lays out the title, then one button per option stacked below it, then a remark
 * field if the type takes one. It uses the cell's current width, so the cell must be sized first.
 * Taps on the buttons go to btnAction, which updates m_selected, a list kept parallel to
 * m_buttons, according to the type's choice rule. answer() reads that list and the remark field
 * back into the text that is submitted.
 */
#include "app/resident/QuestionCell.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "app/resident/QuestionOptionButton.h"
#include "platform/Keyboard.h"
#include "platform/Label.h"
#include "platform/LineField.h"
#include "platform/Palette.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

QuestionCell::QuestionCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(Style::Default, reuseIdentifier, parent)
{
    setSelectionStyle(SelectionStyle::None);
}

QString QuestionCell::letterForOption(int index)
{
    static const QString letters = QStringLiteral("ABCDE");
    // The index is clamped into 0..4, so index 7 gives "E" and -1 gives "A".
    return QString(letters.at(qBound(0, index, int(letters.size()) - 1)));
}

QString QuestionCell::titleText(int index, const QString& title)
{
    // The index is zero-based: titleText(0, "X") gives "1.X".
    return QStringLiteral("%1.%2").arg(index + 1).arg(title);
}

QString QuestionCell::optionText(int index, const QString& option)
{
    // For example, optionText(1, "Yes") gives "B.Yes".
    return QStringLiteral("%1.%2").arg(letterForOption(index), option);
}

int QuestionCell::titleHeight(const QString& text, int cellWidth)
{
    const QFont font = Palette::font(15, true);
    // The 7 px removed matches the title label's x of 7 in updateWithInfo.
    const int width = cellWidth - 7;
    // Only what the most height can show of a long title is laid out.
    const QString shown = visiblePart(text, QFontMetrics(font), QSize(width, kMostTextHeight), true);
    // The measured height loses 1 px and is capped at kMostTextHeight.
    return qMin(kMostTextHeight,
                FunctionManager::heightForStr(shown, font, QTextOption::WrapAtWordBoundaryOrAnywhere, width) -
                    1);
}

int QuestionCell::optionHeight(const QString& text, int cellWidth)
{
    // The width available to options is the cell's width less their 17 px left inset.
    return QuestionOptionButton::heightFor(text, cellWidth - kOptionsLeft, kMostTextHeight);
}

void QuestionCell::updateWithInfo(const QJsonObject& info, int andIndex)
{
    m_info = info;
    // A type that is no code is no known type (0).
    m_type = codeOf(info.value(QStringLiteral("QueType"))).value_or(0);
    m_options.clear();
    for (const QJsonValue& option : arrayOf(info.value(QStringLiteral("selectArr"))).value_or(QJsonArray()))
        m_options << option.toString();
    // The width is read now, so the caller must resize the cell before this call, or everything is
    // laid out to the old width.
    const int cellWidth = width();

    if (!m_titleLabel) {
        m_titleLabel = new Label(contentView());
        m_titleLabel->setFont(Palette::font(15, true));
        m_titleLabel->setWordWrap(true);
        m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Palette::setTextColor(m_titleLabel, Qt::black);
    }
    const QString title = titleText(andIndex, textOf(info.value(QStringLiteral("QueTitle"))));
    m_titleLabel->setText(title);
    // The title starts 4 px from the top. heightForQuestion adds those same 4 px.
    m_titleLabel->setGeometry(7, 4, cellWidth - 7, titleHeight(title, cellWidth));

    const int x0 = kOptionsLeft;
    // The options start right below the title, and y grows by each option's height.
    int y = m_titleLabel->y() + m_titleLabel->height();
    if (hasOptions(m_type)) {
        for (int i = 0; i < m_options.size(); ++i) {
            const QString text = optionText(i, m_options.at(i));
            auto* button = new QuestionOptionButton(text, contentView());
            const int height = optionHeight(text, cellWidth);
            button->setGeometry(x0, y, cellWidth - x0, height);
            button->setFlat(true);
            button->setObjectName(QStringLiteral("questionOption"));
            Palette::setTextColor(button, Palette::kTextOption);
            // The button is captured so btnAction can find its index in m_buttons.
            connect(button, &QPushButton::clicked, this, [this, button] { btnAction(button); });
            button->show();
            m_buttons << button;
            // Each button adds one unchosen entry, which keeps m_selected at the same index as
            // m_buttons.
            m_selected << false;
            y += height;
        }
    }
    // The remark field goes below the last option, or below the title when the type has no
    // options.
    if (hasRemark(m_type)) {
        m_remarkField = new LineField(contentView());
        m_remarkField->setGeometry(x0, y, cellWidth - x0 - 10, 30);
        m_remarkField->setPlaceholderText(QStringLiteral("点击输入其它意见"));
        m_remarkField->setObjectName(QStringLiteral("questionRemark"));
        // "Done" closes the keyboard.
        connect(m_remarkField, &QLineEdit::returnPressed, this, [] { Keyboard::endEditing(); });
        m_remarkField->show();
    }
}

bool QuestionCell::isOptionSelected(int index) const
{
    // An index outside the list counts as not chosen.
    return index >= 0 && index < m_selected.size() && m_selected.at(index);
}

void QuestionCell::setOptionSelected(int index, bool selected)
{
    m_selected[index] = selected;
    // A chosen option is drawn in red. An unchosen one returns to the option colour.
    Palette::setTextColor(m_buttons.at(index), selected ? QColor(Qt::red) : Palette::kTextOption);
}

void QuestionCell::btnAction(QPushButton* button)
{
    const int index = int(m_buttons.indexOf(button));
    if (index < 0)
        return;
    // Tapping an option ends editing of the remark, so the keyboard does not stay up.
    if (m_remarkField && m_remarkField->hasFocus())
        Keyboard::endEditing();
    if (m_type == 1 || m_type == 3) {
        // In a single-choice type, tapping the option already chosen changes nothing. Otherwise
        // the previous option is cleared before the new one is marked.
        if (button == m_lastButton)
            return;
        if (m_lastButton)
            setOptionSelected(int(m_buttons.indexOf(m_lastButton)), false);
        setOptionSelected(index, true);
    } else if (m_type == 4 || m_type == 5) {
        // In a multiple-choice type each tap flips the tapped option.
        setOptionSelected(index, !m_selected.at(index));
    } else {
        // In any other type a tap marks the option and no later tap unmarks it.
        setOptionSelected(index, true);
    }
    m_lastButton = button;
}

QString QuestionCell::answer() const
{
    QStringList chosen;
    for (int i = 0; i < m_options.size() && i < m_selected.size(); ++i)
        if (m_selected.at(i))
            chosen << m_options.at(i);
    // For example, options "a" and "c" chosen with the remark "r" give "a#c#r"; a remark alone
    // gives just "r".
    QString text = chosen.join(QLatin1Char('#'));
    const QString remark = m_remarkField ? m_remarkField->text() : QString();
    if (!remark.isEmpty())
        text = text.isEmpty() ? remark : text + QLatin1Char('#') + remark;
    return text;
}
