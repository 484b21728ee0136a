#include "Common/web/ShareManager.h"
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/Images.h"
#include "platform/MainWindow.h"
#include "platform/ProgressHud.h"
#include "platform/ShareKit.h"
#include "platform/UrlOpener.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

namespace {
using Target = ShareKit::Target;

QUrlQuery queryOf(const QUrl& address)
{
    return QUrlQuery(address.query(QUrl::FullyEncoded));
}

// The overlay's hide timer, when one is running.
QList<int> runningHideIntervals()
{
    QList<int> intervals;
    for (QTimer* t : QCoreApplication::instance()->findChildren<QTimer*>())
        if (t->isActive())
            intervals << t->interval();
    return intervals;
}
} // namespace

// Sharing content through the kit's sheet: the content each target gets, the sheet's order and what the
// user sees of each outcome.
class TestShareManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        BuildSettings::setOverride("DisplayName", "D");
        UrlOpener::setTestMode(true);
        ProgressHud::setMessageDuration(60000);
    }

    void init()
    {
        UrlOpener::clearLastAddress();
        UrlOpener::setTestOpensSucceed(true);
        ProgressHud::dismiss();
    }

    void cleanupTestCase()
    {
        UrlOpener::setTestMode(false);
        BuildSettings::clearOverrides();
    }

    void buildsTheMessageOnceForSmsAndMail()
    {
        const ShareKit::Content content = ShareManager::contentWithImage({}, "abc", "x");
        QCOMPARE(content.text, QString("abc"));
        QCOMPARE(content.title, QString("abc"));
        QCOMPARE(content.url, QString("x"));
        QCOMPARE(content.defaultText, QString("D"));
        QCOMPARE(content.description, QString(""));
        QCOMPARE(content.kind, ShareKit::Kind::WebPage);

        QCOMPARE(*content.entryFor(Target::SMS).text, QString("abc x-D"));
        const ShareKit::Entry mail = content.entryFor(Target::Mail);
        QCOMPARE(*mail.subject, QString("abc"));
        QCOMPARE(*mail.text, QString("abc x-D"));
        for (Target t : {Target::QQ, Target::WeChatSession, Target::WeChatTimeline}) {
            const ShareKit::Entry e = content.entryFor(t);
            QCOMPARE(*e.title, QString("abc"));
            QCOMPARE(*e.text, QString("abc"));
            QCOMPARE(*e.url, QString("x"));
            QCOMPARE(*e.kind, ShareKit::Kind::WebPage);
        }
    }

    void imageOfTheContentAndOfTheEntries_data()
    {
        QTest::addColumn<QVariant>("image");
        QTest::addColumn<bool>("contentHasImage");
        QTest::newRow("nothing") << QVariant() << false;
        QTest::newRow("empty text") << QVariant(QString()) << false;
        QTest::newRow("http address") << QVariant(QString("http://127.0.0.1:1/a.png")) << true;
        QTest::newRow("https address") << QVariant(QString("https://example.com/a.png")) << true;
        QTest::newRow("file address") << QVariant(QString("file:///etc/passwd")) << false;
        QTest::newRow("no scheme") << QVariant(QString("/etc/passwd")) << false;
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QTest::newRow("picture") << QVariant(picture) << true;
    }

    void imageOfTheContentAndOfTheEntries()
    {
        QFETCH(QVariant, image);
        QFETCH(bool, contentHasImage);
        const ShareKit::Content content = ShareManager::contentWithImage(image, "abc", "x");
        QCOMPARE(!content.image.isNull(), contentHasImage);
        const ShareKit::Image icon = ShareKit::Image::fromImage(imageNamed("shareIcon").toImage());
        QVERIFY(!icon.isNull());
        for (Target t : {Target::QQ, Target::WeChatSession, Target::WeChatTimeline}) {
            const ShareKit::Image entryImage = *content.entryFor(t).image;
            QCOMPARE(entryImage, contentHasImage ? content.image : icon);
        }
        if (image.metaType() == QMetaType::fromType<QImage>())
            QCOMPARE(QImage::fromData(content.image.png, "PNG").pixelColor(0, 0), QColor(Qt::red));
    }

    void showsTheTargetsInOrderWithCancelLast()
    {
        ScreenTest t;
        ShareManager::sharedInstance()->shareWithImage({}, "abc", "x");
        Alert* sheet = t.waitForAlert();
        QVERIFY(sheet);
        QCOMPARE(sheet->style(), Alert::Style::ActionSheet);
        QCOMPARE(sheet->buttonTitles(),
                 QStringList({"QQ", "微信好友", "微信朋友圈", "短信", "邮件", "取消"}));
        QCOMPARE(sheet->cancelButtonIndex(), 5);
        t.shot("common_share_sheet");

        QVERIFY(t.pressAlertButton("取消"));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        QVERIFY(UrlOpener::lastAddress().isEmpty());
    }

    void smsAndMailOpenTheComposers()
    {
        ScreenTest t;
        const QString text = "价格 & 数量 = 5 #1 100%";
        ShareManager::sharedInstance()->shareWithImage({}, text, "http://h/p?a=1&b=2");
        QVERIFY(t.pressAlertButton("短信"));
        const QUrl sms = UrlOpener::lastAddress();
        QCOMPARE(sms.scheme(), QString("sms"));
        QCOMPARE(queryOf(sms).queryItemValue("body", QUrl::FullyDecoded), text + " http://h/p?a=1&b=2-D");
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Success);
        QCOMPARE(ProgressHud::text(), QString("分享成功"));
        t.shot("common_share_success");

        ProgressHud::dismiss();
        ShareManager::sharedInstance()->shareWithImage({}, "abc", "x");
        QVERIFY(t.pressAlertButton("邮件"));
        const QUrl mail = UrlOpener::lastAddress();
        QCOMPARE(mail.scheme(), QString("mailto"));
        QCOMPARE(mail.path(), QString()); // no recipients
        QCOMPARE(queryOf(mail).queryItemValue("subject", QUrl::FullyDecoded), QString("abc"));
        QCOMPARE(queryOf(mail).queryItemValue("body", QUrl::FullyDecoded), QString("abc x-D"));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Success);
    }

    void aFailedMailIsExplainedForTwoSeconds()
    {
        ScreenTest t;
        UrlOpener::setTestOpensSucceed(false);
        ShareManager::sharedInstance()->shareWithImage({}, "abc", "x");
        QTest::ignoreMessage(QtWarningMsg, "分享失败,错误码:2,错误描述:无法打开邮件");
        QVERIFY(t.pressAlertButton("邮件"));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QString("发布失败，请检查手机是否绑定"));
        // Its own duration, not the shared message duration.
        QVERIFY(runningHideIntervals().contains(2000));
        t.shot("common_share_mail_failed");
    }

    void otherFailuresAreOnlyLogged_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("opens");
        QTest::newRow("QQ") << "QQ"
                            << "分享失败,错误码:1,错误描述:QQ客户端未安装" << true;
        QTest::newRow("WeChat friends") << "微信好友"
                                        << "分享失败,错误码:1,错误描述:微信好友客户端未安装" << true;
        QTest::newRow("WeChat moments") << "微信朋友圈"
                                        << "分享失败,错误码:1,错误描述:微信朋友圈客户端未安装" << true;
        QTest::newRow("SMS") << "短信"
                             << "分享失败,错误码:2,错误描述:无法打开短信" << false;
    }

    void otherFailuresAreOnlyLogged()
    {
        QFETCH(QString, target);
        QFETCH(QString, log);
        QFETCH(bool, opens);
        ScreenTest t;
        UrlOpener::setTestOpensSucceed(opens);
        ShareManager::sharedInstance()->shareWithImage(QString("http://127.0.0.1:1/a.png"), "abc", "x");
        QTest::ignoreMessage(QtWarningMsg, log.toUtf8().constData());
        QVERIFY(t.pressAlertButton(target));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        if (target != "短信")
            QVERIFY(UrlOpener::lastAddress().isEmpty());
    }

    // The sheet reports each chosen target's start, then its outcome; a cancelled sheet reports nothing.
    void reportsTheOutcomeOfEachChoice()
    {
        ScreenTest t;
        QList<QPair<Target, ShareKit::State>> reports;
        auto record = [&](Target target, ShareKit::State state, int, const QString&) {
            reports.append({target, state});
        };
        ShareKit::showShareMenu(ShareManager::contentWithImage({}, "a", "b"), {Target::Mail, Target::QQ},
                                record);
        QCOMPARE(t.waitForAlert()->buttonTitles(), QStringList({"邮件", "QQ", "取消"}));
        QVERIFY(t.pressAlertButton("QQ"));
        QCOMPARE(reports, (QList<QPair<Target, ShareKit::State>>{{Target::QQ, ShareKit::State::Begin},
                                                                 {Target::QQ, ShareKit::State::Fail}}));
        reports.clear();
        ShareKit::showShareMenu(ShareManager::contentWithImage({}, "a", "b"), {Target::Mail, Target::QQ},
                                record);
        QVERIFY(t.pressAlertButton("取消"));
        QVERIFY(reports.isEmpty());
    }
};

QTEST_MAIN(TestShareManager)
#include "tst_sharemanager.moc"
