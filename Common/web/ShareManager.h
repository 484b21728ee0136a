#pragma once

#include "platform/ShareKit.h"

#include <QObject>
#include <QString>
#include <QVariant>

// Shares one piece of content (an image, a text and a page address) through the sharing kit's sheet, to
// QQ, WeChat friends, WeChat moments, SMS and mail, in that order. Each call builds its content afresh;
// the outcome of each target is logged, a success shown, and a failed mail explained. Main thread only.
class ShareManager : public QObject
{
    Q_OBJECT
public:
    static ShareManager* sharedInstance();

    // image: a QImage, an address text (http or https), or nothing (an invalid or empty value).
    void shareWithImage(const QVariant& image, const QString& andText, const QString& andURL);

    // The content shareWithImage hands to the kit, and the targets in the sheet's order.
    static ShareKit::Content contentWithImage(const QVariant& image, const QString& andText,
                                              const QString& andURL);
    static QList<ShareKit::Target> targets();

    // What the user sees and the log gets for a target's outcome.
    static void handleResult(ShareKit::Target target, ShareKit::State state, int errorCode,
                             const QString& errorDescription);

private:
    ShareManager() = default;
};
