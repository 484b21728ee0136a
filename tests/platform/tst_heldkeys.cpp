#include "Common/views/PlaceholderTextView.h"
#include "app/home/OfficeScreens.h"
#include "app/home/ServiceCenterViewController.h"
#include "office/approvals/AddApproveViewController.h"
#include "office/approvals/ApproveDetailCell.h"
#include "office/approvals/ApproveDetailViewController.h"
#include "office/approvals/ApproveListViewController.h"
#include "office/approvals/FlowViewController.h"
#include "office/fees/PhoneListViewController.h"
#include "platform/Alert.h"
#include "platform/KeyPolicy.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/PhoneDialer.h"
#include "service/shared/PersonCell.h"
#include "service/shared/PersonSelectViewController.h"
#include "service/worker/AddMaterialView.h"
#include "service/worker/WriteInfoViewController.h"
#include "tests/office/approvals/ApprovalStage.h"
#include "tests/platform/HeldKeyScreens.h"
#include "tests/support/WindowKeys.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using namespace ApprovalStage;
using namespace HeldKeyScreens;
using WindowKeys::Repeat;

namespace {
const QString kAddPath = QStringLiteral("services/AddApproval.ashx");
constexpr int kRepeats = 12;

// Presses Tab, as the window system delivers it, until `control` has the focus; false when it never does.
bool tabTo(QWindow* window, QWidget* control)
{
    for (int i = 0; i < 30 && !control->hasFocus(); ++i)
        WindowKeys::click(window, Qt::Key_Tab);
    return control->hasFocus();
}

void addRepeats()
{
    QTest::addColumn<Repeat>("how");
}

// Calls `seen` with each event that reaches `on`, while it lives.
class WindowFilter : public QObject
{
public:
    WindowFilter(QObject* on, std::function<void(QEvent*)> seen) : m_seen(std::move(seen))
    {
        on->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        m_seen(event);
        return false;
    }

private:
    std::function<void(QEvent*)> m_seen;
};
} // namespace

// A held key acts once, as a desktop user holds it: through the window system, repeated as Qt flags repeats
// (release and press pairs flagged isAutoRepeat()) and as an X server with detectable auto-repeat sends them
// (presses of a key that is down, one release at the end), on the real screens over HTTP against the fixture
// server. Its repeats never go back a screen, answer an alert or press a button again, and reach only the
// control that took the press; keys that walk the focus walk on, and typing repeats as usual. A fresh press
// always acts, however it comes.
class TestHeldKeys : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FixtureServer* m_server = nullptr;
    std::unique_ptr<ScreenTest> m_t;

    QWindow* window() const { return m_t->window()->windowHandle(); }
    int depth() const { return m_t->nav()->count(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(SignIn::setUpProgram(QStringLiteral("Kestrune-test-heldkeys"), m_dir.filePath("settings")));
        OfficeScreens::registerScreens();
        PhoneDialer::setTestMode(true);
    }
    void init()
    {
        SignIn::freshStart(m_dir);
        PhoneDialer::setTestCallsTaken(false);
        m_server = new FixtureServer;
        m_server->setRecording(true);
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
        QVERIFY(QTest::qWaitForWindowActive(m_t->window()));
    }
    void cleanup()
    {
        while (Alert* a = Alert::current())
            delete a;
        m_t.reset();
        delete m_server;
        PhoneDialer::setTestCallsTaken(true);
        QVERIFY(SignIn::finish());
    }

    void aFreshPressAlwaysActs_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<bool>("asPresses");
        const QList<std::pair<Qt::Key, const char*>> keys{
            {Qt::Key_Escape, "Escape"}, {Qt::Key_Return, "Return"}, {Qt::Key_Space, "Space"}};
        for (const bool asPresses : {false, true}) {
            const char* system = asPresses ? "detectable auto-repeat" : "repeats flagged";
            for (const auto& [key, name] : keys) {
                for (const char* sequence :
                     {"a stray release, then a press with its timestamp", "two taps in one millisecond",
                      "three presses without a timestamp"}) {
                    // A button clicks on Space's release: a press alone presses nothing.
                    if (key == Qt::Key_Space && QByteArray(sequence).startsWith("three"))
                        continue;
                    QTest::addRow("%s, %s; %s", name, sequence, system) << sequence << key << asPresses;
                }
            }
        }
    }

    // However close together and whatever went before, a fresh press acts: after a release of a key that was
    // not down (same timestamp), as the second of two taps in one millisecond, and when presses come with no
    // timestamp and no release (a test's, an accessibility tool's). Escape is counted where it lands (the
    // window, which goes back with it; here there is nothing to go back to), Return and Space where they
    // press the focused button.
    void aFreshPressAlwaysActs()
    {
        QFETCH(QString, sequence);
        QFETCH(Qt::Key, key);
        QFETCH(bool, asPresses);
        const bool before = KeyPolicy::heldKeysComeAsPresses();
        auto restore = qScopeGuard([before] { KeyPolicy::setHeldKeysComeAsPresses(before); });
        KeyPolicy::setHeldKeysComeAsPresses(asPresses);
        auto* button = new QPushButton(QStringLiteral("确定"), m_t->root());
        button->setGeometry(20, 200, 120, 44);
        button->show();
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        QSignalSpy pressed(button, &QAbstractButton::clicked);
        int escapes = 0;
        WindowFilter count(m_t->window(), [&escapes](QEvent* event) {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                ++escapes;
        });
        int sent = 0;
        using WindowKeys::send;
        if (sequence.startsWith(QStringLiteral("a stray"))) {
            const ulong at = WindowKeys::nextTimestamp();
            send(window(), QEvent::KeyRelease, key, {}, false, at);
            send(window(), QEvent::KeyPress, key, {}, false, at);
            send(window(), QEvent::KeyRelease, key);
            sent = 1;
        } else if (sequence.startsWith(QStringLiteral("two taps"))) {
            send(window(), QEvent::KeyPress, key);
            const ulong at = WindowKeys::nextTimestamp();
            send(window(), QEvent::KeyRelease, key, {}, false, at);
            send(window(), QEvent::KeyPress, key, {}, false, at);
            send(window(), QEvent::KeyRelease, key);
            sent = 2;
        } else {
            for (sent = 0; sent < 3; ++sent) {
                WindowKeys::deliver(window(), 0, QEvent::KeyPress, key, {}, WindowKeys::textOf(key, {}),
                                    false);
                QCoreApplication::processEvents();
            }
        }
        QCoreApplication::processEvents();
        QCOMPARE(key == Qt::Key_Escape ? escapes : int(pressed.count()), sent);
        if (key == Qt::Key_Escape)
            QCOMPARE(pressed.count(), 0);
    }

    void aHeldArrowWalksAsFarAsItsTaps_data()
    {
        QTest::addColumn<bool>("sheet");
        addRepeats();
        for (const bool sheet : {false, true})
            for (const Repeat how : {Repeat::FlaggedPairs, Repeat::PlainPresses})
                QTest::addRow("%s, %s",
                              sheet ? "an action sheet's choices, Down" : "a row of six buttons, Right",
                              WindowKeys::nameOf(how))
                    << sheet << how;
    }

    // An arrow that walks the focus keeps walking while held, as far as the same number of taps walks (the
    // taps are fresh presses, which the app's key rules leave alone).
    void aHeldArrowWalksAsFarAsItsTaps()
    {
        QFETCH(bool, sheet);
        QFETCH(Repeat, how);
        constexpr int kArrowRepeats = 3;
        QList<QWidget*> stops;
        Qt::Key key = Qt::Key_Right;
        if (sheet) {
            key = Qt::Key_Down;
            Alert::showActionSheet(QStringLiteral("服务类型"), QStringLiteral("取消"),
                                   {QStringLiteral("报修"), QStringLiteral("投诉"), QStringLiteral("咨询"),
                                    QStringLiteral("其他"), QStringLiteral("建议")});
            Alert* alert = m_t->waitForAlert();
            QVERIFY(alert);
            for (int i = 0; i < alert->buttonTitles().size(); ++i)
                stops << alert->buttonAtIndex(i);
        } else {
            auto* row = new QWidget(m_t->root());
            row->setGeometry(0, 200, 320, 44);
            for (int i = 0; i < 6; ++i) {
                auto* button = new QPushButton(QString::number(i + 1), row);
                button->setGeometry(i * 52 + 4, 0, 48, 44);
                stops << button;
            }
            row->show();
        }
        const auto walked = [&stops] {
            return int(stops.indexOf(QApplication::focusWidget()));
        };
        stops.first()->setFocus(Qt::TabFocusReason);
        QCOMPARE(walked(), 0);
        for (int i = 0; i <= kArrowRepeats; ++i)
            WindowKeys::click(window(), key);
        const int byTaps = walked();
        QVERIFY2(byTaps > 1, qPrintable(QString::number(byTaps)));

        stops.first()->setFocus(Qt::TabFocusReason);
        QCOMPARE(walked(), 0);
        WindowKeys::hold(window(), key, kArrowRepeats, how);
        QCOMPARE(walked(), byTaps);
    }

    void escapeHeldActsOnce_data()
    {
        QTest::addColumn<QString>("on");
        addRepeats();
        for (const Repeat how : {Repeat::FlaggedPairs, Repeat::PlainPresses}) {
            for (const char* on :
                 {"服务电话, no phone here", "审批详情, 确定同意？", "审批详情, three levels deep"})
                QTest::addRow("%s; %s", on, WindowKeys::nameOf(how)) << on << how;
        }
    }

    // The fresh press closes the alert, or goes back from the screen three levels deep; its repeats leave the
    // screen it uncovered, and what the user had there, in place. Only a fresh press goes back again, once.
    void escapeHeldActsOnce()
    {
        QFETCH(QString, on);
        QFETCH(Repeat, how);
        const bool alert = !on.endsWith(QStringLiteral("deep"));
        const QPointer<Screen> screen = on.startsWith(QStringLiteral("服务电话"))
                                            ? openTheNoDiallerAlert(*m_t, *m_server)
                                            : openTheApproval(*m_t, *m_server, alert);
        QVERIFY(screen);
        QCOMPARE(Alert::current() != nullptr, alert);
        const int stack = depth() - (alert ? 0 : 1);
        QCOMPARE(stack, 3 - (alert ? 0 : 1));
        WindowKeys::hold(window(), Qt::Key_Escape, kRepeats, how);
        QTRY_VERIFY(!Alert::current());
        QTRY_COMPARE(depth(), stack);
        QCoreApplication::processEvents();
        QCOMPARE(depth(), stack);
        if (alert)
            QCOMPARE(m_t->nav()->topViewController(), screen.data());
        else
            QVERIFY(qobject_cast<ApproveListViewController*>(m_t->nav()->topViewController()));
        // Escape said "取消": nothing was decided
        QCOMPARE(m_server->requestCount(kDecidePath), 0);

        WindowKeys::click(window(), Qt::Key_Escape);
        QTRY_COMPARE(depth(), stack - 1);
        QCoreApplication::processEvents();
        QCOMPARE(depth(), stack - 1);
    }

    void aHeldKeyPressesAFocusedControlOnce_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("repeats");
        addRepeats();
        const QList<std::pair<Qt::Key, const char*>> keys{
            {Qt::Key_Return, "Return"}, {Qt::Key_Enter, "Enter"}, {Qt::Key_Space, "Space"}};
        for (const char* control : {"发起审批's 提交", "选择人员's check button", "审批列表's row"}) {
            for (const auto& [key, name] : keys) {
                QTest::addRow("%s, %s pressed", control, name) << control << key << 0 << Repeat::FlaggedPairs;
                for (const Repeat how : {Repeat::FlaggedPairs, Repeat::PlainPresses})
                    QTest::addRow("%s, %s held, %s", control, name, WindowKeys::nameOf(how))
                        << control << key << kRepeats << how;
            }
        }
    }

    // Return, Enter and Space press the control that has the keyboard's focus, once however long held.
    void aHeldKeyPressesAFocusedControlOnce()
    {
        QFETCH(QString, control);
        QFETCH(Qt::Key, key);
        QFETCH(int, repeats);
        QFETCH(Repeat, how);
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        if (control.startsWith(QStringLiteral("审批列表"))) {
            signInStaff("7");
            m_server->setJsonReply(kListPath, ok(QJsonArray{approvalRow()}));
            m_server->setReply(kDetailPath, FixtureReply::json(ok(approvalDetail())).hanging());
            auto* list = new ApproveListViewController;
            m_t->push(list);
            QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 1);
            QVERIFY(tabTo(window(), list->tableView()));
            QCOMPARE(list->tableView()->focusedRow(), (IndexPath{0, 0}));
            const int stack = depth();
            WindowKeys::hold(window(), key, repeats, how, modifiers);
            // The row opened its detail once.
            QVERIFY(qobject_cast<ApproveDetailViewController*>(m_t->nav()->topViewController()));
            QCOMPARE(depth(), stack + 1);
            QVERIFY(m_server->waitForRequestsTo(kDetailPath, 1));
            QCoreApplication::processEvents();
            QCOMPARE(m_server->requestCount(kDetailPath), 1);
            m_server->releaseHung();
            return;
        }
        QAbstractButton* button = nullptr;
        if (control.startsWith(QStringLiteral("发起审批"))) {
            signInStaff("7");
            auto* form = new AddApproveViewController;
            m_t->push(form);
            button = form->submitBtn();
        } else {
            auto* picker = new PersonSelectViewController;
            picker->setPersonType(PersonSelectViewController::workerLevel);
            picker->setPersonArray(QJsonArray{QJsonObject{{"RepairManID", 2}, {"RepairManName", "钱师傅"}},
                                              QJsonObject{{"RepairManID", 5}, {"RepairManName", "孙师傅"}}});
            m_t->push(picker);
            picker->tableView()->layoutIfNeeded();
            button =
                static_cast<PersonCell*>(picker->tableView()->cellForRowAtIndexPath({0, 0}))->checkButton();
        }
        QVERIFY(button);
        QVERIFY(tabTo(window(), button));
        QSignalSpy pressed(button, &QAbstractButton::clicked);
        WindowKeys::hold(window(), key, repeats, how, modifiers);
        QCoreApplication::processEvents();
        QCOMPARE(pressed.count(), 1);
        if (button->isCheckable())
            QVERIFY(button->isChecked());
        else // the form's own check stops it: nothing chosen yet
            QCOMPARE(ProgressHud::text(), QStringLiteral("请先选择审批类型"));
        QCOMPARE(m_server->requestCount(kAddPath), 0);
    }

    void returnHeldInAFormsLastFieldSubmitsOnce_data()
    {
        QTest::addColumn<bool>("material");
        QTest::addColumn<Qt::Key>("key");
        addRepeats();
        for (const bool material : {true, false}) {
            const char* form = material ? "添加材料's 备注" : "完成维修's 人工费用";
            for (const Repeat how : {Repeat::FlaggedPairs, Repeat::PlainPresses}) {
                QTest::addRow("%s, Return, %s", form, WindowKeys::nameOf(how))
                    << material << Qt::Key_Return << how;
                QTest::addRow("%s, Enter, %s", form, WindowKeys::nameOf(how))
                    << material << Qt::Key_Enter << how;
            }
        }
    }

    // Return in a form's last field presses the form's button: once, however long the key is held. (What was
    // typed does not pass the form's check, so each press would tell so again, and the field keeps the
    // focus.)
    void returnHeldInAFormsLastFieldSubmitsOnce()
    {
        QFETCH(bool, material);
        QFETCH(Qt::Key, key);
        QFETCH(Repeat, how);
        auto* form = new WriteInfoViewController;
        int handedOver = 0;
        form->setFinishBlock([&handedOver](const WriteInfoViewController::Record&) { ++handedOver; });
        m_t->push(form);
        QLineEdit* field = form->moneyField();
        QAbstractButton* button = form->submitButton();
        if (material) {
            form->tableView()->selectRowAtIndexPath({0, 0});
            QVERIFY(form->addMaterialView());
            field = form->addMaterialView()->remarkTextField();
            button = form->addMaterialView()->submitButton();
        }
        QTest::mouseClick(field, Qt::LeftButton);
        field->clear();
        QTest::keyClicks(field, QStringLiteral("12a"));
        QSignalSpy pressed(button, &QAbstractButton::clicked);
        WindowKeys::hold(window(), key, kRepeats, how,
                         key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QTRY_COMPARE(pressed.count(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(ProgressHud::text(),
                 material ? QStringLiteral("请输入材料名称") : QStringLiteral("人工成本只能输入数字"));
        QCOMPARE(field->text(), QStringLiteral("12a"));
        QCOMPARE(handedOver, 0);
        QCOMPARE(m_t->nav()->topViewController(), form);
    }

    void returnHeldInTheTitleStaysThere_data()
    {
        addRepeats();
        for (const Repeat how : {Repeat::FlaggedPairs, Repeat::PlainPresses})
            QTest::addRow("%s", WindowKeys::nameOf(how)) << how;
    }

    // Return in 发起审批's title moves on to the content; the key's repeats belong to the title, so none
    // types a new line into the content, and the approval goes out as typed.
    void returnHeldInTheTitleStaysThere()
    {
        QFETCH(Repeat, how);
        signInStaff("7");
        m_server->setJsonReply(
            kFlowsPath,
            ok(QJsonArray{QJsonObject{{"FLOWID", 1}, {"FLOWName", "费用报销"}, {"FLOWDes", ""}}}));
        m_server->setJsonReply(kAddPath, ok("", "提交成功"));
        auto* form = new AddApproveViewController;
        m_t->push(form);
        QTest::mouseClick(form->typeButton(), Qt::LeftButton);
        auto* flows = qobject_cast<FlowViewController*>(m_t->nav()->topViewController());
        QVERIFY(flows);
        QTRY_COMPARE(flows->tableView()->numberOfRowsInSection(0), 1);
        flows->tableView()->selectRowAtIndexPath({0, 0});
        QTRY_COMPARE(m_t->nav()->topViewController(), form);

        QTest::mouseClick(form->textField(), Qt::LeftButton);
        QTRY_VERIFY(form->textField()->hasFocus());
        form->textField()->setText(QStringLiteral("东门维修"));
        WindowKeys::hold(window(), Qt::Key_Return, kRepeats, how);
        QVERIFY(form->textView()->hasFocus());
        QCOMPARE(form->textView()->toPlainText(), QString());
        for (const QChar c : QStringLiteral("ab"))
            WindowKeys::click(window(), Qt::Key(Qt::Key_A + (c.unicode() - u'a')));
        QCOMPARE(form->textView()->toPlainText(), QStringLiteral("ab"));

        QTest::mouseClick(qobject_cast<QPushButton*>(form->rightButton()), Qt::LeftButton);
        const FixtureRequest sent = ScreenTest::awaitRequest(*m_server, kAddPath);
        QCOMPARE(sent.field("AuditName"), QStringLiteral("东门维修"));
        QCOMPARE(sent.field("AuditDes"), QStringLiteral("ab"));
    }

    void typingRepeats_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        addRepeats();
        const QString typed = QString(kRepeats + 1, QLatin1Char('x'));
        for (const Repeat how : {Repeat::FlaggedPairs, Repeat::PlainPresses}) {
            const char* name = WindowKeys::nameOf(how);
            QTest::addRow("Space in a field, %s", name)
                << Qt::Key_Space << false << "漏水"
                << "漏水" + QString(kRepeats + 1, QLatin1Char(' ')) << how;
            QTest::addRow("a letter in a field, %s", name)
                << Qt::Key_A << false << "" << QString(kRepeats + 1, QLatin1Char('a')) << how;
            QTest::addRow("Backspace in a field, %s", name)
                << Qt::Key_Backspace << false << "标题" + typed << "标题" << how;
            QTest::addRow("Space in a multi-line field, %s", name)
                << Qt::Key_Space << true << "漏水"
                << "漏水" + QString(kRepeats + 1, QLatin1Char(' ')) << how;
            QTest::addRow("Return in a multi-line field, %s", name)
                << Qt::Key_Return << true << "漏水"
                << "漏水" + QString(kRepeats + 1, QLatin1Char('\n')) << how;
        }
    }

    // What the user types repeats as the key does: spaces, letters, deletions, new lines.
    void typingRepeats()
    {
        QFETCH(Qt::Key, key);
        QFETCH(bool, multiLine);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(Repeat, how);
        signInStaff("7");
        auto* form = new AddApproveViewController;
        m_t->push(form);
        QWidget* field = multiLine ? static_cast<QWidget*>(form->textView()) : form->textField();
        QTest::mouseClick(multiLine ? form->textView()->viewport() : field, Qt::LeftButton);
        QTRY_VERIFY(field->hasFocus());
        if (multiLine)
            form->textView()->setPlainText(before);
        else
            form->textField()->setText(before);
        if (multiLine)
            form->textView()->moveCursor(QTextCursor::End);
        WindowKeys::hold(window(), key, kRepeats, how);
        QCOMPARE(multiLine ? form->textView()->toPlainText() : form->textField()->text(), after);
    }
};

QTEST_MAIN(TestHeldKeys)
#include "tst_heldkeys.moc"
