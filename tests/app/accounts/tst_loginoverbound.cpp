#include "Common/TextBound.h"
#include "tests/app/SignInFixture.h"
#include "tests/support/JsonPaths.h"

#include <QJsonDocument>
#include <QtTest>

using namespace SignIn;
using JsonPaths::collectTexts;
using JsonPaths::replaced;

namespace {
// The keys whose values the reply door refused over the bound, before it cut every text whatever its key.
bool isSentBack(QStringView key)
{
    for (const char* end : {"ID", "Id", "IDs", "Ids", "IdList", "IDList", "Tel", "Phone", "UserName"}) {
        if (key.endsWith(QLatin1String(end)))
            return true;
    }
    for (const char* name :
         {"id", "Session", "UserPwd", "RepairmanName", "VillageName", "UnitName", "OrganizationName"}) {
        if (key == QLatin1String(name))
            return true;
    }
    return false;
}

enum class Account { Resident, Staff };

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

// Every text of the sign-in reply, in turn one character over the bound: a value the app sends back to the
// server (an id, a phone number, a name, the session) refuses the whole reply with the app's message and
// nothing of it is stored; any other is cut to the bound. A value at the bound is kept whole, through the
// store too.
class TestLoginOverBound : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(freshStart()); }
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
        SQLiteManager* store = SQLiteManager::sharedInstance();
        if (isSentBack(keyOf(path))) {
            QVERIFY(!signedIn);
            QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
            QCOMPARE(ProgressHud::text(), QStringLiteral("数据返回有误"));
            QCOMPARE(mainPosts.count, 0);
            QVERIFY(store->fetchUserInfo(SQLiteManager::Secrets::Later).userId.isEmpty());
            QVERIFY(store->fetchWorkerInfo(SQLiteManager::Secrets::Later).workerId.isEmpty());
            QVERIFY(store->fetchHouse().isEmpty());
            QVERIFY(store->fetchCourt().isEmpty());
            QVERIFY(store->fetchModule().isEmpty());
            return;
        }
        // Any other text is cut: the reply is read (a code made unreadable may still keep the account out),
        // and no record, in memory or stored, holds more than the bound.
        QVERIFY(QTest::qWaitFor([] { return NetDataManager::sharedInstance()->runningCount() == 0; },
                                TestWaits::kLimitMs));
        QVERIFY(ProgressHud::text() != QStringLiteral("数据返回有误"));
        if (keyOf(path) != QLatin1String("UserType") && keyOf(path) != QLatin1String("isSuccess"))
            QVERIFY(signedIn);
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
