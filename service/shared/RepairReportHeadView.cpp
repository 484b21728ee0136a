/*
 * Fills the staff's view of a repair request from a record. The constructor adds the titled lines
 * and buttons and presets the two arrival lines to "未填写". updateWithInfo stores the record in
 * m_info, writes the labels and shows each button only when its data exists. It then lays the
 * description and photos, puts a materials block under them and sets the view's height from the
 * result. The materials block is rebuilt on every fill, and the call, photo and remark slots read
 * m_info, so they act on the last record given.
 */
#include "service/shared/RepairReportHeadView.h"

#include "Common/net/JsonReading.h"
#include "platform/Label.h"
#include "platform/Palette.h"
#include "platform/UnitKeepingLabel.h"
#include "service/codes/ServiceCodes.h"
#include "service/shared/PhotoRow.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>

namespace {
// A dark text label of the materials block at a fixed frame and pixel size; the block is its
// parent, so deleting the block deletes its labels.
QLabel* blockLabel(QWidget* parent, const QRect& frame, int pixels, const QString& text)
{
    auto* label = new UnitKeepingLabel(parent);
    label->setText(text);
    QFont font;
    font.setPixelSize(pixels);
    label->setFont(font);
    Palette::setTextColor(label, Palette::kTextDark);
    label->setGeometry(frame);
    return label;
}
} // namespace

RepairReportHeadView::RepairReportHeadView(QWidget* parent) : RequestHeadView(parent)
{
    m_timeLabel = addLine(QStringLiteral("提交时间"));
    m_idLabel = addLine(QStringLiteral("单号"));
    m_statusLabel = addLine(QStringLiteral("状态"));
    m_yeZhuNameLabel = addLine(QStringLiteral("业主"));
    m_yeZhuPhoneLabel = addLine(QStringLiteral("电话"));
    m_callButton = addLineButton(QStringLiteral("拨打"));
    m_addressLabel = addLine(QStringLiteral("地址"));
    m_weiXiuNameLabel = addLine(QStringLiteral("维修人员"));
    m_weiXiuTypeLabel = addLine(QStringLiteral("维修类型"));
    m_serviceTypeLabel = addLine(QStringLiteral("服务类型"));
    m_yuJiTimeLabel = addLine(QStringLiteral("预计到达"));
    // The arrival lines start as "未填写" because updateWithInfo writes them only when the record has
    // a time, so an empty time keeps the preset or earlier text.
    m_yuJiTimeLabel->setText(QStringLiteral("未填写"));
    m_shiJiTimeLabel = addLine(QStringLiteral("实际到达"));
    m_shiJiTimeLabel->setText(QStringLiteral("未填写"));
    m_signBtn = addLineButton(QStringLiteral("到场照片"));
    m_repeatArriveTimeLabel = addLine(QStringLiteral("预计完成"));
    m_completeLabel = addLine(QStringLiteral("完成时间"));
    m_comPleteSignBtn = addLineButton(QStringLiteral("完工照片"));
    m_jiShiLabel = addLine(QStringLiteral("是否及时"));
    m_manYiLabel = addLine(QStringLiteral("满意度"));
    m_remarkBtn = addLineButton(QStringLiteral("维修备注"));
    addContent(QStringLiteral("报修内容"));
    connect(m_callButton, &QPushButton::clicked, this, &RepairReportHeadView::makeCall);
    connect(m_signBtn, &QPushButton::clicked, this, &RepairReportHeadView::arrivePic);
    connect(m_comPleteSignBtn, &QPushButton::clicked, this, &RepairReportHeadView::completePic);
    connect(m_remarkBtn, &QPushButton::clicked, this, &RepairReportHeadView::showRemark);
}

void RepairReportHeadView::updateWithInfo(const QJsonObject& info)
{
    m_info = info;
    const auto text = [&info](const char* key) {
        return textOf(info.value(QLatin1String(key)));
    };
    m_timeLabel->setText(text("UserSubmitTime"));
    m_addressLabel->setText(text("HouseInfo"));
    m_yeZhuPhoneLabel->setText(text("UserTel"));
    m_yeZhuNameLabel->setText(text("UserName"));
    m_weiXiuNameLabel->setText(text("BillingUserName"));
    m_statusLabel->setText(ServiceCodes::stateName(codeOf(info.value(QLatin1String("ServiceState")))));
    m_idLabel->setText(QString::number(intOf(info.value(QLatin1String("ServiceID")))));
    m_jiShiLabel->setText(ServiceCodes::timelyText(codeOf(info.value(QLatin1String("IsTimely")))));
    m_manYiLabel->setText(ServiceCodes::satisfiedText(codeOf(info.value(QLatin1String("Satisfied")))));
    const QString repairType = text("RepairTypeName");
    m_weiXiuTypeLabel->setText(repairType.isEmpty() ? QStringLiteral("未填写") : repairType);
    m_serviceTypeLabel->setText(
        ServiceCodes::paymentKindText(codeOf(info.value(QLatin1String("ServiceType")))));
    if (!text("ExpectReachTime").isEmpty())
        m_yuJiTimeLabel->setText(text("ExpectReachTime"));
    if (!text("ActualReachTime").isEmpty())
        m_shiJiTimeLabel->setText(text("ActualReachTime"));
    m_signBtn->setVisible(!text("ActualReachTime").isEmpty());
    if (!text("CompleteTime").isEmpty())
        m_completeLabel->setText(text("CompleteTime"));
    m_comPleteSignBtn->setVisible(!text("CompleteTime").isEmpty());
    m_remarkBtn->setVisible(!text("Remarks").isEmpty());
    m_repeatArriveTimeLabel->setText(text("ExpectCompleteTime"));
    m_callButton->setVisible(!text("UserTel").isEmpty());
    // Layout runs in order: the lines, content and photos give a height, the materials block goes
    // at that height and adds its own, and the sum becomes the view's height.
    finishHeight(layMaterials(layContentAndPhotos(info)));
}

int RepairReportHeadView::layMaterials(int height)
{
    // The earlier block, if any, is deleted with all its labels (deleting a null QPointer does
    // nothing), and both pointers are cleared so materialsBlock and totalLabel give nullptr while
    // the record has no materials.
    delete m_materialsBlock.data();
    m_materialsBlock = nullptr;
    m_totalLabel = nullptr;
    const QJsonArray materials =
        arrayOf(m_info.value(QLatin1String("list_UserServiceRepairCost"))).value_or(QJsonArray());
    if (materials.isEmpty())
        return height;
    auto* block = new QWidget(this);
    // A plain QWidget paints a style sheet background only with WA_StyledBackground set.
    block->setAttribute(Qt::WA_StyledBackground);
    block->setStyleSheet(Palette::sheet(QStringLiteral("background: @lineFaint;")));
    block->setGeometry(0, height, width(), 0);
    blockLabel(block, QRect(8, 5, width() - 8, 20), 15, QStringLiteral("材料详情："));
    // y starts under the 20-high heading placed at 5, and each material takes a fixed 44 points,
    // word-wrapped within it. Example: three materials end at y = 25 + 3 × 44 = 157, the total
    // line fills 157 to 177, and the method returns height + 177.
    int y = 25;
    for (const QJsonValue& material : materials) {
        QLabel* label = blockLabel(block, QRect(12, y, width() - 12, 44), 13,
                                   ServiceCodes::costItemText(objectOf(material).value_or(QJsonObject())));
        label->setWordWrap(true);
        label->setObjectName(QStringLiteral("material"));
        y += 44;
    }
    m_totalLabel = blockLabel(
        block, QRect(0, y, width() - 8, 20), 15,
        QStringLiteral("总共%1元").arg(ServiceCodes::numberText(m_info.value(QLatin1String("TotalCost")))));
    m_totalLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    block->resize(width(), y + 20);
    block->show();
    m_materialsBlock = block;
    return height + y + 20;
}

QList<QLabel*> RepairReportHeadView::materialLabels() const
{
    QList<QLabel*> labels;
    if (!m_materialsBlock)
        return labels;
    // Only direct children named "material" are collected, so the heading and the total line are
    // left out even though they are labels of the block too.
    for (QLabel* label :
         m_materialsBlock->findChildren<QLabel*>(QStringLiteral("material"), Qt::FindDirectChildrenOnly))
        labels << label;
    return labels;
}

void RepairReportHeadView::makeCall()
{
    PhotoRow::callResident(m_info);
}

void RepairReportHeadView::arrivePic()
{
    PhotoRow::showStepPhotos(navC(), m_info.value(QLatin1String("ActualReachPic")));
}

void RepairReportHeadView::completePic()
{
    PhotoRow::showStepPhotos(navC(), m_info.value(QLatin1String("CompletePic")));
}

void RepairReportHeadView::showRemark()
{
    PhotoRow::showRemark(m_info);
}
