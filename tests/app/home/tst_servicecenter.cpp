/*
 * Drives the resident and staff service centres through ScreenTest: each test pushes a centre onto
 * a navigation stack, sets the unread table held by ModelsManager and checks the rows, the dots,
 * the taps and what is drawn. The list screens a tap would open are replaced through TileScreens
 * by RecordingScreen, which keeps the class name, the properties and a snapshot of the unread
 * table taken when it is built, so a test can tell what was handed over and in which order. init
 * registers those recorders and removes the unread table before every test, and cleanup
 * unregisters them, so each test starts with no table and all four list screens provided. Table
 * changes reach a centre through the updateNoReadInfo notification, which the tests post
 * themselves or count when the centre posts it.
 */
#include "Common/session/ModelsManager.h"
#include "Common/views/SuperViewController.h"
#include "Common/views/UITableViewCus.h"
#include "app/home/ServiceCenterViewController.h"
#include "app/home/TileScreens.h"
#include "app/home/UnreadDot.h"
#include "app/home/WYServiceCenterViewController.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/TableViewCell.h"
#include "tests/support/ScreenTest.h"

#include <QJsonObject>
#include <QLabel>
#include <QtTest>

namespace {
// Stands in for a list screen of the service requests: keeps what its opener handed over.
class RecordingScreen : public SuperViewController
{
    Q_OBJECT
public:
    // Built by the factory registered in registerRecordingScreens with the name it was registered
    // under, so className tells which of the four lists a tap picked.
    RecordingScreen(const QString& className, const QVariantMap& properties)
        : className(className), properties(properties)
    {
        // What the unread table held when the screen was made: the opener clears after opening.
        table = ModelsManager::sharedInstance()->noReadInfo() ? *ModelsManager::sharedInstance()->noReadInfo()
                                                              : QJsonObject();
    }
    QString className;
    QVariantMap properties;
    // Empty when no unread table existed at construction; tests read a counter with
    // value(key).toInt(), which gives 0 for a missing key.
    QJsonObject table;
};

// The four screens the centres may open: init registers a recorder for each, cleanup removes them,
// and rowWhoseListIsNotProvidedDoesNothing unregisters one so its row has no list to open.
const QStringList listScreens = {"MyRepairReportViewController", "MyComplainsViewController",
                                 "RepairReportList2ViewController", "ComplainsListViewController"};

void registerRecordingScreens()
{
    for (const QString& name : listScreens) {
        // The name is captured by value, so each factory reports its own screen name long after
        // the loop variable is gone.
        TileScreens::registerScreen(name, [name](const QVariantMap& properties) -> Screen* {
            return new RecordingScreen(name, properties);
        });
    }
}

// Builds an unread table from key and integer pairs; QJsonObject::insert replaces an existing key,
// so a repeated key keeps its last value. counters({{"Amount3", 2}}) gives {"Amount3": 2}.
QJsonObject counters(std::initializer_list<std::pair<const char*, int>> values)
{
    QJsonObject table;
    for (const auto& [key, value] : values)
        table.insert(QString::fromLatin1(key), value);
    return table;
}

ServiceCenterViewController* makeCentre(bool staff)
{
    // The staff centre is returned through the resident centre's type, so every test can run the
    // same checks against either one.
    return staff ? new WYServiceCenterViewController : new ServiceCenterViewController;
}
} // namespace

// The service centres: four rows, a dot per row from the unread table, and a tap that opens the row's list
// and clears its counter only when it is 1 or more.
class TestServiceCenter : public QObject
{
    Q_OBJECT

private:
    // A row without a cell counts as not shown instead of failing, so the list always has four
    // entries, one per row.
    QList<bool> dots(ServiceCenterViewController* centre)
    {
        QList<bool> shown;
        for (int row = 0; row < 4; ++row) {
            TableViewCell* cell = centre->tableView()->cellForRowAtIndexPath({0, row});
            shown << (cell && UnreadDot::isShown(cell));
        }
        return shown;
    }

    // Unlike dots, this dereferences every cell, so each row of section 0 must have a cell while
    // the centre is on screen.
    QStringList titles(ServiceCenterViewController* centre)
    {
        QStringList list;
        for (int row = 0; row < centre->tableView()->numberOfRowsInSection(0); ++row)
            list << centre->tableView()->cellForRowAtIndexPath({0, row})->textLabel()->text();
        return list;
    }

    // Clicks the row as a finger would.
    void tapRow(ServiceCenterViewController* centre, int row)
    {
        UITableViewCus* table = centre->tableView();
        // rectForRowAtIndexPath is in content coordinates; subtracting the scroll offset gives
        // viewport coordinates. With rows 48 high and nothing above row 0, row 2 spans 96 to 144
        // and is clicked at y 120, or at y 90 once scrolled by 30.
        const QRect r = table->rectForRowAtIndexPath({0, row}).translated(0, -table->contentOffsetY());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
    }

private slots:
    void init()
    {
        registerRecordingScreens();
        // Every test starts with no table at all, which the data rows below treat apart from an
        // empty one.
        ModelsManager::sharedInstance()->setNoReadInfo(std::nullopt);
    }

    void cleanup()
    {
        // Removes every recorder, including one a test already unregistered, so the next init
        // registers the full set again.
        for (const QString& name : listScreens)
            TileScreens::unregisterScreen(name);
    }

    void rowsAndTheirLook_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QStringList>("expected");
        // Titles in row order for each centre; the fourth title is the same for both.
        QTest::newRow("resident") << false << QStringList{"我的报修", "我的投诉", "我的咨询", "其他"};
        QTest::newRow("staff") << true << QStringList{"报修单管理", "投诉管理", "咨询管理", "其他"};
    }

    void rowsAndTheirLook()
    {
        QFETCH(bool, staff);
        QFETCH(QStringList, expected);
        // The centre is pushed onto t's navigation stack, so its table and cells exist before they
        // are read.
        ScreenTest t;
        auto* centre = makeCentre(staff);
        t.push(centre);
        QCOMPARE(centre->title(), QString("服务中心"));
        QCOMPARE(titles(centre), expected);
        UITableViewCus* table = centre->tableView();
        QCOMPARE(table->geometry(), centre->rect());
        QCOMPARE(table->rowHeight(), 48.0);
        QCOMPARE(table->contentInset().bottom(), 55);
        QCOMPARE(table->separatorStyle(), TableView::SeparatorStyle::SingleLine);
        TableViewCell* cell = table->cellForRowAtIndexPath({0, 1});
        QCOMPARE(cell->accessory(), TableViewCell::Accessory::DisclosureIndicator);
        QCOMPARE(cell->textLabel()->font().pixelSize(), 15);
        // The dot: a red circle 12 across, left of the disclosure arrow, centred in the row.
        QLabel* dot = UnreadDot::of(cell);
        QVERIFY(dot);
        // 320 - 45 puts the dot's left edge 45 pixels from the right of a 320 wide cell, and (48 -
        // 12) / 2 = 18 centres a 12 high dot in a 48 high row.
        QCOMPARE(dot->geometry(), QRect(320 - 45, (48 - 12) / 2, 12, 12));
        // Hidden because init left no unread table.
        QVERIFY(dot->isHidden());
        // No lines of empty rows below the last one.
        QVERIFY(table->tableFooterView());
        QCOMPARE(table->tableFooterView()->height(), 0);
    }

    void dotsFollowTheUnreadTable_data()
    {
        QTest::addColumn<bool>("hasTable");
        QTest::addColumn<QJsonObject>("table");
        QTest::addColumn<QList<bool>>("expected");
        // No table and an empty table both leave every dot hidden.
        QTest::newRow("no table") << false << QJsonObject() << QList<bool>{false, false, false, false};
        QTest::newRow("empty table") << true << QJsonObject() << QList<bool>{false, false, false, false};
        // Amount1 to Amount4 belong to rows 0 to 3, so Amount3 = 2 lights only the third row.
        QTest::newRow("consultations")
            << true << counters({{"Amount3", 2}}) << QList<bool>{false, false, true, false};
        QTest::newRow("each kind") << true
                                   << counters(
                                          {{"Amount1", 1}, {"Amount2", 5}, {"Amount3", 1}, {"Amount4", 9}})
                                   << QList<bool>{true, true, true, true};
        // A zero counter shows no dot, and keys past Amount4 belong to no row.
        QTest::newRow("zeros and others")
            << true << counters({{"Amount1", 0}, {"Amount5", 3}, {"Amount8", 4}})
            << QList<bool>{false, false, false, false};
        // Counters may come as text: "3" must light row 1 and "0" must leave row 3 dark, so text
        // is read by its number.
        QTest::newRow("counts as text") << true << QJsonObject{{"Amount2", "3"}, {"Amount4", "0"}}
                                        << QList<bool>{false, true, false, false};
    }

    void dotsFollowTheUnreadTable()
    {
        QFETCH(bool, hasTable);
        QFETCH(QJsonObject, table);
        QFETCH(QList<bool>, expected);
        // Both centres run in the same data row, each with its own ScreenTest; the table is
        // removed at the end of each pass, so the staff pass starts like the resident one.
        for (const bool staff : {false, true}) {
            ScreenTest t;
            auto* centre = makeCentre(staff);
            t.push(centre);
            // No dots yet in either pass, since no table is set when the centre appears.
            QCOMPARE(dots(centre), QList<bool>({false, false, false, false}));
            // The table changes (a poll, a counter cleared elsewhere) and says so.
            ModelsManager::sharedInstance()->setNoReadInfo(hasTable ? std::optional(table) : std::nullopt);
            // The centre is expected to read the table again when this notification arrives.
            NotificationCenter::defaultCenter().post("updateNoReadInfo");
            QCOMPARE(dots(centre), expected);
            // A table that goes (sign-out) takes the dots with it.
            ModelsManager::sharedInstance()->setNoReadInfo(std::nullopt);
            NotificationCenter::defaultCenter().post("updateNoReadInfo");
            QCOMPARE(dots(centre), QList<bool>({false, false, false, false}));
        }
    }

    void tapOpensTheRowsListAndClearsItsCounter_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QVariantMap>("properties");
        const QVariantMap none;
        // Resident rows 1 to 3 open the same screen and differ only in serviceType and title;
        // staff rows 1 to 3 also get canOperate true, while the staff repairs list does not.
        QTest::newRow("resident repairs") << false << 0 << "MyRepairReportViewController"
                                          << "我的报修" << QVariantMap{{"serviceType", 1ULL}};
        QTest::newRow("resident complaints") << false << 1 << "MyComplainsViewController"
                                             << "我的投诉" << QVariantMap{{"serviceType", 2ULL}};
        QTest::newRow("resident consultations") << false << 2 << "MyComplainsViewController"
                                                << "我的咨询" << QVariantMap{{"serviceType", 3ULL}};
        QTest::newRow("resident other") << false << 3 << "MyComplainsViewController"
                                        << "其他" << QVariantMap{{"serviceType", 4ULL}};
        QTest::newRow("office repairs") << true << 0 << "RepairReportList2ViewController"
                                        << "报修单管理" << QVariantMap{{"serviceType", 1ULL}};
        QTest::newRow("office complaints")
            << true << 1 << "ComplainsListViewController"
            << "投诉管理" << QVariantMap{{"serviceType", 2ULL}, {"canOperate", true}};
        QTest::newRow("office consultations")
            << true << 2 << "ComplainsListViewController"
            << "咨询管理" << QVariantMap{{"serviceType", 3ULL}, {"canOperate", true}};
        QTest::newRow("office other") << true << 3 << "ComplainsListViewController"
                                      << "其他" << QVariantMap{{"serviceType", 4ULL}, {"canOperate", true}};
    }

    void tapOpensTheRowsListAndClearsItsCounter()
    {
        QFETCH(bool, staff);
        QFETCH(int, row);
        QFETCH(QString, screen);
        QFETCH(QString, title);
        QFETCH(QVariantMap, properties);

        // Row 0 maps to Amount1, so tapping row 2 must clear Amount3.
        const QString key = QString("Amount%1").arg(row + 1);
        ModelsManager::sharedInstance()->setNoReadInfo(
            counters({{"Amount1", 2}, {"Amount2", 2}, {"Amount3", 2}, {"Amount4", 2}, {"Amount7", 1}}));
        ScreenTest t;
        auto* centre = makeCentre(staff);
        t.push(centre);
        QVERIFY(dots(centre).at(row));
        // posts counts updateNoReadInfo notifications from here on; the one expected is the centre
        // announcing the cleared counter.
        QObject observer;
        int posts = 0;
        NotificationCenter::defaultCenter().addObserver(&observer, "updateNoReadInfo",
                                                        [&](const Notification&) { ++posts; });

        tapRow(centre, row);
        // QTRY_COMPARE retries until the stack holds 3 screens, so a push that lands after the
        // click returns is still seen.
        QTRY_COMPARE(t.nav()->count(), 3);
        auto* list = qobject_cast<RecordingScreen*>(t.nav()->topViewController());
        QVERIFY(list);
        QCOMPARE(list->className, screen);
        QCOMPARE(list->title(), title);
        QCOMPARE(list->properties, properties);
        // The list was opened before the counter went.
        QCOMPARE(list->table.value(key).toInt(), 2);

        const QJsonObject* table = ModelsManager::sharedInstance()->noReadInfo();
        QVERIFY(table);
        QVERIFY(!table->contains(key));
        QCOMPARE(table->size(), 4);
        // Clearing one counter is announced exactly once.
        QCOMPARE(posts, 1);
        QVERIFY(!dots(centre).at(row));
        // The tapped row must not stay selected; {-1, -1} is the index path reported when nothing
        // is selected.
        QCOMPARE(centre->tableView()->indexPathForSelectedRow(), IndexPath({-1, -1}));
    }

    void tapWithoutUnreadItemsPostsNothing_data()
    {
        QTest::addColumn<bool>("hasTable");
        QTest::addColumn<QJsonObject>("table");
        // A zero counter, a missing key and no table must all leave the table as it was and post
        // nothing when row 2 is tapped, while its list still opens.
        QTest::newRow("zero") << true << counters({{"Amount3", 0}, {"Amount1", 4}});
        QTest::newRow("missing key") << true << counters({{"Amount1", 4}});
        QTest::newRow("no table") << false << QJsonObject();
    }

    void tapWithoutUnreadItemsPostsNothing()
    {
        QFETCH(bool, hasTable);
        QFETCH(QJsonObject, table);
        ModelsManager::sharedInstance()->setNoReadInfo(hasTable ? std::optional(table) : std::nullopt);
        ScreenTest t;
        auto* centre = makeCentre(false);
        t.push(centre);
        QObject observer;
        int posts = 0;
        NotificationCenter::defaultCenter().addObserver(&observer, "updateNoReadInfo",
                                                        [&](const Notification&) { ++posts; });
        tapRow(centre, 2);
        QTRY_COMPARE(t.nav()->count(), 3);
        QCOMPARE(qobject_cast<RecordingScreen*>(t.nav()->topViewController())->title(), QString("我的咨询"));
        QCOMPARE(posts, 0);
        // The whole table must equal what was set, so the unrelated Amount1 is left alone too.
        if (hasTable)
            QCOMPARE(*ModelsManager::sharedInstance()->noReadInfo(), table);
        else
            QVERIFY(!ModelsManager::sharedInstance()->noReadInfo());
    }

    void rowWhoseListIsNotProvidedDoesNothing()
    {
        // Leaves row 1 of the resident centre with no list to open; the next init registers it
        // again.
        TileScreens::unregisterScreen("MyComplainsViewController");
        ModelsManager::sharedInstance()->setNoReadInfo(counters({{"Amount2", 1}}));
        ScreenTest t;
        auto* centre = makeCentre(false);
        t.push(centre);
        QObject observer;
        int posts = 0;
        NotificationCenter::defaultCenter().addObserver(&observer, "updateNoReadInfo",
                                                        [&](const Notification&) { ++posts; });
        tapRow(centre, 1);
        // Gives a push that might follow the click a chance to happen before the stack is checked.
        QCoreApplication::processEvents();
        QCOMPARE(t.nav()->topViewController(), centre);
        // Its counter stays until the list can be read.
        QCOMPARE(*ModelsManager::sharedInstance()->noReadInfo(), counters({{"Amount2", 1}}));
        QCOMPARE(posts, 0);
        // The dot stays because the counter was never cleared.
        QVERIFY(dots(centre).at(1));
    }

    void staleCentreStopsListening()
    {
        // Measured against the count before the centre, so observers registered elsewhere do not
        // affect the check.
        const int before = NotificationCenter::defaultCenter().observerCount("updateNoReadInfo");
        {
            ScreenTest t;
            t.push(makeCentre(true));
            QCOMPARE(NotificationCenter::defaultCenter().observerCount("updateNoReadInfo"), before + 1);
        }
        // Flushing deferred deletions lets a centre destroyed through deleteLater go before the
        // observers are counted again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(NotificationCenter::defaultCenter().observerCount("updateNoReadInfo"), before);
    }

    // What is drawn: between the red dot and the grey chevron of the row there is a clear gap.
    void dotKeepsClearOfTheArrow()
    {
        // Only row 0 gets a dot, and that is the cell grabbed below.
        ModelsManager::sharedInstance()->setNoReadInfo(counters({{"Amount1", 1}}));
        ScreenTest t;
        auto* centre = makeCentre(false);
        t.push(centre);
        TableViewCell* cell = centre->tableView()->cellForRowAtIndexPath({0, 0});
        QVERIFY(cell && UnreadDot::isShown(cell));
        const QImage picture = cell->grab().toImage();
        // The grab is in device pixels; dividing the gap by the ratio measures it in logical
        // pixels, so at ratio 2 a 12 pixel gap counts as 6.
        const qreal ratio = picture.devicePixelRatio();
        int dotRight = -1;
        int arrowLeft = picture.width();
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Strongly red pixels belong to the dot; the rightmost one marks where it ends.
                if (c.red() > 200 && c.green() < 90 && c.blue() < 90)
                    dotRight = std::max(dotRight, x);
                // The chevron's grey, also where its edge is blended into the white row.
                else if (x > picture.width() / 2 && c.red() < 245 && std::abs(c.red() - c.blue()) < 20 &&
                         std::abs(c.red() - c.green()) < 20)
                    arrowLeft = std::min(arrowLeft, x);
            }
        }
        QVERIFY(dotRight >= 0);
        QVERIFY(arrowLeft < picture.width());
        // The pixels strictly between the two are arrowLeft - dotRight - 1: a dot ending at x 280
        // and an arrow starting at x 287 leave 6, just enough at ratio 1.
        QVERIFY2((arrowLeft - dotRight - 1) / ratio >= 6,
                 qPrintable(QStringLiteral("dot ends at %1, arrow starts at %2").arg(dotRight).arg(arrowLeft)));
    }

    void screenshots()
    {
        // The resident shot lights rows 0 and 2 and the staff shot rows 1 and 3, so each picture
        // shows lit and dark rows.
        ModelsManager::sharedInstance()->setNoReadInfo(counters({{"Amount1", 1}, {"Amount3", 2}}));
        {
            ScreenTest t;
            t.push(makeCentre(false));
            QVERIFY(!t.shot("app_service_center").isEmpty());
        }
        ModelsManager::sharedInstance()->setNoReadInfo(counters({{"Amount2", 1}, {"Amount4", 3}}));
        {
            ScreenTest t;
            t.push(makeCentre(true));
            QVERIFY(!t.shot("app_wy_service_center").isEmpty());
        }
    }
};

QTEST_MAIN(TestServiceCenter)
#include "tst_servicecenter.moc"
