/*
 * Offers a share sheet of targets and delivers the chosen one. Only SMS and Mail count as
 * installed; those open a composer through UrlOpener with a percent-encoded address. File-scope
 * state holds whether the app is registered, which targets are connected, and the last content and
 * targets shown. The connection check applies only after registerApp; before that, any installed
 * target can be used.
 */
#include "platform/ShareKit.h"

#include "platform/Alert.h"
#include "platform/UrlOpener.h"

#include <QBuffer>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcShareKit, "kestrune.platform")

std::optional<ShareKit::Content> s_lastContent;
QList<ShareKit::Target> s_lastTargets;
bool s_registered = false;
QList<ShareKit::Target> s_connected;

// The list never holds the same target twice.
void connectTarget(ShareKit::Target target)
{
    if (!s_connected.contains(target))
        s_connected.append(target);
}

QByteArray encoded(const QString& text)
{
    // Percent-encodes every character outside the unreserved set, so an '&' or '=' in the text
    // cannot split the query.
    return QUrl::toPercentEncoding(text);
}

void deliver(const ShareKit::Content& content, ShareKit::Target target,
             const ShareKit::ResultHandler& handler)
{
    // Calls the handler synchronously within deliver; a missing handler turns reports into no-ops.
    auto report = [&](ShareKit::State state, int code = 0, const QString& description = {}) {
        if (handler)
            handler(target, state, code, description);
    };
    report(ShareKit::State::Begin);
    // Before registerApp, no connection is required.
    if (ShareKit::isRegistered() && !ShareKit::isConnected(target)) {
        report(ShareKit::State::Fail, ShareKit::NotConnected,
               ShareKit::targetName(target) + QStringLiteral("分享未开通"));
        return;
    }
    if (!ShareKit::isInstalled(target)) {
        report(ShareKit::State::Fail, ShareKit::NotInstalled,
               ShareKit::targetName(target) + QStringLiteral("客户端未安装"));
        return;
    }
    const ShareKit::Entry entry = content.entryFor(target);
    QUrl address;
    // Other targets have already failed the isInstalled check above.
    if (target == ShareKit::Target::SMS)
        address = ShareKit::smsAddress(entry);
    else if (target == ShareKit::Target::Mail)
        address = ShareKit::mailAddress(entry);
    if (address.isEmpty() || !UrlOpener::openComposer(address)) {
        qCInfo(lcShareKit) << "no composer took the share to" << ShareKit::targetName(target);
        report(ShareKit::State::Fail, ShareKit::CannotOpen,
               QStringLiteral("无法打开") + ShareKit::targetName(target));
        return;
    }
    report(ShareKit::State::Success);
}
} // namespace

ShareKit::Image ShareKit::Image::fromImage(const QImage& image)
{
    Image result;
    // A null image gives an Image with no PNG bytes.
    if (image.isNull())
        return result;
    QBuffer buffer(&result.png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return result;
}

ShareKit::Image ShareKit::Image::fromAddress(const QString& address)
{
    Image result;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only http and https addresses with a host are kept; any other address leaves the result
    // empty.
    if (url.isValid() && !url.host().isEmpty() &&
        (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        result.address = url;
    return result;
}

ShareKit::Entry ShareKit::Content::entryFor(Target target) const
{
    // Per-target entries override the shared fields one by one. An empty text falls back to
    // defaultText, and a missing subject takes the title.
    Entry entry = entries.value(target);
    if (!entry.title)
        entry.title = title;
    if (!entry.text)
        entry.text = text.isEmpty() ? defaultText : text;
    if (!entry.url)
        entry.url = url;
    if (!entry.kind)
        entry.kind = kind;
    if (!entry.image)
        entry.image = image;
    // Safe to dereference here, since the title was filled in above.
    if (!entry.subject)
        entry.subject = *entry.title;
    return entry;
}

void ShareKit::registerApp(const QString& appKey)
{
    // A missing key is only logged; registration still goes ahead.
    if (appKey.isEmpty())
        qCInfo(lcShareKit) << "sharing kit registered without an application key";
    s_registered = true;
}

void ShareKit::connectMail()
{
    connectTarget(Target::Mail);
}

void ShareKit::connectSMS()
{
    connectTarget(Target::SMS);
}

void ShareKit::connectWeChat(const QString& appId)
{
    // The id only matters to the WeChat app, which this platform does not have.
    Q_UNUSED(appId);
    connectTarget(Target::WeChatSession);
    connectTarget(Target::WeChatTimeline);
}

void ShareKit::connectQQ(const QString& appKey)
{
    Q_UNUSED(appKey);
    connectTarget(Target::QQ);
}

bool ShareKit::isRegistered()
{
    return s_registered;
}

bool ShareKit::isConnected(Target target)
{
    return s_connected.contains(target);
}

void ShareKit::resetRegistration()
{
    s_registered = false;
    s_connected.clear();
}

void ShareKit::showShareMenu(const Content& content, const QList<Target>& targets, ResultHandler handler)
{
    s_lastContent = content;
    s_lastTargets = targets;
    QStringList names;
    for (Target t : targets)
        names << targetName(t);
    Alert::showActionSheet(QStringLiteral("分享到"), QStringLiteral("取消"), names,
                           [content, targets, handler = std::move(handler)](int index) {
                               // An index out of range is taken as a cancelled sheet, and nothing
                               // is reported.
                               if (index < 0 || index >= targets.size())
                                   return; // the sheet was cancelled
                               deliver(content, targets.at(index), handler);
                           });
}

QString ShareKit::targetName(Target target)
{
    switch (target) {
    case Target::QQ:
        return QStringLiteral("QQ");
    case Target::WeChatSession:
        return QStringLiteral("微信好友");
    case Target::WeChatTimeline:
        return QStringLiteral("微信朋友圈");
    case Target::SMS:
        return QStringLiteral("短信");
    case Target::Mail:
        return QStringLiteral("邮件");
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return {};
}

bool ShareKit::isInstalled(Target target)
{
    return target == Target::SMS || target == Target::Mail;
}

QUrl ShareKit::smsAddress(const Entry& entry)
{
    // For example, text "a b" gives sms:?body=a%20b.
    return QUrl::fromEncoded("sms:?body=" + encoded(entry.text.value_or(QString())), QUrl::StrictMode);
}

QUrl ShareKit::mailAddress(const Entry& entry)
{
    // Both subject and body are encoded, so a missing subject gives an empty subject= parameter.
    return QUrl::fromEncoded("mailto:?subject=" + encoded(entry.subject.value_or(QString())) +
                                 "&body=" + encoded(entry.text.value_or(QString())),
                             QUrl::StrictMode);
}

std::optional<ShareKit::Content> ShareKit::lastContent()
{
    return s_lastContent;
}

QList<ShareKit::Target> ShareKit::lastTargets()
{
    return s_lastTargets;
}
