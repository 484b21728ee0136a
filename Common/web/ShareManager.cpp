/*
 * Builds one share payload from an image, a text and an address, and hands it to the sharing kit's
 * sheet with a fixed list of targets. The kit reports each outcome to handleResult, which logs it
 * and shows the user a success or a failed mail. The content is built afresh on each call, so
 * nothing is kept between shares.
 */
#include "Common/web/ShareManager.h"

#include "Common/FunctionManager.h"
#include "platform/Images.h"
#include "platform/ProgressHud.h"

#include <QLoggingCategory>
#include <QPixmap>

namespace {
Q_LOGGING_CATEGORY(lcShare, "kestrune.share")

ShareKit::Image resolvedImage(const QVariant& image)
{
    if (!image.isValid() || image.isNull())
        return {};
    if (image.metaType() == QMetaType::fromType<QImage>())
        return ShareKit::Image::fromImage(image.value<QImage>());
    if (image.metaType() == QMetaType::fromType<QPixmap>())
        return ShareKit::Image::fromImage(image.value<QPixmap>().toImage());
    return ShareKit::Image::fromAddress(image.toString());
}
} // namespace

ShareManager* ShareManager::sharedInstance()
{
    // Created once, on first use, and never deleted.
    static ShareManager* instance = new ShareManager;
    return instance;
}

ShareKit::Content ShareManager::contentWithImage(const QVariant& image, const QString& andText,
                                                 const QString& andURL)
{
    const QString displayName = FunctionManager::getApplicationName();
    // For text T, address U and app name N, the message is "T U-N"; the SMS and mail entries use
    // it.
    const QString message = QStringLiteral("%1 %2-%3").arg(andText, andURL, displayName);

    ShareKit::Content content;
    content.text = andText;
    content.defaultText = displayName;
    content.title = andText;
    content.url = andURL;
    content.description = QString();
    content.kind = ShareKit::Kind::WebPage;
    content.image = resolvedImage(image);

    // The targets fall back to the bundled "shareIcon" when the resolved image is null, while
    // content.image itself stays empty.
    const ShareKit::Image entryImage =
        content.image.isNull() ? ShareKit::Image::fromImage(imageNamed(QStringLiteral("shareIcon")).toImage())
                               : content.image;
    ShareKit::Entry qq;
    qq.image = entryImage;
    content.entries.insert(ShareKit::Target::QQ, qq);

    ShareKit::Entry weChat;
    weChat.title = andText;
    weChat.image = entryImage;
    content.entries.insert(ShareKit::Target::WeChatSession, weChat);
    // Both WeChat targets get the same entry, with the text as its title.
    content.entries.insert(ShareKit::Target::WeChatTimeline, weChat);

    ShareKit::Entry sms;
    sms.text = message;
    content.entries.insert(ShareKit::Target::SMS, sms);

    ShareKit::Entry mail;
    mail.subject = content.title;
    mail.text = message;
    content.entries.insert(ShareKit::Target::Mail, mail);
    return content;
}

QList<ShareKit::Target> ShareManager::targets()
{
    return {ShareKit::Target::QQ, ShareKit::Target::WeChatSession, ShareKit::Target::WeChatTimeline,
            ShareKit::Target::SMS, ShareKit::Target::Mail};
}

void ShareManager::shareWithImage(const QVariant& image, const QString& andText, const QString& andURL)
{
    ShareKit::showShareMenu(contentWithImage(image, andText, andURL), targets(), &ShareManager::handleResult);
}

void ShareManager::handleResult(ShareKit::Target target, ShareKit::State state, int errorCode,
                                const QString& errorDescription)
{
    switch (state) {
    case ShareKit::State::Success:
        qCInfo(lcShare).noquote() << QStringLiteral("分享成功");
        ProgressHud::showSuccess(QStringLiteral("分享成功"));
        break;
    case ShareKit::State::Fail:
        qCWarning(lcShare).noquote()
            << QStringLiteral("分享失败,错误码:%1,错误描述:%2").arg(errorCode).arg(errorDescription);
        // Only a failed mail share is shown to the user; every other failure goes to the log
        // alone.
        if (target == ShareKit::Target::Mail)
            ProgressHud::showError(QStringLiteral("发布失败，请检查手机是否绑定"), 2000);
        break;
    case ShareKit::State::Begin:
    case ShareKit::State::Cancel:
        break;
    }
}
