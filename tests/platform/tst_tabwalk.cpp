#include "app/accounts/AccountScreens.h"
#include "app/accounts/LoginViewController.h"
#include "app/accounts/UserCenterViewController.h"
#include "app/home/MainViewController.h"
#include "app/home/TileScreens.h"
#include "office/approvals/ApproveDetailViewController.h"
#include "platform/DatePanel.h"
#include "platform/FocusRing.h"
#include "platform/LineField.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/Screen.h"
#include "platform/ScrollView.h"
#include "platform/TableView.h"
#include "platform/TableViewCell.h"
#include "service/resident/RepairReportViewController.h"
#include "service/worker/AddMaterialView.h"
#include "service/worker/WriteInfoViewController.h"
#include "tests/app/accounts/ResidentStage.h"
#include "tests/app/home/HomeFixture.h"
#include "tests/office/approvals/ApprovalStage.h"
#include "tests/service/worker/WorkerFixture.h"
#include "tests/support/TabWalk.h"
#include "tests/support/WindowKeys.h"

#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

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

// Open a screen, and (when a panel is asked for) open the panel over it. Rows of the walk table.
enum class Stage {
    SignIn,
    Home,
    RepairForm,
    RepairFormAfterTime,
    TimePanel,
    MaterialPanel,
    ApprovalDetail,
    UserCentre
};

} // namespace

Q_DECLARE_METATYPE(Stage)

// Tab, as a keyboard-only user presses it, goes round the controls of each screen and comes back to where
// it started, and Shift+Tab goes the same way back. Wherever it stops, the control can be seen (in the
// window, not under a mask or panel), carries the focus ring, and the ring is drawn whole on the screen. A
// panel open over a screen keeps Tab inside it.
class TestTabWalk : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureServer> m_server;
    std::unique_ptr<ScreenTest> m_t;

    QWindow* window() const { return m_t->window()->windowHandle(); }

    // The panel open over the screen, that the walk must stay in; nullptr when none is.
    QPointer<QWidget> m_panel;

    // Shows the screen of `stage` with its content, and the panel of the stage.
    void open(Stage stage)
    {
        m_panel = nullptr;
        switch (stage) {
        case Stage::SignIn:
            m_t->push(new LoginViewController);
            return;
        case Stage::Home: {
            ResidentStage::signIn();
            m_server->setJsonReply(HomeFixture::adPath(), HomeFixture::envelope(1, QJsonArray()));
            m_server->setJsonReply(HomeFixture::pollPath(), HomeFixture::envelope(1, QJsonObject()));
            m_server->setJsonReply(HomeFixture::pushPath(), HomeFixture::envelope(1, QString()));
            m_t->push(new MainViewController);
            (void)ScreenTest::awaitRequest(*m_server, HomeFixture::adPath());
            QTRY_VERIFY(HomeFixture::networkIdle());
            return;
        }
        case Stage::RepairForm:
        case Stage::RepairFormAfterTime:
        case Stage::TimePanel: {
            ResidentStage::signIn();
            auto* form = new RepairReportViewController;
            form->setServiceType(1);
            m_t->push(form);
            if (stage == Stage::RepairForm)
                return;
            // The time is chosen with the panel, which then waits below the form.
            QTest::mouseClick(form->timeButton(), Qt::LeftButton);
            DatePanel* panel = form->datePickerContentView();
            QTRY_VERIFY(panel && panel->isShown());
            if (stage == Stage::TimePanel) {
                m_panel = panel;
                return;
            }
            QTest::mouseClick(panel->okButton(), Qt::LeftButton);
            QTRY_VERIFY(!panel->isShown() && !panel->geometry().intersects(form->rect()));
            return;
        }
        case Stage::MaterialPanel: {
            WorkerFixture::signInWorker();
            auto* form = new WriteInfoViewController;
            m_t->push(form);
            form->tableView()->selectRowAtIndexPath({0, 0});
            AddMaterialView* panel = form->addMaterialView();
            QTRY_VERIFY(panel && panel->nameTextField()->hasFocus());
            m_panel = panel;
            return;
        }
        case Stage::ApprovalDetail: {
            ApprovalStage::signInStaff();
            m_server->setJsonReply(ApprovalStage::kDetailPath,
                                   ApprovalStage::ok(ApprovalStage::awaitingDetail()));
            m_server->setJsonReply(ApprovalStage::kMessagesPath, ApprovalStage::ok(QJsonArray{}));
            auto* screen = new ApproveDetailViewController;
            screen->setApproveId(101);
            m_t->push(screen);
            QTRY_VERIFY(screen->tableView()->numberOfRowsInSection(0) == 1 &&
                        NetDataManager::sharedInstance()->runningCount() == 0 && !ProgressHud::isVisible());
            return;
        }
        case Stage::UserCentre: {
            ResidentStage::signIn();
            AccountScreens::registerScreens();
            m_t->push(TileScreens::make(QStringLiteral("UserCenterViewController")));
            QTRY_VERIFY(NetDataManager::sharedInstance()->runningCount() == 0);
            return;
        }
        }
    }

    // The focused control as the ring marks it: a list's focused row, else the control itself.
    static QWidget* markedBy(QWidget* focus)
    {
        if (auto* table = qobject_cast<TableView*>(focus))
            return table->cellForRowAtIndexPath(table->focusedRow());
        return focus;
    }

    // The stop has the focus in plain sight: inside the window and `panel`, the top-most thing under its
    // middle (nothing laid over it), marked by the ring, which is drawn whole around it.
    // A screen whose scroll view holds a field at its top and a button far below what it shows, the focus on
    // the field.
    struct TallForm
    {
        ScrollView* scroll;
        LineField* field;
        QPushButton* button;
    };
    TallForm pushTallForm()
    {
        auto* screen = new Screen;
        auto* scroll = new ScrollView(QRect(0, 0, 320, 300), screen);
        scroll->setContentSize(QSize(320, 1200));
        auto* field = new LineField(scroll->contentView());
        field->setGeometry(10, 10, 200, 30);
        auto* button = new QPushButton(QStringLiteral("提交"), scroll->contentView());
        button->setFocusPolicy(Qt::StrongFocus);
        button->setGeometry(10, 1000, 300, 40);
        m_t->push(screen);
        field->setFocus();
        return {scroll, field, button};
    }

    void checkStop(QWidget* focus, QWidget* panel, const QString& where)
    {
        const QString what = where + QStringLiteral(": ") + nameOf(focus);
        QVERIFY2(focus->window() == m_t->window(),
                 qPrintable(what + QStringLiteral(" is in another window")));
        if (panel)
            QVERIFY2(panel->isAncestorOf(focus),
                     qPrintable(what + QStringLiteral(" is outside the open panel")));
        QWidget* marked = markedBy(focus);
        QVERIFY2(marked && marked->isVisible(), qPrintable(what + QStringLiteral(" is not shown")));
        QWidget* root = m_t->window();
        const QRect box(marked->mapTo(root, QPoint(0, 0)), marked->size());
        QVERIFY2(!box.isEmpty() && root->rect().contains(box),
                 qPrintable(what + QStringLiteral(" lies at %1,%2 %3x%4, not in the window")
                                       .arg(box.x())
                                       .arg(box.y())
                                       .arg(box.width())
                                       .arg(box.height())));
        QWidget* hit = root->childAt(box.center());
        QVERIFY2(hit == marked || marked->isAncestorOf(hit),
                 qPrintable(what + QStringLiteral(" is covered by ") + nameOf(hit)));

        const QString ring = TabWalk::ringFault(root, marked);
        QVERIFY2(ring.isEmpty(), qPrintable(what + QStringLiteral(": ") + ring));
    }

    // Presses Tab (Shift+Tab when not `forward`) until the focus comes back to the first stop it reached;
    // checks every stop on the way and returns them in order. `shots`: a screenshot of each stop.
    QList<QWidget*> walk(bool forward, QWidget* panel, const QString& where, const QString& shots = {})
    {
        QList<QWidget*> stops;
        for (int i = 0; i < 80; ++i) {
            if (forward)
                WindowKeys::click(window(), Qt::Key_Tab);
            else
                WindowKeys::click(window(), Qt::Key_Backtab, Qt::ShiftModifier);
            QWidget* focus = QApplication::focusWidget();
            if (!focus) {
                QTest::qFail(qPrintable(where + QStringLiteral(": Tab left the focus nowhere")), __FILE__,
                             __LINE__);
                return {};
            }
            if (!stops.isEmpty() && focus == stops.first())
                return stops;
            if (stops.contains(focus)) {
                QTest::qFail(
                    qPrintable(where + QStringLiteral(": Tab goes round without ") + nameOf(stops.first())),
                    __FILE__, __LINE__);
                return {};
            }
            stops << focus;
            checkStop(focus, panel, QStringLiteral("%1, stop %2").arg(where).arg(stops.size()));
            if (QTest::currentTestFailed())
                return {};
            if (!shots.isEmpty() &&
                m_t->shot(QStringLiteral("%1_%2").arg(shots).arg(stops.size(), 2, 10, QLatin1Char('0')))
                    .isEmpty()) {
                QTest::qFail("no screenshot saved", __FILE__, __LINE__);
                return {};
            }
        }
        QTest::qFail(qPrintable(where + QStringLiteral(": Tab never came back")), __FILE__, __LINE__);
        return {};
    }

private slots:
    void initTestCase() { DatePanel::setAnimationDuration(0); }
    void init()
    {
        QVERIFY(SignIn::freshStart());
        m_server = std::make_unique<FixtureServer>();
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
        QVERIFY(QTest::qWaitForWindowActive(m_t->window()));
        // The user took the mouse: the keyboard no longer leads.
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(160, 300));
    }
    void cleanup()
    {
        m_t.reset();
        m_server->releaseHung();
        QVERIFY(SignIn::finish());
        m_server.reset();
    }

    void tabGoesRoundWhatCanBeSeen_data()
    {
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<QString>("shots");
        QTest::newRow("sign-in") << Stage::SignIn << "tabwalk_signin";
        QTest::newRow("resident home") << Stage::Home << "tabwalk_home";
        QTest::newRow("repair form") << Stage::RepairForm << "tabwalk_repair_form";
        QTest::newRow("repair form, time chosen")
            << Stage::RepairFormAfterTime << "tabwalk_repair_form_timed";
        QTest::newRow("time panel") << Stage::TimePanel << "tabwalk_time_panel";
        QTest::newRow("material panel") << Stage::MaterialPanel << "tabwalk_material_panel";
        QTest::newRow("approval detail") << Stage::ApprovalDetail << "tabwalk_approval_detail";
        QTest::newRow("user centre") << Stage::UserCentre << "tabwalk_user_centre";
    }

    // Tab goes round the stops that can be seen and comes back to the first; Shift+Tab goes round the same
    // stops the other way. With a panel open, every stop is inside it.
    void tabGoesRoundWhatCanBeSeen()
    {
        QFETCH(Stage, stage);
        QFETCH(QString, shots);
        open(stage);
        if (QTest::currentTestFailed())
            return;
        QWidget* panel = m_panel;
        const QString where = QString::fromLatin1(QTest::currentDataTag());
        const QList<QWidget*> forward = walk(true, panel, where + QStringLiteral(", Tab"), shots);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(forward.size() > 1, qPrintable(QStringLiteral("%1 stop(s)").arg(forward.size())));
        // From the first stop back round: the last stop first, the first one last.
        QList<QWidget*> backward = walk(false, panel, where + QStringLiteral(", Shift+Tab"));
        if (QTest::currentTestFailed())
            return;
        std::reverse(backward.begin(), backward.end());
        QCOMPARE(backward, forward);
    }

    void tabSkipsWhatCannotBeSeen_data()
    {
        QTest::addColumn<QString>("why");
        for (const char* why : {"hidden", "disabled", "of no size", "below the window", "cut off by its box",
                                "under a mask", "under a dimmed layer of the screen"})
            QTest::newRow(why) << why;
    }

    // Between two fields, a button that cannot be seen or used is passed over by Tab and Shift+Tab alike.
    void tabSkipsWhatCannotBeSeen()
    {
        QFETCH(QString, why);
        auto* screen = new Screen;
        auto* first = new LineField(screen);
        first->setGeometry(10, 10, 200, 30);
        QWidget* holder = screen;
        QRect place(10, 50, 100, 30);
        if (why == QStringLiteral("cut off by its box")) {
            holder = new QWidget(screen);
            holder->setGeometry(10, 50, 100, 30);
            place = QRect(120, 0, 100, 30);
        } else if (why == QStringLiteral("below the window")) {
            place.moveTop(m_t->window()->height() + 10);
        } else if (why == QStringLiteral("of no size")) {
            place.setSize({0, 0});
        }
        auto* button = new QPushButton(QStringLiteral("确定"), holder);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setGeometry(place);
        auto* last = new LineField(screen);
        last->setGeometry(10, 90, 200, 30);
        if (why == QStringLiteral("under a mask")) {
            auto* mask = new QWidget(screen);
            mask->setGeometry(0, 45, 320, 40);
            Palette::fill(mask, Qt::gray);
        }
        m_t->push(screen);
        if (why == QStringLiteral("hidden"))
            button->hide();
        else if (why == QStringLiteral("disabled"))
            button->setEnabled(false);
        else if (why == QStringLiteral("under a dimmed layer of the screen")) {
            // Laid over the whole screen after the fields: only what lies on it can be reached.
            auto* layer = new QWidget(screen);
            layer->setGeometry(screen->rect());
            auto* onLayer = new LineField(layer);
            onLayer->setGeometry(10, 200, 200, 30);
            layer->show();
            first = last = onLayer;
        }
        first->setFocus();
        WindowKeys::click(window(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), last);
        WindowKeys::click(window(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), first);
        QVERIFY(!button->hasFocus());
    }

    // A button that a scroll view holds below what it shows is a stop all the same: Tab scrolls it into view,
    // with its ring, and Shift+Tab scrolls back to the field.
    void aStopOutOfSightIsScrolledTo()
    {
        const auto [scroll, field, button] = pushTallForm();
        WindowKeys::click(window(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        QVERIFY(scroll->contentOffset().y() > 0);
        checkStop(button, nullptr, QStringLiteral("scrolled to"));
        m_t->shot(QStringLiteral("tabwalk_scrolled_to"));
        WindowKeys::click(window(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), field);
        checkStop(field, nullptr, QStringLiteral("scrolled back"));
    }

    // A button below what an inner scroll view shows, which lies below what the outer one shows: Tab scrolls
    // both, the inner one first, until the button shows with the whole of its ring inside both.
    void aStopInANestedScrollViewShowsWithItsWholeRing()
    {
        auto* screen = new Screen;
        auto* outer = new ScrollView(QRect(0, 0, 320, 300), screen);
        outer->setContentSize(QSize(320, 1200));
        auto* field = new LineField(outer->contentView());
        field->setGeometry(10, 10, 200, 30);
        auto* inner = new ScrollView(QRect(10, 700, 300, 200), outer->contentView());
        inner->setContentSize(QSize(300, 1000));
        auto* button = new QPushButton(QStringLiteral("提交"), inner->contentView());
        button->setFocusPolicy(Qt::StrongFocus);
        button->setGeometry(10, 600, 280, 40);
        m_t->push(screen);
        field->setFocus();
        WindowKeys::click(window(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        QWidget* root = m_t->window();
        const int out = Palette::kFocusRingGap + Palette::kFocusRingWidth;
        const QRect ringed =
            QRect(button->mapTo(root, QPoint(0, 0)), button->size()).adjusted(-out, -out, out, out);
        for (const ScrollView* view : {inner, outer})
            QVERIFY2(QRect(view->mapTo(root, QPoint(0, 0)), view->size()).contains(ringed),
                     view == inner ? "the inner view cuts the ring" : "the outer view cuts the ring");
        FocusRing* ring = FocusRing::shown();
        QVERIFY(ring && ring->target() == button);
        QCOMPARE(QRect(ring->mapTo(root, QPoint(0, 0)), ring->size()), ringed);
        checkStop(button, nullptr, QStringLiteral("nested"));
    }

    void aStopOnAnotherPageTurnsToItsPage_data()
    {
        QTest::addColumn<int>("left"); // the button's left edge in the content, pages of 320
        QTest::addColumn<int>("page");
        QTest::newRow("at the left edge of its page") << 320 << 1;
        QTest::newRow("inside its page") << 400 << 1;
        QTest::newRow("at the right edge of its page") << 540 << 1;
        QTest::newRow("at the left edge of the last page") << 640 << 2;
    }

    // Tab to a button on another page of a paging view turns to the button's page, whichever page its
    // ring's margin reaches into.
    void aStopOnAnotherPageTurnsToItsPage()
    {
        QFETCH(int, left);
        QFETCH(int, page);
        auto* screen = new Screen;
        auto* pager = new ScrollView(QRect(0, 0, 320, 300), screen);
        pager->setPagingEnabled(true);
        pager->setContentSize(QSize(3 * 320, 300));
        auto* field = new LineField(pager->contentView());
        field->setGeometry(10, 10, 200, 30);
        auto* button = new QPushButton(QStringLiteral("提交"), pager->contentView());
        button->setFocusPolicy(Qt::StrongFocus);
        button->setGeometry(left, 100, 100, 40);
        m_t->push(screen);
        field->setFocus();
        WindowKeys::click(window(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        QCOMPARE(pager->contentOffset(), QPoint(page * 320, 0));
        checkStop(button, nullptr, QStringLiteral("paged"));
        WindowKeys::click(window(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(pager->contentOffset(), QPoint(0, 0));
    }

    // Tab while a finger drags the view moves the focus on, and the view stays under the finger.
    void aViewUnderAFingerIsNotScrolledToTheFocus()
    {
        const auto [scroll, field, button] = pushTallForm();
        const QPoint press(160, 250);
        const QPoint held = press - QPoint(0, 60);
        QTest::mousePress(scroll, Qt::LeftButton, {}, press);
        QTest::mouseMove(scroll, held);
        QVERIFY(scroll->isDragging());
        const QPoint dragged = scroll->contentOffset();
        QVERIFY(dragged.y() > 0);
        WindowKeys::click(window(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        QCOMPARE(scroll->contentOffset(), dragged);
        QTest::mouseRelease(scroll, Qt::LeftButton, {}, held);
        QVERIFY(!scroll->isDragging());
        QCOMPARE(scroll->contentOffset(), dragged);
    }
};

QTEST_MAIN(TestTabWalk)
#include "tst_tabwalk.moc"
