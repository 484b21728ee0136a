#include "app/resident/QuestionOptionButton.h"

#include "Common/FunctionManager.h"
#include "platform/Label.h"
#include "platform/Palette.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
constexpr int kOneLineHeight = 30;
// Texts up to this long are measured by their advance alone: most options are a word or two.
constexpr qsizetype kShortText = 200;
} // namespace

QuestionOptionButton::QuestionOptionButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_label(new Label(text, this))
{
    m_label->setFont(textFont());
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The button under it takes the taps.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QFont QuestionOptionButton::textFont()
{
    return Palette::font(Palette::kSizeBody);
}

int QuestionOptionButton::heightFor(const QString& text, int width, int most)
{
    const QFont font = textFont();
    const QFontMetrics metrics(font);
    if (text.size() <= kShortText && metrics.horizontalAdvance(text) <= width)
        return kOneLineHeight;
    // Only what `most` can show of a long text is laid out.
    const QString shown = visiblePart(text, metrics, QSize(width, most), true);
    const int lines =
        FunctionManager::heightForStr(shown, font, QTextOption::WrapAtWordBoundaryOrAnywhere, width) - 2;
    return qBound(kOneLineHeight, lines + 2 * kPadding, most);
}

void QuestionOptionButton::paintEvent(QPaintEvent*)
{
    // The button's own look without its text, which the label draws.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
}

void QuestionOptionButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // A line's button holds its line in the middle of its whole height, as a button's text is.
    const int padding = height() > kOneLineHeight ? kPadding : 0;
    m_label->setGeometry(rect().adjusted(0, padding, 0, -padding));
}
