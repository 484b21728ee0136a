#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "app/accounts/AccountScreens.h"
#include "app/accounts/CourtListViewController.h"
#include "app/accounts/LoginViewController.h"
#include "app/accounts/UserCenterViewController.h"
#include "app/home/AdminMainViewController.h"
#include "app/home/HomeButton.h"
#include "app/home/HomeScreens.h"
#include "app/home/MainViewController.h"
#include "app/home/OfficeScreens.h"
#include "app/home/ServiceCenterViewController.h"
#include "app/home/ServiceRequestScreens.h"
#include "app/start/AppDelegate.h"
#include "app/start/GuideView.h"
#include "app/start/ViewController.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/DatePanel.h"
#include "platform/FocusRing.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/ScrollView.h"
#include "platform/TableView.h"
#include "platform/UserDefaults.h"
#include "platform/WheelColumn.h"
#include "service/resident/MyRepairReportViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "tests/support/SampleServerProcess.h"
#include "tests/support/Screenshot.h"
#include "tests/support/XTestKeys.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;

QString nameOf(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (const auto* tile = qobject_cast<const HomeButton*>(widget))
        name += QStringLiteral(" \"%1\"").arg(tile->title());
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        name += QStringLiteral(" \"%1\"").arg(button->text());
    return name;
}

bool isTile(const QWidget* widget, const QString& title)
{
    const auto* tile = qobject_cast<const HomeButton*>(widget);
    return tile && tile->title() == title;
}

bool settled()
{
    return QTest::qWaitFor(
        [] {
            const ProgressHud::State state = ProgressHud::state();
            return state != ProgressHud::State::Busy && state != ProgressHud::State::BusyBlocking &&
                   NetDataManager::sharedInstance()->runningCount() == 0;
        },
        kWaitMs);
}
} // namespace

// The app from its first launch to the end of two roads with the keyboard alone, on an X server: every key
// is typed through the X server (XTest) into the app's window, which holds the server's input focus, and no
// mouse button is ever pressed. The app talks to the sample server running in its own process. Each main
// stop of the road is saved as a picture.
class TestKeyboardRoadXcb : public QObject
{
    Q_OBJECT

    SampleServerProcess m_server;
    AppDelegate m_delegate;
    std::unique_ptr<MainWindow> m_window;
    int m_mousePresses = 0;

    NavigationController* nav() const { return m_window->rootViewController(); }
    Screen* top() const { return nav()->topViewController(); }

    template <typename T> T* waitForTop() const
    {
        T* screen = nullptr;
        return QTest::qWaitFor([&] { return (screen = qobject_cast<T*>(top())) != nullptr; }, kWaitMs)
                   ? screen
                   : nullptr;
    }

    bool key(Qt::Key k) const { return XTestKeys::tap(k); }

    // Tab until the focus is on what `wanted` accepts; false after a whole round of the stops without it.
    bool tabTo(const std::function<bool(QWidget*)>& wanted, const char* what) const
    {
        QList<QWidget*> passed;
        while (!wanted(QApplication::focusWidget())) {
            if (!key(Qt::Key_Tab))
                return false;
            QWidget* focus = QApplication::focusWidget();
            if (passed.contains(focus) || passed.size() > 60) {
                QStringList names;
                for (QWidget* stop : passed)
                    names << nameOf(stop);
                qWarning("Tab never reached %s; it went over: %s", what, qPrintable(names.join(", ")));
                return false;
            }
            passed << focus;
        }
        return true;
    }
    bool tabTo(QWidget* widget, const char* what) const
    {
        return tabTo([widget](QWidget* focus) { return focus && focus == widget; }, what);
    }

    void shot(const QString& name) const { QVERIFY(!saveScreenshot(m_window.get(), name).isEmpty()); }

    // Signs in from the login screen with the keys: the type's tab, the number, the password, Return.
    void signIn(bool staff, const QString& phone)
    {
        auto* login = waitForTop<LoginViewController>();
        QVERIFY(login);
        QAbstractButton* tab = staff ? login->buttonAdmin() : login->buttonOwner();
        QVERIFY(tabTo(tab, staff ? "物业员工" : "业主"));
        QVERIFY(key(Qt::Key_Space));
        QVERIFY(LoginViewController::isSelected(tab));
        // Tab into a field selects what it holds, so typing replaces a number left from before.
        QVERIFY(tabTo(login->phoneField(), "手机号"));
        QVERIFY(XTestKeys::type(phone));
        QVERIFY(tabTo(login->passField(), "密码"));
        QVERIFY(XTestKeys::type(QStringLiteral("123456")));
        QCOMPARE(login->phoneField()->text(), phone);
        shot(staff ? "keyroad_2_login_staff" : "keyroad_5_login_resident");
        QVERIFY(key(Qt::Key_Return));
        QVERIFY(settled());
    }

    // From a screen whose 退出 asks "确认退出": Return on it, then the alert's 退出 from the keys.
    void signOutWith(QAbstractButton* button, const QString& shotName)
    {
        QVERIFY(tabTo(button, "退出"));
        QVERIFY(key(Qt::Key_Return));
        QVERIFY(QTest::qWaitFor([] { return Alert::current() != nullptr; }, kWaitMs));
        Alert* alert = Alert::current();
        QCOMPARE(alert->message(), QStringLiteral("确认退出"));
        QPushButton* leave = alert->buttonAtIndex(1);
        QCOMPARE(leave->text(), QStringLiteral("退出"));
        QVERIFY(tabTo(leave, "the alert's 退出"));
        shot(shotName);
        QVERIFY(key(Qt::Key_Return));
        QVERIFY(waitForTop<LoginViewController>());
        QVERIFY(settled());
        QVERIFY(!ModelsManager::sharedInstance()->userInfo().isLogin);
        QVERIFY(!ModelsManager::sharedInstance()->workerInfo().isLogin);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            ++m_mousePresses;
        return false;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QString why;
        QVERIFY2(XTestKeys::open(&why), qPrintable(why));
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_server.baseUrl());
        BuildSettings::setOverride(QStringLiteral("MallBaseURL"), m_server.baseUrl() + "mall/");
        // As the app's own start registers them.
        HomeScreens::registerAppHomes();
        AccountScreens::registerScreens();
        ServiceRequestScreens::registerScreens();
        OfficeScreens::registerScreens();
        qApp->installEventFilter(this);
        // Messages stay until the test has read them.
        ProgressHud::setMessageDuration(60000);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_server.stop();
        BuildSettings::clearOverrides();
    }

    void firstLaunchToTwoRoadsWithTheKeyboardOnly()
    {
        // A first launch: the guide.
        QVERIFY(!UserDefaults::standard().boolForKey(QStringLiteral("isFirstIn")));
        m_window.reset(
            Application::sharedApplication()->launch(&m_delegate, [] { return new ViewController; }));
        QVERIFY(m_window);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QPointer<GuideView> guide;
        QVERIFY(
            QTest::qWaitFor([&] { return (guide = nav()->findChild<GuideView*>()) != nullptr; }, kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return guide->isAncestorOf(QApplication::focusWidget()); }, kWaitMs));
        shot("keyroad_1_guide");
        QVERIFY(key(Qt::Key_Right));
        QTRY_COMPARE_WITH_TIMEOUT(guide->currentPage(), 1, kWaitMs);
        // Tab goes to the button over the last picture, and the guide turns to it.
        QVERIFY(key(Qt::Key_Tab));
        QVERIFY(guide->closeButton()->hasFocus());
        QTRY_COMPARE_WITH_TIMEOUT(guide->currentPage(), 2, kWaitMs);
        shot("keyroad_1_guide_last");
        QVERIFY(key(Qt::Key_Return));
        QTRY_VERIFY_WITH_TIMEOUT(guide.isNull(), kWaitMs);

        // The staff account without modules: 退出登录 is its only tile.
        signIn(true, QStringLiteral("13900000004"));
        // Its one estate is chosen from the estate list: the list's row, then Return.
        auto* estates = waitForTop<CourtListViewController>();
        QVERIFY2(estates, qPrintable(nameOf(top())));
        QVERIFY(settled());
        QVERIFY(
            tabTo([](QWidget* focus) { return qobject_cast<TableView*>(focus) != nullptr; }, "the estates"));
        QCOMPARE(static_cast<TableView*>(QApplication::focusWidget())->focusedRow().row, 0);
        shot("keyroad_3_staff_estate");
        QVERIFY(key(Qt::Key_Return));
        auto* staffHome = waitForTop<AdminMainViewController>();
        QVERIFY2(staffHome, qPrintable(nameOf(top())));
        QVERIFY(tabTo([](QWidget* focus) { return isTile(focus, QStringLiteral("退出登录")); }, "退出登录"));
        shot("keyroad_3_staff_home");
        QVERIFY(settled());
        signOutWith(static_cast<QAbstractButton*>(QApplication::focusWidget()), "keyroad_4_staff_sign_out");

        // The resident with one house: its home.
        signIn(false, QStringLiteral("13800000001"));
        auto* home = waitForTop<MainViewController>();
        QVERIFY2(home, qPrintable(nameOf(top())));
        QVERIFY(tabTo([](QWidget* focus) { return isTile(focus, QStringLiteral("服务中心")); }, "服务中心"));
        shot("keyroad_6_resident_home");
        QVERIFY(key(Qt::Key_Return));
        auto* centre = waitForTop<ServiceCenterViewController>();
        QVERIFY(centre);
        // Its first row is 我的报修.
        QVERIFY(tabTo([](QWidget* focus) { return qobject_cast<TableView*>(focus) != nullptr; }, "the list"));
        auto* rows = static_cast<TableView*>(QApplication::focusWidget());
        QCOMPARE(rows->focusedRow().row, 0);
        QVERIFY(key(Qt::Key_Return));
        auto* mine = waitForTop<MyRepairReportViewController>();
        QVERIFY(mine);
        QVERIFY(settled());
        const int before = int(mine->dataArray().size());

        // A new request: type and time from the keys, a description, 提交.
        QVERIFY(tabTo(mine->addButton(), "添加"));
        QVERIFY(key(Qt::Key_Return));
        auto* form = waitForTop<RepairReportViewController>();
        QVERIFY(form);
        QVERIFY(tabTo(form->typeButton(), "服务类型"));
        QVERIFY(key(Qt::Key_Return));
        QVERIFY(QTest::qWaitFor([] { return Alert::current() != nullptr; }, kWaitMs));
        Alert* sheet = Alert::current();
        // Opened by the key, it comes up with the focus on its first choice.
        QCOMPARE(QApplication::focusWidget(), sheet->buttonAtIndex(0));
        QCOMPARE(sheet->buttonAtIndex(0)->text(), QStringLiteral("报修"));
        shot("keyroad_7_repair_type");
        QVERIFY(key(Qt::Key_Return));
        QVERIFY(QTest::qWaitFor([] { return Alert::current() == nullptr; }, kWaitMs));
        QCOMPARE(form->typeButton()->text(), QStringLiteral("服务类型：报修"));

        QVERIFY(tabTo(form->timeButton(), "时间"));
        QVERIFY(key(Qt::Key_Return));
        auto* panel = form->findChild<DatePanel*>();
        QVERIFY(panel && panel->isShown());
        QVERIFY(qobject_cast<WheelColumn*>(QApplication::focusWidget()));
        // A year later, on the first wheel.
        const QDateTime opened = panel->dateTime();
        QVERIFY(key(Qt::Key_Down));
        QCOMPARE(panel->dateTime().date().year(), opened.date().year() + 1);
        shot("keyroad_8_repair_time");
        QVERIFY(key(Qt::Key_Return));
        QVERIFY(!panel->isShown());
        const QString time = panel->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        QCOMPARE(form->timeButton()->text(), QStringLiteral("时间：%1").arg(time));

        const QString text = QStringLiteral("Kitchen tap drips day and night");
        QVERIFY(tabTo([](QWidget* focus) { return qobject_cast<QPlainTextEdit*>(focus) != nullptr; },
                      "the text"));
        QVERIFY(XTestKeys::type(text));
        QVERIFY(tabTo(form->submitButton(), "提交"));
        shot("keyroad_9_repair_form");
        QVERIFY(key(Qt::Key_Return));

        // Sent, the form closes: back in 我的报修, the request is there, as the server lists it.
        QCOMPARE(waitForTop<MyRepairReportViewController>(), mine);
        QVERIFY(QTest::qWaitFor([&] { return int(mine->dataArray().size()) > before; }, kWaitMs));
        const QByteArray rowsText = QJsonDocument(mine->dataArray()).toJson(QJsonDocument::Compact);
        QVERIFY2(rowsText.contains(text.toUtf8()), rowsText.constData());
        QVERIFY(settled());
        shot("keyroad_10_my_repairs");

        // Escape back to the home, 个人中心, 退出.
        QVERIFY(key(Qt::Key_Escape));
        QCOMPARE(waitForTop<ServiceCenterViewController>(), centre);
        QVERIFY(key(Qt::Key_Escape));
        QCOMPARE(waitForTop<MainViewController>(), home);
        QVERIFY(tabTo([](QWidget* focus) { return isTile(focus, QStringLiteral("个人中心")); }, "个人中心"));
        QVERIFY(key(Qt::Key_Return));
        auto* userCentre = waitForTop<UserCenterViewController>();
        QVERIFY(userCentre);
        signOutWith(userCentre->logoutBtn(), "keyroad_11_resident_sign_out");

        // No mouse button was pressed on the way.
        QCOMPARE(m_mousePresses, 0);
    }
};

QTEST_MAIN(TestKeyboardRoadXcb)
#include "tst_keyboardroad_xcb.moc"
