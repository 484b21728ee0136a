/*
 * Lays out a request row of four labels: the description and time on the top line, the state and
 * number below, each positioned from the content width whenever the cell lays out.
 */
#include "service/resident/MyRepaiReportCell.h"

#include "service/shared/RequestCellLabel.h"

#include <QLabel>

MyRepaiReportCell::MyRepaiReportCell() : TableViewCell(Style::Default, identifier)
{
    m_titleLabel = makeRequestCellLabel(contentView(), 15, Palette::kText);
    m_timeLabel = makeRequestCellLabel(contentView(), 12, Palette::kTextSubtle);
    m_timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_statusLabel = makeRequestCellLabel(contentView(), 13, Palette::kTextMuted);
    m_noLabel = makeRequestCellLabel(contentView(), 13, Palette::kTextSubtle);
    m_noLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void MyRepaiReportCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    // For w = 320 the title takes 10 to 190 and the time 190 to 310; on the line below, the state
    // spans 10 to 160 and the number 160 to 310.
    m_titleLabel->setGeometry(10, 8, w - 140, 22);
    m_timeLabel->setGeometry(w - 130, 8, 120, 22);
    m_statusLabel->setGeometry(10, 32, (w - 20) / 2, 20);
    m_noLabel->setGeometry(w / 2, 32, w / 2 - 10, 20);
}
