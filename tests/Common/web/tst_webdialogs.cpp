#include "tests/Common/web/WebScreenSites.h"

#include "platform/MainWindow.h"
#include "platform/NavigationController.h"

#include <QLineEdit>

#include <optional>

// A page's own dialogs (alert, confirm, prompt) on the web screens, against pages of real servers on
// 127.0.0.1 (WebScreenSites): they show as the app's alerts, a page that keeps opening them can be stopped,
// and the user can always leave while one waits.
class TestWebDialogs : public QObject
{
    Q_OBJECT
    using S = WebScreenSites;
    std::unique_ptr<WebScreenSites> m_sites;

private slots:
    void initTestCase() { m_sites = std::make_unique<WebScreenSites>(); }
    void cleanupTestCase() { m_sites.reset(); }
    void cleanup() { WebScreenSites::cleanup(); }

    void pageDialogsUseTheAppsAlerts_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("alert") << "alert('订单已提交')" << QStringList{"确定"} << "确定"
                               << ""
                               << "undefined";
        QTest::newRow("confirm yes") << "confirm('订单已提交')" << QStringList{"取消", "确定"} << "确定"
                                     << ""
                                     << "true";
        QTest::newRow("confirm no") << "confirm('订单已提交')" << QStringList{"取消", "确定"} << "取消"
                                    << ""
                                    << "false";
        QTest::newRow("prompt typed") << "prompt('订单已提交', '1')" << QStringList{"取消", "确定"} << "确定"
                                      << "42"
                                      << "42";
        QTest::newRow("prompt cancelled")
            << "prompt('订单已提交', '1')" << QStringList{"取消", "确定"} << "取消"
            << "42"
            << "null";
        // Escape settles every kind: an alert is taken, a question refused.
        QTest::newRow("alert, Escape") << "alert('订单已提交')" << QStringList{"确定"} << "Escape"
                                       << ""
                                       << "undefined";
        QTest::newRow("confirm, Escape") << "confirm('订单已提交')" << QStringList{"取消", "确定"} << "Escape"
                                         << ""
                                         << "false";
        QTest::newRow("prompt, Escape")
            << "prompt('订单已提交', '1')" << QStringList{"取消", "确定"} << "Escape"
            << "42"
            << "null";
    }

    void pageDialogsUseTheAppsAlerts()
    {
        QFETCH(QString, call);
        QFETCH(QStringList, buttons);
        QFETCH(QString, press);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        ScreenTest t;
        MallViewController* screen = S::openMall(t, m_sites->mallPage("mobile/index.aspx"));
        QVERIFY(S::loaded(screen, m_sites->mallPage("mobile/index.aspx")));

        struct Seen
        {
            QString title, message, fieldText;
            QStringList buttons;
            bool field = false, fieldFocused = false;
        };
        std::optional<Seen> seen;
        const bool shoot = QTest::currentDataTag() == QByteArray("prompt typed");
        S::whenDialogShows(screen, [&](Alert* dialog) {
            Seen s{dialog->title(),
                   dialog->message(),
                   {},
                   dialog->buttonTitles(),
                   dialog->textField() != nullptr};
            if (QLineEdit* field = dialog->textField()) {
                s.fieldText = field->text();
                s.fieldFocused = field->hasFocus();
                field->selectAll();
                QTest::keyClicks(field, typed);
            }
            if (shoot)
                t.shot("common_web_page_prompt");
            seen = s;
            if (press == "Escape")
                QTest::keyClick(t.window()->focusWidget(), Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->buttonAtIndex(int(buttons.indexOf(press))), Qt::LeftButton);
        });
        S::startInPage(screen, "window.r = String(" + call + ");");
        QTRY_COMPARE_WITH_TIMEOUT(S::eval(screen, "String(window.r)"), result, TestWaits::kSlowLimitMs);
        QVERIFY(seen);
        QCOMPARE(seen->title, QString("提示"));
        QCOMPARE(seen->message, QString("订单已提交"));
        QCOMPARE(seen->buttons, buttons);
        QCOMPARE(seen->field, call.startsWith("prompt"));
        if (seen->field) {
            QCOMPARE(seen->fieldText, QString("1"));
            QVERIFY(seen->fieldFocused);
        }
        QCOMPARE(Alert::current(), nullptr);
        // The bridge's own calls never show a dialog.
        QCOMPARE(S::eval(screen, "WebApp.returnString()"), QString("这是字符串abc"));
        QCOMPARE(Alert::current(), nullptr);
    }

    void aPageThatKeepsOpeningDialogsCanBeStopped_data()
    {
        QTest::addColumn<qint64>("spacingMs"); // between one dialog and the next
        QTest::addColumn<int>("offeredAt");    // the dialog that offers to stop them; 0: none does
        QTest::newRow("in a burst") << qint64(0) << 3;
        QTest::newRow("far apart") << qint64(11000) << 0;
    }

    void aPageThatKeepsOpeningDialogsCanBeStopped()
    {
        QFETCH(qint64, spacingMs);
        QFETCH(int, offeredAt);
        qint64 now = 0;
        WebPageView::setClock([&now] { return now; });
        ScreenTest t;
        MallViewController* screen = S::openMall(t, m_sites->server->url("mobile/link.aspx").toString());
        QVERIFY(S::loaded(screen, m_sites->server->url("mobile/link.aspx").toString()));

        const int loop = 6;
        QList<QStringList> buttons;
        std::function<void(Alert*)> answer = [&](Alert* dialog) {
            buttons << dialog->buttonTitles();
            now += spacingMs;
            if (buttons.size() == offeredAt) {
                t.shot("common_web_dialog_loop_stop");
                QVERIFY(dialog->pressButton("禁止此页再弹窗"));
                return;
            }
            dialog->pressButton("确定");
            if (buttons.size() < loop)
                S::whenDialogShows(screen, answer);
        };
        S::whenDialogShows(screen, answer);
        S::startInPage(screen, "for (var i = 0; i < " + QString::number(loop) +
                                   "; i++) alert('第' + (i + 1) + '次'); window.done = i;");
        QTRY_COMPARE_WITH_TIMEOUT(S::eval(screen, "String(window.done)"), QString::number(loop),
                                  TestWaits::kSlowLimitMs);
        QCOMPARE(Alert::current(), nullptr);
        for (int i = 0; i < buttons.size(); ++i) {
            const bool offers = offeredAt > 0 && i + 1 >= offeredAt;
            QCOMPARE(buttons.at(i), offers ? (QStringList{"确定", "禁止此页再弹窗"}) : QStringList{"确定"});
        }
        QCOMPARE(int(buttons.size()), offeredAt > 0 ? offeredAt : loop);
        if (offeredAt == 0)
            return;
        // Stopped: the page's dialogs return at once, without showing.
        QCOMPARE(S::eval(screen, "String(confirm('还在吗？'))"), QString("false"));
        QCOMPARE(Alert::current(), nullptr);

        QPushButton* back = S::namedButton(screen, "back");
        QVERIFY(back);
        QPointer<MallViewController> closing = screen;
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_VERIFY(closing.isNull());
    }

    // The alert that offers to stop the page's dialogs has two buttons and no "取消": Escape closes it
    // without a choice, and the page goes on, its dialogs not stopped.
    void escapeSettlesAnAlertThatOffersToStop()
    {
        qint64 now = 0;
        WebPageView::setClock([&now] { return now; });
        ScreenTest t;
        MallViewController* screen = S::openMall(t, m_sites->server->url("mobile/link.aspx").toString());
        QVERIFY(S::loaded(screen, m_sites->server->url("mobile/link.aspx").toString()));
        QList<QStringList> buttons;
        std::function<void(Alert*)> answer = [&](Alert* dialog) {
            buttons << dialog->buttonTitles();
            if (buttons.size() < 3) {
                dialog->pressButton("确定");
                S::whenDialogShows(screen, answer);
                return;
            }
            QTest::keyClick(t.window()->focusWidget(), Qt::Key_Escape);
        };
        S::whenDialogShows(screen, answer);
        S::startInPage(screen, "for (var i = 0; i < 3; i++) alert('第' + (i + 1) + '次'); window.done = i;");
        QTRY_COMPARE_WITH_TIMEOUT(S::eval(screen, "String(window.done)"), QString("3"),
                                  TestWaits::kSlowLimitMs);
        QCOMPARE(buttons.size(), 3);
        QCOMPARE(buttons.last(), (QStringList{"确定", "禁止此页再弹窗"}));
        QCOMPARE(Alert::current(), nullptr);
        // Not stopped: the next dialog shows.
        S::whenDialogShows(screen, [](Alert* dialog) { dialog->pressButton("确定"); });
        S::startInPage(screen, "window.again = String(confirm('还在吗？'));");
        QTRY_COMPARE_WITH_TIMEOUT(S::eval(screen, "String(window.again)"), QString("true"),
                                  TestWaits::kSlowLimitMs);
        WebPageView::setClock({});
    }

    void theBackButtonLeavesWhileAPageDialogWaits()
    {
        ScreenTest t;
        MallViewController* screen = S::openMall(t, m_sites->server->url("mobile/link.aspx").toString());
        QVERIFY(S::loaded(screen, m_sites->server->url("mobile/link.aspx").toString()));
        QTRY_VERIFY(S::namedButton(screen, "back"));
        QPushButton* back = S::namedButton(screen, "back");
        // Clicked where the user would, through the window: the page's dialog covers the page, not the bar.
        const QPoint at = back->mapTo(t.window(), back->rect().center());
        QPointer<MallViewController> closing = screen;
        QPointer<QWidget> view = screen->webView()->widget();
        bool overThePage = false;
        bool clicked = false;
        S::whenDialogShows(screen, [&](Alert* dialog) {
            overThePage = dialog->parentWidget() == screen->pageView() && dialog->isVisible();
            t.shot("common_web_dialog_over_page");
            QTest::mouseClick(t.window()->windowHandle(), Qt::LeftButton, {}, at);
            clicked = true;
        });
        // A loop of dialogs that would keep the user there for good.
        S::startInPage(screen, "for (var i = 0; i < 100000; i++) alert('请先完成支付');");
        QTRY_VERIFY_WITH_TIMEOUT(clicked && closing.isNull() && view.isNull(), TestWaits::kSlowLimitMs);
        QVERIFY(overThePage);
        QCOMPARE(Alert::current(), nullptr);
        QCOMPARE(t.nav()->count(), 1);
    }

    void closingAScreenWithAnOpenDialog()
    {
        ScreenTest t;
        MallViewController* screen = S::openMall(t, m_sites->mallPage("mobile/index.aspx"));
        QVERIFY(S::loaded(screen, m_sites->mallPage("mobile/index.aspx")));
        QPointer<QWidget> view = screen->webView()->widget();
        QPointer<MallViewController> closing = screen;
        bool shown = false;
        // Something else closes the screen (a sign-in that expired, say) while the page waits.
        S::whenDialogShows(screen, [&](Alert*) {
            shown = true;
            t.nav()->pop(false);
        });
        S::startInPage(screen, "window.r = confirm('离开本页？');");
        QTRY_VERIFY_WITH_TIMEOUT(shown && closing.isNull() && view.isNull(), TestWaits::kSlowLimitMs);
        QCOMPARE(Alert::current(), nullptr);
        QCOMPARE(t.nav()->count(), 1);

        // The engine goes on: the next screen loads and answers.
        MallViewController* next = S::openMall(t, m_sites->mallPage("mobile/b.html"));
        QVERIFY(S::loaded(next, m_sites->mallPage("mobile/b.html")));
        QCOMPARE(S::eval(next, "document.querySelector('h3').textContent"), QString("商品详情"));
    }
};

QTEST_MAIN(TestWebDialogs)
#include "tst_webdialogs.moc"
