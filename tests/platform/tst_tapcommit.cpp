/*
 * Checks that clicking a form's button sends text the input method is still composing, for three
 * forms: part of a value is typed as committed, the rest stays in composition, and after the click
 * the test reads the request the fixture server received. The composing input method is built in
 * as a static plugin and picked through the environment before the application starts, so the
 * forms' fields use it. Each row runs between init, which builds a fresh server and screen host,
 * and cleanup, which tears both down and signs out; the row pushes its own screen and sets the
 * server's replies before any click.
 */
#include "Common/views/PlaceholderTextView.h"
#include "app/accounts/LoginViewController.h"
#include "platform/MainWindow.h"
#include "service/resident/RepairReportViewController.h"
#include "service/worker/AddMaterialView.h"
#include "service/worker/WXRepairDetailViewController.h"
#include "service/worker/WriteInfoViewController.h"
#include "tests/app/SignInFixture.h"
#include "tests/service/worker/WorkerFixture.h"
#include "tests/support/ComposingInputContext.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtPlugin>
#include <QtTest>

// Links the statically built input-context plugin into the test binary, so it is there when the
// platform looks up the module named in QT_IM_MODULE.
Q_IMPORT_PLUGIN(ComposingInputContextPlugin)

namespace {
// The stand-in input method is the application's: chosen before the platform starts.
void useTheComposingInputMethod()
{
    // The variable must be set before the application creates its platform integration, which is
    // why this runs as a constructor function rather than in initTestCase.
    qputenv("QT_IM_MODULE", "kestrune-composing");
}

// Each path is used twice: to set the server's canned reply and to wait for the request the click
// sends, so it must match what the screen posts to.
const QString kSubmitPath = QStringLiteral("services/AddUserService.ashx");
const QString kResidentLoginPath = QStringLiteral("services/GetUser.ashx");
const QString kDetailPath = QStringLiteral("services/GetServiceRepairDetail.ashx");
const QString kRepliesPath = QStringLiteral("services/GetServiceReply.ashx");
const QString kCompletionPath = QStringLiteral("services/CompleteRepairService.ashx");

// The text a field holds, without what is still being composed beside it.
QString textOf(QWidget* field)
{
    // Any other widget gives an empty text, so compose fails for it rather than comparing against
    // the wrong text.
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return plain->toPlainText();
    return {};
}
} // namespace

// Runs useTheComposingInputMethod during static initialisation, ahead of the QApplication that
// QTEST_MAIN creates.
Q_CONSTRUCTOR_FUNCTION(useTheComposingInputMethod)

// Typing through an input method: part of the text committed into the field, the rest still being
// composed. A tap on the form's button sends what was typed, the composed part included, as a focus change
// would have committed it, though the button takes no focus from the click.
class TestTapCommit : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    // Reset in cleanup before the server it was handed in useServer is deleted, so the host never
    // outlives the server.
    std::unique_ptr<ScreenTest> m_t;

    // Clicks into `field` and types through the input method: `committed` goes in, `composing` is being
    // composed. False when the field does not hold it so.
    bool compose(QWidget* field, const QString& committed, const QString& composing)
    {
        // A plain text edit takes its mouse input through its viewport, so the click goes there to
        // give the field focus.
        auto* plain = qobject_cast<QPlainTextEdit*>(field);
        QTest::mouseClick(plain ? plain->viewport() : field, Qt::LeftButton);
        ComposingInputContext* input = ComposingInputContext::current();
        // Confirms the state the row relies on: focus in the field, the committed part at the end
        // of its text, the composing part not in the text but held by the input method; with "138"
        // and "00000001" the field ends in "138" and composing() is "00000001".
        return field->hasFocus() && input && input->type(committed, composing) &&
               textOf(field).endsWith(committed) && !textOf(field).contains(composing) &&
               input->composing() == composing;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(SignIn::setUpProgram());
        ServiceFixture::setUpProgram();
        // A missing plugin or a variable read too late fails here once, not in every row.
        QVERIFY2(ComposingInputContext::current(), "the stand-in input method was not loaded");
    }
    void init()
    {
        QVERIFY(SignIn::freshStart());
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
        // compose checks hasFocus, which a click can only give in an active window.
        m_t->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_t->window()));
    }
    void cleanup()
    {
        // Screens go first, then their server, and only then the sign-out state is checked.
        m_t.reset();
        delete m_server;
        QVERIFY(SignIn::finish());
    }

    void aTapSendsWhatIsBeingComposed_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("committed");
        QTest::addColumn<QString>("composing");
        // The first column picks the branch below; the last row types into the material panel,
        // then submits the completion form behind it.
        QTest::newRow("报修's description, 提交") << "报修"
                                                  << "王"
                                                  << "建国";
        QTest::newRow("登录's 手机号, 登录") << "登录"
                                             << "138"
                                             << "00000001";
        QTest::newRow("添加材料's 材料名称, 确定, then 完成维修's 提交") << "添加材料"
                                                                         << "铜"
                                                                         << "阀门";
    }

    void aTapSendsWhatIsBeingComposed()
    {
        QFETCH(QString, form);
        QFETCH(QString, committed);
        QFETCH(QString, composing);
        // The full value the request must carry, e.g. "138" + "00000001" gives "13800000001".
        const QString typed = committed + composing;
        ComposingInputContext* input = ComposingInputContext::current();
        QVERIFY(input);
        // A baseline, so the later check counts only commits this row caused.
        const int commitsBefore = input->commits();
        FixtureRequest sent;
        if (form == QStringLiteral("报修")) {
            ServiceFixture::signInResident();
            m_server->setJsonReply(kSubmitPath, ServiceFixture::ok(QJsonArray(), "提交成功"));
            auto* screen = new RepairReportViewController;
            screen->setServiceType(1);
            m_t->push(screen);
            QVERIFY(compose(screen->textView(), committed, composing));
            QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
            sent = ScreenTest::awaitRequest(*m_server, kSubmitPath);
            // The description reaches the request with its composed part, although the click moved
            // no focus.
            QCOMPARE(sent.field("ServiceContent"), typed);
        } else if (form == QStringLiteral("登录")) {
            // A refusal is enough: only the request sent is checked, not the login's outcome.
            m_server->setJsonReply(kResidentLoginPath, QJsonObject{{"isSuccess", 0}, {"Result", "密码错误"}});
            auto* login = new LoginViewController;
            m_t->push(login);
            // Set directly, so only the phone field holds a composition.
            login->passField()->setText(QStringLiteral("Abc12345"));
            QVERIFY(compose(login->phoneField(), committed, composing));
            QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
            sent = ScreenTest::awaitRequest(*m_server, kResidentLoginPath);
            QCOMPARE(sent.json.value("UserID").toString(), typed);
        } else {
            WorkerFixture::signInWorker();
            m_server->setJsonReply(kRepliesPath, ServiceFixture::ok(QJsonArray()));
            m_server->setJsonReply(kDetailPath,
                                   ServiceFixture::ok(QJsonArray{WorkerFixture::orderRow(42, 4)}));
            m_server->setJsonReply(kCompletionPath, ServiceFixture::ok(QString(), "完工登记成功"));
            auto* detail = new WXRepairDetailViewController;
            detail->setReportInfo(WorkerFixture::orderRow(42, 4));
            detail->setStatus(WXRepairDetailViewController::Repairing);
            m_t->push(detail);
            // The action button is checked after the detail request has gone out.
            QVERIFY(m_server->waitForRequestsTo(kDetailPath));
            QVERIFY(detail->actionButton());
            QTest::mouseClick(detail->actionButton(), Qt::LeftButton);
            // The action click pushes the completion form, which is then the navigator's top
            // screen.
            auto* completion = qobject_cast<WriteInfoViewController*>(m_t->nav()->topViewController());
            QVERIFY(completion);
            completion->showAddMaterialView();
            AddMaterialView* panel = completion->addMaterialView();
            QVERIFY(panel);
            panel->numberTextField()->setText(QStringLiteral("2"));
            panel->priceTextField()->setText(QStringLiteral("3.5"));
            QVERIFY(compose(panel->nameTextField(), committed, composing));
            QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
            // The panel's button committed the name and added exactly one material.
            QCOMPARE(completion->materialArray().size(), 1);
            completion->moneyField()->setText(QStringLiteral("30"));
            QTest::mouseClick(completion->submitButton(), Qt::LeftButton);
            sent = ScreenTest::awaitRequest(*m_server, kCompletionPath);
            // The name typed into the panel travels as the first material's name.
            QCOMPARE(sent.field("MaterialName1"), typed);
        }
        // Whichever branch ran, a request must have been received.
        QVERIFY(!sent.method.isEmpty());
        QVERIFY(input->commits() > commitsBefore);
        // After the click nothing is left in composition.
        QCOMPARE(input->composing(), QString());
    }
};

QTEST_MAIN(TestTapCommit)
#include "tst_tapcommit.moc"
