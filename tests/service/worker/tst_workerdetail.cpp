/*
 * Tests the worker's order detail screen against the fixture server: the step button each tab
 * shows, the arrival panel and its send, the completion form and its send, and what a failed send
 * keeps for the next try. open() sets the replies and detail answers, pushes the screen with a
 * status and waits until the network manager has no running requests, so each test starts from a
 * loaded screen. recordArrival() and addMaterial() drive the arrival panel and the material panel
 * as a user would. DatePanel reads m_now, so every confirmed time is m_now to the minute.
 */
#include "Common/views/PlaceholderTextView.h"
#include "platform/DatePanel.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/ProgressHud.h"
#include "service/worker/AddMaterialView.h"
#include "service/worker/DimmingLayer.h"
#include "service/worker/SelectImagePartView.h"
#include "service/worker/WXDetailHeadView.h"
#include "service/worker/WXRepairDetailViewController.h"
#include "service/worker/WriteInfoViewController.h"
#include "tests/service/worker/WorkerFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/WindowKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;
using namespace WorkerFixture;

namespace {
// Endpoint paths the fixture server matches requests and replies on: detail, replies, arrival and
// completion.
const QString detailPath = QStringLiteral("services/GetServiceRepairDetail.ashx");
const QString replysPath = QStringLiteral("services/GetServiceReply.ashx");
const QString arrivalPath = QStringLiteral("services/StartServiceRepair.ashx");
const QString completionPath = QStringLiteral("services/CompleteRepairService.ashx");
} // namespace

// The worker's order detail: the step button by tab, the arrival panel and action 79, the completion form
// and action 80, and what a failed send keeps.
class TestWorkerDetail : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    std::unique_ptr<ScreenTest> m_t;
    // Read through the clock lambda set in initTestCase(), which captures this, so a change to
    // m_now would change the time the panel offers.
    QDateTime m_now = QDateTime(QDate(2026, 12, 8), QTime(10, 5));

    // With no detailData, undefined or null, the detail reply wraps row in an array; any other
    // value is sent as given, so tests can answer with other rows.
    WXRepairDetailViewController* open(quint64 status, const QJsonObject& row,
                                       const QJsonValue& detailData = QJsonValue())
    {
        m_server->setJsonReply(replysPath, ok(QJsonArray{reply("师傅什么时候到？", "王建国")}));
        m_server->setJsonReply(
            detailPath,
            ok(detailData.isUndefined() || detailData.isNull() ? QJsonValue(QJsonArray{row}) : detailData));
        auto* screen = new WXRepairDetailViewController;
        screen->setReportInfo(row);
        screen->setStatus(status);
        m_t->push(screen);
        // The waits here are not checked; a timeout only means the test goes on before the screen
        // has loaded.
        m_server->waitForRequestsTo(detailPath);
        (void)QTest::qWaitFor([] { return NetDataManager::sharedInstance()->runningCount() == 0; },
                              TestWaits::kLimitMs);
        QCoreApplication::processEvents();
        return screen;
    }

    // "到达", a time through "确定", an optional remark, then "提交".
    void recordArrival(WXRepairDetailViewController* screen, const QString& remark = QString())
    {
        QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
        SelectImageView* panel = screen->selectImageView();
        QVERIFY(panel);
        // Picks a time only when the panel has none, so a retry with a kept time is not picked
        // again.
        if (panel->arriveTime().isEmpty()) {
            QTest::mouseClick(panel->timeButton(), Qt::LeftButton);
            QTest::mouseClick(panel->datePickerContentView()->okButton(), Qt::LeftButton);
        }
        // A null remark leaves the text view as it is, while an empty string clears it.
        if (!remark.isNull())
            panel->textView()->setPlainText(remark);
        QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
    }

    // Opens the material panel, fills its four fields and confirms with "确定"'s submit button.
    static void addMaterial(WriteInfoViewController* form, const QString& name, const QString& number,
                            const QString& price, const QString& remark)
    {
        form->showAddMaterialView();
        AddMaterialView* panel = form->addMaterialView();
        panel->nameTextField()->setText(name);
        panel->numberTextField()->setText(number);
        panel->priceTextField()->setText(price);
        panel->remarkTextField()->setText(remark);
        QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        setUpProgram();
        DatePanel::setClock([this] { return m_now; });
    }
    void init()
    {
        signInWorker();
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
    }
    void cleanup()
    {
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    void buttonFollowsTheTab_data()
    {
        QTest::addColumn<quint64>("status");
        QTest::addColumn<qint64>("state");
        // An empty expectation means the screen has no action button.
        QTest::addColumn<QString>("button"); // empty: none
        QTest::newRow("accepted") << quint64(0) << qint64(3) << "到达";
        // The button follows the tab status, not the detail's state: status 0 still shows "到达"
        // when the detail says 4.
        QTest::newRow("accepted, detail says repairing") << quint64(0) << qint64(4) << "到达";
        QTest::newRow("repairing") << quint64(1) << qint64(4) << "完成";
        QTest::newRow("finished") << quint64(2) << qint64(5) << "";
    }

    void buttonFollowsTheTab()
    {
        QFETCH(quint64, status);
        QFETCH(qint64, state);
        QFETCH(QString, button);
        WXRepairDetailViewController* screen = open(status, orderRow(42, state));
        QCOMPARE(screen->title(), QString("报修单详情"));
        QVERIFY(qobject_cast<WXDetailHeadView*>(screen->contentView()));
        // With no button, the comparison falls back to an empty text.
        QCOMPARE(screen->actionButton() ? screen->actionButton()->text() : QString(), button);
        QVERIFY(screen->inputView()); // replies can always be written
        const FixtureRequest detail = m_server->lastRequestTo(detailPath);
        QCOMPARE(detail.json.value("ServiceID").toString(), QString("42"));
        QCOMPARE(detail.json.value("UserID").toString(), QString("13900000002"));
        m_t->shot(QStringLiteral("service_worker_detail_tab%1").arg(status));
    }

    // The head keeps the list row's description, while the total and the materials come from the
    // detail: TotalCost 98.5 shows as "总费用：98.5元".
    void headKeepsTheListRow()
    {
        QJsonObject detail = orderRow(42, 4);
        detail["ServiceContent"] = "详情里的新描述";
        detail["ServiceState"] = 6;
        detail["TotalCost"] = 98.5;
        detail["LaborCost"] = 30;
        detail["list_UserServiceRepairCost"] = QJsonArray{material("阀门", 2, 3.5)};
        WXRepairDetailViewController* screen = open(1, orderRow(42, 4), QJsonArray{detail});
        QCOMPARE(screen->contentView()->contentLabel()->text(), QString("厨房水管漏水"));
        QCOMPARE(screen->tableView()->tableHeaderView()->height(), screen->contentView()->height() + 15);
        QCOMPARE(screen->totalLabel()->text(), QString("总费用：98.5元"));
        QCOMPARE(screen->materialArray().size(), 1);
    }

    // Detail replies that are malformed or refused; none may change the row, the button or the
    // head.
    void badDetailRepliesChangeNothing_data()
    {
        QTest::addColumn<QJsonObject>("detailReply");
        QTest::newRow("data a text") << QJsonObject{{"isSuccess", 1}, {"Result", ""}, {"Data", ""}};
        QTest::newRow("data empty") << QJsonObject{{"isSuccess", 1}, {"Result", ""}, {"Data", QJsonArray()}};
        QTest::newRow("row a number") << QJsonObject{{"isSuccess", 1}, {"Data", QJsonArray{7}}};
        QTest::newRow("no envelope") << QJsonObject{{"Data", QJsonArray{orderRow(42, 6)}}};
        QTest::newRow("refused") << refused("报修单不存在");
    }

    void badDetailRepliesChangeNothing()
    {
        QFETCH(QJsonObject, detailReply);
        // The replies list mixes non-object entries with one real reply.
        m_server->setJsonReply(replysPath, ok(QJsonArray{7, "x", reply("好的")}));
        m_server->setJsonReply(detailPath, detailReply);
        auto* screen = new WXRepairDetailViewController;
        screen->setReportInfo(orderRow(42, 3));
        m_t->push(screen);
        QVERIFY(m_server->waitForRequestsTo(detailPath));
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(screen->reportInfo(), orderRow(42, 3));
        // Without setStatus the screen shows "到达".
        QCOMPARE(screen->actionButton()->text(), QString("到达"));
        QCOMPARE(screen->contentView()->contentLabel()->text(), QString("厨房水管漏水"));
    }

    void arrivalPanelOpensOnceAndTheDimmedAreaClosesItWithoutSending()
    {
        WXRepairDetailViewController* screen = open(0, orderRow(42, 3));
        QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
        QPointer<SelectImageView> panel = screen->selectImageView();
        QVERIFY(panel);
        panel->textView()->setPlainText(QStringLiteral("马上到"));
        // The bar stays reachable; a second "到达" opens no second panel.
        QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
        QCOMPARE(screen->findChildren<SelectImageView*>().size(), 1);
        auto* layer = screen->findChild<DimmingLayer*>();
        QVERIFY(layer);
        // Clicks the dimming layer at a point away from the panel; the panel is destroyed (the
        // QPointer becomes null) and nothing is sent.
        QTest::mouseClick(layer->dismissButton(), Qt::LeftButton, {}, QPoint(100, 20));
        QTRY_VERIFY(!panel);
        QVERIFY(!screen->selectImageView());
        QCOMPARE(m_server->requestCount(arrivalPath), 0);
        // Opened again, the panel is empty.
        QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
        QVERIFY(screen->selectImageView());
        QCOMPARE(screen->selectImageView()->textView()->toPlainText(), QString());
        QVERIFY(screen->selectImageView()->arriveTime().isEmpty());
    }

    void arrivalWithoutPhotosSendsNoFilesAndAnEmptyRemark()
    {
        m_server->setJsonReply(arrivalPath, ok(QString(), "到达登记成功"));
        WXRepairDetailViewController* screen = open(0, orderRow(42, 3));
        recordArrival(screen);
        const FixtureRequest sent = m_t->awaitRequest(*m_server, arrivalPath);
        QVERIFY(sent.files.isEmpty());
        // Remark is always a field, empty when nothing was typed, and no FileName1 is sent without
        // photos.
        QVERIFY(sent.hasField("Remark"));
        QCOMPARE(sent.field("Remark"), QString(""));
        // The time confirmed without touching the picker is m_now to the minute.
        QCOMPARE(sent.field("ExpectCompleteTime"), QString("2026-12-08 10:05"));
        QCOMPARE(sent.field("ServiceID"), QString("42"));
        QCOMPARE(sent.field("UserID"), QString("13900000002"));
        QCOMPARE(sent.field("Session"), QString("S-worker"));
        QVERIFY(!sent.hasField("FileName1"));
        QTRY_COMPARE(m_t->nav()->topViewController(), m_t->root());
        QCOMPARE(ProgressHud::text(), QString("到达登记成功"));
    }

    void arrivalSendsTheCameraPhoto()
    {
        PhotoPickerTestSource source;
        // The camera source supplies one frame; pressShutter is polled until the camera is ready
        // to take it.
        source.setCameraFrames({numbered(5)});
        m_server->setJsonReply(arrivalPath, ok(QString(), "到达登记成功"));
        WXRepairDetailViewController* screen = open(0, orderRow(42, 3));
        QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
        SelectImageView* panel = screen->selectImageView();
        QTest::mouseClick(panel->addButton(), Qt::LeftButton);
        QTRY_VERIFY(source.pressShutter());
        QTRY_COMPARE(panel->imageArray().size(), 1);
        recordArrival(screen, QStringLiteral("已到现场"));
        const FixtureRequest sent = m_t->awaitRequest(*m_server, arrivalPath);
        QCOMPARE(sent.files.size(), 1);
        // The photo goes as part File1 and decodes as an image; its FileName1 ends in "0.png".
        QCOMPARE(sent.files.first().name, QString("File1"));
        QVERIFY(QImage::fromData(sent.files.first().data).width() > 0);
        QVERIFY(sent.field("FileName1").endsWith("0.png"));
        QCOMPARE(sent.field("Remark"), QString("已到现场"));
    }

    void completionSendsTheMaterialFields()
    {
        m_server->setJsonReply(completionPath, ok(QString(), "完工登记成功"));
        WXRepairDetailViewController* screen = open(1, orderRow(42, 4));
        QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
        auto* form = qobject_cast<WriteInfoViewController*>(m_t->nav()->topViewController());
        QVERIFY(form);
        // An empty material remark is sent as "无" in Remarks1.
        addMaterial(form, QStringLiteral("阀门"), QStringLiteral("2"), QStringLiteral("3.5"), QString());
        addMaterial(form, QStringLiteral("水管"), QStringLiteral("1.5"), QStringLiteral("10"),
                    QStringLiteral("PPR 管"));
        // Numbers are sent as typed, so "30.0" and "1.5" arrive unchanged.
        form->moneyField()->setText(QStringLiteral("30.0"));
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        const FixtureRequest sent = m_t->awaitRequest(*m_server, completionPath);
        const QList<QPair<QString, QString>> expected = {
            {"ServiceID", "42"},       {"LaborCost", "30.0"}, {"MaterialName1", "阀门"}, {"Number1", "2"},
            {"MaterialPrice1", "3.5"}, {"Remarks1", "无"},    {"MaterialName2", "水管"}, {"Number2", "1.5"},
            {"MaterialPrice2", "10"},  {"Remarks2", "PPR 管"}};
        for (const auto& [key, value] : expected)
            QCOMPARE(sent.field(key), value);
        // Two materials give fields numbered 1 and 2 only.
        QVERIFY(!sent.hasField("MaterialName3"));
        QVERIFY(sent.files.isEmpty());
        QTRY_COMPARE(m_t->nav()->topViewController(), m_t->root());
    }

    // A worker at a desk fills the form from the keyboard: Return walks the material panel's fields and, in
    // 备注, presses "确定"; Return in 人工费用 sends the form.
    void completionByTheReturnKey()
    {
        m_server->setJsonReply(completionPath, ok(QString(), "完工登记成功"));
        WXRepairDetailViewController* screen = open(1, orderRow(42, 4));
        QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
        auto* form = qobject_cast<WriteInfoViewController*>(m_t->nav()->topViewController());
        QVERIFY(form);
        QWindow* window = m_t->window()->windowHandle();
        // Selecting row 0 of the form opens the material panel, instead of showAddMaterialView().
        form->tableView()->selectRowAtIndexPath({0, 0});
        QPointer<AddMaterialView> panel = form->addMaterialView();
        QVERIFY(panel);
        const QStringList typed{QStringLiteral("Valve"), QStringLiteral("2"), QStringLiteral("3.5"),
                                QStringLiteral("PPR pipe")};
        // Each entry goes to whichever widget has focus; Return moves on to the next field, and
        // the fourth Return presses "确定", which closes the panel.
        for (const QString& text : typed) {
            QTest::keyClicks(QApplication::focusWidget(), text);
            WindowKeys::click(window, Qt::Key_Return);
        }
        // The panel is gone and one material was added, but nothing was sent yet.
        QTRY_VERIFY(!panel);
        QCOMPARE(form->materialArray().size(), 1);
        QCOMPARE(m_server->requestCount(completionPath), 0);

        // The click focuses the money field and selectAll makes the typed text replace what was
        // there.
        QTest::mouseClick(form->moneyField(), Qt::LeftButton);
        form->moneyField()->selectAll();
        QTest::keyClicks(form->moneyField(), QStringLiteral("30.0"));
        WindowKeys::click(window, Qt::Key_Return);
        const FixtureRequest sent = m_t->awaitRequest(*m_server, completionPath);
        const QList<QPair<QString, QString>> expected = {
            {"ServiceID", "42"}, {"LaborCost", "30.0"},     {"MaterialName1", "Valve"},
            {"Number1", "2"},    {"MaterialPrice1", "3.5"}, {"Remarks1", "PPR pipe"}};
        for (const auto& [key, value] : expected)
            QCOMPARE(sent.field(key), value);
        QVERIFY(!sent.hasField("MaterialName2"));
        QTRY_COMPARE(m_t->nav()->topViewController(), m_t->root());
        // Exactly one send, so Return in the money field did not send twice.
        QCOMPARE(m_server->requestCount(completionPath), 1);
    }

    void failedArrivalKeepsTheRecordForTheNextTry_data()
    {
        QTest::addColumn<bool>("dropped");
        // The arrival send is either refused or never answered; both must keep the record.
        QTest::newRow("refused") << false;
        QTest::newRow("no reply") << true;
    }

    void failedArrivalKeepsTheRecordForTheNextTry()
    {
        QFETCH(bool, dropped);
        m_server->setReply(arrivalPath,
                           dropped ? FixtureReply::dropped() : FixtureReply::json(refused("网络繁忙")));
        WXRepairDetailViewController* screen = open(0, orderRow(42, 3));
        QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
        // Two photos go straight into the panel's grid.
        screen->selectImageView()->grid()->addPhotos(photos(2));
        recordArrival(screen, QStringLiteral("门禁进不去"));
        QVERIFY(m_server->waitForRequestsTo(arrivalPath));
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(m_t->nav()->topViewController(), screen);
        // The button still reads "到达", so the step did not move on.
        QCOMPARE(screen->actionButton()->text(), QString("到达"));

        m_server->setJsonReply(arrivalPath, ok(QString(), "到达登记成功"));
        QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
        SelectImageView* again = screen->selectImageView();
        // The reopened panel brings back the time, the remark and both photos.
        QCOMPARE(again->arriveTime(), QString("2026-12-08 10:05"));
        QCOMPARE(again->textView()->toPlainText(), QString("门禁进不去"));
        QCOMPARE(again->imageArray().size(), 2);
        QTest::mouseClick(again->submitButton(), Qt::LeftButton);
        // Waits for the second arrival request, the retry.
        const FixtureRequest sent = m_t->awaitRequest(*m_server, arrivalPath, 2);
        QCOMPARE(sent.files.size(), 2);
        QCOMPARE(sent.field("Remark"), QString("门禁进不去"));
        QTRY_COMPARE(m_t->nav()->topViewController(), m_t->root());
    }

    // A refused completion pops and destroys the form, yet reopening it brings back its photo, its
    // material and its labour cost.
    void failedCompletionKeepsTheRecordForTheNextTry()
    {
        m_server->setJsonReply(completionPath, refused("该报修单已完成"));
        WXRepairDetailViewController* screen = open(1, orderRow(42, 4));
        QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
        QPointer<WriteInfoViewController> form =
            qobject_cast<WriteInfoViewController*>(m_t->nav()->topViewController());
        QVERIFY(form);
        form->selectImageView()->addPhotos(photos(1));
        addMaterial(form, QStringLiteral("阀门"), QStringLiteral("2"), QStringLiteral("3.5"), QString());
        form->moneyField()->setText(QStringLiteral("12"));
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QVERIFY(m_server->waitForRequestsTo(completionPath));
        QTRY_COMPARE(ProgressHud::text(), QString("该报修单已完成"));
        QTRY_COMPARE(m_t->nav()->topViewController(), screen);
        QTRY_VERIFY(!form);
        QCOMPARE(screen->actionButton()->text(), QString("完成"));

        QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
        auto* again = qobject_cast<WriteInfoViewController*>(m_t->nav()->topViewController());
        QVERIFY(again);
        QCOMPARE(again->selectImageView()->imageArray().size(), 1);
        QCOMPARE(again->materialArray().size(), 1);
        QCOMPARE(again->moneyField()->text(), QString("12"));
    }
};

QTEST_MAIN(TestWorkerDetail)
#include "tst_workerdetail.moc"
