#include "app/accounts/FindPasswordViewController.h"

#include "Common/FunctionManager.h"
#include "app/accounts/AccountForm.h"
#include "app/accounts/CodeCountdown.h"
#include "app/accounts/ResetPasswordViewController.h"
#include "platform/Alert.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/SmsCodeService.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {
const QString kZone = QStringLiteral("86");
const QString kBusyText = QStringLiteral("请稍候...");
constexpr int kSentMessageMs = 1500;
} // namespace

FindPasswordViewController::FindPasswordViewController(QWidget* parent) : SuperViewController(parent) {}

QTimer* FindPasswordViewController::timer() const
{
    return m_countdown ? m_countdown->timer() : nullptr;
}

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
    m_countdown = new CodeCountdown(this, m_requestCodeBtn, QColor(128, 128, 128));

    connect(m_requestCodeBtn, &QPushButton::clicked, this, &FindPasswordViewController::requestCode);
    connect(m_submitBtn, &QPushButton::clicked, this, &FindPasswordViewController::submitAction);
    connect(m_phoneField, &QLineEdit::returnPressed, this,
            [this] { m_codeField->setFocus(Qt::OtherFocusReason); });
    connect(m_codeField, &QLineEdit::returnPressed, this, [this] { AccountForm::endEditing(this); });

    setTXBorder();
    setAutoKeyBoard(true);
}

void FindPasswordViewController::requestCode()
{
    const QString phone = m_phoneField->text();
    if (!FunctionManager::validatePhone(phone)) {
        ProgressHud::showError(QStringLiteral("请输入正确的手机号"));
        return;
    }
    m_countdown->start();
    ProgressHud::show(kBusyText);
    SmsCodeService::sharedService()->getVerificationCode(phone, kZone,
                                                         [self = QPointer(this), phone](int state) {
                                                             if (!self)
                                                                 return;
                                                             // Only a number that a code really went to may
                                                             // have its password reset with that code.
                                                             if (state == SmsCodeService::CodeSent)
                                                                 self->m_codePhone = phone;
                                                             self->sendCodeBack(state);
                                                         });
}

void FindPasswordViewController::sendCodeBack(int state)
{
    switch (state) {
    case SmsCodeService::CodeSent:
        m_codeField->setFocus(Qt::OtherFocusReason);
        // From the moment of the answer: back to "60s" on the running timer.
        m_countdown->start();
        ProgressHud::showSuccess(QStringLiteral("短信已发送"), kSentMessageMs);
        return;
    case SmsCodeService::SendFailed:
    case SmsCodeService::SendRefused:
        ProgressHud::dismiss();
        Alert::showAlert(QString(), QStringLiteral("获取错误，请稍候重试"), QStringLiteral("好的"), {});
        return;
    case SmsCodeService::SendTooOften:
        ProgressHud::dismiss();
        Alert::showAlert(QString(), QStringLiteral("操作太频繁，请稍候重试"), QStringLiteral("好的"), {});
        return;
    default:
        ProgressHud::dismiss();
        return;
    }
}

void FindPasswordViewController::update()
{
    m_countdown->update();
}

void FindPasswordViewController::submitAction()
{
    ProgressHud::show(kBusyText);
    SmsCodeService::sharedService()->commitVerificationCode(
        m_codeField->text(), [self = QPointer(this)](int state) {
            if (!self)
                return;
            ProgressHud::dismiss();
            if (state == SmsCodeService::CodeRight)
                self->goToModifyPasswordVC();
            else if (state == SmsCodeService::CodeWrong)
                Alert::showAlert(QString(), QStringLiteral("验证码错误，请重试"), QStringLiteral("好的"), {});
        });
}

void FindPasswordViewController::goToModifyPasswordVC()
{
    if (!FunctionManager::validatePhone(m_codePhone)) {
        ProgressHud::showError(QStringLiteral("请输入正确的手机号"));
        return;
    }
    auto* reset = new ResetPasswordViewController;
    reset->setPhone(m_codePhone);
    if (NavigationController* nav = navigationController())
        nav->push(reset, true);
    else
        delete reset;
}

void FindPasswordViewController::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void FindPasswordViewController::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    AccountForm::endEditing(this);
}
