/*
 * Shows the staff head of a complaint, consultation or other request. It reuses the base's time
 * and address lines and adds the resident's name, phone and a call button. Each update keeps the
 * row, so the call reads the number of the row last shown.
 */
#include "service/complaints/ComplainHeadView.h"

#include "Common/net/JsonReading.h"
#include "service/shared/PhotoRow.h"

ComplainHeadView::ComplainHeadView(QWidget* parent) : ComplainsContentView(Reader::Staff, parent)
{
    // These lines are added after the base's two lines, and the content after them, so the content
    // lays out below.
    m_nameLabel = addLine(QStringLiteral("业主"));
    m_phoneLabel = addLine(QStringLiteral("电话"));
    m_callButton = addLineButton(QStringLiteral("拨打"));
    addContent(QStringLiteral("内容"));
    connect(m_callButton, &QPushButton::clicked, this, &ComplainHeadView::makeCall);
}

void ComplainHeadView::updateWithInfo(const QJsonObject& info)
{
    m_info = info;
    const auto text = [&info](const char* key) {
        return textOf(info.value(QLatin1String(key)));
    };
    m_timeLabel->setText(text("UserSubmitTime"));
    m_typeLabel->setText(text("HouseInfo"));
    m_nameLabel->setText(text("UserName"));
    m_phoneLabel->setText(text("UserTel"));
    // The call button is hidden when no phone number was sent.
    m_callButton->setVisible(!text("UserTel").isEmpty());
    // Staff heads leave a gap of 10 below the content, where the resident's head leaves 13.
    fillContent(info, 10);
}

void ComplainHeadView::makeCall()
{
    PhotoRow::callResident(m_info);
}
