/*
 * Fills the worker's order head from one request object. The constructor adds the labelled lines
 * and buttons and wires each button to its action. updateWithInfo writes the texts, shows each
 * button only when its data exists, keeps the object for those actions, and ends by laying out
 * content and photos. The button actions hand the kept object to PhotoRow helpers.
 */
#include "service/worker/WXDetailHeadView.h"

#include "Common/net/JsonReading.h"
#include "service/codes/ServiceCodes.h"
#include "service/shared/PhotoRow.h"

WXDetailHeadView::WXDetailHeadView(QWidget* parent) : RequestHeadView(parent)
{
    m_timeLabel = addLine(QStringLiteral("报修时间"));
    m_idLabel = addLine(QStringLiteral("单号"));
    m_nameLabel = addLine(QStringLiteral("业主"));
    m_phoneLabel = addLine(QStringLiteral("电话"));
    m_callButton = addLineButton(QStringLiteral("拨打"));
    m_addressLabel = addLine(QStringLiteral("地址"));
    m_yiJiLabel = addLine(QStringLiteral("预计到达"));
    m_shiJiLabel = addLine(QStringLiteral("实际到达"));
    m_signBtn = addLineButton(QStringLiteral("到场照片"));
    m_repeatArriveTimeLabel = addLine(QStringLiteral("预计完成"));
    m_completeLabel = addLine(QStringLiteral("完成时间"));
    // "未完成" stays until an info object with a non-empty CompleteTime arrives.
    m_completeLabel->setText(QStringLiteral("未完成"));
    m_comPleteSignBtn = addLineButton(QStringLiteral("完工照片"));
    // This line's own text stays empty; the remark itself is reached through "查看备注".
    addLine(QStringLiteral("维修备注"))->setText(QString());
    m_remarkBtn = addLineButton(QStringLiteral("查看备注"));
    addContent(QStringLiteral("报修内容"));
    connect(m_callButton, &QPushButton::clicked, this, &WXDetailHeadView::makeCall);
    connect(m_signBtn, &QPushButton::clicked, this, &WXDetailHeadView::arrivePic);
    connect(m_comPleteSignBtn, &QPushButton::clicked, this, &WXDetailHeadView::completePic);
    connect(m_remarkBtn, &QPushButton::clicked, this, &WXDetailHeadView::showRemark);
}

void WXDetailHeadView::updateWithInfo(const QJsonObject& info)
{
    // The object is kept because the call, photo and remark buttons read from it later.
    m_info = info;
    const auto text = [&info](const char* key) {
        return textOf(info.value(QLatin1String(key)));
    };
    m_timeLabel->setText(text("UserSubmitTime"));
    m_nameLabel->setText(text("UserName"));
    m_phoneLabel->setText(text("UserTel"));
    m_addressLabel->setText(text("HouseInfo"));
    // The order number goes through intOf and is shown as a plain integer.
    m_idLabel->setText(QString::number(intOf(info.value(QLatin1String("ServiceID")))));
    m_yiJiLabel->setText(text("ExpectReachTime"));
    const QString reached = text("ActualReachTime");
    // "未填写" stands in when the worker has no actual arrival time yet.
    m_shiJiLabel->setText(reached.isEmpty() ? QStringLiteral("未填写") : reached);
    m_repeatArriveTimeLabel->setText(text("ExpectCompleteTime"));
    if (!text("CompleteTime").isEmpty())
        m_completeLabel->setText(text("CompleteTime"));
    // Each step's button follows its own photos, not the step's time.
    m_signBtn->setVisible(!ServiceCodes::photoPaths(info.value(QLatin1String("ActualReachPic"))).isEmpty());
    m_comPleteSignBtn->setVisible(
        !ServiceCodes::photoPaths(info.value(QLatin1String("CompletePic"))).isEmpty());
    m_remarkBtn->setVisible(!text("Remarks").isEmpty());
    // With no phone number there is nothing to dial, so "拨打" is hidden.
    m_callButton->setVisible(!text("UserTel").isEmpty());
    // The height returned by layContentAndPhotos becomes the head's final height.
    finishHeight(layContentAndPhotos(info));
}

void WXDetailHeadView::makeCall()
{
    PhotoRow::callResident(m_info);
}

void WXDetailHeadView::arrivePic()
{
    // navC() supplies the navigation the photo viewer is pushed on.
    PhotoRow::showStepPhotos(navC(), m_info.value(QLatin1String("ActualReachPic")));
}

void WXDetailHeadView::completePic()
{
    PhotoRow::showStepPhotos(navC(), m_info.value(QLatin1String("CompletePic")));
}

void WXDetailHeadView::showRemark()
{
    PhotoRow::showRemark(m_info);
}
