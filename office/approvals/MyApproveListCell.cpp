/*
 * A list cell with four labels: the constructor creates them, updateWithApprove fills them from
 * one approval row, and layoutSubviews places them from the content width.
 */
#include "office/approvals/MyApproveListCell.h"

#include "Common/net/JsonReading.h"
#include "office/approvals/ApprovalCodes.h"
#include "platform/Label.h"
#include "platform/Palette.h"

#include <QLabel>

namespace {
// Every label is parented to the given widget and gets a pixel-size font, optional bold and a
// palette colour.
QLabel* makeLabel(QWidget* parent, int pixelSize, const QColor& color, bool bold = false)
{
    auto* label = new Label(parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    Palette::setTextColor(label, color);
    return label;
}
} // namespace

MyApproveListCell::MyApproveListCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(Style::Default, reuseIdentifier, parent),
      m_typeLabel(makeLabel(contentView(), 16, Palette::kText, true)),
      m_statusLabel(makeLabel(contentView(), 14, Palette::kOrangeDeep)),
      m_descLabel(makeLabel(contentView(), 14, Palette::kTextGrey)),
      m_timeLabel(makeLabel(contentView(), 12, Palette::kTextLight))
{
    setSelectionStyle(SelectionStyle::Gray);
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_descLabel->setWordWrap(true);
    m_descLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void MyApproveListCell::updateWithApprove(const QJsonObject& row)
{
    m_typeLabel->setText(textOf(row.value(QStringLiteral("FLOWName"))));
    m_timeLabel->setText(textOf(row.value(QStringLiteral("CreateTime"))));
    m_descLabel->setText(textOf(row.value(QStringLiteral("AuditName"))));
    // The state label shows ApprovalCodes' text for the row's AuditState.
    m_statusLabel->setText(ApprovalCodes::stateText(row.value(QStringLiteral("AuditState"))));
}

void MyApproveListCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // With a width of 375, the type label spans 15–265 and the status label 270–360, leaving 15 at
    // the right. The two-line title is 345 wide, and the time label ends at 100, so rows need at
    // least that height.
    const int w = contentView()->width();
    m_typeLabel->setGeometry(15, 12, w - 125, 22);
    m_statusLabel->setGeometry(w - 105, 12, 90, 22);
    m_descLabel->setGeometry(15, 40, w - 30, 40);
    m_timeLabel->setGeometry(15, 84, w - 30, 16);
}
