#pragma once

#include "service/shared/RequestHeadView.h"

class QLabel;
class QPushButton;

// The head of a grab detail: when and by whom the request was filed, the resident's phone with a call
// button, the address, the number, the description and its photos.
class QiangDanDetailView : public RequestHeadView
{
    Q_OBJECT
public:
    explicit QiangDanDetailView(QWidget* parent = nullptr);

    void updateWithInfo(const QJsonObject& info) override;
    QJsonObject repairInfo() const { return m_info; }

    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* phoneLabel() const { return m_phoneLabel; }
    QLabel* addressLabel() const { return m_addressLabel; }
    QLabel* idLabel() const { return m_idLabel; }
    QPushButton* callButton() const { return m_callButton; }

public slots:
    // Dials the resident ("UserTel").
    void makeCall();

private:
    QLabel* m_timeLabel;
    QLabel* m_idLabel;
    QLabel* m_nameLabel;
    QLabel* m_phoneLabel;
    QPushButton* m_callButton;
    QLabel* m_addressLabel;
};
