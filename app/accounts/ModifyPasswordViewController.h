#pragma once

#include "Common/views/SuperViewController.h"

#include <QJsonObject>

class QLineEdit;
class QPushButton;

// The signed-in resident's password change: the old password once, the new one twice. On success the new
// password becomes the resident record's (kept in the credential store with the record) and the screen
// closes, leaving the server's message on show.
class ModifyPasswordViewController : public SuperViewController
{
    Q_OBJECT
public:
    explicit ModifyPasswordViewController(QWidget* parent = nullptr);

    QLineEdit* oldPassField() const { return m_oldPassField; }
    QLineEdit* newPassField1() const { return m_newPassField1; }
    QLineEdit* newPassField2() const { return m_newPassField2; }
    QPushButton* modifyBtn() const { return m_modifyBtn; }

public slots:
    void modifyAction();
    void changeBack(const QJsonObject& reply);
    bool textFieldShouldReturn(QLineEdit* textField);

protected:
    void viewDidLoad() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLineEdit* m_oldPassField = nullptr;
    QLineEdit* m_newPassField1 = nullptr;
    QLineEdit* m_newPassField2 = nullptr;
    QPushButton* m_modifyBtn = nullptr;
};
