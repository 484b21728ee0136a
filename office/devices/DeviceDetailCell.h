#pragma once

#include "platform/TableViewCell.h"

#include <QJsonObject>

class QLabel;

// One maintenance record of a device: who, when, when it was due, the outcome and the remark.
class DeviceDetailCell : public TableViewCell
{
    Q_OBJECT
public:
    static constexpr int minimumHeight = 120;

    explicit DeviceDetailCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    void updateWithInfo(const QJsonObject& info);
    // The row a record needs: its remark measured in the remark's font within `width`, below the fixed
    // lines, never less than minimumHeight.
    static int heightForContents(const QString& contents, int width);

    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* descLabel() const { return m_descLabel; }
    QLabel* outDateLabel() const { return m_outDateLabel; }

protected:
    void layoutSubviews() override;

private:
    QLabel* m_nameLabel;
    QLabel* m_timeLabel;
    QLabel* m_statusLabel;
    QLabel* m_descLabel;
    QLabel* m_outDateLabel;
    QList<QLabel*> m_captions;
};
