#include "Common/views/InputView.h"
#include "Common/views/PlaceholderTextView.h"
#include "app/accounts/LoginViewController.h"
#include "platform/KeyPolicy.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "service/resident/MyRepairReportDetailViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "tests/app/SignInFixture.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/ComposingInputContext.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/XTestKeys.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtPlugin>
#include <QtTest>

Q_IMPORT_PLUGIN(ComposingInputContextPlugin)

namespace {
// The stand-in input method is the application's: chosen before the platform starts.
void useTheComposingInputMethod()
{
    qputenv("QT_IM_MODULE", "kestrune-composing");
}

const QString kSubmitPath = QStringLiteral("services/AddUserService.ashx");
const QString kLoginPath = QStringLiteral("services/GetUser.ashx");
const QString kDetailPath = QStringLiteral("services/GetServiceRepairDetail.ashx");
const QString kRepliesPath = QStringLiteral("services/GetServiceReply.ashx");
const QString kAddReplyPath = QStringLiteral("services/AddServiceReply.ashx");

constexpr int kRounds = 6;

// What a round types: keys as they are (capitals, digits and punctuation, shifted or not) and, between them,
// pinyin composed by the input method and committed with Space.
struct Piece
{
    QString keys;
    QString pinyin;
};

const QList<Piece> kTyped{{QStringLiteral("H2A-"), QStringLiteral("wang")},
                          {QStringLiteral("7C!"), QStringLiteral("jianguo")},
                          {QStringLiteral("Q_(K)#"), QStringLiteral("shui")},
                          {QStringLiteral("Z9@"), QString()}};

// The password field takes no input method, and the sign-in takes letters and digits only there.
const QString kPassword = QStringLiteral("H2AbQ7CZ9K");

QString typedText()
{
    QString text;
    for (const Piece& piece : kTyped)
        text += piece.keys + ComposingInputContext::charactersOf(piece.pinyin);
    return text;
}

// Types the pieces through the X server into the field that has the keyboard.
bool typeThePieces(XTestKeys::ShiftUp shiftUp)
{
    for (const Piece& piece : kTyped) {
        if (!XTestKeys::type(piece.keys, shiftUp))
            return false;
        if (!piece.pinyin.isEmpty() && (!XTestKeys::type(piece.pinyin) || !XTestKeys::tap(Qt::Key_Space)))
            return false;
    }
    return true;
}
} // namespace

Q_CONSTRUCTOR_FUNCTION(useTheComposingInputMethod)

// Typing on an X server through an input method, as a desktop user with a Chinese input method types: the
// X server sends the keys, the input method takes the letters it composes (and their releases) before the
// app sees them and commits the characters, and capitals, digits and punctuation, typed with Shift or
// without, reach the field as keys. Round after round on a fresh screen each time, with Shift let go after
// the key in one round and before it in the next, what the server receives is what was typed.
class TestInputMethodXcb : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    std::unique_ptr<ScreenTest> m_t;

    // Clicks into the field, so that it has the keyboard and the input method types into it.
    bool focus(QWidget* field)
    {
        auto* plain = qobject_cast<QPlainTextEdit*>(field);
        QTest::mouseClick(plain ? plain->viewport() : field, Qt::LeftButton);
        return QTest::qWaitFor([field] { return field->hasFocus(); }, TestWaits::kLimitMs);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(SignIn::setUpProgram());
        ServiceFixture::setUpProgram();
        QVERIFY2(ComposingInputContext::current(), "the stand-in input method was not loaded");
        QString why;
        QVERIFY2(XTestKeys::open(&why), qPrintable(why));
        KeyPolicy::install();
        qInfo("The X server's answer to detectable auto-repeat: %s",
              qPrintable(KeyPolicy::detectableAutoRepeatAnswer()));
        // Held keys come as presses of a key that is down: where a lost release would make a fresh press
        // a repeat.
        QVERIFY(KeyPolicy::heldKeysComeAsPresses());
    }
    void init()
    {
        QVERIFY(SignIn::freshStart());
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
        m_t->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_t->window()));
    }
    void cleanup()
    {
        m_t.reset();
        delete m_server;
        QVERIFY(SignIn::finish());
    }

    void typedIsSent_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("报修's 详细内容") << QStringLiteral("报修");
        QTest::newRow("登录's 手机号 and 密码") << QStringLiteral("登录");
        QTest::newRow("报修详情's 留言") << QStringLiteral("留言");
    }

    void typedIsSent()
    {
        QFETCH(QString, form);
        ComposingInputContext* input = ComposingInputContext::current();
        const int takenBefore = input->keysTaken();
        if (form != QStringLiteral("登录"))
            ServiceFixture::signInResident();
        m_server->setJsonReply(kSubmitPath, ServiceFixture::ok(QJsonArray(), "提交成功"));
        m_server->setJsonReply(kLoginPath, QJsonObject{{"isSuccess", 0}, {"Result", "密码错误"}});
        m_server->setJsonReply(kRepliesPath, ServiceFixture::ok(QJsonArray()));
        m_server->setJsonReply(kDetailPath,
                               ServiceFixture::ok(QJsonArray{ServiceFixture::requestRow(31, 2)}));
        m_server->setJsonReply(kAddReplyPath, ServiceFixture::ok(QJsonArray(), "留言成功"));
        const QString typed = typedText();
        QStringList wrong;
        int wrongRounds = 0;
        for (int round = 1; round <= kRounds; ++round) {
            const qsizetype wrongBefore = wrong.size();
            const auto shiftUp =
                round % 2 ? XTestKeys::ShiftUp::AfterTheKey : XTestKeys::ShiftUp::BeforeTheKey;
            QString sent;
            if (form == QStringLiteral("报修")) {
                auto* screen = new RepairReportViewController;
                screen->setServiceType(1);
                m_t->push(screen);
                QVERIFY(focus(screen->textView()));
                QVERIFY(typeThePieces(shiftUp));
                QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
                sent = ScreenTest::awaitRequest(*m_server, kSubmitPath, round).field("ServiceContent");
            } else if (form == QStringLiteral("登录")) {
                auto* login = new LoginViewController;
                m_t->push(login);
                QVERIFY(focus(login->phoneField()));
                QVERIFY(typeThePieces(shiftUp));
                QVERIFY(focus(login->passField()));
                QVERIFY(XTestKeys::type(kPassword, shiftUp));
                const int before = m_server->requestCount(kLoginPath);
                QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
                // The sign-in checks the fields before it sends: a password cut short is not sent.
                QTRY_VERIFY(m_server->requestCount(kLoginPath) > before ||
                            ProgressHud::state() == ProgressHud::State::Error);
                if (m_server->requestCount(kLoginPath) == before) {
                    wrong << QStringLiteral("round %1: not sent (%2): %3, %4")
                                 .arg(round)
                                 .arg(ProgressHud::text(), login->phoneField()->text(),
                                      login->passField()->text());
                    ProgressHud::dismiss();
                    m_t->nav()->popToRoot(false);
                    ++wrongRounds;
                    continue;
                }
                const FixtureRequest request = ScreenTest::awaitRequest(*m_server, kLoginPath, before + 1);
                sent = request.json.value("UserID").toString();
                if (request.json.value("UserPwd").toString() != kPassword)
                    wrong << QStringLiteral("round %1: password %2")
                                 .arg(round)
                                 .arg(request.json.value("UserPwd").toString());
            } else {
                auto* detail = new MyRepairReportDetailViewController;
                detail->setReportInfo(ServiceFixture::requestRow(31, 2));
                m_t->push(detail);
                QVERIFY(m_server->waitForRequestsTo(kDetailPath, round));
                QVERIFY(focus(detail->inputView()->textField()));
                QVERIFY(typeThePieces(shiftUp));
                QTest::mouseClick(detail->inputView()->sendButton(), Qt::LeftButton);
                sent = ScreenTest::awaitRequest(*m_server, kAddReplyPath, round).field("ReplyContent");
            }
            if (sent != typed)
                wrong << QStringLiteral("round %1 (Shift up %2 the key): %3")
                             .arg(round)
                             .arg(shiftUp == XTestKeys::ShiftUp::AfterTheKey ? "after" : "before")
                             .arg(sent);
            wrongRounds += wrong.size() > wrongBefore;
            QTRY_VERIFY(ProgressHud::state() != ProgressHud::State::BusyBlocking);
            ProgressHud::dismiss();
            m_t->nav()->popToRoot(false);
        }
        qInfo("typed %s: %d of %d rounds sent otherwise", qPrintable(typed), wrongRounds, kRounds);
        // The input method did take its letters.
        QVERIFY(input->keysTaken() > takenBefore);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestInputMethodXcb)
#include "tst_inputmethod_xcb.moc"
