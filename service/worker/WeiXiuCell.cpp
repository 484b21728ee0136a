/*
 * Draws one row of the worker's order list: a 15-pixel title across the top and, on the line
 * below, the subtle time on the left with the right-aligned order number.
 */
#include "service/worker/WeiXiuCell.h"

#include "service/shared/RequestCellLabel.h"

#include <QLabel>

WeiXiuCell::WeiXiuCell() : TableViewCell(Style::Default, identifier)
{
    m_titleLabel = makeRequestCellLabel(contentView(), 15, Palette::kText);
    m_timeLabel = makeRequestCellLabel(contentView(), 12, Palette::kTextSubtle);
    m_statusLabel = makeRequestCellLabel(contentView(), 12, Palette::kTextSubtle);
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void WeiXiuCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    m_titleLabel->setGeometry(10, 8, w - 20, 22);
    // The number takes what its text needs, so a full date and time stays readable beside it.
    const int statusWidth =
        qMin(w / 2, m_statusLabel->fontMetrics().horizontalAdvance(m_statusLabel->text()) + 4);
    m_statusLabel->setGeometry(w - 10 - statusWidth, 32, statusWidth, 20);
    // The time label gets what is left. Example: w = 320 and a number 100 wide give statusWidth =
    // min(160, 104) = 104, the number at x 206 and a time 190 wide.
    m_timeLabel->setGeometry(10, 32, w - 26 - statusWidth, 20);
}
