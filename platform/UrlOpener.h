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

    // The system's message and mail composers: "sms:" and "mailto:" addresses that the app builds itself
    // (never addresses from server data or pages). False when nothing takes the address.
    static bool canOpenComposer(const QUrl& address);
    static bool openComposer(const QUrl& address);

    // Tests: record the address instead of handing it to the system.
    static void setTestMode(bool on);
    // Tests: what opening answers in test mode (true by default), as on a system with or without a handler.
    static void setTestOpensSucceed(bool succeed);
    static QUrl lastAddress();
    static void clearLastAddress();
};
