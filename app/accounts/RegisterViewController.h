#pragma once

#include "app/accounts/CodeFormScreen.h"

#include <QJsonObject>

// A new resident's account: the mobile number is proved with an SMS code (zone "86"), then the number and
// the password go to the server. A successful registration goes back to the login screen, where the user
// signs in. The number registered is the one the verified code was sent to, whatever the number field says
// afterwards; only a code equal to the build's master code (none by default) skips the SMS check, and then
// the number field's text is registered.
class RegisterViewController : public CodeFormScreen
{
    Q_OBJECT
public:
    explicit RegisterViewController(QWidget* parent = nullptr);

    QLineEdit* verfyCodeField() const { return m_codeField; }
    QLineEdit* passwordField1() const { return m_passwordField1; }
    QLineEdit* passwordField2() const { return m_passwordField2; }
    QPushButton* registerBtn() const { return m_registerBtn; }

public slots:
    void requestCode();
    void registeAction();
    void contiueRegiste(const QString& phone);
    bool textFieldShouldReturn(QLineEdit* textField);

protected:
    void viewDidLoad() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void registeBack(const QJsonObject& reply);

    QLineEdit* m_passwordField1 = nullptr;
    QLineEdit* m_passwordField2 = nullptr;
    QPushButton* m_registerBtn = nullptr;
};
