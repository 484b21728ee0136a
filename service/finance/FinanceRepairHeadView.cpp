/*
 * Builds the finance head as a column of labelled lines, with a call button and a completion-photo
 * button, followed by the request text. updateWithInfo fills each line from the request object and
 * keeps that object for the two buttons. It then sets the view's height from the laid-out text and
 * photos.
 */
#include "service/finance/FinanceRepairHeadView.h"

#include "Common/net/JsonReading.h"
#include "service/codes/ServiceCodes.h"
#include "service/shared/PhotoRow.h"

FinanceRepairHeadView::FinanceRepairHeadView(QWidget* parent) : RequestHeadView(parent)
{
    m_idLabel = addLine(QStringLiteral("单号"));
    m_timeLabel = addLine(QStringLiteral("提交时间"));
    m_addressLabel = addLine(QStringLiteral("地址"));
    m_yeZhuNameLabel = addLine(QStringLiteral("业主"));
    m_yeZhuPhoneLabel = addLine(QStringLiteral("电话"));
    m_callButton = addLineButton(QStringLiteral("拨打"));
    m_weiXiuNameLabel = addLine(QStringLiteral("维修人员"));
    m_completeLabel = addLine(QStringLiteral("完成时间"));
    // Until updateWithInfo runs, the completion line shows the not-completed text.
    m_completeLabel->setText(notCompletedText());
    m_comPleteSignBtn = addLineButton(QStringLiteral("完工照片"));
    // Hidden until a request with a completion time arrives.
    m_comPleteSignBtn->hide();
    addContent(QStringLiteral("报修内容"));
    connect(m_callButton, &QPushButton::clicked, this, &FinanceRepairHeadView::makeCall);
    connect(m_comPleteSignBtn, &QPushButton::clicked, this, &FinanceRepairHeadView::completePic);
}

QString FinanceRepairHeadView::notCompletedText()
{
    return QStringLiteral("未完成");
}

void FinanceRepairHeadView::updateWithInfo(const QJsonObject& info)
{
    // The object is kept for makeCall and completePic, which read it when tapped.
    m_info = info;
    const auto text = [&info](const char* key) {
        return textOf(info.value(QLatin1String(key)));
    };
    m_idLabel->setText(ServiceCodes::numberText(info.value(QLatin1String("ServiceID"))));
    m_timeLabel->setText(text("UserSubmitTime"));
    m_addressLabel->setText(text("HouseInfo"));
    m_yeZhuNameLabel->setText(text("UserName"));
    m_yeZhuPhoneLabel->setText(text("UserTel"));
    // With no phone number, the call button is hidden.
    m_callButton->setVisible(!text("UserTel").isEmpty());
    m_weiXiuNameLabel->setText(text("BillingUserName"));
    const QString completed = text("CompleteTime");
    // An empty "CompleteTime" gives the not-completed text and hides the photo button; any other
    // value shows both.
    m_completeLabel->setText(completed.isEmpty() ? notCompletedText() : completed);
    m_comPleteSignBtn->setVisible(!completed.isEmpty());
    // The height comes from the text and photos, so the view can act as a list header of changing
    // size.
    finishHeight(layContentAndPhotos(info));
}

void FinanceRepairHeadView::makeCall()
{
    PhotoRow::callResident(m_info);
}

void FinanceRepairHeadView::completePic()
{
    PhotoRow::showStepPhotos(navC(), m_info.value(QLatin1String("CompletePic")));
}
