/*
 * Builds a white summary panel of one device: a bold name and eight caption/value rows, filled
 * from a device row and laid out by hand on each resize. Texts come straight from the row, except
 * for three cases. The cycle, state and result codes are translated through DeviceCodes. The
 * maintained status is computed from the next maintenance time against the current clock.
 */
#include "office/devices/DeviceDetailHeadView.h"

#include "Common/net/JsonReading.h"
#include "office/devices/DeviceCodes.h"
#include "office/devices/DeviceLabels.h"

#include <QLabel>

DeviceDetailHeadView::DeviceDetailHeadView(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // Sized up front so the header has viewHeight from the start; the width follows later resizes.
    resize(320, viewHeight);

    m_nameLabel = DeviceLabels::make(this, 17, QColor(30, 30, 30));
    QFont bold = m_nameLabel->font();
    bold.setBold(true);
    m_nameLabel->setFont(bold);

    const QColor grey(120, 120, 120);
    // Appends caption and value together, so index i of m_captions and m_values belong to the same
    // row, in creation order.
    auto row = [&](const QString& caption) {
        m_captions << DeviceLabels::make(this, 14, grey, caption);
        QLabel* value = DeviceLabels::make(this, 14);
        m_values << value;
        return value;
    };
    m_typeLabel = row(QStringLiteral("设备类型："));
    m_courtLabel = row(QStringLiteral("所属小区："));
    m_cycleLabel = row(QStringLiteral("维护周期："));
    m_deviceStatusLabel = row(QStringLiteral("设备状态："));
    m_mainStatusLabel = row(QStringLiteral("维护状态："));
    m_mainResultLabel = row(QStringLiteral("维护结果："));
    m_oldTimeLabel = row(QStringLiteral("上次维护："));
    m_nextTimeLabel = row(QStringLiteral("下次维护："));
}

void DeviceDetailHeadView::updateWithInfo(const QJsonObject& info)
{
    m_nameLabel->setText(textOf(info.value(QStringLiteral("EquipmentName"))));
    m_typeLabel->setText(textOf(info.value(QStringLiteral("EquipmentTypeName"))));
    m_courtLabel->setText(textOf(info.value(QStringLiteral("VillageName"))));
    m_oldTimeLabel->setText(textOf(info.value(QStringLiteral("LastMaintainTime"))));
    m_nextTimeLabel->setText(textOf(info.value(QStringLiteral("NextMaintainTime"))));
    m_mainResultLabel->setText(
        DeviceCodes::maintainStateText(info.value(QStringLiteral("MaintainState"))));
    // Read against now() when called, so it stays as computed until updateWithInfo() runs again.
    m_mainStatusLabel->setText(DeviceCodes::maintainedText(info));
    const std::optional<int> state = codeOf(info.value(QStringLiteral("EquipmentState")));
    m_deviceStatusLabel->setText(DeviceCodes::equipmentStateName(state));
    DeviceLabels::setColor(m_deviceStatusLabel, DeviceCodes::equipmentStateColor(state));
    // The row carries the cycle code; the head shows its name.
    m_cycleLabel->setText(DeviceCodes::cycleName(codeOf(info.value(QStringLiteral("MaintainCycleType")))));
}

void DeviceDetailHeadView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    m_nameLabel->setGeometry(15, 10, w - 30, 26);
    const int captionWidth = 72;
    for (int i = 0; i < m_values.size(); ++i) {
        // Rows start at 42 and step 22, so the eighth row ends at 196 + 20 = 216, inside
        // viewHeight 226.
        const int y = 42 + i * 22;
        m_captions.at(i)->setGeometry(15, y, captionWidth, 20);
        m_values.at(i)->setGeometry(15 + captionWidth, y, w - 30 - captionWidth, 20);
    }
}
