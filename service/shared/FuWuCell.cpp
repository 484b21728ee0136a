/*
 * Builds a reusable row with a title across the top and, on a second line, a subtitle on the left
 * and a right-aligned status on the right. layoutSubviews recomputes all three frames from the
 * content width.
 */
#include "service/shared/FuWuCell.h"

#include <QLabel>

namespace {
QLabel* makeLabel(QWidget* parent, int pixels, const QString& colour)
{
    auto* label = new QLabel(parent);
    QFont font;
    font.setPixelSize(pixels);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return label;
}
} // namespace

FuWuCell::FuWuCell() : TableViewCell(Style::Default, identifier)
{
    m_titleLabel = makeLabel(contentView(), 15, QStringLiteral("rgb(51, 51, 51)"));
    m_subTitleLabel = makeLabel(contentView(), 13, QStringLiteral("rgb(120, 120, 120)"));
    m_statusLabel = makeLabel(contentView(), 13, QStringLiteral("rgb(150, 150, 150)"));
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void FuWuCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    m_titleLabel->setGeometry(10, 8, w - 20, 22);
    // For a width of 320, the subtitle spans 10 to 180 and the status spans 180 to 310, which
    // leaves a 10-pixel right margin.
    m_subTitleLabel->setGeometry(10, 32, w / 2 + 10, 20);
    m_statusLabel->setGeometry(w / 2 + 20, 32, w / 2 - 30, 20);
}
