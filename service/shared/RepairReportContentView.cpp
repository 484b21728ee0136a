/*
 * Fills the resident's view of a repair request from a record object. The constructor adds one
 * titled line per field, buttons for the step photos and remark, and the content line.
 * updateWithInfo keeps the record in m_info, writes each label, shows each button only when its
 * step time or remark exists, and sets the height from the laid-out content and photos. The button
 * slots read m_info, so they act on the last record given.
 */
#include "service/shared/RepairReportContentView.h"

#include "Common/net/JsonReading.h"
#include "service/codes/ServiceCodes.h"
#include "service/shared/PhotoRow.h"

#include <QLabel>
#include <QPushButton>

namespace {
// An empty text shows as "未填写", so a step not yet reached still reads as a filled line.
QString orUnfilled(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("未填写") : text;
}
} // namespace

RepairReportContentView::RepairReportContentView(QWidget* parent) : RequestHeadView(parent)
{
    m_idLabel = addLine(QStringLiteral("单号"));
    m_statusLabel = addLine(QStringLiteral("状态"));
    m_timeLabel = addLine(QStringLiteral("提交时间"));
    m_repairManNameLabel = addLine(QStringLiteral("维修人员"));
    m_arriveTimeLabel = addLine(QStringLiteral("预计到达"));
    m_shiJiArriveTimeLabel = addLine(QStringLiteral("实际到达"));
    m_arrivePicButton = addLineButton(QStringLiteral("到场照片"));
    m_repeatArriveTimeLabel = addLine(QStringLiteral("预计完成"));
    m_completeLabel = addLine(QStringLiteral("完成时间"));
    m_completePicButton = addLineButton(QStringLiteral("完工照片"));
    m_jiShiLabel = addLine(QStringLiteral("是否及时"));
    m_manYiLabel = addLine(QStringLiteral("满意度"));
    m_remarkButton = addLineButton(QStringLiteral("维修备注"));
    addContent(QStringLiteral("报修内容"));
    connect(m_arrivePicButton, &QPushButton::clicked, this, &RepairReportContentView::arrivePic);
    connect(m_completePicButton, &QPushButton::clicked, this, &RepairReportContentView::completePic);
    connect(m_remarkButton, &QPushButton::clicked, this, &RepairReportContentView::showRemark);
}

void RepairReportContentView::updateWithInfo(const QJsonObject& info)
{
    m_info = info;
    const auto text = [&info](const char* key) {
        return textOf(info.value(QLatin1String(key)));
    };
    m_jiShiLabel->setText(ServiceCodes::timelyText(codeOf(info.value(QLatin1String("IsTimely")))));
    m_manYiLabel->setText(ServiceCodes::satisfiedText(codeOf(info.value(QLatin1String("Satisfied")))));
    m_timeLabel->setText(text("UserSubmitTime"));
    m_arriveTimeLabel->setText(orUnfilled(text("ExpectReachTime")));
    m_shiJiArriveTimeLabel->setText(orUnfilled(text("ActualReachTime")));
    // The arrival photo button follows the actual arrival time, not the photo list: a time without
    // photos still shows it, and a tap then shows "维修人员未添加图片".
    m_arrivePicButton->setVisible(!text("ActualReachTime").isEmpty());
    m_repeatArriveTimeLabel->setText(text("ExpectCompleteTime"));
    // The label is written only when a completion time exists; otherwise it keeps whatever it
    // showed before.
    if (!text("CompleteTime").isEmpty())
        m_completeLabel->setText(text("CompleteTime"));
    m_completePicButton->setVisible(!text("CompleteTime").isEmpty());
    m_remarkButton->setVisible(!text("Remarks").isEmpty());
    m_repairManNameLabel->setText(orUnfilled(text("RepairUserName")));
    m_statusLabel->setText(ServiceCodes::stateName(codeOf(info.value(QLatin1String("ServiceState")))));
    m_idLabel->setText(QString::number(intOf(info.value(QLatin1String("ServiceID")))));
    // The height that layContentAndPhotos returns for this record goes to finishHeight.
    finishHeight(layContentAndPhotos(info));
}

void RepairReportContentView::arrivePic()
{
    PhotoRow::showStepPhotos(navC(), m_info.value(QLatin1String("ActualReachPic")));
}

void RepairReportContentView::completePic()
{
    PhotoRow::showStepPhotos(navC(), m_info.value(QLatin1String("CompletePic")));
}

void RepairReportContentView::showRemark()
{
    PhotoRow::showRemark(m_info);
}
