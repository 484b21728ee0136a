#pragma once

#include <QString>
#include <QUrl>

// Phone calls: a "tel:" address of the number, handed to the system, which asks before dialling. Only
// digits and "+*#-" of the number are kept, so text from elsewhere cannot turn into another kind of address.
class PhoneDialer
{
public:
    // The number with everything but digits and "+*#-" dropped.
    static QString filteredNumber(const QString& number);
    // Dials the filtered number; false (and nothing happens) when nothing is left of it.
    static bool dial(const QString& number);

    // Tests: record the address instead of handing it to the system.
    static void setTestMode(bool on);
    static QUrl lastAddress();
    static void clearLastAddress();
};
