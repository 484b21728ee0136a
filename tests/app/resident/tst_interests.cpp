/*
 * Tests the interest-field picker against a fixture server, using its own settings directory, with
 * the picker's user-defaults cache cleared before each test. On each visit the picker requests the
 * list, showing a cached copy at once when there is one. Rows can be marked and unmarked. Its
 * right button hands the chosen entries to a callback and closes the screen, while going back
 * hands nothing. Stage records what the callback receives and how many times it is called.
 */
#include "Common/net/JsonReading.h"
#include "app/resident/InsterestListViewController.h"
#include "platform/TableViewCell.h"
#include "platform/UserDefaults.h"
#include "tests/app/resident/ResidentFixture.h"

#include <QPointer>
#include <QtTest>

using namespace SignIn;
using namespace Resident;

namespace {
const QString kPath = pathOf(9);

QJsonObject field(int id, const QString& name)
{
    return QJsonObject{{"SpecialtyID", id}, {"SpecialtyName", name}};
}

const QJsonArray kFields{field(1, "教育"), field(2, "医疗"), field(3, "养老"), field(4, "体育"),
                         field(5, "旅游")};

// Reads SpecialtyID through intOf, so a numeric id from the server and a string id from a profile
// entry both come out as the same decimal text.
QStringList ids(const QJsonArray& entries)
{
    QStringList list;
    for (const QJsonValue& e : entries)
        list << QString::number(intOf(e.toObject().value("SpecialtyID")));
    return list;
}

QStringList rowTexts(TableView* table)
{
    QStringList texts;
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
        TableViewCell* cell = table->cellForRowAtIndexPath({0, row});
        texts << (cell ? cell->textLabel()->text() : QStringLiteral("?"));
    }
    return texts;
}

struct Stage
{
    Stage()
    {
        t.useServer(server);
        t.push(new SuperViewController);
    }
    // The callback is set before the push. It keeps the last entries handed back and counts the
    // calls, so a test can expect exactly one call or none.
    void open(const QJsonArray& chosen)
    {
        screen = new InsterestListViewController;
        screen->setSelectArray(chosen);
        screen->setCallBackBlock([this](const QJsonArray& entries) {
            handedBack = entries;
            ++calls;
        });
        t.push(screen);
    }
    FixtureServer server;
    ScreenTest t;
    QPointer<InsterestListViewController> screen;
    QJsonArray handedBack;
    int calls = 0;
};
} // namespace

// The interest fields against a real server, with the user defaults' cache.
class TestInterests : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Settings are kept under the temporary directory, so the cache never touches the real
        // user defaults.
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-interests"), m_dir.filePath("settings")));
    }
    void init()
    {
        freshStart(m_dir);
        signIn();
        // The cache key is cleared in every test, so only tests that seed it see a cached list.
        UserDefaults::standard().removeObjectForKey(InsterestListViewController::kCacheKey);
    }
    void cleanup() { QVERIFY(finish()); }

    void aFirstVisitWaitsThenCachesTheList()
    {
        Stage s;
        // The reply hangs, so the busy overlay stays up until it is released.
        s.server.setReply(kPath, FixtureReply::json(ok(kFields)).hanging());
        s.open({});
        QCOMPARE(s.screen->title(), QStringLiteral("关心领域"));
        QCOMPARE(overlay(), QStringLiteral("请稍候..."));
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kPath);
        // The request asks for page 1 with a page size of 100, both as strings.
        QCOMPARE(r.json, (QJsonObject{{"PageIndex", "1"}, {"PageSize", "100"}}));
        s.server.releaseHung();
        QTRY_COMPARE(rowTexts(s.screen->tableView()), (QStringList{"教育", "医疗", "养老", "体育", "旅游"}));
        QVERIFY(!ProgressHud::isVisible());
        // After the reply, the list is stored under the cache key exactly as it arrived.
        const QJsonArray cached = QJsonArray::fromVariantList(
            UserDefaults::standard().objectForKey(InsterestListViewController::kCacheKey).toList());
        QCOMPARE(cached, kFields);
    }

    // A later visit shows the cached list at once; the reply replaces it, or leaves it when it fails.
    void aLaterVisitShowsTheCacheAtOnce_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("fresh list") << ok(QJsonArray{field(9, "环保")}) << QStringList{"环保"};
        QTest::newRow("refused") << refused("查询失败")
                                 << QStringList{"教育", "医疗", "养老", "体育", "旅游"};
    }
    void aLaterVisitShowsTheCacheAtOnce()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, rows);
        // Seeds the cache before the screen opens.
        UserDefaults::standard().setObject(InsterestListViewController::kCacheKey, kFields.toVariantList());
        Stage s;
        s.server.setReply(kPath, FixtureReply::json(reply).hanging());
        s.open({});
        // The five cached rows show before any reply arrives, and without the busy overlay.
        QCOMPARE(rowTexts(s.screen->tableView()).size(), 5);
        QVERIFY(!ProgressHud::isVisible());
        QVERIFY(s.server.waitForRequestsTo(kPath));
        s.server.releaseHung();
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        // A fresh list replaces the cached rows, and a refused reply leaves them.
        QCOMPARE(rowTexts(s.screen->tableView()), rows);
        // The overlay closes at once, an error message with it.
        QVERIFY(!ProgressHud::isVisible());
    }

    void marking_data()
    {
        QTest::addColumn<QJsonArray>("opened");
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<QStringList>("returned");
        const QJsonObject fromProfile{
            {"SpecialtyID", "2"}, {"SpecialtyName", "医疗"}, {"UserID", "13800000001"}};
        // Ids equal row plus one here. The opener's entry comes first, then the marks in tap
        // order, so taps 4, 0 and 2 add ids 5, 1 and 3.
        QTest::newRow("three marked in tap order")
            << QJsonArray{fromProfile} << QList<int>{4, 0, 2} << QStringList{"2", "5", "1", "3"};
        // Tapping the row of the opener's entry unmarks it, even though that entry has a string id
        // and an extra UserID.
        QTest::newRow("unmarking the opener's entry")
            << QJsonArray{fromProfile} << QList<int>{1} << QStringList{};
        // Two taps on row 3 cancel out, leaving only row 0's id.
        QTest::newRow("marking twice unmarks") << QJsonArray{} << QList<int>{3, 3, 0} << QStringList{"1"};
        // A chosen id that is not on the list stays in the result, ahead of new marks.
        QTest::newRow("a chosen id not in the list stays")
            << QJsonArray{field(77, "已下线")} << QList<int>{0} << QStringList{"77", "1"};
    }
    void marking()
    {
        QFETCH(QJsonArray, opened);
        QFETCH(QList<int>, taps);
        QFETCH(QStringList, returned);
        Stage s;
        s.server.setJsonReply(kPath, ok(kFields));
        s.open(opened);
        QTRY_COMPARE(s.screen->tableView()->numberOfRowsInSection(0), 5);
        for (int row : taps)
            s.screen->tableView()->selectRowAtIndexPath({0, row});
        // isSelect takes an id, and row + 1 is the id of each of the five fields.
        for (int row = 0; row < 5; ++row)
            QCOMPARE(s.screen->isSelect(row + 1), returned.contains(QString::number(row + 1)));
        if (QByteArray(QTest::currentDataTag()) == "three marked in tap order")
            s.t.shot("app_interests");
        QCOMPARE(rightButton(s.screen)->text(), QStringLiteral("确定"));
        rightButton(s.screen)->click();
        QCOMPARE(s.calls, 1);
        QCOMPARE(ids(s.handedBack), returned);
        // After handing back, the screen is popped and deleted.
        QTRY_VERIFY(!s.screen);
    }

    void backDropsTheMarks()
    {
        Stage s;
        s.server.setJsonReply(kPath, ok(kFields));
        s.open({});
        QTRY_COMPARE(s.screen->tableView()->numberOfRowsInSection(0), 5);
        s.screen->tableView()->selectRowAtIndexPath({0, 1});
        // back closes the screen without calling the callback, so the mark on row 1 is dropped.
        s.screen->back();
        QTRY_VERIFY(!s.screen);
        QCOMPARE(s.calls, 0);
    }
};

QTEST_MAIN(TestInterests)
#include "tst_interests.moc"
