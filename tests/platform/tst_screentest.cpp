#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/Label.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/Screen.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/PlainTextCheck.h"
#include "tests/support/ScreenTest.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextDocument>
#include <QtTest>

// The screen-test harness itself: what other screen tests lean on.
class TestScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void pushesOnAShownPhoneSizedWindow()
    {
        ScreenTest t;
        QVERIFY(t.window()->isVisible());
        QCOMPARE(t.window()->size(), QSize(320, 568));
        QCOMPARE(MainWindow::keyWindow(), t.window());
        QCOMPARE(t.nav()->count(), 1);

        auto* screen = new Screen;
        screen->setTitle("第二页");
        auto* label = new Label("内容", screen);
        label->move(20, 20);
        t.push(screen);
        QCOMPARE(t.nav()->topViewController(), screen);
        QVERIFY(screen->isVisible());
        QVERIFY(t.root() != screen);

        const QString path = t.shot("platform_screentest_pushed");
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(QImage(path).size(), QSize(320, 568) * t.window()->devicePixelRatio());
    }

    void pressesTheAlertButtonByTitle()
    {
        ScreenTest t;
        int chosen = -1;
        Alert::showAlert("标题", "内容", "取消", {"确定", "再说"}, [&](int index) { chosen = index; });
        QVERIFY(t.pressAlertButton("再说"));
        QCOMPARE(chosen, 2);
        QCOMPARE(Alert::current(), nullptr);

        Alert::showAlert("标题", "内容", "取消", {"确定"}, [&](int index) { chosen = index; });
        QVERIFY(!t.pressAlertButton("没有的按钮"));
        QVERIFY(Alert::current());
        QVERIFY(t.pressAlertButton("取消"));
        QCOMPARE(chosen, 0);
        // Nothing shown: false after the (short) wait.
        QVERIFY(!t.pressAlertButton("确定", 20));
    }

    void pointsTheAppAtTheFixtureServer()
    {
        const QString before = BuildSettings::serverBaseURL();
        FixtureServer server;
        server.setJsonReply("services/GetUser.ashx", {{"isSuccess", 1}});
        QNetworkAccessManager manager;
        {
            ScreenTest t;
            t.useServer(server);
            QCOMPARE(BuildSettings::serverBaseURL(), server.baseUrl());
            QCOMPARE(BuildSettings::mallBaseURL(), server.baseUrl() + "mall/");
            QNetworkRequest request(QUrl(BuildSettings::serverBaseURL() + "services/GetUser.ashx"));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
            std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArray(R"({"UserID":"7"})")));
            const FixtureRequest r = ScreenTest::awaitRequest(server, "services/GetUser.ashx");
            QCOMPARE(r.json.value("UserID").toString(), QString("7"));
            QVERIFY(ScreenTest::awaitRequest(server, "services/Other.ashx", 1, 20).method.isNull());
            QTRY_VERIFY(reply->isFinished());
        }
        QCOMPARE(BuildSettings::serverBaseURL(), before);
    }

    // What the harness takes for outside text read as markup, label by label.
    void findsLabelsReadingMarkup_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("fault");
        QTest::newRow("app label") << "label" << false;
        QTest::newRow("Qt's own label guessing the format") << "qlabel" << true;
        QTest::newRow("app label made rich") << "rich" << true;
        QTest::newRow("app markup") << "markup" << false;
        QTest::newRow("outside text set over the app markup") << "overwritten" << true;
        QTest::newRow("plain tooltip") << "plaintip" << false;
        QTest::newRow("tooltip of markup") << "tip" << true;
        QTest::newRow("tooltip of plain words") << "wordstip" << false;
    }
    void findsLabelsReadingMarkup()
    {
        QFETCH(QString, how);
        QFETCH(bool, fault);
        const QString outside = QStringLiteral("<img src='/dev/zero'>");
        QWidget window;
        PlainTextCheck check(&window);
        QLabel* label = how == "qlabel" ? new QLabel(&window) : new Label(&window);
        label->setText(outside);
        if (how == "rich")
            label->setTextFormat(Qt::RichText);
        if (how == "markup" || how == "overwritten")
            static_cast<Label*>(label)->setMarkup({QStringLiteral("<b>%1</b>"), {outside}});
        if (how == "overwritten")
            label->setText(outside);
        if (how == "plaintip")
            setPlainToolTip(label, outside);
        if (how == "tip")
            label->setToolTip(outside);
        if (how == "wordstip")
            label->setToolTip(QStringLiteral("a < b"));
        QCOMPARE(check.check().size(), fault ? 1 : 0);
    }

    // A label seen only while shown, gone before the next check, still fails the test.
    void failsTheTestOnALabelReadingMarkup()
    {
        ScreenTest t;
        auto* screen = new Screen;
        t.push(screen);
        auto* label = new QLabel(QStringLiteral("<b>名字</b>"), screen);
        label->show();
        QTRY_VERIFY(label->isVisible());
        QCoreApplication::processEvents();
        delete label;
        QEXPECT_FAIL("", "the harness fails a test whose screen showed a label reading markup", Continue);
        t.shot(QStringLiteral("platform_screentest_markup"));
    }

    // The app's markup keeps outside texts as text: escaped in one pass, spaces and breaks as typed.
    void markupEscapesOutsideTexts()
    {
        const Markup markup{QStringLiteral("<b>%1</b>:%2"),
                            {QStringLiteral("<i>%2</i>  x\ny"), QStringLiteral("&amp;")}};
        QTextDocument document;
        document.setHtml(markup.toHtml());
        QCOMPARE(document.toPlainText(), QStringLiteral("<i>%2</i>  x\ny:&amp;"));
    }
};

QTEST_MAIN(TestScreenTest)
#include "tst_screentest.moc"
