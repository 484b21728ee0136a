#pragma once

#include "platform/TableViewCell.h"

#include <QString>

class QLabel;
class QPushButton;

// A row of the person pickers: a round photo at the left, the name after it, and (on the multiple-choice
// picker) a check button as wide and high as the row at the right edge.
class PersonCell : public TableViewCell
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 60;

    explicit PersonCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    QLabel* photoView() const { return m_photo; }
    QPushButton* checkButton() const { return m_check; }
    // Shows the photo of a server-relative path ("defaultIcon" until it arrives); an absent path hides it.
    void setPhotoPath(const QString& path, bool shown);
    void setChecked(bool checked);
    void setCheckShown(bool shown);

protected:
    void layoutSubviews() override;

private:
    QLabel* m_photo;
    QPushButton* m_check;
};
