#pragma once

#include <QRect>
#include <QString>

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

} // namespace AccountForm
