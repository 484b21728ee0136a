/*
 * The first step of password recovery. The screen builds the number and code fields, the code
 * button with its countdown, and a "下一步" button. The code button checks the number, starts the
 * countdown and asks for a code; "下一步" commits the typed code to SmsCodeService. A right code
 * opens ResetPasswordViewController for codePhone, which is the number the last code went to, not
 * the number now in the field. Presses on the screen are swallowed, and a release ends editing.
 */
#include "app/accounts/FindPasswordViewController.h"

#include "Common/FunctionManager.h"
#include "app/accounts/AccountForm.h"
#include "app/accounts/CodeCountdown.h"
#include "app/accounts/ResetPasswordViewController.h"
#include "platform/Alert.h"
#include "platform/Keyboard.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/SmsCodeService.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {
const QString kBusyText = QStringLiteral("请稍候...");
} // namespace

FindPasswordViewController::FindPasswordViewController(QWidget* parent) : CodeFormScreen(parent) {}

void FindPasswordViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("找回密码"));

    m_phoneField =
        AccountForm::makeField(this, QRect(20, 24, 280, 44), QStringLiteral("请输入注册时的手机号"));
    m_phoneField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_codeField = AccountForm::makeField(this, QRect(20, 80, 170, 44), QStringLiteral("请输入验证码"));
    m_codeField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_requestCodeBtn =
        AccountForm::makeCodeButton(this, QRect(200, 80, 100, 44), QStringLiteral("获取验证码"));
    m_submitBtn = AccountForm::makeMainButton(this, QRect(20, 148, 280, 44), QStringLiteral("下一步"));
    // The countdown ends in the same grey (128, 128, 128) that it uses while counting.
    m_countdown = new CodeCountdown(this, m_requestCodeBtn, QColor(128, 128, 128));

    connect(m_requestCodeBtn, &QPushButton::clicked, this, &FindPasswordViewController::requestCode);
    connect(m_submitBtn, &QPushButton::clicked, this, &FindPasswordViewController::submitAction);
    // Return in the number field moves to the code field. Return in the code field ends editing,
    // and setReturnKeySubmits links that field's return key to the submit button.
    connect(m_phoneField, &QLineEdit::returnPressed, this,
            [this] { m_codeField->setFocus(Qt::OtherFocusReason); });
    connect(m_codeField, &QLineEdit::returnPressed, this, [this] { AccountForm::endEditing(this); });
    Keyboard::setReturnKeySubmits(m_codeField, m_submitBtn);

    setTXBorder();
    setAutoKeyBoard(true);
}

void FindPasswordViewController::requestCode()
{
    const QString phone = m_phoneField->text();
    if (!checkPhone(phone))
        return;
    // The count starts with the asking; a sent code restarts it.
    m_countdown->start();
    sendCode(phone);
}

void FindPasswordViewController::sendCodeBack(int state)
{
    // On a sent code the focus moves to the code field before the base class restarts the
    // countdown.
    if (state == SmsCodeService::CodeSent)
        m_codeField->setFocus(Qt::OtherFocusReason);
    CodeFormScreen::sendCodeBack(state);
}

void FindPasswordViewController::submitAction()
{
    // The number is not checked here; goToModifyPasswordVC checks codePhone instead.
    ProgressHud::show(kBusyText);
    SmsCodeService::sharedService()->commitVerificationCode(
        m_codeField->text(), [self = QPointer(this)](int state) {
            if (!self)
                return;
            ProgressHud::dismiss();
            // Any state other than right or wrong only removes the overlay.
            if (state == SmsCodeService::CodeRight)
                self->goToModifyPasswordVC();
            else if (state == SmsCodeService::CodeWrong)
                Alert::showAlert(QString(), QStringLiteral("验证码错误，请重试"), QStringLiteral("好的"), {});
        });
}

void FindPasswordViewController::goToModifyPasswordVC()
{
    // codePhone stays empty until a code has been sent, so without one this check fails and shows
    // the phone error.
    if (!checkPhone(codePhone()))
        return;
    auto* reset = new ResetPasswordViewController;
    reset->setPhone(codePhone());
    // With no navigation stack the new screen is deleted so that it is not left without an owner.
    if (NavigationController* nav = navigationController())
        nav->push(reset, true);
    else
        delete reset;
}

void FindPasswordViewController::mousePressEvent(QMouseEvent* event)
{
    // Accepted so that the press does not pass on to the parent widget.
    event->accept();
}

void FindPasswordViewController::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    AccountForm::endEditing(this);
}
