#pragma once

#include <QJsonObject>
#include <QPushButton>

// A button that stands for a server row (a stored photo, say), carried in `info`.
class UIButtonCus : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    QJsonObject info() const { return m_info; }
    void setInfo(const QJsonObject& info) { m_info = info; }

private:
    QJsonObject m_info;
};
