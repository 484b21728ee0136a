#pragma once

#include "platform/TableViewCell.h"

#include <QJsonObject>

class QLabel;

// A device of the device lists: name, type, estate, state and whether it is maintained for this cycle.
class DeviceListCell : public TableViewCell
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 133;

    explicit DeviceListCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    void updateWithInfo(const QJsonObject& info);

    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* typeLabel() const { return m_typeLabel; }
    QLabel* courtLabel() const { return m_courtLabel; }
    QLabel* deviceStatusLabel() const { return m_deviceStatusLabel; }
    QLabel* mainStatusLabel() const { return m_mainStatusLabel; }

protected:
    void layoutSubviews() override;

private:
    QLabel* m_nameLabel;
    QLabel* m_typeLabel;
    QLabel* m_courtLabel;
    QLabel* m_deviceStatusLabel;
    QLabel* m_mainStatusLabel;
    QList<QLabel*> m_captions;
};
