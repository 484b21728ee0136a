#include "tests/Common/web/WebScreenSites.h"

#include "platform/NavigationController.h"

#include <optional>

// Who a page dialog says it comes from, against pages of real servers on 127.0.0.1 (WebScreenSites): a
// frame is named by its origin unless it is the page's own, and a frame without an origin gets no dialog.
class TestWebFrameDialogs : public QObject
{
    Q_OBJECT
    using S = WebScreenSites;
    std::unique_ptr<WebScreenSites> m_sites;

private slots:
    void initTestCase() { m_sites = std::make_unique<WebScreenSites>(); }
    void cleanupTestCase() { m_sites.reset(); }
    void cleanup() { WebScreenSites::cleanup(); }

    void aFrameIsNamedByItsOriginUnlessItIsThePagesOwn_data()
    {
        QTest::addColumn<QString>("page");  // on the server, or "foreign page" (a whole page on localhost)
        QTest::addColumn<QString>("title"); // of the dialog; empty: no dialog at all
        QTest::newRow("the page's own frame") << "dialog-own.html"
                                              << "提示";
        QTest::newRow("a frame of another site (localhost)") << "dialog-foreign.html"
                                                             << "http://localhost:OTHER 显示";
        // The mall is one of the app's sites, but not this page's own.
        QTest::newRow("a frame of the mall in a server page") << "dialog-mall.html"
                                                              << "http://127.0.0.1:MALL 显示";
        QTest::newRow("a page of another site") << "foreign page"
                                                << "http://localhost:OTHER 显示";
        QTest::newRow("a sandboxed frame, without an origin") << "dialog-sandboxed.html"
                                                              << "";
    }

    void aFrameIsNamedByItsOriginUnlessItIsThePagesOwn()
    {
        QFETCH(QString, page);
        QFETCH(QString, title);
        title.replace("OTHER", QString::number(m_sites->other->port()))
            .replace("MALL", QString::number(m_sites->mall->port()));
        const QString url = page == "foreign page"
                                ? QString("http://localhost:%1/prompt-frame.html").arg(m_sites->other->port())
                                : m_sites->server->url(page).toString();
        ScreenTest t;
        std::optional<QString> shownTitle;
        QString message;
        S::whenDialogShows(t.nav(), [&](Alert* dialog) {
            shownTitle = dialog->title();
            message = dialog->message();
            if (QTest::currentDataTag() == QByteArray("a frame of another site (localhost)"))
                t.shot("common_web_foreign_frame_prompt");
            dialog->textField()->setText("typed");
            dialog->pressButton("确定");
        });
        MallViewController* screen = S::openMall(t, url);
        QVERIFY(S::loaded(screen, url));
        QTRY_VERIFY_WITH_TIMEOUT(!S::eval(screen, "window.got === null ? '' : window.got").isEmpty(),
                                 TestWaits::kSlowLimitMs);
        if (title.isEmpty()) {
            // Refused without a dialog: the frame's prompt gets nothing.
            QVERIFY(!shownTitle);
            QCOMPARE(S::eval(screen, "window.got"), QString("null"));
            return;
        }
        QVERIFY(shownTitle);
        QCOMPARE(*shownTitle, title);
        QCOMPARE(message, QString("请输入登录密码"));
        QCOMPARE(S::eval(screen, "window.got"), QString("typed"));
    }
};

QTEST_MAIN(TestWebFrameDialogs)
#include "tst_webframedialogs.moc"
