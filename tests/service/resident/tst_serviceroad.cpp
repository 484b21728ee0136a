/*
 * Drives the resident and office screens end to end against a sample server process that
 * initTestCase starts once for the whole run. Each test begins from a fresh sign-in state and must
 * sign out cleanly. Qt Test runs the slots in declaration order, and these tests depend on it. The
 * first files a request with two photos and a reply. The second signs in as staff, finds that same
 * request by its content text and answers in its thread. The third checks that another resident's
 * list does not hold it.
 */
#include "Common/views/InputView.h"
#include "Common/views/PhotoGrid.h"
#include "Common/views/PlaceholderTextView.h"
#include "app/accounts/CourtListViewController.h"
#include "app/accounts/HousesListViewController.h"
#include "app/home/ServiceCenterViewController.h"
#include "platform/DatePanel.h"
#include "platform/PhotoPickerTestSource.h"
#include "service/resident/MyRepaiReportCell.h"
#include "service/resident/MyRepairReportDetailViewController.h"
#include "service/resident/MyRepairReportViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "service/shared/RepairReportHeadView.h"
#include "tests/app/SignInFixture.h"
#include "tests/service/ServiceFixture.h"
#include "tests/service/ServiceRoadStage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// Description of the filed request; it links the three tests. The office test finds the request by
// its ServiceContent, and the last test checks another resident's row differs from it.
const QString content = QStringLiteral("阳台地漏堵塞，下雨时积水。");

} // namespace

// The resident's road against the sample server process: from the service centre to the list, a new
// request with photos and a time, its detail, a reply in its thread; then the office sees it and answers.
class TestServiceRoad : public QObject
{
    Q_OBJECT

    ServiceRoadStage m_road;

private slots:
    void initTestCase()
    {
        // The server process starts once for all tests; errorString explains a failed start, and a
        // failing initTestCase skips every test.
        QVERIFY2(m_road.start(QStringLiteral("Kestrune-test-serviceroad")), qPrintable(m_road.errorString()));
    }
    // Each test starts from a fresh sign-in state, so one test's account never carries into the
    // next.
    void init() { QVERIFY(SignIn::freshStart()); }
    void cleanup() { QVERIFY(SignIn::finish()); }
    void cleanupTestCase() { m_road.stop(); }

    void residentFilesFollowsAndReplies()
    {
        ScreenTest t;
        // The last argument is false for this resident account and true for the staff account in
        // the office test.
        QVERIFY(SignIn::throughLoginScreen(t, "13800000001", false));
        auto* centre = new ServiceCenterViewController;
        t.push(centre);
        // Row 0 of the service centre pushes the resident's request list; the cast below fails if
        // something else ends on top.
        centre->tableView()->selectRowAtIndexPath({0, 0});
        auto* list = qobject_cast<MyRepairReportViewController*>(t.nav()->topViewController());
        QVERIFY(list);
        QCOMPARE(list->title(), QString("我的报修"));
        // The seeded requests of this resident, one per state.
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 7);
        // Kept so the check after filing can require exactly one more row, 7 + 1 = 8.
        const int before = list->tableView()->numberOfRowsInSection(0);

        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        auto* form = qobject_cast<RepairReportViewController*>(t.nav()->topViewController());
        QVERIFY(form);
        form->textView()->setPlainText(content);
        // The album pick takes its images from this source; red comes first, which the thumbnail
        // colour check in the detail relies on.
        PhotoPickerTestSource source;
        QImage red(320, 240, QImage::Format_RGB32);
        red.fill(Qt::red);
        QImage blue = red;
        blue.fill(Qt::blue);
        source.setAlbumImages({red, blue});
        QTest::mouseClick(form->photoGrid()->addButton(), Qt::LeftButton);
        // The add square raises an alert, and its album choice hands both images over; they reach
        // the grid later, so the count is waited for.
        QVERIFY(t.pressAlertButton("从手机选择"));
        QTRY_COMPARE(form->photoGrid()->count(), 2);
        QTest::mouseClick(form->timeButton(), Qt::LeftButton);
        DatePanel* panel = form->datePickerContentView();
        // One day past the earliest time the panel allows, so the chosen time is inside its range.
        panel->setDateTime(panel->minimumDateTime().addDays(1));
        t.shot("service_road_time_panel");
        QTest::mouseClick(panel->okButton(), Qt::LeftButton);
        // The time text the form will send, kept to match the detail's RepairTime field.
        const QString time = form->repairTime();
        QVERIFY(!time.isEmpty());
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        // Submitting pops back to the list; waiting for that keeps the row count from being read
        // too early.
        QTRY_COMPARE(t.nav()->topViewController(), list);

        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), before + 1);
        list->tableView()->layoutIfNeeded();
        // Row 0 holds the new request, so the list shows newest first; the layout pass before it
        // makes sure the cell exists.
        auto* cell = qobject_cast<MyRepaiReportCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
        QCOMPARE(cell->titleLabel()->text(), content);
        QCOMPARE(cell->statusLabel()->text(), QString("状态：待处理"));
        t.shot("service_road_list_after_filing");

        list->tableView()->selectRowAtIndexPath({0, 0});
        auto* detail = qobject_cast<MyRepairReportDetailViewController*>(t.nav()->topViewController());
        QVERIFY(detail);
        QTRY_COMPARE(detail->reportInfo().value("RepairTime").toString(), time);
        QCOMPARE(detail->contentView()->imageArray().size(), 2);
        // The server keeps the photos it was sent: the first thumbnail shows the red one.
        QTRY_VERIFY([detail] {
            // A point inside the first thumbnail; the test accepts a mostly red pixel rather than
            // exact red.
            const QColor c = detail->contentView()->photoRow()->shownImages().at(0).pixelColor(37, 37);
            return c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }());
        detail->inputView()->textField()->setText("周六上午家里有人");
        QTest::mouseClick(detail->inputView()->sendButton(), Qt::LeftButton);
        QTRY_COMPARE(detail->tableView()->numberOfRowsInSection(0), 1);
        // replyTexts gives each reply as name:text; only the resident's reply exists so far.
        QCOMPARE(ServiceFixture::replyTexts(detail->tableView()), QString("王建国:周六上午家里有人"));
        t.shot("service_road_detail_with_reply");
    }

    void officeSeesTheRequestAndAnswers()
    {
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13900000001", true));
        // Sign-in must have stored the staff account's worker info before the office list is
        // fetched.
        QCOMPARE(ModelsManager::sharedInstance()->workerInfo().courtId, qint64(7));
        // The office list's action finds the request filed above.
        QJsonObject row;
        // The callback scans Data for the row whose ServiceContent equals the filed text;
        // QTRY_VERIFY waits until the reply has set it.
        NetDataManager::sharedInstance()->fetchWYServiceListWithServiceId(
            0, 1, 1, [&row](const QJsonObject& reply) {
                for (const QJsonValue& value : reply.value("Data").toArray())
                    if (value.toObject().value("ServiceContent").toString() == content)
                        row = value.toObject();
            });
        QTRY_VERIFY(!row.isEmpty());

        auto* detail = new MyRepairReportDetailViewController;
        detail->setReportInfo(row);
        t.push(detail);
        // After a staff sign-in the detail's head must be the staff head view; a null cast fails
        // here.
        auto* head = qobject_cast<RepairReportHeadView*>(detail->contentView());
        QVERIFY(head);
        QCOMPARE(head->yeZhuNameLabel()->text(), QString("王建国"));
        QCOMPARE(head->addressLabel()->text(), QString("翠湖花园3号楼2单元"));
        // The resident's reply from the first test is loaded before the answer is sent.
        QTRY_COMPARE(detail->tableView()->numberOfRowsInSection(0), 1);
        detail->inputView()->textField()->setText("已收到，明天安排师傅。");
        QTest::mouseClick(detail->inputView()->sendButton(), Qt::LeftButton);
        // Replies read oldest first, joined with a bar.
        QTRY_COMPARE(detail->tableView()->numberOfRowsInSection(0), 2);
        QCOMPARE(ServiceFixture::replyTexts(detail->tableView()),
                 QString("王建国:周六上午家里有人|赵师傅:已收到，明天安排师傅。"));
    }

    void otherResidentsDoNotSeeIt()
    {
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13800000003", false));
        auto* list = new MyRepairReportViewController;
        // Opened directly rather than through the service centre, so the service type is set by
        // hand.
        list->setServiceType(1);
        t.push(list);
        // This resident has one seeded request, and it is not the one filed above.
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 1);
        QVERIFY(list->dataArray().at(0).toObject().value("ServiceContent").toString() != content);
    }
};

QTEST_MAIN(TestServiceRoad)
#include "tst_serviceroad.moc"
