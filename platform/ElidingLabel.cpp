#include "platform/ElidingLabel.h"

#include <QPainter>
#include <QStyle>

ElidingLabel::ElidingLabel(QWidget* parent) : Label(parent) {}

ElidingLabel::ElidingLabel(const QString& text, QWidget* parent) : Label(text, parent) {}

QString ElidingLabel::shownText() const
{
    if (wordWrap() || textFormat() == Qt::RichText)
        return text();
    const int width = contentsRect().width() - (indent() > 0 ? indent() : 0) - 2 * margin();
    return fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, width));
}

void ElidingLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    if (shown == text() || !pixmap().isNull() || text().contains(QLatin1Char('\n'))) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (indent() > 0 && (alignment() & Qt::AlignLeft))
        area.setLeft(area.left() + indent());
    style()->drawItemText(&p, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}
