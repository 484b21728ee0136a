#include "Common/TextBound.h"
#include "tests/app/SignInFixture.h"
#include "tests/support/JsonPaths.h"
#include "tests/support/LogCapture.h"

#include <QJsonDocument>
#include <QtTest>

#include <optional>

using namespace SignIn;
using JsonPaths::collectTexts;
using JsonPaths::replaced;

namespace {
enum class Account { Resident, Staff };

// Every text a request carried: its JSON body's at any depth, its form fields' and its raw body.
void collectSent(const QJsonValue& value, QStringList& into)
{
    if (value.isString()) {
        into << value.toString();
    } else if (value.isObject()) {
        for (const QJsonValue& member : value.toObject())
            collectSent(member, into);
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectSent(element, into);
    }
}

QStringList textsSent(const FixtureRequest& request)
{
    QStringList texts;
    if (request.isJson)
        collectSent(request.json, texts);
    else
        texts << QString::fromUtf8(request.body);
    for (const auto& field : request.formFields)
        texts << field.second;
    return texts;
}

// The key a text is under: its member's, or for an element of a list the list's.
QString keyOf(const QStringList& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        bool index = false;
        path.at(i).toInt(&index);
        if (!index)
            return path.at(i);
    }
    return {};
}

QString longText(qsizetype length)
{
    QString text;
    text.reserve(length);
    while (text.size() < length)
        text += QStringLiteral("长文本 ");
    text.truncate(length);
    return text;
}
} // namespace

// Every text of the sign-in reply, in turn one character over the bound: the reply is read with the text cut
// to the bound, no record holds more, and a request that would carry the cut text back (an id, a phone
// number, a name, the session) is not sent: the user sees the app's message for a wrong reply. (A door that
// refuses the whole reply for such a value, nothing of it stored, keeps the same promise.) Whatever happens,
// the server never receives a text that may have been cut. A value at the bound is kept whole, through the
// store too.
class TestLoginOverBound : public QObject
{
    Q_OBJECT

    // The app's log while the tests run: whether it refused to send a request.
    std::optional<LogCapture> m_log;

private slots:
    void initTestCase() { m_log.emplace(); }
    void cleanupTestCase() { m_log.reset(); }
    void init()
    {
        QVERIFY(freshStart());
        m_log->clear();
    }
    void cleanup() { QVERIFY(finish()); }

    void aTextOverTheBound_data()
    {
        QTest::addColumn<int>("account");
        QTest::addColumn<QStringList>("path");
        for (const Account account : {Account::Resident, Account::Staff}) {
            const QJsonObject reply = account == Account::Resident ? residentReply(1) : staffReply();
            QList<QStringList> paths;
            collectTexts(reply, {}, paths);
            for (const QStringList& path : std::as_const(paths)) {
                QTest::addRow("%s %s", account == Account::Resident ? "resident" : "staff",
                              qPrintable(path.join(QLatin1Char('.'))))
                    << int(account) << path;
            }
        }
    }

    void aTextOverTheBound()
    {
        QFETCH(int, account);
        QFETCH(QStringList, path);
        const bool staff = Account(account) == Account::Staff;
        const QJsonObject plain = staff ? staffReply() : residentReply(1);
        const QString text = longText(TextBound::kMostChars + 1);
        FixtureServer server;
        ScreenTest t;
        t.useServer(server);
        server.setJsonReply(staff ? QStringLiteral("services/AdminGetUser.ashx")
                                  : QStringLiteral("services/GetUser.ashx"),
                            replaced(plain, path, text).toObject());
        server.setJsonReply(QStringLiteral("services/GetVillageAccess.ashx"),
                            estatesReply({QJsonObject{{"VillageID", "7"}, {"VillageName", "翠湖花园"}}}));
        MainPosts mainPosts;
        const bool signedIn = throughLoginScreen(
            t, staff ? QStringLiteral("13900000001") : QStringLiteral("13800000001"), staff);
        QVERIFY(QTest::qWaitFor(
            [] {
                return NetDataManager::sharedInstance()->runningCount() == 0 &&
                       NetDataManager::sharedInstance()->waitingCount() == 0;
            },
            TestWaits::kLimitMs));
        for (const FixtureRequest& request : server.requests()) {
            for (const QString& sent : textsSent(request))
                QVERIFY2(!TextBound::mayBeCut(sent),
                         qPrintable(request.path + QStringLiteral(" carried a cut text")));
        }
        SQLiteManager* store = SQLiteManager::sharedInstance();
        const bool refusedToSend = m_log->all().contains(QStringLiteral("refused to send act"));
        if (refusedToSend) {
            QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
            QCOMPARE(ProgressHud::text(), QStringLiteral("数据返回有误"));
        } else if (ProgressHud::text() == QStringLiteral("数据返回有误")) {
            // Refused at the door: nothing of the reply is kept.
            QVERIFY(!signedIn);
            QCOMPARE(mainPosts.count, 0);
            QVERIFY(store->fetchUserInfo(SQLiteManager::Secrets::Later).userId.isEmpty());
            QVERIFY(store->fetchWorkerInfo(SQLiteManager::Secrets::Later).workerId.isEmpty());
            QVERIFY(store->fetchHouse().isEmpty());
            QVERIFY(store->fetchCourt().isEmpty());
            QVERIFY(store->fetchModule().isEmpty());
            return;
        } else if (keyOf(path) != QLatin1String("UserType") && keyOf(path) != QLatin1String("isSuccess")) {
            // Nothing refused: signed in (a code made unreadable may still keep the account out).
            QVERIFY(signedIn);
        }
        // The reply was read with the text cut: no record, in memory or stored, holds more than the bound.
        const auto within = [](const QVariant& v) {
            return v.toString().size() <= TextBound::kMostChars;
        };
        const UserInfo user = store->fetchUserInfo();
        const WorkerInfo worker = store->fetchWorkerInfo();
        QVERIFY(within(ModelsManager::sharedInstance()->userInfo().name));
        QVERIFY(within(ModelsManager::sharedInstance()->workerInfo().name));
        for (const RecordProperty& p : RecordProperty::listOf(UserInfo::staticMetaObject))
            QVERIFY2(within(RecordProperty::read(UserInfo::staticMetaObject, &user, p.name)),
                     qPrintable(p.name));
        for (const RecordProperty& p : RecordProperty::listOf(WorkerInfo::staticMetaObject))
            QVERIFY2(within(RecordProperty::read(WorkerInfo::staticMetaObject, &worker, p.name)),
                     qPrintable(p.name));
        for (const HouseInfo& house : store->fetchHouse()) {
            for (const RecordProperty& p : RecordProperty::listOf(HouseInfo::staticMetaObject))
                QVERIFY2(within(RecordProperty::read(HouseInfo::staticMetaObject, &house, p.name)),
                         qPrintable(p.name));
        }
    }

    // An id at the bound is not cut anywhere: it is signed in with, stored, and read back whole.
    void anIdAtTheBoundIsKeptWhole()
    {
        const QString userId = longText(TextBound::kMostChars);
        FixtureServer server;
        ScreenTest t;
        t.useServer(server);
        server.setJsonReply(QStringLiteral("services/GetUser.ashx"), residentReply(1, userId));
        QVERIFY(throughLoginScreen(t, QStringLiteral("13800000001"), false));
        QCOMPARE(ModelsManager::sharedInstance()->userInfo().userId, userId);
        SQLiteManager::sharedInstance()->closeDB();
        SQLiteManager::sharedInstance()->initDatabase();
        QCOMPARE(SQLiteManager::sharedInstance()->fetchUserInfo().userId, userId);
    }
};

QTEST_MAIN(TestLoginOverBound)
#include "tst_loginoverbound.moc"
