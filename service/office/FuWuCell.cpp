/*
 * Lays out the office request row: the constructor makes three labels on the content view, and
 * layoutSubviews places them from the content width, leaving the texts to the lists.
 */
#include "service/office/FuWuCell.h"

#include "service/shared/RequestCellLabel.h"

#include <QLabel>

FuWuCell::FuWuCell() : TableViewCell(Style::Default, identifier)
{
    m_titleLabel = makeRequestCellLabel(contentView(), 15, Palette::kText);
    m_subTitleLabel = makeRequestCellLabel(contentView(), 12, Palette::kTextSubtle);
    m_statusLabel = makeRequestCellLabel(contentView(), 12, Palette::kOrange);
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void FuWuCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    m_titleLabel->setGeometry(10, 8, w - 20, 22);
    // For w = 320 the subtitle spans 10 to 180, where the status begins, and the status ends at
    // 310.
    m_subTitleLabel->setGeometry(10, 32, w / 2 + 10, 20);
    m_statusLabel->setGeometry(w / 2 + 20, 32, w / 2 - 30, 20);
}
