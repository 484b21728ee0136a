#include "Common/net/NetActionTable.h"
#include "Common/views/PhotoGrid.h"
#include "app/accounts/AccountScreens.h"
#include "app/accounts/LoginViewController.h"
#include "app/accounts/UserCenterViewController.h"
#include "app/home/HomeButton.h"
#include "app/home/MainViewController.h"
#include "app/home/TileScreens.h"
#include "app/resident/AddHouseOwnerViewController.h"
#include "app/start/GuideView.h"
#include "office/approvals/AddApproveViewController.h"
#include "office/approvals/ApproveDetailViewController.h"
#include "office/approvals/FlowViewController.h"
#include "office/approvals/MyApproveListViewController.h"
#include "platform/Alert.h"
#include "platform/CameraDialog.h"
#include "platform/DatePanel.h"
#include "platform/FocusRing.h"
#include "platform/MainScreen.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/PhotoPicker.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/ScrollView.h"
#include "platform/WheelColumn.h"
#include "service/resident/MyRepairReportViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "tests/app/SignInFixture.h"
#include "tests/office/approvals/ApprovalStage.h"
#include "tests/support/TabWalk.h"
#include "tests/support/WindowKeys.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

// QVERIFY2 inside checkFocusOn returns only from checkFocusOn, so the macro asks
// QTest::currentTestFailed afterwards and returns from the calling test too; the do/while(false)
// makes it act as one statement, even after an if without braces.
#define CHECK_FOCUS(control, where)                                                                          \
    do {                                                                                                     \
        checkFocusOn(control, where);                                                                        \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

namespace {
// One limit shared by every timed wait in these tests, taken from TestWaits.
constexpr int kWaitMs = TestWaits::kLimitMs;

// Writes a logged-in resident and one house straight into the shared ModelsManager, with no server
// round trip; the user's currentHouseId and currentCourtId (301 and 7) match the single house's
// houseId and courtId. open() calls this for every screen name except 登录 and 审批详情.
void signInResident()
{
    ModelsManager* models = ModelsManager::sharedInstance();
    UserInfo user;
    user.userId = QStringLiteral("13800000001");
    user.name = QStringLiteral("王芳");
    user.session = QStringLiteral("S-R");
    user.isLogin = true;
    user.userType = 10;
    user.currentHouseId = 301;
    user.currentCourtId = 7;
    models->setUserInfo(user);
    models->setUserType(10);
    HouseInfo house;
    house.userId = user.userId;
    house.houseId = 301;
    house.courtId = 7;
    house.courtName = QStringLiteral("翠湖花园");
    house.floorName = QStringLiteral("3栋");
    house.unitName = QStringLiteral("2单元");
    house.houseNo = QStringLiteral("301");
    models->setHousesArray({house});
}

// Builds the name used in failure messages: the class name, plus a button's text in quotes, such
// as QPushButton "登录"; a null widget, meaning no focus, gives "nothing".
QString nameOf(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        name += QStringLiteral(" \"%1\"").arg(button->text());
    return name;
}
} // namespace

// The keyboard reaches what a tap reaches: on each screen, Tab from the first stop comes to every control
// a finger can tap, and Space or Return on it does what the tap does; the home's tiles follow the arrows,
// the welcome guide turns its pages and closes from the keyboard, and the wheel panel and the action sheet
// of the repair form are chosen from it.
class TestKeyboardReach : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    // Created anew in init and reset in cleanup; window() dereferences it, so it is only usable
    // between the two.
    std::unique_ptr<ScreenTest> m_t;

    QWindow* window() const { return m_t->window()->windowHandle(); }

    // Builds the screen for a test-data name, pushes it onto the test's navigation stack and
    // returns it. It returns nullptr for an unknown name, or when the approval detail never
    // finishes loading, so callers wrap it in QVERIFY. Each screen's fixture replies are set
    // before the push, so they are already in place for any request the screen makes once shown.
    Screen* open(const QString& name)
    {
        // The login screen needs no signed-in user; hiding its back button makes it stand as the
        // first screen.
        if (name == QStringLiteral("登录")) {
            auto* screen = new LoginViewController;
            screen->setHiddenBackBtn(true);
            m_t->push(screen);
            return screen;
        }
        // Signs in a staff user and stubs both the detail and an empty message list before the
        // screen is created.
        if (name == QStringLiteral("审批详情")) {
            ApprovalStage::signInStaff("7");
            m_server->setJsonReply(ApprovalStage::kDetailPath,
                                   ApprovalStage::ok(ApprovalStage::awaitingDetail()));
            m_server->setJsonReply(ApprovalStage::kMessagesPath, ApprovalStage::ok(QJsonArray{}));
            auto* screen = new ApproveDetailViewController;
            screen->setApproveId(101);
            m_t->push(screen);
            // Waits for the single detail row, for no running requests and for the hud to be gone,
            // so the 同意 and 拒绝 buttons are settled before a test looks for them; if the wait times
            // out, nullptr is returned instead of the screen.
            return QTest::qWaitFor([screen] {
                return screen->tableView()->numberOfRowsInSection(0) == 1 &&
                       NetDataManager::sharedInstance()->runningCount() == 0 && !ProgressHud::isVisible();
            })
                       ? screen
                       : nullptr;
        }
        // Every remaining name, including one that matches nothing below, first signs in the
        // resident.
        signInResident();
        if (name == QStringLiteral("首页")) {
            auto* screen = new MainViewController;
            m_t->push(screen);
            return screen;
        }
        if (name == QStringLiteral("个人中心")) {
            // TileScreens::make looks the screen up by its class name; initTestCase calls
            // AccountScreens::registerScreens before any test runs.
            Screen* screen = TileScreens::make("UserCenterViewController");
            m_t->push(screen);
            return screen;
        }
        if (name == QStringLiteral("修改房主")) {
            auto* screen = new AddHouseOwnerViewController;
            // An existing owner's record; the data row for this screen expects a 修改 button.
            screen->setInfoDic(
                QJsonObject{{"OwnerID", 5}, {"OwnerName", "李雷"}, {"OwnerCellPhone", "13700000005"}});
            m_t->push(screen);
            return screen;
        }
        if (name == QStringLiteral("我的报修")) {
            // An empty list reply lets the screen's list request finish with no rows.
            m_server->setJsonReply(QStringLiteral("services/GetSelfServiceList.ashx"),
                                   ApprovalStage::ok(QJsonArray{}));
            auto* screen = new MyRepairReportViewController;
            screen->setServiceType(1);
            m_t->push(screen);
            return screen;
        }
        if (name == QStringLiteral("我的审批")) {
            // Signs in the staff user after the resident sign-in above, then stubs an empty
            // approval list.
            ApprovalStage::signInStaff("7");
            m_server->setJsonReply(ApprovalStage::kListPath, ApprovalStage::ok(QJsonArray{}));
            auto* screen = new MyApproveListViewController;
            m_t->push(screen);
            return screen;
        }
        if (name == QStringLiteral("报修")) {
            // The repair form needs no server reply to open.
            auto* screen = new RepairReportViewController;
            screen->setServiceType(1);
            m_t->push(screen);
            return screen;
        }
        return nullptr;
    }

    // The control a finger would tap for `control` on the screen: a button showing that text, the photo
    // grid's add button for "+", a home tile by its caption.
    QAbstractButton* controlOf(const QString& control) const
    {
        // Walks every button in the window, skipping hidden ones, and returns the first match in
        // findChildren order. A HomeButton is matched by its title(); other buttons by their text
        // with surrounding spaces trimmed, so "忘记密码?" must match exactly apart from those spaces.
        for (QAbstractButton* button : m_t->window()->findChildren<QAbstractButton*>()) {
            if (!button->isVisible())
                continue;
            const auto* tile = qobject_cast<HomeButton*>(button);
            const QString text = tile ? tile->title() : button->text().trimmed();
            if (text == control)
                return button;
        }
        // Reached only when no visible button reads "+"; the grid's add button is then returned
        // without checking whether it is visible.
        if (control == QStringLiteral("+")) {
            if (auto* grid = m_t->window()->findChild<PhotoGrid*>())
                return grid->addButton();
        }
        return nullptr;
    }

    // Tab until `target` has the focus, starting from the screen's first stop; the stops passed.
    QList<QWidget*> tabTo(QWidget* target)
    {
        QList<QWidget*> passed;
        // At most 40 presses. Each press moves on from wherever the focus is now. The loop stops
        // early when nothing has focus or when the focus comes back to a stop already passed,
        // meaning the chain looped without meeting the target: for the chain A, B, C, A the list
        // holds A, B, C and the fourth press ends the loop. A reached target is the last entry in
        // the list.
        for (int i = 0; i < 40 && !target->hasFocus(); ++i) {
            WindowKeys::click(window(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (!focus || passed.contains(focus))
                break;
            passed << focus;
        }
        return passed;
    }

private slots:
    // Runs once: program setup, date panels that show at once (one test turns the animation back
    // on for itself), and the account screens registered for TileScreens::make.
    void initTestCase()
    {
        QVERIFY(SignIn::setUpProgram());
        DatePanel::setAnimationDuration(0);
        AccountScreens::registerScreens();
    }

    // Each test starts from a fresh state with its own fixture server and screen test; the window
    // must be active, or the key clicks sent to it would not reach its widgets.
    void init()
    {
        QVERIFY(SignIn::freshStart());
        m_server = new FixtureServer;
        // The home's own requests: advertisements, the unread poll, the push id.
        m_server->setJsonReply(NetActionTable::pathByAct(52), ApprovalStage::ok(QJsonArray{}));
        m_server->setJsonReply(NetActionTable::pathByAct(84), ApprovalStage::ok(QJsonObject{}));
        m_server->setJsonReply(NetActionTable::pathByAct(53), ApprovalStage::ok(QString()));
        // The screen test is created after the home's replies are set and is then pointed at the
        // server, so its screens send their requests there.
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
        QVERIFY(QTest::qWaitForWindowActive(m_t->window()));
    }

    // Alert::current() is asked again after each delete, so every open alert goes, not just the
    // topmost. The screens are destroyed before the server they were pointed at, and
    // SignIn::finish runs last.
    void cleanup()
    {
        while (Alert* alert = Alert::current())
            delete alert;
        m_t.reset();
        delete m_server;
        QVERIFY(SignIn::finish());
    }

    // Each row names a screen, the visible text of one control on it, and the key that must tap
    // it. The key is stored as an int and cast back to Qt::Key when pressed; the rows mix Space
    // and Return.
    void tabReachesTheControlAndItsKeyTapsIt_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        const int space = Qt::Key_Space;
        const int enter = Qt::Key_Return;
        QTest::newRow("登录: 业主") << "登录"
                                    << "业主" << space;
        QTest::newRow("登录: 物业员工") << "登录"
                                        << "物业员工" << enter;
        QTest::newRow("登录: 记住密码") << "登录"
                                        << "记住密码" << space;
        QTest::newRow("登录: 忘记密码") << "登录"
                                        << "忘记密码?" << enter;
        QTest::newRow("登录: 登录") << "登录"
                                    << "登录" << space;
        QTest::newRow("登录: 注册") << "登录"
                                    << "注册新账号" << enter;
        QTest::newRow("首页: a tile") << "首页"
                                      << "物业交费" << enter;
        QTest::newRow("个人中心: 退出") << "个人中心"
                                        << "退出" << enter;
        QTest::newRow("修改房主: 修改") << "修改房主"
                                        << "修改" << space;
        QTest::newRow("报修: 服务类型") << "报修"
                                        << "服务类型：报修" << enter;
        QTest::newRow("报修: 时间") << "报修"
                                    << "时间：请选择希望上门的时间" << space;
        QTest::newRow("报修: +") << "报修"
                                 << "+" << enter;
        QTest::newRow("报修: 提交") << "报修"
                                    << "提交" << space;
        QTest::newRow("审批详情: 同意") << "审批详情"
                                        << "同意" << enter;
        QTest::newRow("审批详情: 拒绝") << "审批详情"
                                        << "拒绝" << space;
    }

    // The control is a stop of its own on the way from the first stop, and its key taps it once.
    void tabReachesTheControlAndItsKeyTapsIt()
    {
        QFETCH(QString, screen);
        QFETCH(QString, control);
        QFETCH(int, key);
        QVERIFY(open(screen));
        QAbstractButton* target = nullptr;
        // The lambda assigns target on each try, because a screen may add its controls only after
        // it has loaded.
        QVERIFY(QTest::qWaitFor([&] { return (target = controlOf(control)) != nullptr; }, kWaitMs));
        const QList<QWidget*> passed = tabTo(target);
        QVERIFY2(target->hasFocus(),
                 qPrintable(QStringLiteral("%1 never reached; Tab went over %2 stops, now on %3")
                                .arg(control)
                                .arg(passed.size())
                                .arg(nameOf(QApplication::focusWidget()))));
        // The focus came from Tab, so the focus ring must be drawn.
        QVERIFY(FocusRing::shown() != nullptr);
        // The spy starts after the tabbing, so presses made on the way do not count as taps.
        QSignalSpy taps(target, &QAbstractButton::clicked);
        WindowKeys::click(window(), Qt::Key(key));
        // The click can arrive after the key event returns, hence the retrying compare.
        QTRY_COMPARE_WITH_TIMEOUT(taps.size(), 1, kWaitMs);
        // Once: nothing presses it again later.
        QCoreApplication::processEvents();
        QCOMPARE(taps.size(), 1);
    }

    // Tiles: Tab reaches the first, the arrows go to the tile beside and below, Return opens it.
    void theArrowsWalkTheHomeTiles()
    {
        // The static_cast relies on open returning a MainViewController for 首页.
        auto* home = static_cast<MainViewController*>(open(QStringLiteral("首页")));
        QVERIFY(home);
        const QList<HomeButton*> tiles = home->homeButtons();
        // At least six tiles, so there is a tile beside the first and another row below it.
        QVERIFY(tiles.size() >= 6);
        HomeButton* first = tiles.first();
        tabTo(first);
        QVERIFY(first->hasFocus());
        // Returns the first tile in homeButtons() order on the same row and to the right, which is
        // not necessarily the nearest; null when none is found.
        auto tileRight = [](HomeButton* of, const QList<HomeButton*>& all) {
            for (HomeButton* t : all)
                if (t->y() == of->y() && t->x() > of->x())
                    return t;
            return static_cast<HomeButton*>(nullptr);
        };
        HomeButton* beside = tileRight(first, tiles);
        QVERIFY(beside);
        WindowKeys::click(window(), Qt::Key_Right);
        QVERIFY2(beside->hasFocus(), qPrintable(nameOf(QApplication::focusWidget())));
        WindowKeys::click(window(), Qt::Key_Down);
        // Whichever tile took the focus is accepted, provided it is in the same column and lower
        // down.
        auto* below = qobject_cast<HomeButton*>(QApplication::focusWidget());
        QVERIFY(below);
        QCOMPARE(below->x(), beside->x());
        QVERIFY(below->y() > beside->y());
        // Up and Left must come back to exactly the tiles they left.
        WindowKeys::click(window(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), beside);
        WindowKeys::click(window(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), first);
        // Left of the first tile there is none: the focus stays.
        WindowKeys::click(window(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), first);
        QSignalSpy taps(first, &QAbstractButton::clicked);
        // The count is compared at once, without a retry.
        WindowKeys::click(window(), Qt::Key_Return);
        QCOMPARE(taps.size(), 1);
    }

    // A click on a button gives it no focus: the field being edited keeps it, and no ring shows.
    void aClickLeavesTheFocusWhereItWas()
    {
        auto* login = static_cast<LoginViewController*>(open(QStringLiteral("登录")));
        QVERIFY(login);
        // MouseFocusReason gives the field its focus the way a finger would, with no ring.
        login->phoneField()->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(login->rememberPassBtn(), Qt::LeftButton);
        // The button's selection state changing shows the click landed, before the focus is
        // checked.
        QVERIFY(LoginViewController::isSelected(login->rememberPassBtn()));
        QVERIFY(login->phoneField()->hasFocus());
        QVERIFY(!FocusRing::shown());
    }

    // The guide: Right turns a page, Tab reaches its button (turning to it), Return closes it; paging past
    // the last picture (End) removes it as a finger does.
    void theGuideTakesKeys_data()
    {
        QTest::addColumn<bool>("byEnd");
        QTest::newRow("Tab to its button, Return") << false;
        QTest::newRow("End") << true;
    }

    void theGuideTakesKeys()
    {
        QFETCH(bool, byEnd);
        // No removal delay and no fade, so the guide deletes itself within the wait below.
        GuideView::setRemovalDelayMs(0);
        GuideView::setFadeDurationMs(0);
        open(QStringLiteral("登录"));
        // A QPointer becomes null when the guide deletes itself, which is how the end of the test
        // sees it gone.
        QPointer<GuideView> guide =
            new GuideView(QRect(0, 0, MainScreen::width, MainScreen::height), m_t->nav());
        guide->scrollView()->setAnimationDuration(0);
        guide->show();
        guide->raise();
        // Keys sent before the focus lands inside the guide would go to the login screen
        // underneath.
        QTRY_VERIFY(guide->isAncestorOf(QApplication::focusWidget()));
        WindowKeys::click(window(), Qt::Key_Right);
        QCOMPARE(guide->currentPage(), 1);
        m_t->shot("guide_keys_page2");
        WindowKeys::click(window(), Qt::Key_Left);
        QCOMPARE(guide->currentPage(), 0);
        // Keys reach nothing under it.
        WindowKeys::click(window(), Qt::Key_1);
        auto* login = qobject_cast<LoginViewController*>(m_t->nav()->topViewController());
        QVERIFY(login && login->phoneField()->text().isEmpty());
        if (byEnd) {
            WindowKeys::click(window(), Qt::Key_End);
        } else {
            WindowKeys::click(window(), Qt::Key_Tab);
            // From page 0, Tab both focuses the close button and turns the guide to page 2.
            QVERIFY(guide->closeButton()->hasFocus());
            QCOMPARE(guide->currentPage(), 2);
            m_t->shot("guide_keys_button");
            WindowKeys::click(window(), Qt::Key_Return);
        }
        // Either way, the guide must delete itself within the wait limit.
        QTRY_VERIFY_WITH_TIMEOUT(guide.isNull(), kWaitMs);
    }

    // The repair form's type and time are chosen from the keyboard: the sheet's buttons by the arrows and
    // Return, the wheel by Up and Return on 确定.
    void theFormsPickersTakeKeys()
    {
        auto* form = static_cast<RepairReportViewController*>(open(QStringLiteral("报修")));
        QVERIFY(form);
        // The form opens with the focus outside its type button, so Tab walks there first.
        tabTo(form->typeButton());
        QVERIFY(form->typeButton()->hasFocus());
        WindowKeys::click(window(), Qt::Key_Return);
        // Return on the type button opens the choice sheet as an Alert.
        Alert* sheet = m_t->waitForAlert();
        QVERIFY(sheet);
        // Opened from the keyboard, it comes up with the focus on its first choice.
        QCOMPARE(QApplication::focusWidget(), sheet->buttonAtIndex(0)); // 报修
        WindowKeys::click(window(), Qt::Key_Down);                      // 投诉
        QCOMPARE(QApplication::focusWidget(), sheet->buttonAtIndex(1));
        // Tab walks the same buttons, and stays on the sheet.
        WindowKeys::click(window(), Qt::Key_Tab);
        // Tab and Backtab step through the sheet's buttons by index, as the arrows do.
        QCOMPARE(QApplication::focusWidget(), sheet->buttonAtIndex(2));
        WindowKeys::click(window(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), sheet->buttonAtIndex(1));
        m_t->shot("repair_type_by_keys");
        // Return on button 1 chooses it; the type button then shows the choice, and the focus goes
        // back to it once the sheet is gone.
        WindowKeys::click(window(), Qt::Key_Return);
        QTRY_COMPARE(form->typeButton()->text(), QStringLiteral("服务类型：投诉"));
        QTRY_VERIFY(!Alert::current());
        QCOMPARE(QApplication::focusWidget(), form->typeButton());

        // The time button is the stop right after the type button.
        WindowKeys::click(window(), Qt::Key_Tab);
        QVERIFY(form->timeButton()->hasFocus());
        WindowKeys::click(window(), Qt::Key_Space);
        auto* panel = form->findChild<DatePanel*>();
        QVERIFY(panel && panel->isShown());
        // Space opens the date panel and sends the focus to one of its wheels.
        auto* wheel = qobject_cast<WheelColumn*>(QApplication::focusWidget());
        QVERIFY2(wheel && panel->isAncestorOf(wheel), qPrintable(nameOf(QApplication::focusWidget())));
        const QDateTime opened = panel->dateTime();
        // Down on the focused wheel moves the date one year ahead and changes nothing else.
        WindowKeys::click(window(), Qt::Key_Down);
        QCOMPARE(panel->dateTime(), opened.addYears(1));
        // Back to 确定, above the wheels, and Return.
        WindowKeys::click(window(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY2(panel->okButton()->hasFocus(), qPrintable(nameOf(QApplication::focusWidget())));
        m_t->shot("repair_time_by_keys");
        WindowKeys::click(window(), Qt::Key_Return);
        QVERIFY(!panel->isShown());
        // The time button shows the chosen date in the "yyyy-MM-dd HH:mm" format after 时间：.
        QCOMPARE(form->timeButton()->text(),
                 QStringLiteral("时间：%1").arg(opened.addYears(1).toString("yyyy-MM-dd HH:mm")));
        QCOMPARE(QApplication::focusWidget(), form->timeButton());
    }

    // The focus where the keyboard left it, with the ring drawn whole round it (CHECK_FOCUS ends the test
    // where it fails).
    void checkFocusOn(QWidget* control, const char* where)
    {
        // Two checks: the focus is on control, and the ring is right. Each failure message starts
        // with `where`.
        QVERIFY2(QApplication::focusWidget() == control,
                 qPrintable(QStringLiteral("%1: the focus is on %2, not on %3")
                                .arg(QLatin1String(where), TabWalk::nameOf(QApplication::focusWidget()),
                                     TabWalk::nameOf(control))));
        // ringFault returns an empty string when nothing is wrong with the ring round the widget
        // that markedBy gives for control, and otherwise text describing the problem.
        const QString ring = TabWalk::ringFault(m_t->window(), TabWalk::markedBy(control));
        QVERIFY2(ring.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(where), ring)));
    }

    void aSentFormGivesTheFocusBackToItsOpener_data()
    {
        // Each row names a list screen and the button on it that opens a form.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("opener");
        QTest::newRow("我的报修: 添加") << "我的报修"
                                        << "添加";
        QTest::newRow("我的审批: 发起审批") << "我的审批"
                                            << "发起审批";
    }

    // A form opened from its list by Return and sent from the keyboard closes onto its list with the focus
    // and the ring on the button that opened it; on the way, the approval type is chosen from the keyboard:
    // the list of types, opened by Return while its rows are still coming, takes the focus with them, and
    // Down then Return chooses the second.
    void aSentFormGivesTheFocusBackToItsOpener()
    {
        QFETCH(QString, list);
        QFETCH(QString, opener);
        Screen* screen = open(list);
        QVERIFY(screen);
        QAbstractButton* button = nullptr;
        // The opener can appear only after the list has loaded, hence the wait.
        QVERIFY(QTest::qWaitFor([&] { return (button = controlOf(opener)) != nullptr; }, kWaitMs));
        tabTo(button);
        QVERIFY(button->hasFocus());
        WindowKeys::click(window(), Qt::Key_Return);
        QPushButton* submit = nullptr;
        QString sentPath;
        // Return on the opener pushed a form; its type decides which fields are filled, which path
        // the submission goes to and which submit button is used.
        if (auto* form = qobject_cast<RepairReportViewController*>(m_t->nav()->topViewController())) {
            sentPath = QStringLiteral("services/AddUserService.ashx");
            form->textView()->setPlainText(QStringLiteral("水龙头漏水"));
            submit = form->submitButton();
        } else if (auto* form = qobject_cast<AddApproveViewController*>(m_t->nav()->topViewController())) {
            sentPath = QStringLiteral("services/AddApproval.ashx");
            // The flow list reply is held (hanging) until releaseHung, so the type list opens
            // while its rows are still coming.
            m_server->setReply(ApprovalStage::kFlowsPath,
                               FixtureReply::json(ApprovalStage::ok(QJsonArray{
                                                      QJsonObject{{"FLOWID", 1}, {"FLOWName", "请假申请"}},
                                                      QJsonObject{{"FLOWID", 2}, {"FLOWName", "费用报销"}}}))
                                   .hanging());
            tabTo(form->typeButton());
            QVERIFY(form->typeButton()->hasFocus());
            WindowKeys::click(window(), Qt::Key_Return);
            auto* types = qobject_cast<FlowViewController*>(m_t->nav()->topViewController());
            QVERIFY(types);
            // The release waits for the request to arrive, so the rows reach a list that is
            // already on screen.
            QVERIFY(m_server->waitForRequestsTo(ApprovalStage::kFlowsPath));
            m_server->releaseHung();
            // The table takes the focus only once its rows have come.
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), types->tableView(), kWaitMs);
            CHECK_FOCUS(types->tableView(), "选择审批类型");
            // Down then Return picks the second row, whose FLOWID of 2 is checked in the sent
            // request below.
            WindowKeys::click(window(), Qt::Key_Down);
            WindowKeys::click(window(), Qt::Key_Return);
            QTRY_COMPARE(m_t->nav()->topViewController(), form);
            QCOMPARE(form->typeButton()->text(), QStringLiteral("审批类型：费用报销"));
            CHECK_FOCUS(form->typeButton(), "after the type");
            form->textField()->setText(QStringLiteral("出差"));
            submit = form->submitBtn();
        }
        QVERIFY(submit);
        // The success reply is set only now, just before the form is sent.
        m_server->setJsonReply(sentPath, ApprovalStage::ok(QString(), QStringLiteral("提交成功")));
        tabTo(submit);
        QVERIFY(submit->hasFocus());
        WindowKeys::click(window(), Qt::Key_Return);
        // awaitRequest returns a request with an empty path when none arrives in time.
        const FixtureRequest sent = ScreenTest::awaitRequest(*m_server, sentPath);
        QVERIFY(!sent.path.isEmpty());
        // Only the approval form carries a FLOWID.
        if (sentPath.contains(QStringLiteral("Approval")))
            QCOMPARE(sent.field("FLOWID"), QStringLiteral("2"));
        // On success the form pops back to the list it was opened from.
        QTRY_COMPARE_WITH_TIMEOUT(m_t->nav()->topViewController(), screen, kWaitMs);
        // The focus is checked only once the hud no longer holds input and is not in its blocking
        // state.
        QTRY_VERIFY(!ProgressHud::isInputHeld() && ProgressHud::state() != ProgressHud::State::BusyBlocking);
        CHECK_FOCUS(button, "after the form was sent");
        // The opener's text is part of the screenshot name, so the two rows save separate shots.
        m_t->shot(QStringLiteral("focus_after_sent_") + opener);
    }

    void thePhotoSheetGivesTheFocusBack_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("取消") << "取消";
        QTest::newRow("拍照 with no camera") << "no camera";
        QTest::newRow("拍照, the camera cancelled by Escape") << "camera";
    }

    // The repair form's photo sheet, opened by Return on +, gives the focus back to + whichever way it
    // closes; with no camera, 拍照 says so.
    void thePhotoSheetGivesTheFocusBack()
    {
        QFETCH(QString, answer);
        // The test photo source lives for the whole test; the camera counts as available only in
        // the "camera" row.
        PhotoPickerTestSource photos;
        photos.setCameraAvailable(answer == QStringLiteral("camera"));
        auto* form = static_cast<RepairReportViewController*>(open(QStringLiteral("报修")));
        QVERIFY(form);
        QAbstractButton* add = controlOf(QStringLiteral("+"));
        tabTo(add);
        QVERIFY(add->hasFocus());
        WindowKeys::click(window(), Qt::Key_Return);
        Alert* sheet = m_t->waitForAlert();
        QVERIFY(sheet);
        // Return on + opens the photo sheet with the focus on its first button, 拍照.
        QCOMPARE(QApplication::focusWidget(), sheet->buttonAtIndex(0)); // 拍照
        if (answer == QStringLiteral("Escape")) {
            WindowKeys::click(window(), Qt::Key_Escape);
        } else if (answer == QStringLiteral("取消")) {
            // Backtab from the first button moves to the sheet's cancel button, found by
            // cancelButtonIndex.
            WindowKeys::click(window(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), sheet->buttonAtIndex(sheet->cancelButtonIndex()));
            WindowKeys::click(window(), Qt::Key_Return);
        } else {
            // Both the "no camera" and the "camera" rows press Return on 拍照.
            WindowKeys::click(window(), Qt::Key_Return);
        }
        QTRY_VERIFY(!Alert::current());
        // With no camera, the hud shows the picker's message in its error state.
        if (answer == QStringLiteral("no camera")) {
            QTRY_COMPARE(ProgressHud::text(), PhotoPicker::noCameraMessage());
            QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        } else if (answer == QStringLiteral("camera")) {
            // With a camera, a camera dialog opens; Escape closes it and leaves the form on top.
            QTRY_VERIFY(CameraDialog::current());
            WindowKeys::click(window(), Qt::Key_Escape);
            QTRY_VERIFY(!CameraDialog::current());
            QCOMPARE(m_t->nav()->topViewController(), form);
        }
        // The qPrintable buffer lives until the end of the statement inside the macro, which
        // covers the whole check.
        CHECK_FOCUS(add, qPrintable(answer));
        // No photo is added, however the sheet closed.
        QCOMPARE(form->photoGrid()->count(), 0);
    }

    // The date panel opened by Return slides up with the ring whole round its first wheel; Escape puts the
    // wheel and the form's time back as they were and the focus on 时间.
    void aWheelOpenedByAKeyShowsTheRingAndEscapeCancels()
    {
        auto* form = static_cast<RepairReportViewController*>(open(QStringLiteral("报修")));
        QVERIFY(form);
        const QString unchosen = form->timeButton()->text();
        // The slide is turned on for this test alone; the scope guard sets it back to 0 even when
        // a failed check returns early.
        DatePanel::setAnimationDuration(60);
        const auto instant = qScopeGuard([] { DatePanel::setAnimationDuration(0); });
        tabTo(form->timeButton());
        QVERIFY(form->timeButton()->hasFocus());
        WindowKeys::click(window(), Qt::Key_Return);
        auto* panel = form->findChild<DatePanel*>();
        QVERIFY(panel && panel->isShown());
        // The panel has finished sliding up when its top sits panelHeight above the form's bottom
        // edge.
        QTRY_COMPARE_WITH_TIMEOUT(panel->y(), form->height() - DatePanel::panelHeight, kWaitMs);
        auto* wheel = qobject_cast<WheelColumn*>(QApplication::focusWidget());
        QVERIFY(wheel && panel->isAncestorOf(wheel));
        CHECK_FOCUS(wheel, "the wheel opened by Return");
        const QDateTime opened = panel->dateTime();
        WindowKeys::click(window(), Qt::Key_Down);
        QCOMPARE(panel->dateTime(), opened.addYears(1));
        // The time button already follows the wheel before anything is confirmed.
        QVERIFY(form->timeButton()->text() != unchosen);
        // Escape puts both the panel's date and the button's text back to what they were when the
        // panel opened.
        WindowKeys::click(window(), Qt::Key_Escape);
        QVERIFY(!panel->isShown());
        QCOMPARE(panel->dateTime(), opened);
        QCOMPARE(form->timeButton()->text(), unchosen);
        CHECK_FOCUS(form->timeButton(), "after Escape");
        // The panel is reported not shown at once but stays visible until its slide-out ends.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), kWaitMs);
    }
};

// QTEST_MAIN creates the application object and runs every private slot, with the init and cleanup
// hooks round each test.
QTEST_MAIN(TestKeyboardReach)
#include "tst_keyboardreach.moc"
