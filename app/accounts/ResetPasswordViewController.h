#pragma once

#include "Common/views/SuperViewController.h"

#include <QJsonObject>

class QLineEdit;
class QPushButton;

// The second step of password recovery: the new password, twice, for the number proved on the screen
// before. A successful reset returns to the first login screen on the stack.
class ResetPasswordViewController : public SuperViewController
{
    Q_OBJECT
public:
    explicit ResetPasswordViewController(QWidget* parent = nullptr);

    // The verified number; set before the push.
    QString phone() const { return m_phone; }
    void setPhone(const QString& phone) { m_phone = phone; }

    QLineEdit* password1() const { return m_password1; }
    QLineEdit* password2() const { return m_password2; }
    QPushButton* submitBtn() const { return m_submitBtn; }

public slots:
    void submitAction();
    void resetBack(const QJsonObject& reply);
    bool textFieldShouldReturn(QLineEdit* textField);

protected:
    void viewDidLoad() override;

private:
    QString m_phone;
    QLineEdit* m_password1 = nullptr;
    QLineEdit* m_password2 = nullptr;
    QPushButton* m_submitBtn = nullptr;
};
