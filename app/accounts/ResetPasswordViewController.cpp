/*
 * Collects and submits a new password for the number given by setPhone. submitAction validates
 * both entries through AccountForm::checkNewPassword, masks the screen and sends the reset.
 * resetBack, reached only while the screen still exists, lets AccountForm::passwordChanged judge
 * the reply and on success pops back to the first LoginViewController on the stack.
 */
#include "app/accounts/ResetPasswordViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "app/accounts/AccountForm.h"
#include "app/accounts/LoginViewController.h"
#include "platform/Keyboard.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"

#include <QLineEdit>
#include <QPushButton>

ResetPasswordViewController::ResetPasswordViewController(QWidget* parent) : SuperViewController(parent) {}

void ResetPasswordViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("设置密码"));

    m_password1 = AccountForm::makeField(this, QRect(20, 24, 280, 44),
                                         QStringLiteral("请输入6-20位字母或数字新密码"), true);
    m_password2 =
        AccountForm::makeField(this, QRect(20, 80, 280, 44), QStringLiteral("请再次输入新密码"), true);
    m_submitBtn = AccountForm::makeMainButton(this, QRect(20, 148, 280, 44), QStringLiteral("确定"));
    connect(m_submitBtn, &QPushButton::clicked, this, &ResetPasswordViewController::submitAction);
    // Return on the first field moves focus to the second; on the second it also submits through
    // the button.
    for (QLineEdit* field : {m_password1, m_password2})
        connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
    Keyboard::setReturnKeySubmits(m_password2, m_submitBtn);
    setTXBorder();
}

void ResetPasswordViewController::submitAction()
{
    const QString password = m_password1->text();
    if (!AccountForm::checkNewPassword(password, m_password2->text(), QStringLiteral("请输入正确的密码")))
        return;
    AccountForm::endEditing(this);
    // The reset changes the account: the mask keeps a second tap from sending it twice.
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    NetDataManager::sharedInstance()->resetPasswordWithPhone(
        m_phone, password, [self = QPointer(this)](const QJsonObject& reply) {
            // The reply is dropped if the screen closed while the request ran.
            if (self)
                self->resetBack(reply);
        });
}

void ResetPasswordViewController::resetBack(const QJsonObject& reply)
{
    // passwordChanged decides from the reply; when it reports no change, the screen stays as it
    // is.
    if (!AccountForm::passwordChanged(reply, navigationController()))
        return;
    NavigationController* nav = navigationController();
    // Without a navigation controller, or with no LoginViewController on its stack, nothing is
    // popped.
    if (LoginViewController* login = nav ? nav->firstOfClass<LoginViewController>() : nullptr)
        nav->popTo(login, true);
}

bool ResetPasswordViewController::textFieldShouldReturn(QLineEdit* textField)
{
    // Return on the first field moves focus to the second; any other field ends editing. The
    // method always returns true.
    if (textField == m_password1)
        m_password2->setFocus(Qt::OtherFocusReason);
    else
        AccountForm::endEditing(this);
    return true;
}
