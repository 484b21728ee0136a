#include "app/accounts/LoginViewController.h"
#include "office/approvals/AddApproveViewController.h"
#include "office/approvals/ApproveDetailViewController.h"
#include "office/approvals/ApproveListViewController.h"
#include "platform/DatePanel.h"
#include "platform/FocusRing.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/TableViewCell.h"
#include "service/shared/PersonCell.h"
#include "service/shared/PersonSelectViewController.h"
#include "service/worker/AddMaterialView.h"
#include "service/worker/WriteInfoViewController.h"
#include "tests/office/approvals/ApprovalStage.h"
#include "tests/support/WindowKeys.h"

#include <QAbstractAnimation>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace ApprovalStage;

namespace {
QJsonObject approvalRow(int id, const QString& title)
{
    return {{"AuditID", id},
            {"FLOWName", "请假申请"},
            {"AuditName", title},
            {"AuditState", 1},
            {"CreateTime", "2026-12-10 09:12"}};
}

// Pixels of the focus colour in `area` of the picture.
int focusPixels(const QImage& picture, const QRect& area)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect r = area & image.rect();
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            count += QColor(line[x]) == Palette::kFocus ? 1 : 0;
    }
    return count;
}

QString nameOf(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        name += QStringLiteral(" \"%1\"").arg(button->text());
    if (!widget->objectName().isEmpty())
        name += QStringLiteral(" #") + widget->objectName();
    return name;
}

// Where every widget of the window lies, the ring aside.
QHash<const QWidget*, QRect> layoutOf(QWidget* window)
{
    QHash<const QWidget*, QRect> places;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!qobject_cast<const FocusRing*>(widget) && widget->isVisible())
            places.insert(widget, QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
    }
    return places;
}
} // namespace

// The control that has the keyboard's focus shows it: a ring in the palette's focus colour, drawn around
// buttons, fields, tabs and check buttons and inside a focused list row, from the first Tab on and never
// before; it moves nothing. Every control Tab reaches on the screens walked here shows it.
class TestFocusRing : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FixtureServer* m_server = nullptr;
    std::unique_ptr<ScreenTest> m_t;

    QWindow* window() const { return m_t->window()->windowHandle(); }

    QImage picture() const
    {
        QCoreApplication::processEvents();
        return m_t->window()->grab().toImage();
    }

    // The ring shown, in window coordinates.
    QRect ringArea() const
    {
        FocusRing* ring = FocusRing::shown();
        return ring ? QRect(ring->mapTo(m_t->window(), QPoint(0, 0)), ring->size()) : QRect();
    }

    // Opens the screen of that name and waits until it shows its content.
    Screen* open(const QString& name)
    {
        signInStaff("7");
        if (name == QStringLiteral("发起审批")) {
            auto* screen = new AddApproveViewController;
            m_t->push(screen);
            return screen;
        }
        if (name == QStringLiteral("登录")) {
            auto* screen = new LoginViewController;
            m_t->push(screen);
            return screen;
        }
        if (name == QStringLiteral("审批列表")) {
            m_server->setJsonReply(kListPath,
                                   ok(QJsonArray{approvalRow(1, "水泵维修"), approvalRow(2, "年假")}));
            auto* screen = new ApproveListViewController;
            m_t->push(screen);
            // Shown at rest: the pill has glided under the chosen tab.
            return QTest::qWaitFor([screen] {
                const auto glides = screen->typeItemView()->findChildren<QAbstractAnimation*>();
                return screen->tableView()->numberOfRowsInSection(0) == 2 &&
                       std::none_of(glides.cbegin(), glides.cend(), [](const QAbstractAnimation* a) {
                           return a->state() == QAbstractAnimation::Running;
                       });
            })
                       ? screen
                       : nullptr;
        }
        if (name == QStringLiteral("审批详情")) {
            m_server->setJsonReply(kDetailPath, ok(ApprovalStage::awaitingDetail()));
            m_server->setJsonReply(kMessagesPath, ok(QJsonArray{}));
            auto* screen = new ApproveDetailViewController;
            screen->setApproveId(101);
            m_t->push(screen);
            return QTest::qWaitFor([screen] {
                return screen->tableView()->numberOfRowsInSection(0) == 1 &&
                       NetDataManager::sharedInstance()->runningCount() == 0 && !ProgressHud::isVisible();
            })
                       ? screen
                       : nullptr;
        }
        if (name == QStringLiteral("选择人员")) {
            auto* screen = new PersonSelectViewController;
            screen->setPersonType(PersonSelectViewController::workerLevel);
            screen->setPersonArray(QJsonArray{QJsonObject{{"RepairManID", 2}, {"RepairManName", "钱师傅"}},
                                              QJsonObject{{"RepairManID", 5}, {"RepairManName", "孙师傅"}}});
            m_t->push(screen);
            return screen;
        }
        if (name == QStringLiteral("完成维修")) {
            auto* screen = new WriteInfoViewController;
            m_t->push(screen);
            return screen;
        }
        return nullptr;
    }

    // Checks that the ring marks what has the focus now, drawn in its colour over what `before` showed.
    void checkMarked(QWidget* focus, const QImage& before, const char* where)
    {
        FocusRing* ring = FocusRing::shown();
        const QString what = QStringLiteral("%1: %2").arg(QLatin1String(where), nameOf(focus));
        QVERIFY2(ring, qPrintable(what + QStringLiteral(" shows no ring")));
        QWidget* marked = focus;
        if (auto* table = qobject_cast<TableView*>(focus))
            marked = table->cellForRowAtIndexPath(table->focusedRow());
        QVERIFY2(marked && ring->target() == marked,
                 qPrintable(what + QStringLiteral(": the ring marks %1").arg(nameOf(ring->target()))));
        const QRect area = ringArea();
        const int drawn = focusPixels(picture(), area) - focusPixels(before, area);
        QVERIFY2(drawn >= area.width() + area.height(),
                 qPrintable(what + QStringLiteral(": %1 pixels of the ring drawn in %2x%3")
                                       .arg(drawn)
                                       .arg(area.width())
                                       .arg(area.height())));
    }

private slots:
    void initTestCase()
    {
        DatePanel::setAnimationDuration(0);
        QVERIFY(m_dir.isValid());
        QVERIFY(SignIn::setUpProgram(QStringLiteral("Kestrune-test-focusring"), m_dir.filePath("settings")));
    }
    void init()
    {
        SignIn::freshStart(m_dir);
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
        QVERIFY(QTest::qWaitForWindowActive(m_t->window()));
        // The user took the mouse: the keyboard no longer leads.
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(160, 400));
        QVERIFY(!FocusRing::keyboardLeads());
    }
    void cleanup()
    {
        m_t.reset();
        delete m_server;
        QVERIFY(SignIn::finish());
    }

    void aFocusedControlShowsTheRing_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shot");
        QTest::newRow("button") << "发起审批"
                                << "提交"
                                << "focus_button";
        QTest::newRow("field") << "发起审批"
                               << "标题"
                               << "focus_field";
        QTest::newRow("list row") << "审批列表"
                                  << "row"
                                  << "focus_list_row";
        QTest::newRow("tab") << "审批列表"
                             << "已处理"
                             << "focus_tab";
        QTest::newRow("check button") << "选择人员"
                                      << "check"
                                      << "focus_check_button";
    }

    // Tab brings the focus to the control; the ring shows around it (inside a row), in the focus colour, and
    // nothing on the screen moves.
    void aFocusedControlShowsTheRing()
    {
        QFETCH(QString, screen);
        QFETCH(QString, control);
        QFETCH(QString, shot);
        Screen* shown = open(screen);
        QVERIFY(shown);
        QWidget* target = nullptr;
        if (auto* form = qobject_cast<AddApproveViewController*>(shown))
            target = control == QStringLiteral("提交") ? static_cast<QWidget*>(form->submitBtn())
                                                       : form->textField();
        else if (auto* list = qobject_cast<ApproveListViewController*>(shown))
            target = control == QStringLiteral("row") ? static_cast<QWidget*>(list->tableView())
                                                      : list->typeItemView()->tabAt(1);
        else if (auto* picker = qobject_cast<PersonSelectViewController*>(shown)) {
            picker->tableView()->layoutIfNeeded();
            target =
                static_cast<PersonCell*>(picker->tableView()->cellForRowAtIndexPath({0, 0}))->checkButton();
        }
        QVERIFY(target);
        const QImage before = picture();
        const auto layoutBefore = layoutOf(m_t->window());
        QVERIFY(!FocusRing::shown());
        for (int i = 0; i < 20 && !target->hasFocus(); ++i)
            WindowKeys::click(window(), Qt::Key_Tab);
        QVERIFY2(target->hasFocus(), qPrintable(nameOf(QApplication::focusWidget())));
        QVERIFY(!m_t->shot(shot).isEmpty());
        checkMarked(target, before, qPrintable(shot));
        if (qobject_cast<AddApproveViewController*>(shown) && control == QStringLiteral("提交")) {
            // The ring is the one mark: the button itself looks as it did (no frame of the style's own).
            const QRect inside(target->mapTo(m_t->window(), QPoint(0, 0)), target->size());
            QCOMPARE(picture().copy(inside), before.copy(inside));
        }
        // Nothing moved for it.
        const auto layoutAfter = layoutOf(m_t->window());
        for (auto it = layoutBefore.cbegin(); it != layoutBefore.cend(); ++it) {
            if (layoutAfter.contains(it.key()))
                QVERIFY2(layoutAfter.value(it.key()) == it.value(),
                         qPrintable(QStringLiteral("%1 in %2 moved from %3,%4 to %5,%6")
                                        .arg(nameOf(it.key()), nameOf(it.key()->parentWidget()))
                                        .arg(it.value().x())
                                        .arg(it.value().y())
                                        .arg(layoutAfter.value(it.key()).x())
                                        .arg(layoutAfter.value(it.key()).y())));
        }
    }

    void tabReachesEveryControlAndEachShowsTheRing_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char* screen : {"发起审批", "登录", "审批列表", "审批详情", "选择人员", "完成维修"})
            QTest::newRow(screen) << screen;
    }

    // Tab goes round the screen's controls; each one that takes the focus shows the ring, and every control
    // that takes focus from the keyboard is reached. Before the first Tab, no ring shows anywhere.
    void tabReachesEveryControlAndEachShowsTheRing()
    {
        QFETCH(QString, screen);
        QVERIFY(open(screen));
        // Opening it took the keyboard nowhere else (a widget shown before it has its place opens a window of
        // its own, which takes the activation).
        QCOMPARE(QApplication::activeWindow(), m_t->window());
        const QImage before = picture();
        QCOMPARE(focusPixels(before, before.rect()), 0);
        QList<QWidget*> reached;
        for (int i = 0; i < 60; ++i) {
            WindowKeys::click(window(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus, "Tab left the focus nowhere");
            if (reached.contains(focus))
                break;
            reached << focus;
            checkMarked(focus, before, qPrintable(screen));
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(!reached.isEmpty());
        for (QWidget* widget : m_t->window()->findChildren<QWidget*>()) {
            const bool control = widget->isVisible() && widget->isEnabled() && !widget->focusProxy() &&
                                 (widget->focusPolicy() & Qt::TabFocus);
            if (control)
                QVERIFY2(reached.contains(widget),
                         qPrintable(nameOf(widget) + QStringLiteral(" never reached")));
        }
    }

    // A screen that focuses a field as it opens shows no ring, nor does a click; the first Tab shows it, and
    // the mouse takes it away again.
    void theRingWaitsForTheKeyboard()
    {
        auto* form = static_cast<WriteInfoViewController*>(open(QStringLiteral("完成维修")));
        form->tableView()->selectRowAtIndexPath({0, 0});
        AddMaterialView* panel = form->addMaterialView();
        QVERIFY(panel);
        QTRY_VERIFY(panel->nameTextField()->hasFocus());
        QVERIFY(!FocusRing::shown());
        QCOMPARE(focusPixels(picture(), m_t->window()->rect()), 0);

        QTest::mouseClick(panel->numberTextField(), Qt::LeftButton);
        QVERIFY(panel->numberTextField()->hasFocus());
        QVERIFY(!FocusRing::shown());
        const QImage clicked = picture();
        QCOMPARE(focusPixels(clicked, clicked.rect()), 0);

        WindowKeys::click(window(), Qt::Key_Tab);
        QVERIFY(panel->priceTextField()->hasFocus());
        checkMarked(panel->priceTextField(), clicked, "the material panel");
        m_t->shot(QStringLiteral("focus_material_panel"));
        // Return moves on to the next field: the keyboard still leads, the ring follows.
        WindowKeys::click(window(), Qt::Key_Return);
        QVERIFY(panel->remarkTextField()->hasFocus());
        checkMarked(panel->remarkTextField(), clicked, "the material panel, after Return");

        QTest::mouseClick(
            window(), Qt::LeftButton, {},
            panel->nameTextField()->mapTo(m_t->window(), panel->nameTextField()->rect().center()));
        QVERIFY(panel->nameTextField()->hasFocus());
        QVERIFY(!FocusRing::shown());
        QCOMPARE(focusPixels(picture(), m_t->window()->rect()), 0);
    }

    // Up and Down walk a list's rows; the ring goes with the row, and Enter opens it as a tap does.
    void arrowsWalkTheRows()
    {
        m_server->setReply(kDetailPath, FixtureReply::json(ok(ApprovalStage::awaitingDetail())).hanging());
        // The detail's messages too: unanswered, their error message could lie over the list's ring when the
        // screen tests' sweep comes back to it.
        m_server->setJsonReply(kMessagesPath, ok(QJsonArray{}));
        auto* list = static_cast<ApproveListViewController*>(open(QStringLiteral("审批列表")));
        QVERIFY(list);
        TableView* table = list->tableView();
        for (int i = 0; i < 20 && !table->hasFocus(); ++i)
            WindowKeys::click(window(), Qt::Key_Tab);
        QVERIFY(table->hasFocus());
        QCOMPARE(table->focusedRow(), (IndexPath{0, 0}));
        WindowKeys::click(window(), Qt::Key_Down);
        QCOMPARE(table->focusedRow(), (IndexPath{0, 1}));
        QCOMPARE(FocusRing::shown()->target(), table->cellForRowAtIndexPath({0, 1}));
        // The last row holds it.
        WindowKeys::click(window(), Qt::Key_Down);
        QCOMPARE(table->focusedRow(), (IndexPath{0, 1}));
        WindowKeys::click(window(), Qt::Key_Up);
        QCOMPARE(table->focusedRow(), (IndexPath{0, 0}));
        QCOMPARE(FocusRing::shown()->target(), table->cellForRowAtIndexPath({0, 0}));
        WindowKeys::click(window(), Qt::Key_Down);
        WindowKeys::click(window(), Qt::Key_Return);
        auto* detail = qobject_cast<ApproveDetailViewController*>(m_t->nav()->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->approveId(), qint64(2));
        m_server->releaseHung();
    }
};

QTEST_MAIN(TestFocusRing)
#include "tst_focusring.moc"
