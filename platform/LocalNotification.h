#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// A notification the app schedules on the device itself (no server involved). When it fires while the app
// is in front, the application hands it to its delegate instead of showing it.
struct LocalNotification
{
    QString alertTitle;
    QString alertBody;
    QDateTime fireDate;
    QVariantMap userInfo;
    // The icon badge to set when it fires; 0 leaves the badge alone.
    int applicationIconBadgeNumber = 0;

    friend bool operator==(const LocalNotification&, const LocalNotification&) = default;
};
