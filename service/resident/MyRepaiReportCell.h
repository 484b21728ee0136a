#pragma once

#include "platform/TableViewCell.h"

class QLabel;

// A request row: the description, the filing time, the state and the number. The lists fill it.
class MyRepaiReportCell : public TableViewCell
{
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("MyRepaiReportCell");

    MyRepaiReportCell();

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* noLabel() const { return m_noLabel; }

protected:
    void layoutSubviews() override;

private:
    QLabel* m_titleLabel;
    QLabel* m_timeLabel;
    QLabel* m_statusLabel;
    QLabel* m_noLabel;
};
