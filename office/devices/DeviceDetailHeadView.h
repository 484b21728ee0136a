/*
 * Declares the device summary header: a fixed-height panel whose labels are exposed for reading
 * and are filled by updateWithInfo() from one device row.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QWidget>

class QLabel;

// The summary of one device above its maintenance records and above the maintenance entry.
class DeviceDetailHeadView : public QWidget
{
    Q_OBJECT
public:
    // The fixed height the constructor applies; it fits the name row and the eight detail rows
    // laid out in resizeEvent().
    static constexpr int viewHeight = 226;

    explicit DeviceDetailHeadView(QWidget* parent = nullptr);

    void updateWithInfo(const QJsonObject& info);

    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* typeLabel() const { return m_typeLabel; }
    QLabel* courtLabel() const { return m_courtLabel; }
    QLabel* deviceStatusLabel() const { return m_deviceStatusLabel; }
    QLabel* mainStatusLabel() const { return m_mainStatusLabel; }
    QLabel* mainResultLabel() const { return m_mainResultLabel; }
    QLabel* oldTimeLabel() const { return m_oldTimeLabel; }
    QLabel* nextTimeLabel() const { return m_nextTimeLabel; }
    QLabel* cycleLabel() const { return m_cycleLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_nameLabel;
    QLabel* m_typeLabel;
    QLabel* m_courtLabel;
    QLabel* m_deviceStatusLabel;
    QLabel* m_mainStatusLabel;
    QLabel* m_mainResultLabel;
    QLabel* m_oldTimeLabel;
    QLabel* m_nextTimeLabel;
    QLabel* m_cycleLabel;
    // Parallel to m_values: entry i of each is the caption and value of one row.
    QList<QLabel*> m_captions;
    QList<QLabel*> m_values;
};
