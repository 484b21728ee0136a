/*
 * Builds the grab-detail head from RequestHeadView rows in a fixed order, fills them from the
 * request object, and keeps that object so the call button can dial the resident.
 */
#include "service/worker/QiangDanDetailView.h"

#include "Common/net/JsonReading.h"
#include "service/shared/PhotoRow.h"

#include <QLabel>
#include <QPushButton>

QiangDanDetailView::QiangDanDetailView(QWidget* parent) : RequestHeadView(parent)
{
    // Rows appear in call order; the call button is added right after the phone row.
    m_timeLabel = addLine(QStringLiteral("提交时间"));
    m_idLabel = addLine(QStringLiteral("单号"));
    m_nameLabel = addLine(QStringLiteral("业主"));
    m_phoneLabel = addLine(QStringLiteral("电话"));
    m_callButton = addLineButton(QStringLiteral("拨打"));
    m_addressLabel = addLine(QStringLiteral("地址"));
    addContent(QStringLiteral("报修内容"));
    connect(m_callButton, &QPushButton::clicked, this, &QiangDanDetailView::makeCall);
}

void QiangDanDetailView::updateWithInfo(const QJsonObject& info)
{
    // Kept for makeCall(), which passes the whole object to PhotoRow::callResident.
    m_info = info;
    const auto text = [&info](const char* key) {
        return textOf(info.value(QLatin1String(key)));
    };
    m_timeLabel->setText(text("UserSubmitTime"));
    m_nameLabel->setText(text("UserName"));
    m_phoneLabel->setText(text("UserTel"));
    m_addressLabel->setText(text("HouseInfo"));
    m_idLabel->setText(QString::number(intOf(info.value(QLatin1String("ServiceID")))));
    // The height is final only after the content and photos are laid out, so a caller should read
    // height() after this call.
    finishHeight(layContentAndPhotos(info));
}

void QiangDanDetailView::makeCall()
{
    PhotoRow::callResident(m_info);
}
