#pragma once

#include "platform/TableViewCell.h"

class QLabel;
class TableView;

// A list row with a title and, under it, a time in small grey type (the notices list).
class NoticesCell : public TableViewCell
{
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("NoticesCell");

    explicit NoticesCell(const QString& reuseIdentifier = identifier, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* timeLabel() const { return m_timeLabel; }

    // Lets the list build these cells for dequeueReusableCellWithIdentifier("NoticesCell").
    static void registerWithTableView(TableView* tableView);

protected:
    void layoutSubviews() override;

private:
    QLabel* m_titleLabel;
    QLabel* m_timeLabel;
};
