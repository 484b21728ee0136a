#pragma once

#include "Common/views/SuperViewController.h"

#include <QJsonObject>

class CodeCountdown;
class QLineEdit;
class QPushButton;
class QTimer;

// A new resident's account: the mobile number is proved with an SMS code (zone "86"), then the number and
// the password go to the server. A successful registration goes back to the login screen, where the user
// signs in. The number registered is the one the verified code was sent to, whatever the number field says
// afterwards; only a code equal to the build's master code (none by default) skips the SMS check, and then
// the number field's text is registered.
class RegisterViewController : public SuperViewController
{
    Q_OBJECT
public:
    explicit RegisterViewController(QWidget* parent = nullptr);

    QLineEdit* phoneField() const { return m_phoneField; }
    QLineEdit* verfyCodeField() const { return m_verfyCodeField; }
    QLineEdit* passwordField1() const { return m_passwordField1; }
    QLineEdit* passwordField2() const { return m_passwordField2; }
    QPushButton* requestCodeBtn() const { return m_requestCodeBtn; }
    QPushButton* registerBtn() const { return m_registerBtn; }
    CodeCountdown* countdown() const { return m_countdown; }
    // The countdown's timer; nullptr while no countdown runs.
    QTimer* timer() const;
    // The number the last code was sent to; empty until a code went out.
    QString codePhone() const { return m_codePhone; }

public slots:
    void requestCode();
    void sendCodeBack(int state);
    void update();
    void registeAction();
    void contiueRegiste(const QString& phone);
    bool textFieldShouldReturn(QLineEdit* textField);

protected:
    void viewDidLoad() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void registeBack(const QJsonObject& reply);

    QLineEdit* m_phoneField = nullptr;
    QLineEdit* m_verfyCodeField = nullptr;
    QLineEdit* m_passwordField1 = nullptr;
    QLineEdit* m_passwordField2 = nullptr;
    QPushButton* m_requestCodeBtn = nullptr;
    QPushButton* m_registerBtn = nullptr;
    CodeCountdown* m_countdown = nullptr;
    QString m_codePhone;
};
