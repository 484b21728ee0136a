/*
 * Drives WriteInfoViewController, the repair completion form, through its widgets and checks the
 * Record it passes to its finish block. `open()` pushes a fresh form, optionally with a draft, and
 * appends every handed-over Record to `m_records`. `typeMaterial()` opens the material panel from
 * the add row and submits it. Each test signs in the worker and builds a new ScreenTest in
 * `init()`; `cleanup()` tears the screens down before `finish()` is checked. Validation failures
 * are read from ProgressHud, and rows are read through the text of their labels.
 */
#include "Common/views/UITableViewCus.h"
#include "platform/DatePanel.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/ProgressHud.h"
#include "platform/TableViewCell.h"
#include "service/worker/AddMaterialView.h"
#include "service/worker/DimmingLayer.h"
#include "service/worker/SelectImagePartView.h"
#include "service/worker/WriteInfoViewController.h"
#include "tests/service/worker/WorkerFixture.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/WindowKeys.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using namespace ServiceFixture;
using namespace WorkerFixture;

namespace {
// Lays the table out first so the cell exists, then joins the texts of every label in its content
// view with '|'. The rows compared here carry a single label, so the expected strings hold no '|'.
// A missing cell yields "<no cell>", so the failure reads as a plain text mismatch.
QString rowText(TableView* table, int row)
{
    table->layoutIfNeeded();
    TableViewCell* cell = table->cellForRowAtIndexPath({0, row});
    if (!cell)
        return QStringLiteral("<no cell>");
    QStringList texts;
    for (QLabel* label : cell->contentView()->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(QLatin1Char('|'));
}
// A finger swiping across the widget.
void drag(QWidget* widget, QPoint from, QPoint to, int steps = 4)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(widget, from + (to - from) * i / steps);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}
} // namespace

// The completion form: photo strip, materials through the material panel, the labour cost and its
// checks; the record handed to the opener.
class TestCompletionForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenTest> m_t;
    // Filled only by the finish block set in `open()`, and cleared in `init()`, so its size tells
    // how many times the form handed over a record in this test.
    QList<WriteInfoViewController::Record> m_records;

    // The draft is set before the form is pushed. Every Record the form hands over is appended to
    // `m_records`.
    WriteInfoViewController* open(const std::optional<WriteInfoViewController::Record>& draft = {})
    {
        auto* form = new WriteInfoViewController;
        if (draft)
            form->setDraft(*draft);
        form->setFinishBlock([this](const WriteInfoViewController::Record& r) { m_records << r; });
        m_t->push(form);
        return form;
    }

    // Opens the panel from the add row, types the fields and presses "确定".
    static AddMaterialView* typeMaterial(WriteInfoViewController* form, const QString& name,
                                         const QString& number, const QString& price,
                                         const QString& remark = QString())
    {
        // The add row always sits right after the materials, so its index equals their count. For
        // example, with two materials it is row 2, as materialRowsShowTheirTotalAndRemark shows.
        // Returns nullptr if selecting it opened no panel.
        form->tableView()->selectRowAtIndexPath({0, int(form->materialArray().size())});
        AddMaterialView* panel = form->addMaterialView();
        if (!panel)
            return nullptr;
        panel->nameTextField()->setText(name);
        panel->numberTextField()->setText(number);
        panel->priceTextField()->setText(price);
        // The remark is set even when empty. An empty remark leaves no "remark" key in the stored
        // material.
        panel->remarkTextField()->setText(remark);
        QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
        return panel;
    }

private slots:
    void initTestCase() { setUpProgram(); }
    void init()
    {
        // `signInWorker` rebuilds the ModelsManager, and a new ScreenTest gives each test its own
        // navigation stack and root.
        signInWorker();
        m_records.clear();
        m_t = std::make_unique<ScreenTest>();
    }
    void cleanup()
    {
        // The screens are torn down before `finish()` is verified.
        m_t.reset();
        QVERIFY(finish());
    }

    void untouchedFormHandsOverZeroLabourAndNothingElse()
    {
        WriteInfoViewController* form = open();
        QCOMPARE(form->title(), QString("完成维修"));
        // An untouched form starts at "0.0", and its empty photo strip leaves a 114-pixel header.
        // Four photos grow it to 192.
        QCOMPARE(form->moneyField()->text(), QString("0.0"));
        QCOMPARE(form->tableView()->tableHeaderView()->height(), 114);
        QCOMPARE(rowText(form->tableView(), 0), QString("点击添加材料"));
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QCOMPARE(m_records.size(), 1);
        QCOMPARE(m_records.first().money, QString("0.0"));
        QVERIFY(m_records.first().images.isEmpty());
        QVERIFY(m_records.first().materials.isEmpty());
        // The form leaves by popping back to the root, which happens asynchronously, hence the
        // retrying comparison.
        QTRY_COMPARE(m_t->nav()->topViewController(), m_t->root());
    }

    // A trailing point ("35.") and a leading zero ("0.5") are accepted. A lone point and two
    // points are rejected with the same message as letters.
    void labourCostMustReadAsANumber_data()
    {
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("error"); // empty: handed over as typed
        QTest::newRow("empty") << ""
                               << "请输入人工成本";
        QTest::newRow("letters") << "12a"
                                 << "人工成本只能输入数字";
        QTest::newRow("two points") << "1.2.3"
                                    << "人工成本只能输入数字";
        QTest::newRow("only a point") << "."
                                      << "人工成本只能输入数字";
        QTest::newRow("whole") << "120"
                               << "";
        QTest::newRow("trailing point") << "35."
                                        << "";
        QTest::newRow("decimal") << "0.5"
                                 << "";
    }

    void labourCostMustReadAsANumber()
    {
        QFETCH(QString, money);
        QFETCH(QString, error);
        WriteInfoViewController* form = open();
        form->moneyField()->setText(money);
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        if (error.isEmpty()) {
            QCOMPARE(m_records.size(), 1);
            QCOMPARE(m_records.first().money, money); // exactly as typed
            return;
        }
        // On a rejected cost the HUD is in its error state, nothing is handed over, the form stays
        // on top, and the field still holds what was typed.
        QCOMPARE(ProgressHud::text(), error);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QVERIFY(m_records.isEmpty());
        QCOMPARE(m_t->nav()->topViewController(), form);
        QCOMPARE(form->moneyField()->text(), money);
    }

    // The checks run name, quantity, then price, and the first failure wins. In "no quantity" the
    // price is empty too, yet the quantity message is the one shown.
    void materialChecksInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("error"); // empty: added
        QTest::newRow("no name") << ""
                                 << "2"
                                 << "3.5"
                                 << "请输入材料名称";
        QTest::newRow("no quantity") << "阀门"
                                     << ""
                                     << ""
                                     << "请输入材料数量";
        QTest::newRow("quantity with two points") << "阀门"
                                                  << "1.2.3"
                                                  << "3.5"
                                                  << "数量请输入数字";
        QTest::newRow("quantity only a point") << "阀门"
                                               << "."
                                               << "3.5"
                                               << "数量请输入数字";
        QTest::newRow("quantity letters") << "阀门"
                                          << "两个"
                                          << "3.5"
                                          << "数量请输入数字";
        QTest::newRow("no price") << "阀门"
                                  << "2"
                                  << ""
                                  << "请输入材料价格";
        QTest::newRow("price with two points") << "阀门"
                                               << "2"
                                               << "1.2.3"
                                               << "价格请输入数字";
        QTest::newRow("price only a point") << "阀门"
                                            << "2"
                                            << "."
                                            << "价格请输入数字";
        QTest::newRow("good") << "阀门"
                              << "2"
                              << "3.5"
                              << "";
    }

    void materialChecksInOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, price);
        QFETCH(QString, error);
        WriteInfoViewController* form = open();
        // A QPointer, because a successful add deletes the panel and the test must see that
        // instead of keeping a dangling pointer.
        QPointer<AddMaterialView> panel = typeMaterial(form, name, number, price);
        QVERIFY(panel);
        if (error.isEmpty()) {
            QCOMPARE(form->materialArray().size(), 1);
            // The panel closes asynchronously. The dimming layer must be gone with it once it has.
            QTRY_VERIFY(!panel);
            QVERIFY(!form->findChild<DimmingLayer*>());
            return;
        }
        QCOMPARE(ProgressHud::text(), error);
        QVERIFY(form->materialArray().isEmpty());
        // After a rejected check the same panel object is still the form's panel, and its quantity
        // field is left as typed.
        QCOMPARE(form->addMaterialView(), panel.data()); // still open, with what was typed
        QCOMPARE(panel->numberTextField()->text(), number);
    }

    // From the keyboard: with a labour cost typed, Tab to the rows, Return on the add row opens 添加材料;
    // "确定" or Escape closes it with the focus back on the rows, so Return does not leave the form and the
    // cost typed is still there.
    void closingTheMaterialPanelGivesTheFocusBack_data()
    {
        QTest::addColumn<bool>("add");
        QTest::newRow("确定") << true;
        QTest::newRow("Escape") << false;
    }
    void closingTheMaterialPanelGivesTheFocusBack()
    {
        QFETCH(bool, add);
        WriteInfoViewController* form = open();
        form->moneyField()->setText("45");
        // Key events are sent to the window handle, so the window must be active before focus can
        // move by Tab.
        m_t->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_t->window()));
        QWindow* window = m_t->window()->windowHandle();
        TableView* rows = form->tableView();
        // At most 30 Tabs, so the loop ends even if focus never reaches the rows. The QVERIFY
        // after it then fails.
        for (int i = 0; i < 30 && !rows->hasFocus(); ++i)
            WindowKeys::click(window, Qt::Key_Tab);
        QVERIFY(rows->hasFocus());
        // With no materials, row 0 is the add row, so Return on it opens the panel.
        QCOMPARE(rows->focusedRow(), IndexPath({0, 0}));
        WindowKeys::click(window, Qt::Key_Return);
        QPointer<AddMaterialView> panel = form->addMaterialView();
        QVERIFY(panel);
        if (add) {
            panel->nameTextField()->setText("水龙头");
            panel->numberTextField()->setText("1");
            panel->priceTextField()->setText("30");
            panel->submitButton()->setFocus(Qt::TabFocusReason);
            // Space presses the focused submit button, which is the keyboard way to confirm.
            WindowKeys::click(window, Qt::Key_Space);
        } else {
            WindowKeys::click(window, Qt::Key_Escape);
        }
        QTRY_VERIFY(!panel);
        QCOMPARE(form->materialArray().size(), add ? 1 : 0);
        QCOMPARE(QApplication::focusWidget(), rows);
        WindowKeys::click(window, Qt::Key_Return);
        QCOMPARE(m_t->nav()->topViewController(), form);
        QCOMPARE(form->moneyField()->text(), QString("45"));
    }

    void materialRowsShowTheirTotalAndRemark()
    {
        WriteInfoViewController* form = open();
        typeMaterial(form, QStringLiteral("阀门"), QStringLiteral("2"), QStringLiteral("3.5"));
        typeMaterial(form, QStringLiteral("水管"), QStringLiteral("1.5"), QStringLiteral("10"),
                     QStringLiteral("PPR"));
        QCOMPARE(rowText(form->tableView(), 0),
                 QString("材料名称：阀门   数量：2   单价：3.5   总价:7.0元   备注：无"));
        QCOMPARE(rowText(form->tableView(), 1),
                 QString("材料名称：水管   数量：1.5   单价：10   总价:15.0元   备注：PPR"));
        QCOMPARE(rowText(form->tableView(), 2), QString("点击添加材料"));
        // The empty remark is left out of the stored object altogether, not stored as an empty
        // string.
        QVERIFY(!form->materialArray().at(0).toObject().contains("remark"));
        m_t->shot("service_worker_completion_form");
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QCOMPARE(m_records.size(), 1);
        QCOMPARE(m_records.first().materials,
                 QJsonArray({QJsonObject{
                                 {"materialName", "阀门"}, {"materialNumber", "2"}, {"materialPrice", "3.5"}},
                             QJsonObject{{"materialName", "水管"},
                                         {"materialNumber", "1.5"},
                                         {"materialPrice", "10"},
                                         {"remark", "PPR"}}}));
    }

    void swipeDeletesAMaterialButNotTheAddRow()
    {
        WriteInfoViewController* form = open();
        typeMaterial(form, QStringLiteral("阀门"), QStringLiteral("2"), QStringLiteral("3.5"));
        typeMaterial(form, QStringLiteral("水管"), QStringLiteral("1"), QStringLiteral("10"));
        TableView* table = form->tableView();
        table->layoutIfNeeded();
        // The row's centre in viewport coordinates: its content position minus the current scroll
        // offset.
        const int addRowY = table->rectForRowAtIndexPath({0, 2}).center().y() - table->contentOffsetY();
        drag(table->viewport(), QPoint(250, addRowY), QPoint(120, addRowY + 2));
        // A leftward swipe over the add row shows no delete button. A swipe over row 0 does.
        QVERIFY(!table->deleteConfirmationButton()); // the add row offers no deletion
        const int firstY = table->rectForRowAtIndexPath({0, 0}).center().y() - table->contentOffsetY();
        drag(table->viewport(), QPoint(250, firstY), QPoint(120, firstY + 2));
        QAbstractButton* confirm = table->deleteConfirmationButton();
        QVERIFY(confirm);
        QCOMPARE(confirm->text(), QString("删除"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        // Deleting row 0 moves the second material to row 0 and the add row up to 1. Only that one
        // material is handed over.
        QCOMPARE(form->materialArray().size(), 1);
        QVERIFY(rowText(table, 0).startsWith("材料名称：水管   "));
        QCOMPARE(rowText(table, 1), QString("点击添加材料"));
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QCOMPARE(m_records.first().materials.size(), 1);
    }

    void aTapOnTheDimmedAreaAddsNothing()
    {
        WriteInfoViewController* form = open();
        form->tableView()->selectRowAtIndexPath({0, 0});
        QPointer<AddMaterialView> panel = form->addMaterialView();
        QVERIFY(panel);
        // The panel is placed at a fixed rectangle inside the form.
        QCOMPARE(panel->geometry(), QRect(4, 50, 312, 263));
        // A second tap on the add row opens no second panel.
        form->showAddMaterialView();
        QCOMPARE(form->findChildren<AddMaterialView*>().size(), 1);
        panel->nameTextField()->setText(QStringLiteral("阀门"));
        auto* layer = form->findChild<DimmingLayer*>();
        QVERIFY(layer);
        // The click lands on the layer's dismiss button, away from the panel. It closes the panel
        // without adding, even with a name typed.
        QTest::mouseClick(layer->dismissButton(), Qt::LeftButton, {}, QPoint(20, 400));
        QTRY_VERIFY(!panel);
        QVERIFY(form->materialArray().isEmpty());
        QVERIFY(!form->addMaterialView());
        // Opened again, the panel starts empty.
        form->showAddMaterialView();
        // A panel opened after a dismissal starts with an empty name, not the one typed before.
        QCOMPARE(form->addMaterialView()->nameTextField()->text(), QString());
    }

    void materialPanelFadesPaintCleanly_data()
    {
        QTest::addColumn<bool>("added");
        QTest::newRow("added with 确定") << true;
        QTest::newRow("dismissed by a tap on the dimmed area") << false;
    }

    // With the fades on, the panel and its layer are drawn in every frame of the fade; the harness fails the
    // test on any painting warning.
    void materialPanelFadesPaintCleanly()
    {
        QFETCH(bool, added);
        // A nonzero duration turns the fades on. The scope guard sets it back to 0 even when a
        // check returns early, so other tests keep instant panels.
        DatePanel::setAnimationDuration(60);
        const auto restore = qScopeGuard([] { DatePanel::setAnimationDuration(0); });
        WriteInfoViewController* form = open();
        form->tableView()->selectRowAtIndexPath({0, 0});
        QPointer<AddMaterialView> panel = form->addMaterialView();
        QVERIFY(panel);
        QPointer<DimmingLayer> layer = form->findChild<DimmingLayer*>();
        QVERIFY(layer);
        // Let the panel fade in, drawn frame by frame.
        QTRY_VERIFY(!panel->graphicsEffect());
        panel->nameTextField()->setText(QStringLiteral("阀门"));
        panel->numberTextField()->setText(QStringLiteral("2"));
        panel->priceTextField()->setText(QStringLiteral("3.5"));
        if (added)
            QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
        else
            QTest::mouseClick(layer->dismissButton(), Qt::LeftButton, {}, QPoint(20, 400));
        // The layer's removal is awaited, and by then the panel must already be gone, so that is
        // checked without waiting.
        QTRY_VERIFY(!layer);
        QVERIFY(!panel);
        QCOMPARE(form->materialArray().size(), added ? 1 : 0);
        m_t->shot(added ? QStringLiteral("service_worker_completion_material_added")
                        : QStringLiteral("service_worker_completion_material_dismissed"));
    }

    void stripGrowsTheListHeaderAndPhotosAreHandedOver()
    {
        WriteInfoViewController* form = open();
        form->selectImageView()->addPhotos(photos(4));
        QCOMPARE(form->tableView()->tableHeaderView()->height(), 192);
        // The section header starts right below the grown 192-pixel table header, so the strip
        // does not overlap the rows.
        QCOMPARE(form->tableView()->rectForHeaderInSection(0).top(), 192);
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QCOMPARE(m_records.first().images.size(), 4);
    }

    void opensWithAnEarlierRecord()
    {
        WriteInfoViewController::Record draft;
        draft.images = photos(2);
        draft.materials = QJsonArray{
            QJsonObject{{"materialName", "阀门"}, {"materialNumber", "2"}, {"materialPrice", "3.5"}}};
        draft.money = QStringLiteral("45");
        WriteInfoViewController* form = open(draft);
        // A draft fills the photo strip, the materials and the labour cost at once.
        QCOMPARE(form->selectImageView()->imageArray().size(), 2);
        QCOMPARE(form->materialArray(), draft.materials);
        QCOMPARE(form->moneyField()->text(), QString("45"));
    }
};

// QTEST_MAIN builds the application and runs the private slots in order, each wrapped by `init()`
// and `cleanup()`.
QTEST_MAIN(TestCompletionForm)
#include "tst_completionform.moc"
