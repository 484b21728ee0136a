/*
 * Makes a complaint list row: a 15-point title at the top and a smaller, subtler time line below
 * it, both spanning the row with 10-point side insets.
 */
#include "service/complaints/MyComPlainCell.h"

#include "service/shared/RequestCellLabel.h"

#include <QLabel>

MyComPlainCell::MyComPlainCell() : TableViewCell(Style::Default, identifier)
{
    m_titleLabel = makeRequestCellLabel(contentView(), 15, Palette::kText);
    m_timeLabel = makeRequestCellLabel(contentView(), 12, Palette::kTextSubtle);
}

void MyComPlainCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    m_titleLabel->setGeometry(10, 8, w - 20, 22);
    m_timeLabel->setGeometry(10, 32, w - 20, 20);
}
