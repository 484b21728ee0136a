/*
 * Checks that sharing through ShareKit's menu succeeds for any target before registration, and
 * afterwards only for the targets enabled by the connect calls. Each row starts from a reset
 * registration and, if asked, registers the app and connects mail and WeChat. It then opens the
 * share sheet for one target, presses that target's button on the current Alert and waits for two
 * callback reports. The last report's state and code are compared, and the address recorded by
 * UrlOpener in test mode must be set exactly when that state is Success.
 */
#include "platform/Alert.h"
#include "platform/MainWindow.h"
#include "platform/ShareKit.h"
#include "platform/UrlOpener.h"

#include <QtTest>

// Lets the Target enum be used as a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(ShareKit::Target)

namespace {
// One report from the share callback: the target, the state and the numeric code, with the message
// text dropped.
struct Outcome
{
    ShareKit::Target target;
    ShareKit::State state;
    int code;
};
} // namespace

// The sharing kit's start-up registration: once registered, only the enabled targets take a share.
class TestShareKitRegistration : public QObject
{
    Q_OBJECT

private:
    // Returns the reports for one share of a fixed text, or an empty list when there is no current
    // sheet, the sheet has no button named for the target, or fewer than two reports arrive within
    // TestWaits::kLimitMs.
    QList<Outcome> share(ShareKit::Target target)
    {
        QList<Outcome> outcomes;
        ShareKit::Content content;
        content.text = "停水通知";
        ShareKit::showShareMenu(content, {target},
                                [&](ShareKit::Target t, ShareKit::State s, int code, const QString&) {
                                    outcomes.append({t, s, code});
                                });
        Alert* sheet = Alert::current();
        if (!sheet || !sheet->pressButton(ShareKit::targetName(target)))
            return {};
        // Two reports are expected for each share, and the caller reads the last one as the
        // outcome.
        if (!QTest::qWaitFor([&] { return outcomes.size() >= 2; }, TestWaits::kLimitMs))
            return {};
        return outcomes;
    }

private slots:
    // Set once for the whole run; the rows read UrlOpener::lastAddress to see whether a share
    // opened anything.
    void initTestCase() { UrlOpener::setTestMode(true); }
    void init()
    {
        // Each row starts unregistered and with no recorded address, so one row's registration
        // never carries into the next.
        ShareKit::resetRegistration();
        UrlOpener::clearLastAddress();
    }

    void enabledTargetsAfterRegistration_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<ShareKit::Target>("target");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("code");
        const int ok = int(ShareKit::State::Success);
        const int fail = int(ShareKit::State::Fail);
        // Without registration every target is allowed, so SMS succeeds; once registered, SMS is
        // not among the connected targets and fails with NotConnected.
        QTest::newRow("unregistered kit, SMS") << false << ShareKit::Target::SMS << ok << 0;
        QTest::newRow("registered, mail enabled") << true << ShareKit::Target::Mail << ok << 0;
        QTest::newRow("registered, SMS not enabled")
            << true << ShareKit::Target::SMS << fail << int(ShareKit::NotConnected);
        // WeChat is connected here, so the failure is NotInstalled rather than NotConnected.
        QTest::newRow("registered, WeChat enabled but not installed")
            << true << ShareKit::Target::WeChatTimeline << fail << int(ShareKit::NotInstalled);
        QTest::newRow("registered, QQ not enabled")
            << true << ShareKit::Target::QQ << fail << int(ShareKit::NotConnected);
    }

    void enabledTargetsAfterRegistration()
    {
        QFETCH(bool, registered);
        QFETCH(ShareKit::Target, target);
        QFETCH(int, state);
        QFETCH(int, code);
        MainWindow window;
        window.show();
        if (registered) {
            ShareKit::registerApp("0123456789ab");
            ShareKit::connectMail();
            ShareKit::connectWeChat("wx0123456789abcdef");
        }
        QCOMPARE(ShareKit::isRegistered(), registered);
        const QList<Outcome> outcomes = share(target);
        QCOMPARE(outcomes.size(), 2);
        QCOMPARE(int(outcomes.last().state), state);
        QCOMPARE(outcomes.last().code, code);
        // An address is opened only by a successful share, so a failed share must leave it empty.
        QCOMPARE(UrlOpener::lastAddress().isEmpty(), state != int(ShareKit::State::Success));
    }

    // Connecting WeChat, even with an empty key and id, enables both the session and the timeline
    // targets, and leaves QQ off.
    void weChatEnablesBothItsTargets()
    {
        ShareKit::registerApp({});
        ShareKit::connectWeChat({});
        QVERIFY(ShareKit::isConnected(ShareKit::Target::WeChatSession));
        QVERIFY(ShareKit::isConnected(ShareKit::Target::WeChatTimeline));
        QVERIFY(!ShareKit::isConnected(ShareKit::Target::QQ));
    }
};

QTEST_MAIN(TestShareKitRegistration)
#include "tst_sharekitregistration.moc"
