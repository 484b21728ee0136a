#include "service/complaints/MyComPlainCell.h"

#include "service/shared/RequestCellLabel.h"

#include <QLabel>

MyComPlainCell::MyComPlainCell() : TableViewCell(Style::Default, identifier)
{
    m_titleLabel = makeRequestCellLabel(contentView(), 15, QStringLiteral("rgb(51, 51, 51)"));
    m_timeLabel = makeRequestCellLabel(contentView(), 12, QStringLiteral("rgb(150, 150, 150)"));
}

void MyComPlainCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    m_titleLabel->setGeometry(10, 8, w - 20, 22);
    m_timeLabel->setGeometry(10, 32, w - 20, 20);
}
