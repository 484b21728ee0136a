#pragma once

#include <QString>
#include <QtGlobal>

// While one lives, any warning from Qt's painting, widget or layout code fails the running test: painting
// outside a paint event, a painter on a device that already has one, a widget or layout misused. Qt gives
// most of these no category of their own, so they are known by their text as well. The screen-test harness
// keeps one for each stage. Warnings made on other threads fail the test when the last guard goes.
class QtWarningGuard
{
public:
    QtWarningGuard();
    ~QtWarningGuard();
    QtWarningGuard(const QtWarningGuard&) = delete;
    QtWarningGuard& operator=(const QtWarningGuard&) = delete;

    // Whether a message is one the guard fails on.
    static bool isPaintingWidgetOrLayoutWarning(QtMsgType type, const char* category, const QString& message);
};
