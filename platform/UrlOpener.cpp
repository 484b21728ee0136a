/*
 * Checks addresses before they reach QDesktopServices: open() passes only valid http and https
 * addresses with a host, openComposer() only valid sms and mailto ones. In test mode both record
 * the address in file-level state and return the set result instead of opening anything.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace {
bool s_testMode = false;
bool s_testSucceeds = true;
QUrl s_lastAddress;
} // namespace

bool UrlOpener::canOpen(const QUrl& address)
{
    // A host is required, so an address such as "https:" alone is refused.
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool UrlOpener::open(const QUrl& address)
{
    if (!canOpen(address))
        return false;
    // The check comes first, so a refused address is neither recorded nor answered with the test
    // result.
    if (s_testMode) {
        s_lastAddress = address;
        return s_testSucceeds;
    }
    return QDesktopServices::openUrl(address);
}

bool UrlOpener::canOpenComposer(const QUrl& address)
{
    // Composer addresses need no host: "mailto:" and "sms:" carry their recipient in the path.
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == QLatin1String("sms") || scheme == QLatin1String("mailto"));
}

bool UrlOpener::openComposer(const QUrl& address)
{
    if (!canOpenComposer(address))
        return false;
    if (s_testMode) {
        s_lastAddress = address;
        return s_testSucceeds;
    }
    return QDesktopServices::openUrl(address);
}

void UrlOpener::setTestMode(bool on)
{
    s_testMode = on;
}
void UrlOpener::setTestOpensSucceed(bool succeed)
{
    s_testSucceeds = succeed;
}
QUrl UrlOpener::lastAddress()
{
    return s_lastAddress;
}
void UrlOpener::clearLastAddress()
{
    s_lastAddress = QUrl();
}
