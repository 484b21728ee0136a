#pragma once

#include "platform/TableViewCell.h"

class QLabel;

// A row of the worker's order list: the description, the time that matters for the row's tab, and the
// order number.
class WeiXiuCell : public TableViewCell
{
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("WeiXiuCell");

    WeiXiuCell();

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }

protected:
    void layoutSubviews() override;

private:
    QLabel* m_titleLabel;
    QLabel* m_timeLabel;
    QLabel* m_statusLabel;
};
