/*
 * Drives the app's screens end to end against one sample server process, which starts before the
 * first test and stops after the last. Each test signs in through the login screen with a demo
 * phone number. It then walks a resident or staff home through notices, services, questionnaires,
 * co-owners, the profile or the office notices. A build-settings override, set in init and cleared
 * at the end, points every request at that process. Because the server keeps its state while it
 * runs, the co-owner test ends with the same two rows it started with. Screenshots are taken where
 * a screen shows its demo data; a test that runs twice takes them only on its first data row.
 */
#include "Common/web/WebViewController.h"
#include "app/accounts/CourtListViewController.h"
#include "app/accounts/HousesListViewController.h"
#include "app/accounts/UserCenterViewController.h"
#include "app/home/AdminMainViewController.h"
#include "app/home/HomeButton.h"
#include "app/home/HomeScreens.h"
#include "app/home/MainViewController.h"
#include "app/resident/AddHouseOwnerViewController.h"
#include "app/resident/HouseOwnerListViewController.h"
#include "app/resident/QuestionCell.h"
#include "app/resident/QuestionsViewController.h"
#include "app/resident/ServiceViewController.h"
#include "app/resident/UserInfoViewController.h"
#include "office/notices/NoticeDetail2ViewController.h"
#include "office/notices/NoticesListViewController.h"
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/ImageLoader.h"
#include "platform/PhotoPickerCropView.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/TableViewCell.h"
#include "platform/WebView.h"
#include "tests/app/resident/ResidentFixture.h"
#include "tests/support/SampleServerProcess.h"
#include "tests/support/WebTest.h"

#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using namespace SignIn;
using namespace Resident;

namespace {
// Casts the navigation stack's top screen to T and gives null when the top is another type, so `if
// (auto* x = top<X>(t))` also checks which screen a step led to.
template <class T> T* top(const ScreenTest& t)
{
    return qobject_cast<T*>(t.nav()->topViewController());
}

// Runs JavaScript in the page to read the text of the element whose id is title, which the tests
// compare with each page's expected heading.
QString pageTitle(WebView* view)
{
    return WebTest::evaluate(view, "document.getElementById('title').innerText").toString();
}

// Counts section 0 only, the section that every index path in these tests uses.
int rows(TableView* table)
{
    return table->numberOfRowsInSection(0);
}
} // namespace

// The community roads walked across the demo accounts against the sample server as `./run demo` runs it.
class TestDemoCommunity : public QObject
{
    Q_OBJECT

    SampleServerProcess m_server;

    // Signs in through the login screen as the README says; the account's house or estate is chosen.
    bool signInAs(const QString& phone, bool staff)
    {
        // The fixture lives only for the sign-in. What the callers rely on afterwards is the user
        // state held in ModelsManager.
        ScreenTest t;
        auto* login = new LoginViewController;
        t.push(login);
        // Staff switch the login screen to its admin mode with its button before typing.
        if (staff)
            QTest::mouseClick(login->buttonAdmin(), Qt::LeftButton);
        login->phoneField()->setText(phone);
        // Every demo account is signed in with the same password.
        login->passField()->setText("123456");
        QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
        // Waits until the blocking busy overlay is gone, meaning the login reply has been handled;
        // a timeout makes the sign-in fail.
        if (!QTest::qWaitFor([] { return ProgressHud::state() != ProgressHud::State::BusyBlocking; },
                             TestWaits::kLimitMs))
            return false;
        // When a house list is shown, the row at index 2 of section 0 is chosen.
        if (auto* houses = top<HousesListViewController>(t))
            houses->housesTable()->selectRowAtIndexPath({0, 2});
        // When an estate picker is shown instead, its rows arrive later, so it waits for at least
        // one row before choosing the first.
        if (auto* picker = top<CourtListViewController>(t)) {
            if (!QTest::qWaitFor([picker] { return rows(picker->tableView()) > 0; }, TestWaits::kLimitMs))
                return false;
            picker->tableView()->selectRowAtIndexPath({0, 0});
        }
        // Clears any overlay left by the sign-in so the caller's first checks start without one.
        ProgressHud::dismiss();
        // Success is judged by the stored user type: 2 after a staff sign-in and 10 after a
        // resident one. Any other value returns false.
        return ModelsManager::sharedInstance()->userType() == (staff ? 2u : 10u);
    }

private slots:
    void initTestCase()
    {
        // A failed start reports the server's own error text.
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // Home screens are registered once, before any test builds a home.
        HomeScreens::registerAppHomes();
    }
    void init()
    {
        // Each test resets the app state and then points the server URL at the running process.
        QVERIFY(freshStart());
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_server.baseUrl());
    }
    void cleanup() { QVERIFY(finish()); }
    void cleanupTestCase()
    {
        m_server.stop();
        BuildSettings::clearOverride(QStringLiteral("ServerBaseURL"));
    }

    // From the resident home: the notices with their banner and pages, the community services and their
    // pages.
    void residentReadsNoticesAndServices_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::newRow("one house") << "13800000001";
        QTest::newRow("three houses") << "13800000003";
    }
    void residentReadsNoticesAndServices()
    {
        QFETCH(QString, phone);
        QVERIFY(signInAs(phone, false));
        auto* home = new MainViewController;
        ScreenTest t(home);
        // Waits for the type 4 banner entries, because the banner step below taps the first of
        // them.
        QTRY_VERIFY(!ModelsManager::sharedInstance()->adInfoWithType(4).isEmpty());

        // Tile 3 opens the notices list, which the cast below confirms.
        home->homeButtonWithTag(3)->click();
        auto* notices = top<NoticesListViewController>(t);
        QVERIFY(notices);
        // The sample server serves three notices.
        QTRY_COMPARE(rows(notices->tableView()), 3);
        QVERIFY(notices->bannerView());
        // Only the one-house account takes screenshots, so the two data rows don't take the same
        // shots twice.
        const bool first = phone == "13800000001";
        if (first)
            t.shot("demo_notices");
        notices->tableView()->selectRowAtIndexPath({0, 0});
        auto* notice = top<NoticeDetail2ViewController>(t);
        QVERIFY(notice && notice->webView());
        // The first notice row opens water.html under the server's base URL.
        QVERIFY(WebTest::waitForPage(notice->webView(), m_server.baseUrl() + "mobile/notice/water.html"));
        QCOMPARE(pageTitle(notice->webView()), QStringLiteral("12月3日小区停水通知"));
        if (first)
            t.shot("demo_notice_page");
        // Pops back to the list without animation so the banner can be used on it.
        t.nav()->pop(false);
        // Calls the banner's selection handler directly with the first type 4 entry. That entry
        // opens a plain web view controller, not the notice detail screen.
        notices->bannerSelectBack(ModelsManager::sharedInstance()->adInfoWithType(4).at(0).toObject());
        QVERIFY(top<WebViewController>(t));
        // Returns to the home before the services tile is used.
        t.nav()->popToRoot(false);

        // Tile 11 opens the services list, which holds three rows.
        home->homeButtonWithTag(11)->click();
        auto* services = top<ServiceViewController>(t);
        QVERIFY(services);
        QTRY_COMPARE(rows(services->tableView()), 3);
        QCOMPARE(services->tableView()->cellForRowAtIndexPath({0, 1})->textLabel()->text(),
                 QStringLiteral("快递代收"));
        if (first)
            t.shot("demo_services");
        // Row 1 opens its page in the same detail controller that notices use, at parcels.html.
        services->tableView()->selectRowAtIndexPath({0, 1});
        auto* page = top<NoticeDetail2ViewController>(t);
        QVERIFY(page && page->webView());
        QVERIFY(WebTest::waitForPage(page->webView(), m_server.baseUrl() + "mobile/service/parcels.html"));
        QCOMPARE(pageTitle(page->webView()), QStringLiteral("快递代收"));
        if (first)
            t.shot("demo_service_page");
    }

    // Both questionnaires answered once; the home then no longer offers them.
    void residentAnswersTheQuestionnaires()
    {
        QVERIFY(signInAs("13800000001", false));
        auto* home = new MainViewController;
        ScreenTest t(home);
        // Tag 6 first, then tag 4; each opens a questionnaire screen that must load at least three
        // questions.
        for (int tag : {6, 4}) {
            home->homeButtonWithTag(tag)->click();
            auto* questions = top<QuestionsViewController>(t);
            QVERIFY(questions);
            QTRY_VERIFY(questions->dataArray().size() >= 3);
            // Each row is scrolled into view and laid out before its cell is requested, so
            // cellForQuestion has a cell to return for that row.
            for (int row = 0; row < questions->dataArray().size(); ++row) {
                questions->tableView()->scrollToRowAtIndexPath({0, row});
                questions->tableView()->layoutIfNeeded();
                QuestionCell* cell = questions->cellForQuestion(row);
                QVERIFY(cell);
                // Option buttons get their first option clicked, and a cell with a remark field
                // gets text; a cell may have both.
                if (!cell->optionButtons().isEmpty())
                    cell->optionButtons().at(0)->click();
                if (cell->remarkField())
                    cell->remarkField()->setText(QStringLiteral("希望多办活动"));
            }
            if (tag == 6)
                t.shot("demo_questions");
            // The right bar button submits the answers. Success pops back to the home and leaves
            // the thanks text in the overlay.
            rightButton(questions)->click();
            QTRY_COMPARE(t.nav()->topViewController(), home);
            QCOMPARE(ProgressHud::text(), QStringLiteral("提交成功，感谢您的参与"));
        }
        // The stored user info now carries both questionnaire flags.
        const UserInfo stored = SQLiteManager::sharedInstance()->fetchUserInfo();
        QVERIFY(stored.isExamYL);
        QVERIFY(stored.isExamYH);
        // After answering, tag 4 only shows the already-answered message, while tag 6 opens a web
        // view instead of the questionnaire.
        home->homeButtonWithTag(4)->click();
        QCOMPARE(ProgressHud::text(), QStringLiteral("您已答过题"));
        home->homeButtonWithTag(6)->click();
        QVERIFY(top<WebViewController>(t));
    }

    // Co-owners kept by the server while it runs: add, rename, remove.
    void residentKeepsCoOwners()
    {
        QVERIFY(signInAs("13800000001", false));
        ScreenTest t;
        auto* centre = new UserCenterViewController;
        t.push(centre);
        // Menu rows carry their tag as a string. The row whose tag converts to HouseOwners is
        // searched for rather than taken from a fixed index.
        const QJsonArray entries = centre->dataArray();
        int ownersRow = -1;
        for (int i = 0; i < entries.size(); ++i)
            if (entries.at(i).toObject().value("tag").toString().toInt() ==
                UserCenterViewController::HouseOwners)
                ownersRow = i;
        QVERIFY(ownersRow >= 0);
        centre->list()->selectRowAtIndexPath({0, ownersRow});
        auto* list = top<HouseOwnerListViewController>(t);
        QVERIFY(list);
        // The demo account starts with two co-owners.
        QTRY_COMPARE(rows(list->tableView()), 2);

        // The list's right button opens an empty form for adding.
        rightButton(list)->click();
        auto* add = top<AddHouseOwnerViewController>(t);
        QVERIFY(add);
        add->nameLabel()->setText(QStringLiteral("赵六"));
        add->phoneLabel()->setText(QStringLiteral("13800000066"));
        // Submitting adds the owner on the server, pops back to the list, and the list reloads to
        // three rows.
        add->submitBtn()->click();
        QTRY_COMPARE(t.nav()->topViewController(), list);
        QTRY_COMPARE(rows(list->tableView()), 3);
        t.shot("demo_house_owners");

        // The new owner is row 2; tapping it opens the same form in edit mode.
        list->tableView()->selectRowAtIndexPath({0, 2});
        auto* edit = top<AddHouseOwnerViewController>(t);
        QVERIFY(edit);
        edit->nameLabel()->setText(QStringLiteral("赵六六"));
        edit->submitBtn()->click();
        QTRY_COMPARE(t.nav()->topViewController(), list);
        QTRY_COMPARE(list->tableView()->cellForRowAtIndexPath({0, 2})->textLabel()->text().trimmed(),
                     QStringLiteral("赵六六"));

        // The edit form's right button deletes after the alert is confirmed, which brings the
        // server back to two co-owners.
        list->tableView()->selectRowAtIndexPath({0, 2});
        edit = top<AddHouseOwnerViewController>(t);
        QVERIFY(edit);
        rightButton(edit)->click();
        QVERIFY(t.pressAlertButton(QStringLiteral("删除")));
        QTRY_COMPARE(t.nav()->topViewController(), list);
        QTRY_COMPARE(rows(list->tableView()), 2);
    }

    // The profile from the user centre: fields and a new photo kept by the server and served back.
    void residentEditsTheProfile()
    {
        QVERIFY(signInAs("13800000001", false));
        ScreenTest t;
        auto* centre = new UserCenterViewController;
        t.push(centre);
        const QJsonArray entries = centre->dataArray();
        int profileRow = -1;
        for (int i = 0; i < entries.size(); ++i)
            if (entries.at(i).toObject().value("tag").toString().toInt() == UserCenterViewController::Profile)
                profileRow = i;
        QVERIFY(profileRow >= 0);
        centre->list()->selectRowAtIndexPath({0, profileRow});
        auto* profile = top<UserInfoViewController>(t);
        QVERIFY(profile);
        // The demo profile starts with these age and interest values.
        QCOMPARE(profile->ageField()->text(), QStringLiteral("42"));
        QCOMPARE(profile->insterestBtn()->text(), QStringLiteral("园艺"));
        profile->ageField()->setText(QStringLiteral("43"));
        profile->qqField()->setText(QStringLiteral("8800123"));
        // A solid 240x240 image is the only album image offered by the test photo source. Its size
        // is checked again once the server serves it back.
        QImage picture(240, 240, QImage::Format_RGB32);
        picture.fill(QColor(30, 150, 200));
        PhotoPickerTestSource album;
        album.setAlbumImages({picture});
        profile->photoView()->click();
        // The photo view's alert is answered with its album button, and the crop view then
        // confirms the pick.
        QVERIFY(t.pressAlertButton(QStringLiteral("相册")));
        QTRY_VERIFY(PhotoPickerCropView::current());
        PhotoPickerCropView::current()->choose();
        // isChangePhoto turns true once the picked photo is applied to the form.
        QTRY_VERIFY(profile->isChangePhoto());
        t.shot("demo_profile");
        profile->saveButton()->click();
        QTRY_COMPARE(t.nav()->topViewController(), centre);

        const UserInfo& user = ModelsManager::sharedInstance()->userInfo();
        // The edited age and qq are updated, the untouched weChat is kept, and the photo holds the
        // upload path the server returned.
        QCOMPARE(user.age, 43);
        QCOMPARE(user.qq, QStringLiteral("8800123"));
        QCOMPARE(user.weChat, QStringLiteral("wangjg"));
        QCOMPARE(user.photo, QStringLiteral("uploads/13800000001-1.jpg"));
        QCOMPARE(SQLiteManager::sharedInstance()->fetchUserInfo().photo, user.photo);
        QImage served;
        bool loaded = false;
        // Loads the served photo through the shared image loader, with the centre as owner. The
        // callback writes to locals captured by reference, and the test waits for it right after,
        // before they go out of scope.
        ImageLoader::shared().load(QUrl(user.photoPath()), centre, [&](const QImage& image) {
            served = image;
            loaded = true;
        });
        QTRY_VERIFY(loaded);
        QCOMPARE(served.size(), QSize(240, 240));
    }

    // The repair worker's "社区通知" tile clears its counter and shows the office's notices.
    void staffReadsTheOfficeNotices()
    {
        QVERIFY(signInAs("13900000002", true));
        // Seeds the unread counters with 2 for 5 and 1 for 7, so the click can be seen clearing
        // only its own counter.
        ModelsManager::sharedInstance()->setNoReadInfo(QJsonObject{{"Amount5", 2}, {"Amount7", 1}});
        auto* home = new AdminMainViewController;
        ScreenTest t(home);
        HomeButton* tile = home->homeButtonWithTag(3);
        QVERIFY(tile);
        tile->click();
        // The tile click sets counter 5 to 0 and leaves counter 7 at 1.
        QCOMPARE(ModelsManager::sharedInstance()->noReadAmount(5), 0);
        QCOMPARE(ModelsManager::sharedInstance()->noReadAmount(7), 1);
        auto* notices = top<NoticesListViewController>(t);
        QVERIFY(notices);
        // The sample server has two notices for staff.
        QTRY_COMPARE(rows(notices->tableView()), 2);
        t.shot("demo_staff_notices");
        notices->tableView()->selectRowAtIndexPath({0, 0});
        auto* page = top<NoticeDetail2ViewController>(t);
        QVERIFY(page && page->webView());
        QVERIFY(
            WebTest::waitForPage(page->webView(), m_server.baseUrl() + "mobile/notice/staff-meeting.html"));
        QCOMPARE(pageTitle(page->webView()), QStringLiteral("12月员工例会安排"));
        t.shot("demo_staff_notice_page");
    }
};

QTEST_MAIN(TestDemoCommunity)
#include "tst_democommunity.moc"
