/*
 * Runs an end-to-end complaint flow against a sample server process. ServiceRoadStage starts it
 * once in initTestCase and stops it in cleanupTestCase. Qt Test runs the slots in declaration
 * order, and the three tests depend on each other: the resident files a complaint with the text in
 * content, the office account finds that row, assigns it and answers, and the resident then reads
 * the answer. init and cleanup reset the sign-in, and each test signs in again through the login
 * screen with its own ScreenTest.
 */
#include "Common/views/InputView.h"
#include "Common/views/PlaceholderTextView.h"
#include "app/accounts/CourtListViewController.h"
#include "app/accounts/HousesListViewController.h"
#include "app/home/ServiceCenterViewController.h"
#include "app/home/WYServiceCenterViewController.h"
#include "platform/Alert.h"
#include "service/complaints/ComplainHeadView.h"
#include "service/complaints/ComplainsListViewController.h"
#include "service/complaints/ComplaintsViewController.h"
#include "service/complaints/MyComPlainDetailViewController.h"
#include "service/complaints/MyComplainsViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "service/shared/PersonCell.h"
#include "service/shared/PersonSelectViewController.h"
#include "tests/app/SignInFixture.h"
#include "tests/service/ServiceFixture.h"
#include "tests/service/ServiceRoadStage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
const QString content = QStringLiteral("单元门禁经常失灵，晚上进不了门。");
const QString answer = QStringLiteral("已通知门禁厂家明天上门检修。");

// Returns the index of the first loaded row whose ServiceContent equals text, or -1 if there is
// none. It reads the list's data array, so no table layout is needed.
int rowOf(const ComplainListScreen* list, const QString& text)
{
    const QJsonArray rows = list->dataArray();
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).toObject().value("ServiceContent").toString() == text)
            return i;
    return -1;
}

} // namespace

// A complaint across the demo accounts against the sample server process: the resident files it from the
// service centre, the office assigns it and answers in its thread, the resident reads the answer.
class TestComplaintsRoad : public QObject
{
    Q_OBJECT

    ServiceRoadStage m_road;

    // The service centre's row opens the list of that category.
    template <class List> List* openCentreRow(ScreenTest& t, ServiceCenterViewController* centre, int row)
    {
        t.push(centre);
        centre->tableView()->selectRowAtIndexPath({0, row});
        return qobject_cast<List*>(t.nav()->topViewController());
    }

private slots:
    void initTestCase()
    {
        // The whole case stops here if the server process cannot start, and errorString() is
        // reported.
        QVERIFY2(m_road.start(QStringLiteral("Kestrune-test-complaintsroad")),
                 qPrintable(m_road.errorString()));
    }
    void init() { QVERIFY(SignIn::freshStart()); }
    void cleanup() { QVERIFY(SignIn::finish()); }
    void cleanupTestCase() { m_road.stop(); }

    void residentFilesAComplaint()
    {
        ScreenTest t;
        // The last argument is false for the resident account and true for the office account in
        // these tests.
        QVERIFY(SignIn::throughLoginScreen(t, "13800000001", false));
        auto* list = openCentreRow<MyComplainsViewController>(t, new ServiceCenterViewController, 1);
        QVERIFY(list);
        QCOMPARE(list->title(), QString("我的投诉"));
        // The seeded complaints of this resident.
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 2);

        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        auto* form = qobject_cast<RepairReportViewController*>(t.nav()->topViewController());
        QVERIFY(form);
        form->textView()->setPlainText(content);
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        // The list does not reload when the form pops back to it, so reRequestData asks again. The
        // new complaint must appear as row 0.
        QTRY_COMPARE(t.nav()->topViewController(), list);
        list->reRequestData();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 3);
        QCOMPARE(rowOf(list, content), 0);

        // The second way in: the complaint form with the server's complaint types.
        auto* complaint = new ComplaintsViewController;
        t.push(complaint);
        // Waits until the form has loaded the server's four complaint types before opening the
        // sheet.
        QTRY_COMPARE(complaint->typeArray().size(), 4);
        QTest::mouseClick(complaint->typeButton(), Qt::LeftButton);
        QVERIFY(t.pressAlertButton("噪音扰民"));
        complaint->textView()->setPlainText("隔壁装修周末也施工。");
        QTest::mouseClick(complaint->submitBtn(), Qt::LeftButton);
        QTRY_COMPARE(t.nav()->topViewController(), list);
        list->reRequestData();
        // A complaint filed from this form also lands in the same list, bringing it to four rows.
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 4);
    }

    void officeAssignsAndAnswers()
    {
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13900000001", true));
        auto* list = openCentreRow<ComplainsListViewController>(t, new WYServiceCenterViewController, 1);
        QVERIFY(list);
        QCOMPARE(list->title(), QString("投诉管理"));
        // The list loads asynchronously, so this waits until the resident's complaint has arrived.
        QTRY_VERIFY(rowOf(list, content) >= 0);
        list->tableView()->selectRowAtIndexPath({0, rowOf(list, content)});
        auto* detail = qobject_cast<MyComPlainDetailViewController*>(t.nav()->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->title(), QString("投诉详情"));
        // For the office account the detail's content view is the office head, which shows the
        // complainant's name and house.
        auto* head = qobject_cast<ComplainHeadView*>(detail->contentView());
        QVERIFY(head);
        QCOMPARE(head->nameLabel()->text(), QString("王建国"));
        QCOMPARE(head->typeLabel()->text(), QString("翠湖花园3号楼2单元"));

        QTest::mouseClick(detail->assignButton(), Qt::LeftButton);
        auto* groups = qobject_cast<PersonSelectViewController*>(t.nav()->topViewController());
        QVERIFY(groups);
        QTRY_VERIFY(groups->tableView()->numberOfRowsInSection(0) > 0);
        // Picking row 1 of the first list pushes a second PersonSelectViewController with that
        // row's people, which is expected to have two rows.
        groups->tableView()->selectRowAtIndexPath({0, 1});
        auto* workers = qobject_cast<PersonSelectViewController*>(t.nav()->topViewController());
        QVERIFY(workers && workers != groups);
        QTRY_COMPARE(workers->tableView()->numberOfRowsInSection(0), 2);
        workers->tableView()->layoutIfNeeded();
        // Layout runs first so the cell exists. The test then checks the first person and confirms
        // with finishAction.
        QTest::mouseClick(
            static_cast<PersonCell*>(workers->tableView()->cellForRowAtIndexPath({0, 0}))->checkButton(),
            Qt::LeftButton);
        workers->finishAction();
        // Assigned: back on the list, which asks again and shows the new state.
        QTRY_COMPARE(t.nav()->topViewController(), list);
        // After the assignment the list reloads. rowOf is computed again on each read because the
        // row can move, and the row must show state 3 and the assignee's name.
        QTRY_COMPARE(list->dataArray().at(rowOf(list, content)).toObject().value("ServiceState").toInt(), 3);
        QCOMPARE(list->dataArray().at(rowOf(list, content)).toObject().value("BillingUserName").toString(),
                 QString("李师傅"));

        list->tableView()->selectRowAtIndexPath({0, rowOf(list, content)});
        detail = qobject_cast<MyComPlainDetailViewController*>(t.nav()->topViewController());
        QVERIFY(detail);
        // Sends the answer through the detail's input. The thread must then hold one reply, shown
        // as the replying worker's name, a colon and the text.
        detail->inputView()->textField()->setText(answer);
        QTest::mouseClick(detail->inputView()->sendButton(), Qt::LeftButton);
        QTRY_COMPARE(detail->tableView()->numberOfRowsInSection(0), 1);
        QCOMPARE(ServiceFixture::replyTexts(detail->tableView()), QString("赵师傅:") + answer);
    }

    void residentReadsTheAnswer()
    {
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13800000001", false));
        auto* list = openCentreRow<MyComplainsViewController>(t, new ServiceCenterViewController, 1);
        QVERIFY(list);
        QTRY_VERIFY(rowOf(list, content) >= 0);
        list->tableView()->selectRowAtIndexPath({0, rowOf(list, content)});
        auto* detail = qobject_cast<MyComPlainDetailViewController*>(t.nav()->topViewController());
        QVERIFY(detail);
        // The resident's detail has no assign button, and its content view is not the office head.
        QVERIFY(!detail->assignButton());
        QVERIFY(!qobject_cast<ComplainHeadView*>(detail->contentView()));
        QTRY_COMPARE(detail->tableView()->numberOfRowsInSection(0), 1);
        QCOMPARE(ServiceFixture::replyTexts(detail->tableView()), QString("赵师傅:") + answer);
        t.shot("service_complaints_road_answer");
    }
};

QTEST_MAIN(TestComplaintsRoad)
#include "tst_complaintsroad.moc"
