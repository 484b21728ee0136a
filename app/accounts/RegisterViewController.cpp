/*
 * Drives the registration form. viewDidLoad builds and wires the fields and buttons, and
 * requestCode checks the number and calls sendCode. registeAction shows the busy HUD and accepts
 * the code, either because it matches the master code or through the SMS service. contiueRegiste
 * then checks the passwords and sends the registration, and registeBack reports the server's
 * answer and goes back. Asynchronous callbacks hold a QPointer to the screen, so a screen closed
 * mid-request is not touched.
 */
#include "app/accounts/RegisterViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "app/accounts/AccountForm.h"
#include "app/accounts/CodeCountdown.h"
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/Keyboard.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/SmsCodeService.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {
// Used by both the HUD shown while the code is checked and the blocking HUD shown while the
// registration request runs.
const QString kBusyText = QStringLiteral("注册中,请稍候...");
} // namespace

RegisterViewController::RegisterViewController(QWidget* parent) : CodeFormScreen(parent) {}

void RegisterViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("注册"));

    m_phoneField = AccountForm::makeField(this, QRect(20, 24, 280, 44), QStringLiteral("请输入手机号"));
    m_phoneField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_codeField = AccountForm::makeField(this, QRect(20, 80, 170, 44), QStringLiteral("请输入验证码"));
    m_codeField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_requestCodeBtn =
        AccountForm::makeCodeButton(this, QRect(200, 80, 100, 44), QStringLiteral("获取验证码"));
    m_passwordField1 = AccountForm::makeField(this, QRect(20, 136, 280, 44),
                                              QStringLiteral("请输入6-20位字母或数字密码"), true);
    m_passwordField2 =
        AccountForm::makeField(this, QRect(20, 192, 280, 44), QStringLiteral("请再次输入密码"), true);
    m_registerBtn = AccountForm::makeMainButton(this, QRect(20, 260, 280, 44), QStringLiteral("注册"));
    m_countdown = new CodeCountdown(this, m_requestCodeBtn, Qt::white);

    connect(m_requestCodeBtn, &QPushButton::clicked, this, &RegisterViewController::requestCode);
    connect(m_registerBtn, &QPushButton::clicked, this, &RegisterViewController::registeAction);
    // Each field is captured so one handler serves all four; textFieldShouldReturn decides where
    // focus goes next.
    for (QLineEdit* field : {m_phoneField, m_codeField, m_passwordField1, m_passwordField2})
        connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
    // On the second password field, the return key also submits through the register button.
    Keyboard::setReturnKeySubmits(m_passwordField2, m_registerBtn);

    setTXBorder();
    setAutoKeyBoard(true);
}

void RegisterViewController::requestCode()
{
    AccountForm::endEditing(this);
    const QString phone = m_phoneField->text();
    // No code is sent for a number that checkPhone rejects.
    if (!checkPhone(phone))
        return;
    sendCode(phone);
}

void RegisterViewController::registeAction()
{
    const QString code = m_codeField->text();
    // The HUD goes up before the check, so both the master-code path and the asynchronous SMS path
    // start with it shown.
    ProgressHud::show(kBusyText);
    const QString master = BuildSettings::masterVerifyCode();
    // An empty setting lets no code through, not even an empty one.
    if (!master.isEmpty() && code == master) {
        // On this path no SMS bound a number to the code, so the number field's current text is
        // registered.
        contiueRegiste(m_phoneField->text());
        return;
    }
    // The QPointer guard drops the answer if the screen was closed before the service replied.
    SmsCodeService::sharedService()->commitVerificationCode(code, [self = QPointer(this)](int state) {
        if (!self)
            return;
        if (state == SmsCodeService::CodeRight) {
            // codePhone is used rather than the field, so editing the number after the code was
            // sent cannot register a different number.
            self->contiueRegiste(self->codePhone());
        } else if (state == SmsCodeService::CodeWrong) {
            ProgressHud::dismiss();
            Alert::showAlert(QString(), QStringLiteral("验证码错误，请重试"), QStringLiteral("好的"), {});
        } else {
            // The check could not be made: nothing to tell, but the spinner must not stay.
            ProgressHud::dismiss();
        }
    });
}

void RegisterViewController::contiueRegiste(const QString& phone)
{
    const QString password = m_passwordField1->text();
    // Checked again here because the master-code path reaches this point without requestCode
    // having run.
    if (!checkPhone(phone))
        return;
    // A length of 5 or less fails, so 6 is the minimum: "abc12" stops here, while "abc123" goes on
    // to the format check.
    if (password.size() <= 5) {
        ProgressHud::showError(QStringLiteral("请输入6位以上的密码"));
        return;
    }
    if (!FunctionManager::validatePassword(password)) {
        ProgressHud::showError(QStringLiteral("请输入正确的密码"));
        return;
    }
    // The match is checked only after the format checks, so a mismatch is reported only for an
    // otherwise acceptable password.
    if (m_passwordField2->text() != password) {
        ProgressHud::showError(QStringLiteral("密码不一致,请重新输入"));
        return;
    }
    AccountForm::endEditing(this);
    // The blocking HUD keeps a second tap from sending the registration twice while the request
    // runs.
    ProgressHud::showBlocking(kBusyText);
    NetDataManager::sharedInstance()->registeWithUserName(
        phone, password, [self = QPointer(this)](const QJsonObject& reply) {
            if (self) {
                self->registeBack(reply);
                return;
            }
            // The screen is gone: the message still shows.
            const QString result = textOf(reply.value(QStringLiteral("Result")));
            if (FunctionManager::successCodeOf(reply) == 1)
                ProgressHud::showSuccess(result);
            else
                ProgressHud::showError(result);
        });
}

void RegisterViewController::registeBack(const QJsonObject& reply)
{
    const QString result = textOf(reply.value(QStringLiteral("Result")));
    // Only 1 is a registration: -1, -2 or a missing value are refusals, whatever their truth reading.
    if (FunctionManager::successCodeOf(reply) != 1) {
        ProgressHud::showError(result);
        return;
    }
    ProgressHud::showSuccess(result);
    // The screen pops back one level only when a navigation controller exists; otherwise the
    // success message shows and the screen stays.
    if (NavigationController* nav = navigationController())
        nav->pop(true);
}

bool RegisterViewController::textFieldShouldReturn(QLineEdit* textField)
{
    // Focus order is phone, code, first password, second password; return on the last field, or on
    // any other field, ends editing.
    if (textField == m_phoneField)
        m_codeField->setFocus(Qt::OtherFocusReason);
    else if (textField == m_codeField)
        m_passwordField1->setFocus(Qt::OtherFocusReason);
    else if (textField == m_passwordField1)
        m_passwordField2->setFocus(Qt::OtherFocusReason);
    else
        AccountForm::endEditing(this);
    return true;
}

void RegisterViewController::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes this widget the mouse grabber in Qt, so the matching release also
    // arrives here.
    event->accept();
}

void RegisterViewController::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // A tap on the background ends editing.
    AccountForm::endEditing(this);
}
