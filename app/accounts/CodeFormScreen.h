#pragma once

#include "Common/views/SuperViewController.h"

#include <QString>

class CodeCountdown;
class QLineEdit;
class QPushButton;
class QTimer;

// A form that proves a mobile number with an SMS code (zone "86"): the number field, the code field, the
// code button with its resend countdown, and the number the last code really went to. The screen makes the
// fields and the countdown in its viewDidLoad and decides when the code is asked for.
class CodeFormScreen : public SuperViewController
{
    Q_OBJECT
public:
    using SuperViewController::SuperViewController;

    QLineEdit* phoneField() const { return m_phoneField; }
    QPushButton* requestCodeBtn() const { return m_requestCodeBtn; }
    CodeCountdown* countdown() const { return m_countdown; }
    // The countdown's timer; nullptr while no countdown runs.
    QTimer* timer() const;
    // The number the last code was sent to; empty until a code went out.
    QString codePhone() const { return m_codePhone; }

public slots:
    // The service's answer to a code request: a sent code restarts the countdown from 60 and says
    // "短信已发送"; a refusal is told in an alert; anything else just ends the busy overlay.
    virtual void sendCodeBack(int state);
    // One tick of the countdown.
    void update();

protected:
    // False, after "请输入正确的手机号", when `phone` is no mobile number.
    static bool checkPhone(const QString& phone);
    // Asks for a code to `phone` under the busy overlay; the answer reaches sendCodeBack while the screen
    // lives.
    void sendCode(const QString& phone);

    QLineEdit* m_phoneField = nullptr;
    QLineEdit* m_codeField = nullptr;
    QPushButton* m_requestCodeBtn = nullptr;
    CodeCountdown* m_countdown = nullptr;

private:
    QString m_codePhone;
};
