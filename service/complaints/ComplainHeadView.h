#pragma once

#include "service/complaints/ComplainsContentView.h"

#include <QLabel>
#include <QPushButton>

// The head of a complaint, consultation or other request as the property staff see it: when it was sent,
// the resident's house, name and phone number with a call button, the text and the photos.
class ComplainHeadView : public ComplainsContentView
{
    Q_OBJECT
public:
    explicit ComplainHeadView(QWidget* parent = nullptr);

    void updateWithInfo(const QJsonObject& info) override;
    // The row last shown, kept by the view itself: the call reads its number again.
    QJsonObject complainInfo() const { return m_info; }

    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* phoneLabel() const { return m_phoneLabel; }
    QPushButton* callButton() const { return m_callButton; }

public slots:
    void makeCall();

private:
    QLabel* m_nameLabel;
    QLabel* m_phoneLabel;
    QPushButton* m_callButton;
};
