#pragma once

#include <QUrl>

// Opens web addresses in the system's browser. Only http and https are handed over: addresses come from
// server data and pages, and must not start other applications.
class UrlOpener
{
public:
    static bool canOpen(const QUrl& address);
    // False (and nothing happens) for an address that cannot be opened.
    static bool open(const QUrl& address);

    // Tests: record the address instead of handing it to the system.
    static void setTestMode(bool on);
    static QUrl lastAddress();
    static void clearLastAddress();
};
