#pragma once

#include "app/accounts/CodeFormScreen.h"

// The first step of password recovery: the mobile number is proved with an SMS code, then the reset screen
// opens for the number the code went to. The code button starts its countdown as soon as a valid number is
// given, before the service answers; a code that was sent restarts it from 60.
class FindPasswordViewController : public CodeFormScreen
{
    Q_OBJECT
public:
    explicit FindPasswordViewController(QWidget* parent = nullptr);

    QLineEdit* codeField() const { return m_codeField; }
    QPushButton* submitBtn() const { return m_submitBtn; }

public slots:
    void requestCode();
    void sendCodeBack(int state) override;
    void submitAction();
    void goToModifyPasswordVC();

protected:
    void viewDidLoad() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPushButton* m_submitBtn = nullptr;
};
