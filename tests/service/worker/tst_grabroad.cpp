/*
 * Runs the whole grab road against a separate sample server process started by ServiceRoadStage,
 * signing in through the login screen as a repair worker. The list is made the way the home tiles
 * make it, paged to its end, and one offer is grabbed with a time one hour after the fixed clock
 * and a remark. The server's repair detail then confirms the order is the worker's, and a second
 * direct grab of the same order is refused. initTestCase() must start the stage before any test
 * runs; cleanupTestCase() stops it and resets the clock.
 */
#include "Common/views/PagedList.h"
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/UITableViewCus.h"
#include "app/home/TileScreens.h"
#include "platform/DatePanel.h"
#include "platform/NavigationController.h"
#include "service/worker/QianDanDetailViewController.h"
#include "service/worker/QiangDanViewController.h"
#include "tests/app/SignInFixture.h"
#include "tests/service/ServiceFixture.h"
#include "tests/service/ServiceRoadStage.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// Fixed clock; the grab picks kNow.addSecs(3600), so the order must show 15:20 as ExpectReachTime.
const QDateTime kNow(QDate(2026, 12, 3), QTime(14, 20));

// ServiceID of each row; a row that is not an object gives 0.
QList<qint64> idsOf(const QJsonArray& rows)
{
    QList<qint64> ids;
    for (const QJsonValue& row : rows)
        ids << row.toObject().value("ServiceID").toInteger();
    return ids;
}
} // namespace

// The grab road against the sample server process: a repair worker pages through the offered repairs,
// grabs one with an arrival time and a remark, and it leaves the offers and becomes the worker's order.
class TestGrabRoad : public QObject
{
    Q_OBJECT

    ServiceRoadStage m_road;

private slots:
    void initTestCase()
    {
        // On failure, the stage's error string is printed with the check.
        QVERIFY2(m_road.start(QStringLiteral("Kestrune-test-grabroad")), qPrintable(m_road.errorString()));
        DatePanel::setClock([] { return kNow; });
    }
    void init() { QVERIFY(SignIn::freshStart()); }
    void cleanup() { QVERIFY(SignIn::finish()); }
    void cleanupTestCase()
    {
        m_road.stop();
        DatePanel::setClock({});
    }

    void workerPagesAndGrabs()
    {
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13900000002", true));
        QCOMPARE(ModelsManager::sharedInstance()->workerInfo().workerId, QString("13900000002"));
        // Made by class name, as the home tiles make screens; qobject_cast then checks the type.
        Screen* opened = TileScreens::make(QStringLiteral("QiangDanViewController"));
        auto* list = qobject_cast<QiangDanViewController*>(opened);
        QVERIFY(list);
        t.push(list);
        PagedList* paged = list->pagedList();
        QTRY_COMPARE(paged->count(), 20);
        t.shot("service_grab_road_list");

        // Three pages of offers, then no more.
        QTest::mouseClick(paged->moreButton(), Qt::LeftButton);
        QTRY_COMPARE(paged->count(), 40);
        QVERIFY(paged->moreButton());
        QTest::mouseClick(paged->moreButton(), Qt::LeftButton);
        QTRY_COMPARE(paged->page(), 3);
        const int offered = paged->count();
        // The third page is short, so there are between 40 and 60 offers and no more button.
        QVERIFY(offered > 40 && offered < 60);
        QVERIFY(!paged->moreButton());
        const QList<qint64> allIds = idsOf(list->dataArray());
        // The count of distinct ids equals the row count, so no offer appeared on two pages.
        QCOMPARE(QSet<qint64>(allIds.begin(), allIds.end()).size(), offered);

        list->tableView()->selectRowAtIndexPath({0, 2});
        auto* detail = qobject_cast<QianDanDetailViewController*>(t.nav()->topViewController());
        QVERIFY(detail);
        // The opened offer is the third row's.
        const qint64 grabbed = detail->reportInfo().value("ServiceID").toInteger();
        QCOMPARE(grabbed, allIds.at(2));
        detail->tableView()->selectRowAtIndexPath({0, 0});
        detail->datePickerContentView()->picker()->setDateTime(kNow.addSecs(3600));
        QTest::mouseClick(detail->datePickerContentView()->okButton(), Qt::LeftButton);
        detail->textView()->setPlainText("一小时内到");
        t.shot("service_grab_road_detail");
        QTest::mouseClick(detail->grabButton(), Qt::LeftButton);
        QTRY_COMPARE(t.nav()->topViewController(), list);

        // Back on page 1, without the grabbed one; all pages together hold one offer less.
        QTRY_COMPARE(paged->page(), 1);
        QTRY_VERIFY(!paged->isLoading());
        QVERIFY(!idsOf(list->dataArray()).contains(grabbed));
        while (paged->moreButton()) {
            const qint64 page = paged->page();
            QTest::mouseClick(paged->moreButton(), Qt::LeftButton);
            QTRY_COMPARE(paged->page(), page + 1);
        }
        QCOMPARE(paged->count(), offered - 1);
        QVERIFY(!idsOf(list->dataArray()).contains(grabbed));

        // The request is now the worker's: accepted, with the time and remark of the grab.
        QJsonObject detailRow;
        NetDataManager::sharedInstance()->fetchRepairDetailWithServiceId(
            grabbed, [&detailRow](const QJsonObject& reply) {
                const QJsonValue data = reply.value("Data");
                // Data may come as an array or as a single object; from an array the first row is
                // taken.
                detailRow = data.isArray() ? data.toArray().at(0).toObject() : data.toObject();
            });
        QTRY_VERIFY(!detailRow.isEmpty());
        // State 3 is the state the worker detail tests use for an accepted order.
        QCOMPARE(detailRow.value("ServiceState").toInt(), 3);
        QCOMPARE(detailRow.value("RepairUserName").toString(), QString("钱师傅"));
        QCOMPARE(detailRow.value("ExpectReachTime").toString(), QString("2026-12-03 15:20"));
        QCOMPARE(detailRow.value("Remarks").toString(), QString("一小时内到"));

        // A second grab of the same order is refused.
        QJsonObject again;
        // Grabs the same order again straight through the network manager, with an empty remark;
        // isSuccess 0 and the refusal text are expected.
        NetDataManager::sharedInstance()->qiangDanWithTime(
            "2026-12-03 16:00", grabbed, "", [&again](const QJsonObject& reply) { again = reply; });
        QTRY_VERIFY(!again.isEmpty());
        QCOMPARE(again.value("isSuccess").toInt(), 0);
        QCOMPARE(again.value("Result").toString(), QString("该报修单已被其他师傅接单"));
    }
};

QTEST_MAIN(TestGrabRoad)
#include "tst_grabroad.moc"
