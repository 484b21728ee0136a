#pragma once

#include "Common/views/SuperViewController.h"

class CodeCountdown;
class QLineEdit;
class QPushButton;
class QTimer;

// The first step of password recovery: the mobile number is proved with an SMS code, then the reset screen
// opens for the number the code went to. The code button starts its countdown as soon as a valid number is
// given, before the service answers; a code that was sent restarts it from 60.
class FindPasswordViewController : public SuperViewController
{
    Q_OBJECT
public:
    explicit FindPasswordViewController(QWidget* parent = nullptr);

    QLineEdit* phoneField() const { return m_phoneField; }
    QLineEdit* codeField() const { return m_codeField; }
    QPushButton* requestCodeBtn() const { return m_requestCodeBtn; }
    QPushButton* submitBtn() const { return m_submitBtn; }
    CodeCountdown* countdown() const { return m_countdown; }
    QTimer* timer() const;
    // The number the last code was sent to; empty until a code went out.
    QString codePhone() const { return m_codePhone; }

public slots:
    void requestCode();
    void sendCodeBack(int state);
    void update();
    void submitAction();
    void goToModifyPasswordVC();

protected:
    void viewDidLoad() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLineEdit* m_phoneField = nullptr;
    QLineEdit* m_codeField = nullptr;
    QPushButton* m_requestCodeBtn = nullptr;
    QPushButton* m_submitBtn = nullptr;
    CodeCountdown* m_countdown = nullptr;
    QString m_codePhone;
};
