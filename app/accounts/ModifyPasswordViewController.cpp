/*
 * Handles the signed-in resident's password change. viewDidLoad builds three password fields and a
 * submit button through AccountForm. modifyAction checks the old password with FunctionManager and
 * the new pair with AccountForm, then sends both through NetDataManager. changeBack runs only
 * while the screen still exists; once AccountForm::passwordChanged accepts the reply, it copies
 * the new password into the shared UserInfo, clears the fields, saves the record and pops the
 * screen.
 */
#include "app/accounts/ModifyPasswordViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "app/accounts/AccountForm.h"
#include "platform/Keyboard.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"

#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>

namespace {
// Same category name as the login screen.
Q_LOGGING_CATEGORY(lcModifyPassword, "kestrune.app")
} // namespace

ModifyPasswordViewController::ModifyPasswordViewController(QWidget* parent) : SuperViewController(parent) {}

void ModifyPasswordViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("密码修改"));

    m_oldPassField =
        AccountForm::makeField(this, QRect(20, 24, 280, 44), QStringLiteral("请输入原密码"), true);
    m_newPassField1 = AccountForm::makeField(this, QRect(20, 80, 280, 44),
                                             QStringLiteral("请输入6-20位字母或数字新密码"), true);
    m_newPassField2 =
        AccountForm::makeField(this, QRect(20, 136, 280, 44), QStringLiteral("请再次输入新密码"), true);
    m_modifyBtn = AccountForm::makeMainButton(this, QRect(20, 204, 280, 44), QStringLiteral("确认修改"));
    connect(m_modifyBtn, &QPushButton::clicked, this, &ModifyPasswordViewController::modifyAction);
    for (QLineEdit* field : {m_oldPassField, m_newPassField1, m_newPassField2})
        connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
    Keyboard::setReturnKeySubmits(m_newPassField2, m_modifyBtn);

    setTXBorder();
    setAutoKeyBoard(true);
}

void ModifyPasswordViewController::modifyAction()
{
    const QString oldPass = m_oldPassField->text();
    const QString newPass = m_newPassField1->text();
    // The old password is checked first, so when both are wrong only its message shows.
    if (!FunctionManager::validatePassword(oldPass)) {
        ProgressHud::showError(QStringLiteral("请输入合法的密码"));
        return;
    }
    if (!AccountForm::checkNewPassword(newPass, m_newPassField2->text(),
                                       QStringLiteral("请输入合法的新密码")))
        return;
    // Editing ends before the blocking overlay goes up.
    AccountForm::endEditing(this);
    ProgressHud::showBlocking(QStringLiteral("修改中,请稍候..."));
    NetDataManager::sharedInstance()->modifyPassWithOldPass(
        oldPass, newPass, [self = QPointer(this)](const QJsonObject& reply) {
            // A reply that arrives after the screen is destroyed is dropped.
            if (self)
                self->changeBack(reply);
        });
}

void ModifyPasswordViewController::changeBack(const QJsonObject& reply)
{
    // The reply check receives the navigation controller to act on; a false result leaves the
    // fields and the record untouched.
    if (!AccountForm::passwordChanged(reply, navigationController()))
        return;
    UserInfo& user = ModelsManager::sharedInstance()->userInfo();
    // Copied before the fields are cleared below; reversing the order would store an empty
    // password.
    user.password = m_newPassField1->text();
    for (QLineEdit* field : {m_oldPassField, m_newPassField1, m_newPassField2})
        field->clear();
    // The store puts the password into the credential store, never into its tables.
    if (!SQLiteManager::sharedInstance()->saveUser(user))
        qCWarning(lcModifyPassword) << "the changed password could not be stored";
    // Popped without the base screen's back, which would take the success message away with the overlay.
    if (NavigationController* nav = navigationController())
        nav->pop(true);
}

bool ModifyPasswordViewController::textFieldShouldReturn(QLineEdit* textField)
{
    // Always returns true. Return moves from the old password to the first new field, then to the
    // second; on the last field, editing ends.
    if (textField == m_oldPassField)
        m_newPassField1->setFocus(Qt::OtherFocusReason);
    else if (textField == m_newPassField1)
        m_newPassField2->setFocus(Qt::OtherFocusReason);
    else
        AccountForm::endEditing(this);
    return true;
}

void ModifyPasswordViewController::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void ModifyPasswordViewController::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // A touch ending on the screen itself closes the keyboard.
    AccountForm::endEditing(this);
}
