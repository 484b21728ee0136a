/*
 * SMS-code steps shared by the account forms. checkPhone validates the number, sendCode asks
 * SmsCodeService for a code under the busy overlay, and the service's answer comes back to
 * sendCodeBack, which restarts the countdown or reports the failure. m_codePhone keeps the number
 * of the last code that went out. A subclass must create m_countdown before update or sendCodeBack
 * runs, because both use it without a null check.
 */
#include "app/accounts/CodeFormScreen.h"

#include "Common/FunctionManager.h"
#include "app/accounts/CodeCountdown.h"
#include "platform/Alert.h"
#include "platform/ProgressHud.h"
#include "platform/SmsCodeService.h"

#include <QPointer>

namespace {
const QString kZone = QStringLiteral("86");
constexpr int kSentMessageMs = 1500;
} // namespace

QTimer* CodeFormScreen::timer() const
{
    // nullptr both before the countdown is made and while it is stopped.
    return m_countdown ? m_countdown->timer() : nullptr;
}

void CodeFormScreen::update()
{
    m_countdown->update();
}

bool CodeFormScreen::checkPhone(const QString& phone)
{
    if (FunctionManager::validatePhone(phone))
        return true;
    ProgressHud::showError(QStringLiteral("请输入正确的手机号"));
    return false;
}

void CodeFormScreen::sendCode(const QString& phone)
{
    ProgressHud::show(QStringLiteral("请稍候..."));
    SmsCodeService::sharedService()->getVerificationCode(phone, kZone,
                                                         [self = QPointer(this), phone](int state) {
                                                             if (!self)
                                                                 return;
                                                             // Only a number that a code really went to may
                                                             // go on with that code.
                                                             if (state == SmsCodeService::CodeSent)
                                                                 self->m_codePhone = phone;
                                                             self->sendCodeBack(state);
                                                         });
}

void CodeFormScreen::sendCodeBack(int state)
{
    switch (state) {
    case SmsCodeService::CodeSent:
        // From the moment of the answer: back to "60s" on a running timer.
        m_countdown->start();
        // The message replaces the busy overlay and stays its time.
        ProgressHud::showSuccess(QStringLiteral("短信已发送"), kSentMessageMs);
        return;
    // A failed send and a refused send show the same alert, with no title and a single button.
    case SmsCodeService::SendFailed:
    case SmsCodeService::SendRefused:
        ProgressHud::dismiss();
        Alert::showAlert(QString(), QStringLiteral("获取错误，请稍候重试"), QStringLiteral("好的"), {});
        return;
    case SmsCodeService::SendTooOften:
        ProgressHud::dismiss();
        Alert::showAlert(QString(), QStringLiteral("操作太频繁，请稍候重试"), QStringLiteral("好的"), {});
        return;
    // Any other state only removes the overlay, with no message and no change to the countdown.
    default:
        ProgressHud::dismiss();
        return;
    }
}
