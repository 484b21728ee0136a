/*
 * Tests the resident fee screen ChargeViewController. It has a bar (ConView) with begin and end
 * month buttons and a search button, a month panel (DatePanel) raised for the current button, and
 * a sectioned table of fee records. Stage pushes a plain root and then the screen. turnTo sets the
 * panel's wheel, and chooseBoth confirms the current month on both buttons. DatePanel's clock is
 * fixed to 15 Mar 2025 with zero animation, so the panel shows and hides at once. init sets up a
 * user of type 10 with one house, 1200 in estate 7, whose IDs the search sends.
 */
#include "office/fees/ChargeViewController.h"
#include "office/fees/ConView.h"
#include "platform/DatePanel.h"
#include "tests/office/OfficeStage.h"

#include <QDateTimeEdit>
#include <QtTest>

#include <memory>
#include <vector>

using namespace SignIn;
using namespace OfficeStage;

namespace {
const QString kFeesPath = QStringLiteral("services/GetPayList.ashx");
// The panel's fixed now. Its month, "2025-03", is what confirming without turning gives.
const QDateTime kNow(QDate(2025, 3, 15), QTime(9, 30));

// One fee record with fixed amounts. children, when given, goes into ChildPay as is, so a
// non-array can be tested too.
QJsonObject fee(const QString& name, const QString& time, const QJsonValue& children = QJsonValue::Undefined)
{
    QJsonObject record{{"PayName", name},      {"PayTime", time},         {"PayableMoney", "512.00"},
                       {"PayMoney", "320.00"}, {"UnpaidMoney", "192.00"}, {"PayablePenalty", "3.00"},
                       {"PayPenalty", "0.00"}, {"UnpaidPenalty", "3.00"}};
    if (!children.isUndefined())
        record["ChildPay"] = children;
    return record;
}

struct Stage
{
    Stage()
    {
        t.useServer(server);
        t.push(new SuperViewController);
        screen = new ChargeViewController;
        t.push(screen);
    }
    ConView* bar() const { return screen->conView(); }
    DatePanel* panel() const { return screen->datePickerContentView(); }
    // Sets the wheel's date. Only its year and month show on the button, so the day is 1
    // throughout.
    void turnTo(const QDate& month) { panel()->picker()->setDate(month); }
    void search() { QTest::mouseClick(bar()->searchBtn(), Qt::LeftButton); }
    // This month on both buttons.
    void chooseBoth()
    {
        // Each button is opened and confirmed without turning, so both take "2025-03".
        for (QPushButton* button : {bar()->beginBtn(), bar()->endBtn()}) {
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseClick(panel()->okButton(), Qt::LeftButton);
        }
    }
    // The header the list shows for a section (a new one, owned by the stage).
    QWidget* header(int section)
    {
        // The returned widget is owned by the stage's list and deleted when the stage goes.
        QWidget* view = screen->viewForHeaderInSection(screen->tableView(), section);
        headers.emplace_back(view);
        return view;
    }
    FixtureServer server;
    ScreenTest t;
    QPointer<ChargeViewController> screen;
    std::vector<std::unique_ptr<QWidget>> headers;
};

QString labelText(QWidget* header, const char* name)
{
    auto* l = header ? header->findChild<QLabel*>(QLatin1String(name)) : nullptr;
    return l ? l->text() : QStringLiteral("<none>");
}
} // namespace

// The resident's property-fee records by month.
class TestCharge : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-charge"), m_dir.filePath("settings")));
        // Zero animation makes show and hide take effect at once, so the tests can check isShown()
        // right after a click.
        DatePanel::setAnimationDuration(0);
        DatePanel::setClock([] { return kNow; });
    }

    void init()
    {
        freshStart(m_dir);
        ModelsManager* models = ModelsManager::sharedInstance();
        models->setUserType(10);
        models->userInfo().userId = "13800000001";
        HouseInfo house;
        house.houseId = 1200;
        house.courtId = 7;
        // One house, 1200, set as current along with estate 7. The search sends this house ID.
        models->setHousesArray({house});
        models->userInfo().currentHouseId = 1200;
        models->userInfo().currentCourtId = 7;
    }

    void cleanup() { QVERIFY(finish()); }

    void confirmingWithoutTurningTakesThisMonth()
    {
        Stage s;
        QCOMPARE(s.screen->title(), QStringLiteral("物业交费"));
        QCOMPARE(s.bar()->height(), 48);
        // The panel does not exist until a month button is tapped, and opening the screen sends no
        // request.
        QVERIFY(!s.panel());
        QCOMPARE(s.server.requestCount(), 0);
        QTest::mouseClick(s.bar()->beginBtn(), Qt::LeftButton);
        QVERIFY(s.panel());
        QVERIFY(s.panel()->isShown());
        // The panel sits flush with the screen's bottom edge.
        QCOMPARE(s.panel()->geometry().bottom() + 1, s.screen->height());
        QTest::mouseClick(s.panel()->okButton(), Qt::LeftButton);
        QCOMPARE(s.bar()->beginBtn()->text(), QStringLiteral("2025-03"));
        // Only the confirmed button is marked chosen.
        QVERIFY(ConView::isChosen(s.bar()->beginBtn()));
        QVERIFY(!ConView::isChosen(s.bar()->endBtn()));
        QVERIFY(!s.panel()->isShown());
    }

    void theWheelWritesOnlyTheCurrentButton()
    {
        Stage s;
        QTest::mouseClick(s.bar()->beginBtn(), Qt::LeftButton);
        s.turnTo(QDate(2024, 11, 1));
        QTest::mouseClick(s.panel()->okButton(), Qt::LeftButton);
        QTest::mouseClick(s.bar()->endBtn(), Qt::LeftButton);
        // Turning the wheel writes the month to the current button at once, before OK, and leaves
        // the begin button as confirmed.
        s.turnTo(QDate(2025, 1, 1));
        // Turning shows at once on the end button, and only there.
        QCOMPARE(s.bar()->endBtn()->text(), QStringLiteral("2025-01"));
        QCOMPARE(s.bar()->beginBtn()->text(), QStringLiteral("2024-11"));
        s.t.shot("office_fees_month_panel");
    }

    void searchChecksTheMonthsThenSendsThem()
    {
        Stage s;
        // The begin month is checked first. Choosing only the end still gives the begin message.
        s.search();
        QCOMPARE(overlay(), QStringLiteral("请选择开始时间"));
        QTest::mouseClick(s.bar()->endBtn(), Qt::LeftButton);
        s.turnTo(QDate(2024, 6, 1));
        QTest::mouseClick(s.panel()->okButton(), Qt::LeftButton);
        s.search();
        QCOMPARE(overlay(), QStringLiteral("请选择开始时间"));
        ProgressHud::dismiss();
        QTest::mouseClick(s.bar()->beginBtn(), Qt::LeftButton);
        s.turnTo(QDate(2024, 9, 1));
        QCOMPARE(s.server.requestCount(kFeesPath), 0);
        // Searching while the panel is up takes the wheel's month first; an end before the start goes as
        // chosen.
        s.server.setJsonReply(kFeesPath, ok(QJsonArray{}));
        // Searching with the panel up takes the wheel's month into the begin button and hides the
        // panel.
        s.search();
        QVERIFY(!s.panel()->isShown());
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kFeesPath);
        QCOMPARE(r.json.value("StartTime").toString(), QStringLiteral("2024-09"));
        // An end month before the start is sent as chosen, with no check on order.
        QCOMPARE(r.json.value("EndTime").toString(), QStringLiteral("2024-06"));
        QCOMPARE(r.json.value("HouseID").toString(), QStringLiteral("1200"));
        QCOMPARE(r.json.value("UserID").toString(), QStringLiteral("13800000001"));
        QVERIFY(!ProgressHud::isVisible());
    }

    // Tapping begin and searching at once gives begin "2025-03", then stops at the missing end
    // month.
    void theEndMonthMissing()
    {
        Stage s;
        QTest::mouseClick(s.bar()->beginBtn(), Qt::LeftButton);
        s.search();
        QCOMPARE(s.bar()->beginBtn()->text(), QStringLiteral("2025-03"));
        QCOMPARE(overlay(), QStringLiteral("请选择结束时间"));
        QCOMPARE(s.server.requestCount(kFeesPath), 0);
    }

    void oneSectionPerRecord()
    {
        Stage s;
        const QJsonArray children{fee("物业服务费", "2025-01"), fee("停车管理费", "2025-01")};
        s.server.setJsonReply(kFeesPath, ok(QJsonArray{fee("2025-01月物业账单", "2025-01", children),
                                                       fee("2025-02月物业账单", "2025-02"),
                                                       fee("2025-03月物业账单", "2025-03", "x")}));
        s.chooseBoth();
        s.search();
        QTRY_COMPARE(s.screen->dataArray().size(), 3);
        TableView* table = s.screen->tableView();
        // One section per record, with one row per child in ChildPay.
        QCOMPARE(table->numberOfSections(), 3);
        QCOMPARE(table->numberOfRowsInSection(0), 2);
        QCOMPARE(table->numberOfRowsInSection(1), 0);
        QCOMPARE(table->numberOfRowsInSection(2), 0);
        QWidget* first = s.header(0);
        QVERIFY(first);
        // At the phone's width these amounts leave no room for "详细如下：" on their line: it gets a line of
        // its own, and the header grows by it. A header without sub-items keeps its 80 points.
        auto* penalty = first->findChild<QLabel*>(QStringLiteral("Penalty"));
        auto* detail = first->findChild<QLabel*>(QStringLiteral("Detail"));
        QVERIFY(penalty && detail);
        // The penalty text's own width from the label's left, not the label's full width.
        const QRect penaltyText(
            penalty->geometry().topLeft(),
            QSize(penalty->fontMetrics().horizontalAdvance(penalty->text()), penalty->height()));
        // The detail label's text is measured back from its right edge.
        const QRect detailText(
            detail->geometry().right() - detail->fontMetrics().horizontalAdvance(detail->text()), detail->y(),
            detail->fontMetrics().horizontalAdvance(detail->text()), detail->height());
        QVERIFY(!penaltyText.intersects(detailText));
        // The detail line adds 26 to the 80 of a header without sub-items.
        QCOMPARE(first->height(), 106);
        QCOMPARE(table->rectForHeaderInSection(0).height(), 106);
        QCOMPARE(table->rectForHeaderInSection(1).height(), 80);
        QCOMPARE(labelText(first, "PayTime"), QStringLiteral("2025-01"));
        QCOMPARE(labelText(first, "Money"), QStringLiteral("总金额：应付512.00   已付320.00   未付192.00"));
        QCOMPARE(labelText(first, "Penalty"), QStringLiteral("总滞纳金：应付3.00   已付0.00   未付3.00"));
        QCOMPARE(labelText(first, "Detail"), QStringLiteral("详细如下："));
        QCOMPARE(labelText(s.header(1), "Detail"), QStringLiteral("<none>"));
        QCOMPARE(labelText(s.header(1), "PayName"), QStringLiteral("2025-02月物业账单"));
        // Section 0's child rows are 70 tall. Row 1 is the second child.
        QCOMPARE(table->rectForRowAtIndexPath({0, 1}).height(), 70);
        auto* row = table->cellForRowAtIndexPath({0, 1});
        QVERIFY(row);
        QStringList texts;
        for (QLabel* l : row->contentView()->findChildren<QLabel*>())
            texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("停车管理费")));
        QVERIFY(texts.contains(QStringLiteral("金额：应付512.00   已付320.00   未付192.00")));
        s.t.shot("office_fees_results");
    }

    void shortAmountsKeepTheDetailOnTheirLine()
    {
        Stage s;
        QJsonObject record = fee("2025-01月物业账单", "2025-01", QJsonArray{fee("物业服务费", "2025-01")});
        record["PayablePenalty"] = "0";
        record["PayPenalty"] = "0";
        record["UnpaidPenalty"] = "0";
        s.server.setJsonReply(kFeesPath, ok(QJsonArray{record}));
        s.chooseBoth();
        s.search();
        QTRY_COMPARE(s.screen->dataArray().size(), 1);
        QWidget* header = s.header(0);
        QVERIFY(header);
        // With zero penalties, the penalty line is short enough to share with the detail, so the
        // header keeps 80, and the detail stays at y 52 on that line.
        QCOMPARE(header->height(), 80);
        QCOMPARE(s.screen->tableView()->rectForHeaderInSection(0).height(), 80);
        QCOMPARE(header->findChild<QLabel*>(QStringLiteral("Detail"))->y(), 52);
    }

    void repliesOfEveryShape_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("sections");
        QTest::addColumn<QString>("overlay");
        for (const BadShape& shape : badShapes()) {
            const bool wrongRows = QByteArray(shape.tag) == "rows of the wrong type";
            const bool success = shape.overlay.isEmpty();
            // Wrongly typed rows give three sections. Other successful shapes give none. Failures
            // keep the one old record.
            QTest::newRow(shape.tag) << shape.reply << (wrongRows ? 3 : success ? 0 : 1) << shape.overlay;
        }
        QTest::newRow("failure keeps the records") << failed("查询失败") << 1 << "查询失败";
        QTest::newRow("expired") << failed("超时", -2) << 1 << "请先登录";
    }

    void repliesOfEveryShape()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, sections);
        QFETCH(QString, overlay);
        Stage s;
        // One old record first, so each reply can be checked for keeping or replacing it.
        s.server.setJsonReply(kFeesPath, ok(QJsonArray{fee("旧账单", "2025-01")}));
        s.chooseBoth();
        s.search();
        QTRY_COMPARE(s.screen->dataArray().size(), 1);
        s.server.setJsonReply(kFeesPath, reply);
        s.search();
        QVERIFY(s.server.waitForRequestsTo(kFeesPath, 2));
        QTRY_COMPARE(OfficeStage::overlay(), overlay);
        QTRY_COMPARE(s.screen->tableView()->numberOfSections(), sections);
        // No reply shows the empty tip, even when the table has no sections.
        QVERIFY(!tipShown(s.screen));
    }
};

QTEST_MAIN(TestCharge)
#include "tst_charge.moc"
