#pragma once

#include <QRect>
#include <QString>

class NavigationController;
class QJsonObject;
class QLineEdit;
class QPushButton;
class QWidget;

// The look shared by the account forms (registration, recovery, password change): white fields marked for
// the base screen's border, and the dark main button with rounded, clipped corners.
namespace AccountForm {

QLineEdit* makeField(QWidget* parent, const QRect& frame, const QString& placeholder, bool secret = false);
QPushButton* makeMainButton(QWidget* parent, const QRect& frame, const QString& title);
// The button that asks for an SMS code; its titles and title colour are the countdown's.
QPushButton* makeCodeButton(QWidget* parent, const QRect& frame, const QString& title);
// Takes the focus from the screen's fields and closes the keyboard.
void endEditing(QWidget* screen);

// A new password and its repeat: false, after `invalidText` (the password is not 6-20 letters or digits) or
// "两次的密码不一致", when they cannot be sent.
bool checkNewPassword(const QString& password, const QString& repeat, const QString& invalidText);
// The reply to a password change: true after its "Result" was shown as a success; otherwise false, after
// the login screen (-2) or the "Result" as an error.
bool passwordChanged(const QJsonObject& reply, NavigationController* nav);

} // namespace AccountForm
