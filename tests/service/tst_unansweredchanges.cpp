/*
 * Runs the sample server's handlers in this process behind a local FixtureServer, then makes one
 * change from each of three screens. Before each tap, `closeUnanswered(path)` tells the server to
 * carry out the change on that path and drop the connection without a reply. After the tap, the
 * test waits for the outcome message and the list reload, then `closeUnanswered(path, false)` ends
 * the drop for that path. Then it checks `requestCount`, the state of the form and the reloaded
 * list or thread. One SampleData serves every test function, so changes made by one test are still
 * there for the next.
 */
#include "Common/net/UnknownOutcome.h"
#include "Common/views/InputView.h"
#include "Common/views/PhotoGrid.h"
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/TypeItemView.h"
#include "app/home/ServiceCenterViewController.h"
#include "app/home/ServiceRequestScreens.h"
#include "app/home/WYServiceCenterViewController.h"
#include "platform/BuildSettings.h"
#include "platform/PhotoPickerTestSource.h"
#include "sample-server/SampleData.h"
#include "service/complaints/MyComPlainDetailViewController.h"
#include "service/complaints/MyComplainsViewController.h"
#include "service/office/GetOrderViewController.h"
#include "service/office/RepairReportList2ViewController.h"
#include "service/office/SCRepairDetailViewController.h"
#include "service/resident/MyRepairReportViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "service/shared/RepairReportHeadView.h"
#include "tests/app/SignInFixture.h"
#include "tests/service/DispatchSteps.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/SampleServerProcess.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The request text is also the marker that locates the filed row. officeDispatchesTheRequest runs
// after residentFilesARequest in declaration order, against the same SampleData, so it finds the
// row filed there.
const QString content = QStringLiteral("卫生间吊顶渗水，墙角发霉。");
const QString replyText = QStringLiteral("今天下午家里有人，可以上门。");
// These three paths are the ones passed to `closeUnanswered`, `requestCount` and `lastRequestTo`.
// Each must be the exact path the screen posts to, or no connection is dropped and no request is
// counted.
const QString filePath = QStringLiteral("services/AddUserService.ashx");
const QString replyPath = QStringLiteral("services/AddServiceReply.ashx");
const QString dispatchPath = QStringLiteral("services/BillingRepairService.ashx");

// How many rows of the list carry the text.
int rowsWith(const QJsonArray& rows, const QString& text)
{
    // Counts the matches instead of testing for one, so a row shown twice gives 2 and fails a
    // comparison against 1.
    int n = 0;
    for (const QJsonValue& row : rows)
        n += row.toObject().value("ServiceContent").toString() == text ? 1 : 0;
    return n;
}

// Collects the thumbnails by value, so a before-and-after comparison catches photos that were
// swapped, reordered or replaced, not just a changed count.
QList<QImage> thumbnailsOf(const PhotoGrid* grid)
{
    QList<QImage> images;
    for (const Photo& photo : grid->photos())
        images << photo.thumbnail();
    return images;
}

// Once the unknown outcome was reported and the lists below are in: the message stays, input is free.
bool outcomeReportedAndListsIn()
{
    // Polls until all three hold together: the HUD shows the unknown-outcome message, input is no
    // longer held, and no request is running, meaning the list reload has finished. It returns
    // false after `kLimitMs`, which fails the calling QVERIFY.
    return QTest::qWaitFor(
        [] {
            return ProgressHud::text() == UnknownOutcome::kMessage && !ProgressHud::isInputHeld() &&
                   NetDataManager::sharedInstance()->runningCount() == 0;
        },
        TestWaits::kLimitMs);
}
} // namespace

// Changes whose server carried them out and closed the connection without a reply, on the screens the user
// takes: the sample server's roads run in this process, so that what it carried out is counted. Each change
// reaches the server once; the user is told its outcome is unknown; the form keeps what was typed and
// picked; the list it shows in is asked again and shows it once.
class TestUnansweredChanges : public QObject
{
    Q_OBJECT

    QTemporaryDir m_uploads;
    // The members are destroyed in reverse order: the server first, then the data, then the
    // directory. This matters because the server's responder holds a raw pointer to `m_data`.
    std::unique_ptr<SampleData> m_data;
    std::unique_ptr<FixtureServer> m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_uploads.isValid());
        m_data = std::make_unique<SampleData>(SampleServerProcess::sourceDataFolder(), m_uploads.path());
        QVERIFY(m_data->isValid());
        FixtureServer::Limits limits;
        limits.workers = 8;
        // The server spools incoming uploads into the folder that SampleData names as its incoming
        // folder.
        limits.spoolFolder = m_data->incomingFolder();
        // Port 0 lets the system pick a free port, so `baseUrl()` is read only after listening
        // starts and then carries the real port.
        m_server = std::make_unique<FixtureServer>(QStringLiteral("127.0.0.1"), 0, limits);
        QVERIFY(m_server->isListening());
        m_server->setResponder(
            [data = m_data.get()](const FixtureRequest& request) { return data->reply(request); });
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_server->baseUrl());
        ServiceFixture::setUpProgram();
        ServiceRequestScreens::registerScreens();
    }
    // Each test starts from a fresh sign-in state and must end with `SignIn::finish` succeeding.
    void init() { QVERIFY(SignIn::freshStart()); }
    void cleanup() { QVERIFY(SignIn::finish()); }
    void cleanupTestCase()
    {
        BuildSettings::clearOverride(QStringLiteral("ServerBaseURL"));
        m_server.reset();
    }

    void residentFilesARequest()
    {
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13800000001", false));
        auto* list = new MyRepairReportViewController;
        list->setServiceType(1);
        t.push(list);
        // Waits for the first load before taking `before`. Otherwise the count would be 0 and the
        // later `before + 1` check would be measured against an empty, unloaded list.
        QTRY_VERIFY(list->tableView()->numberOfRowsInSection(0) > 0);
        const int before = list->tableView()->numberOfRowsInSection(0);

        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        auto* form = qobject_cast<RepairReportViewController*>(t.nav()->topViewController());
        QVERIFY(form);
        form->textView()->setPlainText(content);
        PhotoPickerTestSource source;
        QImage red(320, 240, QImage::Format_RGB32);
        red.fill(Qt::red);
        QImage blue = red;
        blue.fill(Qt::blue);
        // Two differently coloured pictures, so the thumbnail comparison at the end also proves
        // their order was kept.
        source.setAlbumImages({red, blue});
        QTest::mouseClick(form->photoGrid()->addButton(), Qt::LeftButton);
        QVERIFY(t.pressAlertButton("从手机选择"));
        QTRY_COMPARE(form->photoGrid()->count(), 2);
        const QList<QImage> thumbnails = thumbnailsOf(form->photoGrid());

        // The drop is armed before the tap, so the filing request itself is the one left
        // unanswered.
        m_server->closeUnanswered(filePath);
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QVERIFY(outcomeReportedAndListsIn());
        // Disarmed only after the wait, once the message and the reload are done, so later
        // requests to this path are answered normally.
        m_server->closeUnanswered(filePath, false);
        t.shot("service_unanswered_filing");

        // A count of exactly 1 shows the app did not resend the change after the connection was
        // dropped. The next line checks that both photos travelled with it.
        QCOMPARE(m_server->requestCount(filePath), 1);
        QCOMPARE(m_server->lastRequestTo(filePath).files.size(), 2);
        // The form stays, as it was.
        QCOMPARE(t.nav()->topViewController(), form);
        QCOMPARE(form->textView()->toPlainText(), content);
        QCOMPARE(form->photoGrid()->count(), 2);
        QCOMPARE(thumbnailsOf(form->photoGrid()), thumbnails);
        // The list below was asked again: the request shows there, once.
        QCOMPARE(list->tableView()->numberOfRowsInSection(0), before + 1);
        QCOMPARE(rowsWith(list->dataArray(), content), 1);
    }

    void residentRepliesToAComplaint()
    {
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13800000001", false));
        auto* centre = new ServiceCenterViewController;
        t.push(centre);
        centre->tableView()->selectRowAtIndexPath({0, 1});
        auto* list = qobject_cast<MyComplainsViewController*>(t.nav()->topViewController());
        QVERIFY(list);
        QTRY_VERIFY(list->tableView()->numberOfRowsInSection(0) > 0);
        list->tableView()->selectRowAtIndexPath({0, 0});
        auto* detail = qobject_cast<MyComPlainDetailViewController*>(t.nav()->topViewController());
        QVERIFY(detail);
        // Waits for the thread's own loads to finish, so `before` counts the loaded replies.
        QVERIFY(QTest::qWaitFor([] { return NetDataManager::sharedInstance()->runningCount() == 0; },
                                TestWaits::kLimitMs));
        const int before = detail->tableView()->numberOfRowsInSection(0);

        m_server->closeUnanswered(replyPath);
        detail->inputView()->textField()->setText(replyText);
        QTest::mouseClick(detail->inputView()->sendButton(), Qt::LeftButton);
        QVERIFY(outcomeReportedAndListsIn());
        m_server->closeUnanswered(replyPath, false);
        t.shot("service_unanswered_reply");

        QCOMPARE(m_server->requestCount(replyPath), 1);
        // The bar has the text back, and the thread, asked again, shows the reply once.
        QCOMPARE(detail->inputView()->textField()->text(), replyText);
        QCOMPARE(detail->tableView()->numberOfRowsInSection(0), before + 1);
        QCOMPARE(ServiceFixture::replyTexts(detail->tableView()).count(replyText), 1);
    }

    void officeDispatchesTheRequest()
    {
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13900000001", true));
        auto* centre = new WYServiceCenterViewController;
        t.push(centre);
        centre->tableView()->selectRowAtIndexPath({0, 0});
        auto* list = qobject_cast<RepairReportList2ViewController*>(t.nav()->topViewController());
        QVERIFY(list);
        // Waits for the office list to load and hold exactly one matching row. This also
        // guarantees that the search loop below stops on a valid index.
        QTRY_COMPARE(rowsWith(list->dataArray(), content), 1);
        int row = 0;
        while (list->dataArray().at(row).toObject().value("ServiceContent").toString() != content)
            ++row;
        list->tableView()->selectRowAtIndexPath({0, row});
        auto* detail = qobject_cast<SCRepairDetailViewController*>(t.nav()->topViewController());
        QVERIFY(detail);
        QTest::mouseClick(detail->actionButton(), Qt::LeftButton);
        auto* form = qobject_cast<GetOrderViewController*>(t.nav()->topViewController());
        QVERIFY(form);
        DispatchSteps::fill(t, form);
        // QCOMPARE and QVERIFY inside `DispatchSteps::fill` return only from that helper, so the
        // test function checks for failure itself before going on.
        if (QTest::currentTestFailed())
            return;
        // Records the three button texts picked for the dispatch, to compare against after the
        // unanswered submit.
        const QStringList picked{form->repairTypeBtn()->text(), form->serviceTypeBtn()->text(),
                                 form->workerBtn()->text()};

        m_server->closeUnanswered(dispatchPath);
        QTest::mouseClick(form->submitBtn(), Qt::LeftButton);
        QVERIFY(outcomeReportedAndListsIn());
        m_server->closeUnanswered(dispatchPath, false);
        t.shot("service_unanswered_dispatch");

        QCOMPARE(m_server->requestCount(dispatchPath), 1);
        QCOMPARE(t.nav()->topViewController(), form);
        QCOMPARE(QStringList({form->repairTypeBtn()->text(), form->serviceTypeBtn()->text(),
                              form->workerBtn()->text()}),
                 picked);
        // Asked again: the detail shows it dispatched, and the pending tab no longer holds it.
        auto* head = qobject_cast<RepairReportHeadView*>(detail->contentView());
        QCOMPARE(head->statusLabel()->text(), QString("指派中"));
        QCOMPARE(rowsWith(list->dataArray(), content), 0);
        // Under "指派中", once.
        t.nav()->popTo(list, false);
        QTest::mouseClick(list->typeItemView()->tabAt(1), Qt::LeftButton);
        // Loading a tab is asynchronous, so this waits until the list reports that tab's status
        // before counting its rows.
        QTRY_COMPARE(list->rowsStatus(), 2);
        QCOMPARE(rowsWith(list->dataArray(), content), 1);
    }
};

// QTEST_MAIN builds the application and runs the private slots in declaration order, which the
// office test's reliance on the filed row needs.
QTEST_MAIN(TestUnansweredChanges)
#include "tst_unansweredchanges.moc"
