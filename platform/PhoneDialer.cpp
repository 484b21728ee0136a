#include "platform/PhoneDialer.h"

#include <QDesktopServices>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcDialer, "kestrune.platform")

bool s_testMode = false;
QUrl s_lastAddress;
} // namespace

QString PhoneDialer::filteredNumber(const QString& number)
{
    QString kept;
    for (const QChar c : number) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || u == u'+' || u == u'*' || u == u'#' || u == u'-')
            kept += c;
    }
    return kept;
}

bool PhoneDialer::dial(const QString& number)
{
    const QString kept = filteredNumber(number);
    if (kept.isEmpty())
        return false;
    QUrl address;
    address.setScheme(QStringLiteral("tel"));
    address.setPath(kept);
    if (s_testMode) {
        s_lastAddress = address;
        return true;
    }
    if (!QDesktopServices::openUrl(address)) {
        qCInfo(lcDialer) << "no application takes phone calls";
        return false;
    }
    return true;
}

void PhoneDialer::setTestMode(bool on)
{
    s_testMode = on;
}
QUrl PhoneDialer::lastAddress()
{
    return s_lastAddress;
}
void PhoneDialer::clearLastAddress()
{
    s_lastAddress = QUrl();
}
