/*
 * Tests the ComplaintsViewController complaint form. On push it loads its complaint types from
 * typesPath. A type is picked from an Alert sheet built from those types. Submit checks the type
 * first and the text second, and only then posts to addPath. open() returns the form only after
 * the types request has been made and all network work has settled, so every test starts from a
 * loaded sheet. Each test signs in as a resident and gets a ScreenTest with its own root Screen,
 * so a successful submit can be seen popping back to root().
 */
#include "Common/views/PlaceholderTextView.h"
#include "app/accounts/LoginViewController.h"
#include "platform/Alert.h"
#include "platform/NavigationController.h"
#include "service/complaints/ComplaintsViewController.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;

namespace {
const QString typesPath = QStringLiteral("services/GetViewType.ashx");
const QString addPath = QStringLiteral("services/AddUserView.ashx");

QJsonArray types()
{
    // Two types with IDs 1 and 2. Choosing the second gives typeIndex 1 and sends ViewType "2".
    return QJsonArray{QJsonObject{{"ViewTypeID", 1}, {"ViewTypeName", "环境卫生"}},
                      QJsonObject{{"ViewTypeID", 2}, {"ViewTypeName", "噪音扰民"}}};
}
} // namespace

// "我要投诉": the type sheet, the checks in their order, the text sent as typed, and what a failure keeps.
class TestComplaintForm : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    std::unique_ptr<ScreenTest> m_t;

    ComplaintsViewController* open(const QJsonObject& typesReply = ok(types()))
    {
        m_server->setJsonReply(typesPath, typesReply);
        auto* form = new ComplaintsViewController;
        m_t->push(form);
        // nullptr unless the types' reply has been handled.
        if (!m_server->waitForRequestsTo(typesPath) ||
            !QTest::qWaitFor([] { return NetDataManager::sharedInstance()->runningCount() == 0; },
                             TestWaits::kLimitMs))
            return nullptr;
        QCoreApplication::processEvents();
        return form;
    }

    // Opens the sheet, presses the named button and waits for the sheet to close, so a later tap
    // on the type button can open a new one.
    void choose(ComplaintsViewController* form, const QString& button)
    {
        QTest::mouseClick(form->typeButton(), Qt::LeftButton);
        QVERIFY(m_t->pressAlertButton(button));
        QTRY_VERIFY(!Alert::current());
    }

private slots:
    void initTestCase()
    {
        setUpProgram();
        FunctionManager::sharedInstance()->registerLoginScreen<LoginViewController>();
    }
    void init()
    {
        signInResident();
        m_server = new FixtureServer;
        // The explicit root Screen is what the successful submit must return to at the end of the
        // second test.
        m_t = std::make_unique<ScreenTest>(new Screen);
        m_t->useServer(*m_server);
    }
    void cleanup()
    {
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    void checksTheTypeBeforeTheText_data()
    {
        QTest::addColumn<bool>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // The type is checked first: both "neither" and "text only" ask for a type. Only with a
        // type chosen does empty text get its own message. No row reaches addPath.
        QTest::newRow("neither") << false << ""
                                 << "请选择投诉类型";
        QTest::newRow("text only") << false << "电梯异响"
                                   << "请选择投诉类型";
        QTest::newRow("type only") << true << ""
                                   << "请输入投诉内容";
    }

    void checksTheTypeBeforeTheText()
    {
        QFETCH(bool, type);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto* form = open();
        QVERIFY(form);
        QCOMPARE(form->title(), QString("我要投诉"));
        if (type)
            choose(form, "噪音扰民");
        form->textView()->setPlainText(text);
        QTest::mouseClick(form->submitBtn(), Qt::LeftButton);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), message);
        QCOMPARE(m_server->requestCount(addPath), 0);
    }

    void cancelKeepsTheTypeAndALineBreakIsSent()
    {
        auto* form = open();
        QVERIFY(form);
        choose(form, "噪音扰民");
        QCOMPARE(form->typeButton()->text(), QString("投诉类型：噪音扰民"));
        // Reopening the sheet and pressing the cancel button must keep the earlier choice, both
        // the index and the button title.
        QTest::mouseClick(form->typeButton(), Qt::LeftButton);
        Alert* sheet = m_t->waitForAlert();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QString("投诉类型"));
        QCOMPARE(sheet->buttonTitles(), QStringList({"环境卫生", "噪音扰民", "取消"}));
        QVERIFY(m_t->pressAlertButton("取消"));
        QTRY_VERIFY(!Alert::current());
        QCOMPARE(form->typeIndex(), 1);
        QCOMPARE(form->typeButton()->text(), QString("投诉类型：噪音扰民"));

        // The return key leaves its line break in the text and closes the keyboard.
        form->textView()->setFocus();
        // Return inserts a line break. The check below shows that text consisting only of "\n"
        // passes validation and is sent exactly as typed.
        QTest::keyClick(form->textView(), Qt::Key_Return);
        QCOMPARE(form->textView()->toPlainText(), QString("\n"));
        m_t->shot("service_complaint_form");
        m_server->setJsonReply(addPath, refused("提交失败"));
        QTest::mouseClick(form->submitBtn(), Qt::LeftButton);
        const FixtureRequest sent = ScreenTest::awaitRequest(*m_server, addPath);
        QCOMPARE(sent.json.value("ViewContents").toString(), QString("\n"));
        // ViewType is the chosen type's ViewTypeID sent as a string, and ViewUserID is the
        // signed-in resident's number.
        QCOMPARE(sent.json.value("ViewType").toString(), QString("2"));
        QCOMPARE(sent.json.value("ViewUserID").toString(), QString("13800000001"));
        // A failure keeps the form as it was.
        QTRY_COMPARE(ProgressHud::text(), QString("提交失败"));
        QCOMPARE(m_t->nav()->topViewController(), form);
        QCOMPARE(form->typeIndex(), 1);
        QCOMPARE(form->textView()->toPlainText(), QString("\n"));

        // On success the form pops back to the root, and the overlay shows the server's message.
        m_server->setJsonReply(addPath, ok(QJsonValue(""), "投诉成功"));
        QTest::mouseClick(form->submitBtn(), Qt::LeftButton);
        QTRY_COMPARE(m_t->nav()->topViewController(), m_t->root());
        QCOMPARE(ProgressHud::text(), QString("投诉成功"));
    }

    void typesOfEveryShape_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("buttons");
        // The sheet's buttons come from the reply's array. Non-object entries give buttons with
        // empty titles, and every other shape leaves only the cancel button.
        QTest::newRow("list") << ok(types()) << QStringList{"环境卫生", "噪音扰民", "取消"};
        QTest::newRow("data text") << ok(QJsonValue("")) << QStringList{"取消"};
        QTest::newRow("data object") << ok(QJsonObject{{"ViewTypeID", 1}}) << QStringList{"取消"};
        QTest::newRow("failure") << refused("暂无类型") << QStringList{"取消"};
        QTest::newRow("rows not objects") << ok(QJsonArray{3, "x"}) << QStringList{"", "", "取消"};
    }

    void typesOfEveryShape()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, buttons);
        auto* form = open(reply);
        QVERIFY(form);
        QTest::mouseClick(form->typeButton(), Qt::LeftButton);
        Alert* sheet = m_t->waitForAlert();
        QVERIFY(sheet);
        QCOMPARE(sheet->buttonTitles(), buttons);
        QVERIFY(m_t->pressAlertButton("取消"));
        QTRY_VERIFY(!Alert::current());
        form->textView()->setPlainText("电梯异响");
        QTest::mouseClick(form->submitBtn(), Qt::LeftButton);
        // After a cancel with no type chosen, submit still stops at the type check.
        QCOMPARE(ProgressHud::text(), QString("请选择投诉类型"));
    }
};

QTEST_MAIN(TestComplaintForm)
#include "tst_complaintform.moc"
