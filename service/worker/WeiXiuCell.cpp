#include "service/worker/WeiXiuCell.h"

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

WeiXiuCell::WeiXiuCell() : TableViewCell(Style::Default, identifier)
{
    m_titleLabel = makeLabel(contentView(), 15, QStringLiteral("rgb(51, 51, 51)"));
    m_timeLabel = makeLabel(contentView(), 12, QStringLiteral("rgb(150, 150, 150)"));
    m_statusLabel = makeLabel(contentView(), 12, QStringLiteral("rgb(150, 150, 150)"));
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void WeiXiuCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    m_titleLabel->setGeometry(10, 8, w - 20, 22);
    m_timeLabel->setGeometry(10, 32, w - 130, 20);
    m_statusLabel->setGeometry(w - 120, 32, 110, 20);
}
