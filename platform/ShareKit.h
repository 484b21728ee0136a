#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// Our social-sharing kit: a share sheet over the key window (an action sheet) listing the targets in the
// order asked for, then the chosen target's hand-over. SMS and mail open the system's composers with a
// "sms:" or "mailto:" address; QQ and WeChat are apps that do not exist on this platform, so choosing
// them fails with NotInstalled. Each outcome reaches the result handler (on the main thread); cancelling
// the sheet reports nothing.
class ShareKit
{
public:
    enum class Target { QQ, WeChatSession, WeChatTimeline, SMS, Mail };
    enum class State { Begin, Success, Fail, Cancel };
    enum class Kind { Text, Image, WebPage };
    enum ErrorCode { NotInstalled = 1, CannotOpen = 2, NotConnected = 3 };

    // An image for a share: a picture (kept as PNG) or the address the kit loads it from. Only http and
    // https addresses are taken; any other makes no image.
    struct Image
    {
        QByteArray png;
        QUrl address;

        static Image fromImage(const QImage& image);
        static Image fromAddress(const QString& address);
        bool isNull() const { return png.isEmpty() && address.isEmpty(); }
        bool operator==(const Image&) const = default;
    };

    // What one target receives; fields left unset take the content's values.
    struct Entry
    {
        std::optional<QString> title;
        std::optional<QString> text;
        std::optional<QString> url;
        std::optional<Kind> kind;
        std::optional<Image> image;
        // Mail only (its body is the text, always plain).
        std::optional<QString> subject;
    };

    struct Content
    {
        QString text;
        QString defaultText; // used when text is empty
        QString title;
        QString url;
        QString description;
        Kind kind = Kind::Text;
        Image image;
        QMap<Target, Entry> entries;

        // The entry of a target with its unset fields filled from the content.
        Entry entryFor(Target target) const;
    };

    using ResultHandler =
        std::function<void(Target target, State state, int errorCode, const QString& errorDescription)>;

    // Start-up registration: the kit's application key, then each target the app enables (WeChat and QQ
    // with their own application keys). Until the kit is registered every target is handed over as asked;
    // once it is, a target that was not enabled fails with NotConnected.
    static void registerApp(const QString& appKey);
    static void connectMail();
    static void connectSMS();
    // Both WeChat targets (friends and moments).
    static void connectWeChat(const QString& appId);
    static void connectQQ(const QString& appKey);
    static bool isRegistered();
    static bool isConnected(Target target);
    // Forgets the registration (tests).
    static void resetRegistration();

    // Shows the share sheet with `targets` in that order.
    static void showShareMenu(const Content& content, const QList<Target>& targets, ResultHandler handler);

    // The name of a target on the sheet.
    static QString targetName(Target target);
    // Whether the target's app is there to take a share.
    static bool isInstalled(Target target);

    // The composer addresses of an entry: its text as the SMS body; its subject and text as a mail without
    // recipients.
    static QUrl smsAddress(const Entry& entry);
    static QUrl mailAddress(const Entry& entry);

    // The content and targets of the sheet shown last (tests).
    static std::optional<Content> lastContent();
    static QList<Target> lastTargets();
};
