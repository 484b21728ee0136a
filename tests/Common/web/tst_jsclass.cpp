#include "Common/session/ModelsManager.h"
#include "Common/web/JsClass.h"
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/MainWindow.h"
#include "platform/ShareKit.h"
#include "platform/WebModule.h"

#include <QtTest>

// The bridge object's own rules, without a browser: who may read the account, how arguments are read, and
// the answers of the simple page functions.
class TestJsClass : public QObject
{
    Q_OBJECT

    const QString server = "http://127.0.0.1:8686/";
    const QString mall = "https://shop.example.com:8443/mall/";

private slots:
    void initTestCase()
    {
        BuildSettings::setOverride("ServerBaseURL", server);
        BuildSettings::setOverride("MallBaseURL", mall);
        UserInfo& user = ModelsManager::sharedInstance()->userInfo();
        user.userId = "u-17";
        user.name = "张三";
        user.session = "S-secret";
        user.password = "pw-secret";
    }

    void cleanupTestCase()
    {
        BuildSettings::clearOverrides();
        ModelsManager::destroyInstance();
    }

    void cleanup()
    {
        while (Alert* a = Alert::current())
            delete a;
    }

    // Only the calling frame's origin counts: scheme, host and port of one of the two bases.
    void trustsTheOriginsOfTheTwoBases_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("trusted");

        QTest::newRow("server") << "http://127.0.0.1:8686" << true;
        QTest::newRow("mall") << "https://shop.example.com:8443" << true;
        QTest::newRow("scheme and host case") << "HTTP://127.0.0.1:8686" << true;
        // Paths are no boundary: any page of the mall's origin can rewrite its address or script the others.
        QTest::newRow("mall origin, path ignored")
            << "https://shop.example.com:8443/other/index.aspx" << true;
        // User info is no part of an origin.
        QTest::newRow("user info before the server") << "http://someone:pw@127.0.0.1:8686" << true;
        QTest::newRow("server as user info of another host") << "http://127.0.0.1:8686@evil.example" << false;
        QTest::newRow("server as user info, port kept") << "http://127.0.0.1@evil.example:8686" << false;
        QTest::newRow("other port") << "http://127.0.0.1:8687" << false;
        QTest::newRow("other scheme") << "https://127.0.0.1:8686" << false;
        QTest::newRow("look-alike host") << "http://127.0.0.1.evil.example:8686" << false;
        QTest::newRow("mall default port") << "https://shop.example.com" << false;
        QTest::newRow("foreign") << "http://evil.example" << false;
        // Sandboxed and data: frames have an opaque (empty) origin.
        QTest::newRow("opaque") << "" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }

    void trustsTheOriginsOfTheTwoBases()
    {
        QFETCH(QString, origin);
        QFETCH(bool, trusted);
        QCOMPARE(JsClass::isTrustedPage(QUrl(origin)), trusted);

        JsClass js;
        const std::optional<QString> session = js.callFromPage("getSession", {}, QUrl(origin));
        QVERIFY(session.has_value());
        QCOMPARE(*session, trusted ? QString("S-secret") : QString(""));
    }

    void readOutsAnswerTheResidentRecord()
    {
        JsClass js;
        const QUrl origin("http://127.0.0.1:8686");
        QCOMPARE(js.callFromPage("getAccount", {}, origin), std::optional<QString>("u-17"));
        QCOMPARE(js.callFromPage("getUserId", {}, origin), std::optional<QString>("u-17"));
        QCOMPARE(js.callFromPage("getUserName", {}, origin), std::optional<QString>("张三"));
        QCOMPARE(js.callFromPage("getSession", {}, origin), std::optional<QString>("S-secret"));
        QCOMPARE(js.callFromPage("getPassword", {}, origin), std::optional<QString>("pw-secret"));

        // Fields without a value answer the empty text.
        ModelsManager::sharedInstance()->userInfo().name.clear();
        QCOMPARE(js.callFromPage("getUserName", {}, origin), std::optional<QString>(""));
        ModelsManager::sharedInstance()->userInfo().name = "张三";

        // Untrusted: every read-out answers "".
        const QUrl foreign("http://evil.example");
        for (const QString f : {"getAccount", "getUserId", "getUserName", "getSession", "getPassword"})
            QCOMPARE(js.callFromPage(f, {}, foreign), std::optional<QString>(""));
    }

    void readsJsonObjectsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("keys");
        QTest::newRow("object") << "{\"content\":\"abc\",\"weburl\":\"x\"}" << 2;
        QTest::newRow("not JSON") << "abc" << 0;
        QTest::newRow("array") << "[\"content\"]" << 0;
        QTest::newRow("string") << "\"content\"" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("cut short") << "{\"content\":\"ab" << 0;
    }

    void readsJsonObjectsOnly()
    {
        QFETCH(QString, text);
        QFETCH(int, keys);
        QCOMPARE(JsClass::objectFromJsonText(text).size(), keys);
    }

    void shareWithoutAnObjectSharesNothing_data()
    {
        QTest::addColumn<QJsonArray>("arguments");
        QTest::newRow("not JSON") << QJsonArray{"not json"};
        QTest::newRow("empty object") << QJsonArray{"{}"};
        QTest::newRow("object, not text") << QJsonArray{QJsonObject{{"content", "abc"}}};
        QTest::newRow("no argument") << QJsonArray{};
    }

    void shareWithoutAnObjectSharesNothing()
    {
        QFETCH(QJsonArray, arguments);
        MainWindow window;
        JsClass js;
        const QUrl origin("http://127.0.0.1:8686");
        QCOMPARE(js.callFromPage("share", arguments, origin), std::optional<QString>("1"));
        QCOMPARE(Alert::current(), nullptr);
    }

    void shareOpensTheSheetForAnyPage()
    {
        MainWindow window;
        JsClass js;
        // Sharing reads nothing of the account, so pages of any origin may share.
        QCOMPARE(js.callFromPage("share", {"{\"content\":\"abc\",\"weburl\":\"http://x/\",\"imgurl\":5}"},
                                 QUrl("http://evil.example")),
                 std::optional<QString>("1"));
        QVERIFY(Alert::current());
        QCOMPARE(Alert::current()->style(), Alert::Style::ActionSheet);
        const ShareKit::Content content = *ShareKit::lastContent();
        QCOMPARE(content.text, QString("abc"));
        QCOMPARE(content.url, QString("http://x/"));
        // A number is no image address.
        QVERIFY(content.image.isNull());
    }

    void simpleFunctionsAnswerAsPagesExpect()
    {
        MainWindow window;
        JsClass js;
        const QUrl origin("http://evil.example");
        QCOMPARE(js.callFromPage("returnString", {}, origin), std::optional<QString>("这是字符串abc"));

        QCOMPARE(js.callFromPage("shareAction", {}, origin), std::nullopt);
        QVERIFY(Alert::current());
        QCOMPARE(Alert::current()->title(), QString("警告框"));
        QCOMPARE(Alert::current()->message(), QString("没有内容"));
        QCOMPARE(Alert::current()->buttonTitles(), QStringList{"好的"});
        delete Alert::current();

        QCOMPARE(js.callFromPage("shareActionWithString", {"来自页面"}, origin), std::nullopt);
        QVERIFY(Alert::current());
        QCOMPARE(Alert::current()->message(), QString("来自页面"));
        QCOMPARE(Alert::current()->buttonTitles(), QStringList{"好的"});

        QCOMPARE(js.callFromPage("unknown", {}, origin), std::nullopt);
        QVERIFY(!JsClass::pageFunctions().contains("viewC"));
    }

    // Without a screen on a stack, the screen functions do nothing but answer.
    void screenFunctionsWithoutAScreen()
    {
        JsClass js;
        const QUrl origin("http://127.0.0.1:8686");
        QCOMPARE(js.callFromPage("openInNewWindow", {"{\"weburl\":\"http://127.0.0.1:8686/b\"}"}, origin),
                 std::optional<QString>("1"));
        QCOMPARE(js.callFromPage("backAction", {"{\"reload\":true}"}, origin), std::optional<QString>("1"));
        // Nothing of this needed the browser engine.
        QVERIFY(!WebModule::isLoaded());
    }
};

QTEST_MAIN(TestJsClass)
#include "tst_jsclass.moc"
