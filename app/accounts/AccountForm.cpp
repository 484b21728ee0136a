/*
 * Builders and checks shared by the account forms. The factories style fields and buttons through
 * Palette style sheets, endEditing drops the focus and closes the keyboard, and the two guards
 * show a ProgressHud message and return false when a new password or a password-change reply
 * cannot go on. Each widget made is a child of the given parent, so it is deleted with that
 * parent.
 */
#include "app/accounts/AccountForm.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/views/SuperViewController.h"
#include "platform/Keyboard.h"
#include "platform/LineField.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"

#include <QJsonObject>

#include <QLineEdit>
#include <QPushButton>

namespace AccountForm {

QLineEdit* makeField(QWidget* parent, const QRect& frame, const QString& placeholder, bool secret)
{
    auto* field = new LineField(parent);
    field->setGeometry(frame);
    field->setPlaceholderText(placeholder);
    QFont font = field->font();
    font.setPixelSize(15);
    field->setFont(font);
    field->setClearButtonEnabled(true);
    field->setStyleSheet(Palette::sheet(QStringLiteral(
        "QLineEdit { background: white; border-radius: 4px; padding-left: 8px; color: @text; }")));
    // A secret field hides what is typed and asks the input method for no prediction and no
    // automatic capitals, so the password is neither suggested nor altered.
    if (secret) {
        field->setEchoMode(QLineEdit::Password);
        field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    }
    SuperViewController::markForBorder(field);
    return field;
}

QPushButton* makeMainButton(QWidget* parent, const QRect& frame, const QString& title)
{
    auto* button = new QPushButton(title, parent);
    button->setGeometry(frame);
    button->setCursor(Qt::PointingHandCursor);
    // Corner radius 5, contents clipped to it (a style-sheet radius clips the background).
    button->setStyleSheet(Palette::sheet(
        QStringLiteral("QPushButton { background: @ink; color: white; border: none; border-radius: 5px;"
                       " font-size: 17px; }"
                       "QPushButton:pressed { background: @inkPressed; }")));
    return button;
}

// No style sheet is set here, because a CodeCountdown on this button sets the button's title and
// style sheet itself.
QPushButton* makeCodeButton(QWidget* parent, const QRect& frame, const QString& title)
{
    auto* button = new QPushButton(title, parent);
    button->setGeometry(frame);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void endEditing(QWidget* screen)
{
    // A null screen, or one with no focused child, only closes the keyboard.
    if (QWidget* focused = screen ? screen->focusWidget() : nullptr)
        focused->clearFocus();
    Keyboard::endEditing();
}

bool checkNewPassword(const QString& password, const QString& repeat, const QString& invalidText)
{
    if (!FunctionManager::validatePassword(password)) {
        ProgressHud::showError(invalidText);
        return false;
    }
    if (repeat != password) {
        ProgressHud::showError(QStringLiteral("两次的密码不一致"));
        return false;
    }
    return true;
}

bool passwordChanged(const QJsonObject& reply, NavigationController* nav)
{
    const int code = FunctionManager::successCodeOf(reply);
    const QString result = textOf(reply.value(QStringLiteral("Result")));
    // -2 is tested before the "not 1" case, so that reply goes to the login screen on `nav`
    // instead of showing an error message.
    if (code == -2) {
        FunctionManager::sharedInstance()->goToLoginWithNav(nav);
        return false;
    }
    if (code != 1) {
        ProgressHud::showError(result);
        return false;
    }
    ProgressHud::showSuccess(result);
    return true;
}

} // namespace AccountForm
