#pragma once

#include "platform/TableViewCell.h"

class QLabel;

// A request row of the office lists: the description, under it the filing time or the workers, and the
// request number. The lists fill it.
class FuWuCell : public TableViewCell
{
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("FuWuCell");

    FuWuCell();

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* subTitleLabel() const { return m_subTitleLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }

protected:
    void layoutSubviews() override;

private:
    QLabel* m_titleLabel;
    QLabel* m_subTitleLabel;
    QLabel* m_statusLabel;
};
