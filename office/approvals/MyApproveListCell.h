#pragma once

#include "platform/TableViewCell.h"

#include <QJsonObject>

class QLabel;

// One approval of the lists: the flow's name and the creation time on top, the title below, the state on
// the right.
class MyApproveListCell : public TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("MyApproveListCell");

    explicit MyApproveListCell(const QString& reuseIdentifier = kIdentifier, QWidget* parent = nullptr);

    QLabel* typeLabel() const { return m_typeLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* descLabel() const { return m_descLabel; }
    QLabel* timeLabel() const { return m_timeLabel; }

    // Fills the labels from an approval row as the server sent it.
    void updateWithApprove(const QJsonObject& row);

protected:
    void layoutSubviews() override;

private:
    QLabel* m_typeLabel;
    QLabel* m_statusLabel;
    QLabel* m_descLabel;
    QLabel* m_timeLabel;
};
