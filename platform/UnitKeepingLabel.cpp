/*
 * Draws wrapped plain text with a word joiner after each digit that sits right before a letter;
 * pixmaps, rich text and unwrapped labels keep the base drawing.
 */
#include "platform/UnitKeepingLabel.h"

#include <QPainter>
#include <QStyle>

UnitKeepingLabel::UnitKeepingLabel(QWidget* parent) : Label(parent) {}

QString UnitKeepingLabel::joinedText(const QString& text)
{
    QString joined;
    joined.reserve(text.size() + 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        joined += c;
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        // Only a digit directly before a letter gets one: "5kg" becomes 5, joiner, "kg", while "5
        // kg" is left unchanged.
        if (c.isDigit() && next.isLetter())
            joined += QChar(0x2060);
    }
    return joined;
}

void UnitKeepingLabel::paintEvent(QPaintEvent* event)
{
    // Without wrapping no line break can fall between a number and its unit, so the base drawing
    // serves.
    if (!pixmap().isNull() || textFormat() == Qt::RichText || !wordWrap()) {
        Label::paintEvent(event);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    const int flags = int(alignment()) | Qt::TextWordWrap;
    if (cutsText()) {
        drawCut(p, joinedText(laidOutText()), flags);
        return;
    }
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    drawText(p, area, flags, joinedText(text()));
}
