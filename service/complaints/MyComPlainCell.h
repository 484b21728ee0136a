#pragma once

#include "platform/TableViewCell.h"

class QLabel;

// A row of the complaint lists: the text of the request and when it was sent. The lists fill it.
class MyComPlainCell : public TableViewCell
{
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("MyComPlainCell");

    MyComPlainCell();

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* timeLabel() const { return m_timeLabel; }

protected:
    void layoutSubviews() override;

private:
    QLabel* m_titleLabel;
    QLabel* m_timeLabel;
};
