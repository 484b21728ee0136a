#pragma once

#include <QString>
#include <QUrl>

// Phone calls, as a phone offers them: the platform's own confirmation ("拨打 %1？", "取消"/"拨打"), then a
// "tel:" address of the number handed to the desktop; when nothing there takes phone calls, the user is told
// the number to dial instead. Only digits and "+*#-" of the number are kept, so text from elsewhere cannot
// turn into another kind of address, and an extension ("13800000001;ext=9", "010-8888 转 8", or after ",",
// "p", "w", "x") is not glued onto the number: the number up to the extension is dialled.
class PhoneDialer
{
public:
    // The number up to its extension, with everything but digits and "+*#-" dropped.
    static QString filteredNumber(const QString& number);
    // Offers a call of the filtered number (asynchronous: the confirmation is an alert). False, after telling
    // the user so, when nothing dialable is left.
    static bool dial(const QString& number);

    static QString confirmText(const QString& number);
    static QString noDiallerText(const QString& number);
    static QString notDialableText();

    // Tests: the desktop is never asked; `taken` is whether something takes the address (true by default).
    static void setTestMode(bool on);
    static void setTestCallsTaken(bool taken);
    // The address of the last call offered (its confirmation shown), and of the last one handed on.
    static QUrl lastAddress();
    static QUrl handedAddress();
    static void clearLastAddress();
};
