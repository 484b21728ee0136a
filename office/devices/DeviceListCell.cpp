/*
 * Shows one device in the device list: a bold name over four caption/value rows for type, estate,
 * device state and maintained status, laid out by hand at fixed offsets.
 */
#include "office/devices/DeviceListCell.h"

#include "Common/net/JsonReading.h"
#include "office/devices/DeviceCodes.h"
#include "office/devices/DeviceLabels.h"

#include <QLabel>

DeviceListCell::DeviceListCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(Style::Default, reuseIdentifier, parent)
{
    QWidget* content = contentView();
    m_nameLabel = DeviceLabels::make(content, 16, QColor(30, 30, 30));
    QFont bold = m_nameLabel->font();
    bold.setBold(true);
    m_nameLabel->setFont(bold);
    const QColor grey(120, 120, 120);
    // The caption order matches the values array in layoutSubviews(), which pairs captions and
    // values by index.
    for (const QString& caption : {QStringLiteral("设备类型："), QStringLiteral("所属小区："),
                                   QStringLiteral("设备状态："), QStringLiteral("维护状态：")})
        m_captions << DeviceLabels::make(content, 14, grey, caption);
    m_typeLabel = DeviceLabels::make(content, 14);
    m_courtLabel = DeviceLabels::make(content, 14);
    m_deviceStatusLabel = DeviceLabels::make(content, 14);
    m_mainStatusLabel = DeviceLabels::make(content, 14);
}

void DeviceListCell::updateWithInfo(const QJsonObject& info)
{
    m_nameLabel->setText(textOf(info.value(QStringLiteral("EquipmentName"))));
    m_typeLabel->setText(textOf(info.value(QStringLiteral("EquipmentTypeName"))));
    m_courtLabel->setText(textOf(info.value(QStringLiteral("VillageName"))));
    // Computed at update time from "NextMaintainTime" against DeviceCodes::now().
    m_mainStatusLabel->setText(DeviceCodes::maintainedText(info));
    const std::optional<int> state = codeOf(info.value(QStringLiteral("EquipmentState")));
    m_deviceStatusLabel->setText(DeviceCodes::equipmentStateName(state));
    // Green for state 1; red for anything else, including a missing state.
    DeviceLabels::setColor(m_deviceStatusLabel, DeviceCodes::equipmentStateColor(state));
}

void DeviceListCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    // The name spans the width, less a 15-point margin on each side.
    m_nameLabel->setGeometry(15, 10, w - 30, 24);
    const int captionWidth = 72;
    QLabel* values[] = {m_typeLabel, m_courtLabel, m_deviceStatusLabel, m_mainStatusLabel};
    // Rows start at 40 and step 22; the fourth row sits from 106 to 126.
    for (int i = 0; i < 4; ++i) {
        const int y = 40 + i * 22;
        m_captions.at(i)->setGeometry(15, y, captionWidth, 20);
        values[i]->setGeometry(15 + captionWidth, y, w - 30 - captionWidth, 20);
    }
}
