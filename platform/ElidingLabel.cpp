/*
 * Paints a one-line Label cut at its right edge and ended with an ellipsis when the text does not
 * fit, while text() keeps the whole text. shownText works from laidOutText(), the part that Label
 * lays out. paintEvent draws the result itself only when it differs from text(); wrapped, rich,
 * pixmap and multi-line labels go to Label::paintEvent.
 */
#include "platform/ElidingLabel.h"

#include <QPainter>
#include <QStyle>

ElidingLabel::ElidingLabel(QWidget* parent) : Label(parent) {}

ElidingLabel::ElidingLabel(const QString& text, QWidget* parent) : Label(text, parent) {}

QString ElidingLabel::shownText() const
{
    const QString part = laidOutText();
    if (wordWrap() || textFormat() == Qt::RichText)
        return part;
    // The room for text is the contents width less a positive indent and a margin on each side,
    // never below 0.
    const int width = qMax(0, contentsRect().width() - (indent() > 0 ? indent() : 0) - 2 * margin());
    const QString shown = fontMetrics().elidedText(part, Qt::ElideRight, width);
    // A text cut to what the label can show ends with "…" even where that part fits (its characters drawn
    // as nothing).
    if (part.size() < text().size() && !shown.endsWith(QChar(0x2026)))
        return fontMetrics().elidedText(part + QChar(0x2026), Qt::ElideRight, width);
    return shown;
}

void ElidingLabel::paintEvent(QPaintEvent* event)
{
    if (wordWrap() || textFormat() == Qt::RichText || !pixmap().isNull() ||
        laidOutText().contains(QLatin1Char('\n'))) {
        Label::paintEvent(event);
        return;
    }
    const QString shown = shownText();
    if (shown == text()) {
        Label::paintEvent(event);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (indent() > 0 && (alignment() & Qt::AlignLeft))
        area.setLeft(area.left() + indent());
    // Draws in the contents rect less the margins, indented only for left alignment, with the
    // label's own alignment, palette and enabled state.
    style()->drawItemText(&p, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}
