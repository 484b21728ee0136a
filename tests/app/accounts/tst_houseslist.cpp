/*
 * Tests the house picker. init signs a resident in and gives the session five houses: two of them
 * share the same row text, and one has no estate or unit name. One test checks the table's rows
 * and cell style. The data-driven choosing test builds a stack, selects a row, and checks the
 * current house in both the session and the SQLite store. Choosing either hands over to the launch
 * root, when a login screen is on the stack, or shows a success overlay and pops back. The last
 * tests cover rows with duplicate text and an empty list.
 */
#include "app/accounts/HousesListViewController.h"
#include "platform/TableViewCell.h"
#include "tests/app/SignInFixture.h"

#include <QLabel>
#include <QPointer>
#include <QtTest>

using namespace SignIn;

namespace {
// Fills only the id, court id and the three names; houseNo is the id as decimal text (1302 gives
// "1302") and every other field keeps its default.
HouseInfo house(qint64 houseId, qint64 courtId, const QString& court, const QString& floor,
                const QString& unit)
{
    HouseInfo h;
    h.houseId = houseId;
    h.courtId = courtId;
    h.courtName = court;
    h.floorName = floor;
    h.unitName = unit;
    h.houseNo = QString::number(houseId);
    return h;
}

// Reads the text label of each row in section 0. A row the table returns no cell for shows as
// "<not shown>", so a mismatch reads in the failure output instead of dereferencing null.
QStringList rowTexts(TableView* table)
{
    QStringList texts;
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
        TableViewCell* cell = table->cellForRowAtIndexPath({0, row});
        texts << (cell ? cell->textLabel()->text() : QStringLiteral("<not shown>"));
    }
    return texts;
}
} // namespace

// The resident's choice of the current house.
class TestHousesList : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts from a fresh state and signs in as user type 10, the type the login screen
    // uses for the resident (owner) choice. The array order here is the row order the tests
    // expect.
    void init()
    {
        QVERIFY(freshStart());
        ModelsManager* models = ModelsManager::sharedInstance();
        models->setUserType(10);
        models->userInfo().userId = "13800000003";
        models->userInfo().isLogin = true;
        models->setHousesArray({house(1302, 7, "翠湖花园", "3号楼", "2单元"),
                                house(601, 7, "翠湖花园", "6号楼", "1单元"),
                                house(2805, 9, "锦江名苑", "A座", "东单元"),
                                // Same estate, floor and unit as the first: the same text, its own house.
                                house(1303, 7, "翠湖花园", "3号楼", "2单元"),
                                // Names missing: only those present follow the blank.
                                house(900, 11, QString(), "B座", QString())});
    }

    void cleanup() { QVERIFY(finish()); }

    // Each row reads as a leading space followed by estate, floor and unit run together. The last
    // house, with a null estate and unit, therefore gives just " B座".
    void rowsOfTheSessionsHouses()
    {
        ScreenTest t;
        auto* screen = new HousesListViewController;
        t.push(screen);
        QCOMPARE(screen->title(), QStringLiteral("选择房产"));
        TableView* table = screen->housesTable();
        // The table must fill the whole screen, with fixed 48-high rows.
        QCOMPARE(table->geometry(), screen->rect());
        QCOMPARE(table->rowHeight(), 48.0);
        QCOMPARE(table->separatorStyle(), TableView::SeparatorStyle::SingleLine);
        QCOMPARE(rowTexts(table), (QStringList{" 翠湖花园3号楼2单元", " 翠湖花园6号楼1单元",
                                               " 锦江名苑A座东单元", " 翠湖花园3号楼2单元", " B座"}));
        TableViewCell* cell = table->cellForRowAtIndexPath({0, 0});
        QCOMPARE(cell->accessory(), TableViewCell::Accessory::DisclosureIndicator);
        QCOMPARE(cell->selectionStyle(), TableViewCell::SelectionStyle::None);
        QCOMPARE(cell->textLabel()->font().pixelSize(), 15);
        // No tip, no overlay: the list is all there is.
        QCOMPARE(screen->tipLabel(), nullptr);
        QVERIFY(!ProgressHud::isVisible());
        t.shot("app_houses_list");
    }

    // During a sign-in (a login screen anywhere on the stack) the choice hands over to the launch root;
    // from the user centre it confirms and goes back.
    void choosing_data()
    {
        QTest::addColumn<QString>("stack");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("mainPosts");
        QTest::newRow("login right below") << "login" << 2 << 1;
        QTest::newRow("login further down (session expired)") << "login,other" << 3 << 1;
        QTest::newRow("from the user centre") << "other" << 1 << 0;
        QTest::newRow("the current house again") << "other" << 0 << 0;
    }

    // Row 0 is made the current house beforehand, so "the current house again" reselects what is
    // already chosen. mainPosts is 1 exactly when a login screen is on the stack.
    void choosing()
    {
        QFETCH(QString, stack);
        QFETCH(int, row);
        QFETCH(int, mainPosts);
        ModelsManager* models = ModelsManager::sharedInstance();
        models->userInfo().currentHouseId = 1302;
        models->userInfo().currentCourtId = 7;
        MainPosts posts;
        ScreenTest t;
        // "login,other" pushes a login screen, then a plain screen above it, so the login is not
        // right below the list.
        for (const QString& name : stack.split(',')) {
            if (name == "login")
                t.push(new LoginViewController);
            else
                t.push(new SuperViewController);
        }
        // The top screen and the depth are taken before the list is pushed, so a pop back can be
        // checked against them.
        Screen* below = t.nav()->topViewController();
        const int depth = t.nav()->count();
        // Held by QPointer because after a hand-off the screen may already be gone; the selection
        // check below runs only while it still exists.
        QPointer<HousesListViewController> screen = new HousesListViewController;
        t.push(screen);

        TableView* table = screen->housesTable();
        table->selectRowAtIndexPath({0, row});
        if (screen)
            QVERIFY(!table->indexPathForSelectedRow().isValid());
        // The expected house comes from the session's array at the chosen row. For example, row 2
        // gives house 2805 in court 9.
        const HouseInfo chosen = models->housesArray().at(row);
        QCOMPARE(models->userInfo().currentHouseId, chosen.houseId);
        QCOMPARE(models->userInfo().currentCourtId, chosen.courtId);
        QCOMPARE(models->userInfo().currentHouse(), std::optional<HouseInfo>(models->housesArray().at(row)));
        // The choice must also be written to the store, not only to the session.
        const UserInfo stored = SQLiteManager::sharedInstance()->fetchUserInfo();
        QCOMPARE(stored.currentHouseId, chosen.houseId);
        QCOMPARE(stored.currentCourtId, chosen.courtId);
        QCOMPARE(posts.count, mainPosts);
        if (mainPosts) {
            // The launch root replaces the stack; the list does not move it.
            QCOMPARE(t.nav()->topViewController(), screen.data());
            QVERIFY(!ProgressHud::isVisible());
        } else {
            QCOMPARE(ProgressHud::state(), ProgressHud::State::Success);
            QCOMPARE(ProgressHud::text(), QStringLiteral("房产已切换"));
            QCOMPARE(t.nav()->count(), depth);
            QCOMPARE(t.nav()->topViewController(), below);
        }
    }

    // Rows 0 and 3 have the same text but are houses 1302 and 1303. Picking 3 and then 0 must give
    // 1303 and then 1302, so the choice goes by row, not by text. With a login below, each pick
    // hands over once, hence two.
    void theSameTextStillPicksItsOwnHouse()
    {
        MainPosts posts;
        ScreenTest t;
        t.push(new LoginViewController);
        auto* screen = new HousesListViewController;
        t.push(screen);
        screen->housesTable()->selectRowAtIndexPath({0, 3});
        QCOMPARE(ModelsManager::sharedInstance()->userInfo().currentHouseId, qint64(1303));
        screen->housesTable()->selectRowAtIndexPath({0, 0});
        QCOMPARE(ModelsManager::sharedInstance()->userInfo().currentHouseId, qint64(1302));
        QCOMPARE(posts.count, 2);
    }

    // With no houses the table has zero rows, but the back button is still there. Going back
    // removes the list and leaves the plain screen on top of the stack, two screens deep.
    void anEmptyListLeavesOnlyTheWayBack()
    {
        ModelsManager::sharedInstance()->setHousesArray({});
        ScreenTest t;
        t.push(new SuperViewController);
        auto* screen = new HousesListViewController;
        t.push(screen);
        QCOMPARE(screen->housesTable()->numberOfRowsInSection(0), 0);
        QVERIFY(screen->navigationItem()->leftBarButton());
        screen->back();
        QCOMPARE(t.nav()->count(), 2);
    }
};

// QTEST_MAIN supplies main for this test class; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TestHousesList)
#include "tst_houseslist.moc"
