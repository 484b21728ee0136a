/*
 * Exercises the record types for users, workers, houses, estates and modules, along with the
 * ModelsManager singleton that holds the in-memory session. The record tests cover property order
 * and kinds, access to values by name, and derived texts. The manager tests cover lookups of the
 * current house and estate, ad filtering, module lookup, unread counters and per-user push marks.
 * `init` destroys the manager before every test and every data row, so each one starts from empty
 * state. The SQLiteManager stays open across tests on a temporary file, and house and estate lists
 * set on the manager are checked against what it persists.
 */
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "platform/BuildSettings.h"
#include "platform/CredentialStore.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Parses a literal into an array. Malformed or non-array JSON yields an empty array, because
// `QJsonDocument::array()` returns an empty one for a null document.
QJsonArray jsonArray(const char* json)
{
    return QJsonDocument::fromJson(json).array();
}

// Fills only the identifying fields and leaves the rest at their defaults, so list comparisons
// after storage also check that those defaults round-trip.
HouseInfo house(qint64 houseId, qint64 courtId, const QString& houseNo)
{
    HouseInfo h;
    h.houseId = houseId;
    h.courtId = courtId;
    h.houseNo = houseNo;
    return h;
}

CourtInfo court(qint64 courtId, const QString& name)
{
    CourtInfo c;
    c.courtId = courtId;
    c.courtName = name;
    return c;
}

// Extracts property names in list order, so a comparison of these lists is sensitive to order.
QStringList namesOf(const QList<RecordProperty>& list)
{
    QStringList names;
    for (const RecordProperty& p : list)
        names << p.name;
    return names;
}
} // namespace

// The session records and the in-memory session manager.
class TestSession : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Always goes through `sharedInstance`, so after `init` destroys the manager the next call
    // gets a new one.
    ModelsManager* models() { return ModelsManager::sharedInstance(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Keeps any secrets this test stores under their own service name.
        CredentialStore::shared().setServiceName(QStringLiteral("Kestrune-test-session"));
        // Closes whatever database the shared manager already holds, so that `initDatabase` opens
        // the temporary file.
        SQLiteManager::sharedInstance()->closeDB();
        SQLiteManager::sharedInstance()->setDatabasePath(m_dir.filePath(QStringLiteral("Base.sqlite")));
        SQLiteManager::sharedInstance()->initDatabase();
    }

    // Qt runs `init` before each test function and each data row. `unreadTableOnlyFromAnObject`
    // relies on this when it expects no unread info at the start of every row.
    void init() { ModelsManager::destroyInstance(); }

    void cleanupTestCase()
    {
        ModelsManager::destroyInstance();
        SQLiteManager::destroyInstance();
    }

    // The order of properties is the column order of the stored tables.
    void propertiesKeepTheirDeclaredOrder()
    {
        QCOMPARE(
            namesOf(UserInfo::propertyList()),
            QStringList(
                {"isLogin",        "userId",   "password",     "name",          "sexType",  "birthday",
                 "photo",          "phone",    "qq",           "weChat",        "email",    "departId",
                 "longitude",      "latitude", "rememberPass", "age",           "coin",     "session",
                 "salary",         "job",      "duty",         "interestArray", "userType", "currentHouseId",
                 "currentCourtId", "isExamYL", "isExamYH",     "dbId"}));
        QCOMPARE(namesOf(WorkerInfo::propertyList()),
                 QStringList({"dbId",           "isLogin",          "workerId", "password",     "name",
                              "duty",           "userType",         "courtId",  "courtName",    "departId",
                              "organizationId", "organizationName", "photo",    "phone",        "qq",
                              "weChat",         "address",          "salary",   "rememberPass", "session"}));
        QCOMPARE(namesOf(HouseInfo::propertyList()),
                 QStringList({"userId", "phone", "houseId", "houseNo", "floorId", "floorName", "unitId",
                              "unitName", "courtId", "courtName", "organizationId", "organizationName",
                              "canEditHouseOwner"}));
        QCOMPARE(namesOf(CourtInfo::propertyList()), QStringList({"courtId", "courtName"}));
        QCOMPARE(namesOf(ModuleInfo::propertyList()), QStringList({"moduleId", "moduleName"}));
    }

    // Maps one property of each width to its kind, so a 64-bit or unsigned field mapped to a
    // narrower kind shows up as a mismatch.
    void propertyKindsFollowTheirWidths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        using K = RecordProperty::Kind;
        QTest::newRow("flag") << "isLogin" << int(K::Flag);
        QTest::newRow("32-bit") << "sexType" << int(K::Int32);
        QTest::newRow("64-bit") << "departId" << int(K::Int64);
        QTest::newRow("unsigned") << "userType" << int(K::UInt64);
        QTest::newRow("double") << "longitude" << int(K::Double);
        QTest::newRow("text") << "session" << int(K::Text);
        QTest::newRow("list") << "interestArray" << int(K::List);
    }
    void propertyKindsFollowTheirWidths()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        // Uses a linear search by name and checks the first match. A name missing from the list
        // fails the row instead of passing silently.
        for (const RecordProperty& p : UserInfo::propertyList()) {
            if (p.name == name) {
                QCOMPARE(int(p.kind), kind);
                return;
            }
        }
        QFAIL("no such property");
    }

    void propertiesAreReadAndWrittenByName()
    {
        UserInfo user;
        // 5000000000 exceeds the 32-bit maximum of 2147483647, so any truncation on the way in or
        // out would fail the comparisons below.
        QVERIFY(user.setValueForKey("departId", qint64(5000000000)));
        QVERIFY(user.setValueForKey("name", QStringLiteral("张三")));
        QVERIFY(user.setValueForKey("interestArray", QVariant::fromValue(OptionalList(QJsonArray()))));
        // An unknown key is rejected on write and reads back as an invalid QVariant.
        QVERIFY(!user.setValueForKey("noSuchProperty", 1));
        QCOMPARE(user.departId, qint64(5000000000));
        QCOMPARE(user.name, QStringLiteral("张三"));
        QVERIFY(user.interestArray.has_value());
        QCOMPARE(user.valueForKey("departId").toLongLong(), qint64(5000000000));
        QVERIFY(!user.valueForKey("noSuchProperty").isValid());

        // Writing "nothing" makes a text absent again; the empty text stays apart from it both ways.
        QVERIFY(user.setValueForKey("name", QVariant()));
        QVERIFY(user.name.isNull());
        QVERIFY(user.setValueForKey("name", QString(QLatin1String(""))));
        QVERIFY(!user.name.isNull());
        QVERIFY(user.name.isEmpty());
        QVERIFY(user.setValueForKey("name", QString()));
        QVERIFY(user.name.isNull());
    }

    void freshRecordIsEmpty()
    {
        const UserInfo user;
        QCOMPARE(user.userType, quint64(0));
        QVERIFY(!user.isLogin);
        QVERIFY(user.session.isNull());
        QVERIFY(!user.interestArray.has_value());
    }

    void sexInfo_data()
    {
        QTest::addColumn<int>("sexType");
        QTest::addColumn<QString>("expected");
        // Sex type 1 gives the second text; both 0 and the unlisted value 2 give the first.
        QTest::newRow("0") << 0 << "男";
        QTest::newRow("1") << 1 << "女";
        QTest::newRow("2") << 2 << "男";
    }
    void sexInfo()
    {
        QFETCH(int, sexType);
        QFETCH(QString, expected);
        UserInfo user;
        user.sexType = sexType;
        QCOMPARE(user.sexInfo(), expected);
    }

    void interestString_data()
    {
        QTest::addColumn<QJsonArray>("interests");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<QString>("expected");
        // Specialty names are joined with commas, and an entry without a name contributes an empty
        // segment, giving "A,,C". Both an empty array and an absent one yield an empty, non-null
        // string.
        QTest::newRow("two")
            << jsonArray(
                   R"([{"SpecialtyID":"1","SpecialtyName":"A"},{"SpecialtyID":"2","SpecialtyName":"B"}])")
            << false << "A,B";
        QTest::newRow("none") << QJsonArray() << false << "";
        QTest::newRow("absent") << QJsonArray() << true << "";
        QTest::newRow("entry without a name")
            << jsonArray(R"([{"SpecialtyName":"A"},{"SpecialtyID":"7"},{"SpecialtyName":"C"}])") << false
            << "A,,C";
        // A name that contains a right-to-left override is wrapped in U+2068 and U+2069 isolate
        // marks, so the override cannot reorder the ",B" that follows it.
        QTest::newRow("override in a name")
            << jsonArray(R"([{"SpecialtyName":"\u202eA"},{"SpecialtyName":"B"}])") << false
            << QStringLiteral("\u2068\u202EA\u2069,B");
    }
    void interestString()
    {
        QFETCH(QJsonArray, interests);
        QFETCH(bool, absent);
        QFETCH(QString, expected);
        UserInfo user;
        if (!absent)
            user.interestArray = interests;
        QCOMPARE(user.interestString(), expected);
        QVERIFY(!user.interestString().isNull());
    }

    void photoPathIsTheServerAddressOfThePhoto()
    {
        UserInfo user;
        // The path stays null while `photo` is null; otherwise the stored relative path is
        // appended directly to the server base URL.
        QVERIFY(user.photoPath().isNull());
        user.photo = QStringLiteral("upload/head/7.png");
        QCOMPARE(user.photoPath(), BuildSettings::serverBaseURL() + "upload/head/7.png");
    }

    void userInfoIsCreatedOnceAndKept()
    {
        // The first call creates the user record, and later calls return a reference to that same
        // object, so edits made through one reference are visible through the other.
        UserInfo& first = models()->userInfo();
        QVERIFY(!first.isLogin);
        QVERIFY(first.userId.isNull());
        first.name = QStringLiteral("李四");
        QCOMPARE(&models()->userInfo(), &first);
        QCOMPARE(models()->userInfo().name, QStringLiteral("李四"));
        QCOMPARE(models()->workerInfo().courtId, qint64(0));
        QCOMPARE(models()->userType(), quint64(0));
    }

    void currentHouseMatchesHouseAndEstate()
    {
        // The same house id in two estates: only the estate tells them apart.
        models()->setHousesArray({house(101, 1, "A-101"), house(101, 2, "B-101"), house(102, 2, "B-102")});
        UserInfo& user = models()->userInfo();
        user.currentHouseId = 101;
        user.currentCourtId = 2;
        QVERIFY(user.currentHouse().has_value());
        QCOMPARE(user.currentHouse()->houseNo, QStringLiteral("B-101"));

        user.currentCourtId = 1;
        // The lookup is redone on each call against the current fields and list; nothing is
        // cached.
        QCOMPARE(user.currentHouse()->houseNo, QStringLiteral("A-101"));

        // The list replaced by one without the current house.
        models()->setHousesArray({house(102, 2, "B-102")});
        // Once the list no longer holds house 101, the lookup yields no value instead of a stale
        // record.
        QVERIFY(!user.currentHouse().has_value());
    }

    void currentCourtIsTheChosenEstate()
    {
        models()->setCourtsArray({court(5, "东区"), court(6, "西区")});
        WorkerInfo& worker = models()->workerInfo();
        // Estate 6 resolves to its name from the list, while estate 7 matches no entry and yields
        // no value.
        worker.courtId = 6;
        QCOMPARE(worker.currentCourt()->courtName, QStringLiteral("西区"));
        worker.courtId = 7;
        QVERIFY(!worker.currentCourt().has_value());
    }

    void settingHousesAndEstatesSavesThem()
    {
        const QList<HouseInfo> houses{house(1, 10, "1-1"), house(2, 10, "1-2"), house(3, 11, "2-1")};
        models()->setHousesArray(houses);
        // Setting a list on the manager also stores it, and fetching returns the same records in
        // the same order.
        QCOMPARE(SQLiteManager::sharedInstance()->fetchHouse(), houses);
        models()->setCourtsArray({court(9, "南区")});
        QCOMPARE(SQLiteManager::sharedInstance()->fetchCourt(), QList<CourtInfo>({court(9, "南区")}));

        // An empty list clears the stored table instead of leaving the earlier rows behind.
        models()->setHousesArray({});
        QVERIFY(SQLiteManager::sharedInstance()->fetchHouse().isEmpty());
        models()->setCourtsArray({});
        QVERIFY(SQLiteManager::sharedInstance()->fetchCourt().isEmpty());
    }

    void adInfoWithType_data()
    {
        QTest::addColumn<QJsonArray>("ads");
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QStringList>("images");
        // Mixes in a non-object entry, an ADType given as the string "3", and an ad with no
        // ADType. The expected rows show that the string "3" matches type 3, the other two are
        // skipped, and the original order is kept.
        const QJsonArray ads = jsonArray(R"([{"ADType":1,"ADImg":"a"},{"ADType":3,"ADImg":"b"},"junk",
                                             {"ADType":"3","ADImg":"c"},{"ADImg":"d"}])");
        QTest::newRow("two of type 3 in order") << ads << qint64(3) << QStringList({"b", "c"});
        QTest::newRow("type 1") << ads << qint64(1) << QStringList({"a"});
        QTest::newRow("no match") << ads << qint64(6) << QStringList();
        QTest::newRow("no ads") << QJsonArray() << qint64(3) << QStringList();
    }
    void adInfoWithType()
    {
        QFETCH(QJsonArray, ads);
        QFETCH(qint64, type);
        QFETCH(QStringList, images);
        models()->setAdArray(ads);
        QStringList found;
        for (const QJsonValue& ad : models()->adInfoWithType(type))
            found << ad.toObject().value("ADImg").toString();
        QCOMPARE(found, images);
    }

    void existModuleWithId()
    {
        QVERIFY(!models()->existModuleWithId(3));
        ModuleInfo m;
        // An id beyond the 32-bit range must match exactly; before any list is set, no id exists.
        m.moduleId = 3000000001;
        m.moduleName = QStringLiteral("审批");
        models()->setModuleArray({m});
        QVERIFY(models()->existModuleWithId(3000000001));
        QVERIFY(!models()->existModuleWithId(3));
        models()->setModuleArray({});
        QVERIFY(!models()->existModuleWithId(3000000001));
    }

    void unreadTableOnlyFromAnObject_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<qint64>("amount5");
        QTest::addColumn<int>("keys");
        // Only an object is stored with its keys, including "Amount1" whose value is a string. Any
        // other value still sets the unread info, but to an empty map, so the info is present with
        // zero keys and every count reads 0.
        QTest::newRow("object") << QJsonValue(QJsonObject{{"Amount5", 4}, {"Amount1", "2"}}) << qint64(4)
                                << 2;
        QTest::newRow("array") << QJsonValue(QJsonArray{1, 2}) << qint64(0) << 0;
        QTest::newRow("text") << QJsonValue("Amount5") << qint64(0) << 0;
        QTest::newRow("empty text for null") << QJsonValue("") << qint64(0) << 0;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(0) << 0;
    }
    void unreadTableOnlyFromAnObject()
    {
        QFETCH(QJsonValue, data);
        QFETCH(qint64, amount5);
        QFETCH(int, keys);
        QVERIFY(!models()->noReadInfo());
        models()->setNoReadInfoWithData(data);
        QVERIFY(models()->noReadInfo());
        QCOMPARE(models()->noReadInfo()->size(), keys);
        QCOMPARE(models()->noReadAmount(5), amount5);
    }

    void clearingACounterInPlace()
    {
        models()->setNoReadInfoWithData(QJsonObject{{"Amount5", 2}, {"Amount6", 1}});
        // `noReadInfo` hands out a pointer to the held map, so removing a key edits the manager's
        // state in place, and the missing key then counts 0.
        models()->noReadInfo()->remove("Amount5");
        QCOMPARE(models()->noReadAmount(5), qint64(0));
        QCOMPARE(models()->noReadAmount(6), qint64(1));
        // Clearing the unread info makes every count read 0 instead of failing.
        models()->setNoReadInfo(std::nullopt);
        QVERIFY(!models()->noReadInfo());
        QCOMPARE(models()->noReadAmount(6), qint64(0));
    }

    void pushInfoNeedsAUserId()
    {
        // With no user id, there are no marks to read and saving writes nothing, not even under
        // the bare "pushInfo" key.
        UserDefaults::standard().removeObjectForKey("pushInfo");
        QVERIFY(!models()->pushInfo());
        models()->savePushInfo();
        QVERIFY(!UserDefaults::standard().contains("pushInfo"));

        models()->userInfo().userId = QStringLiteral(""); // an empty id is no id either
        QVERIFY(!models()->pushInfo());
    }

    void pushInfoIsLoadedSavedAndDroppedPerUser()
    {
        // Marks are stored under "pushInfo" followed by the user id.
        const QString key = QStringLiteral("pushInfo13900000001");
        UserDefaults::standard().setObject(key, QVariantMap{{"3", 1}, {"5", 1}});
        models()->userInfo().userId = QStringLiteral("13900000001");

        // The first read loads the stored map, and the returned pointer edits the manager's held
        // copy.
        QVariantMap* marks = models()->pushInfo();
        QVERIFY(marks);
        QCOMPARE(marks->keys(), QStringList({"3", "5"}));
        marks->remove("3");
        // Saving writes the held map back under the user's key, so the removal of "3" reaches
        // storage.
        models()->savePushInfo();
        QCOMPARE(UserDefaults::standard().objectForKey(key).toMap().keys(), QStringList({"5"}));

        // Sign-out drops the held marks; the next read loads the stored ones again.
        (*models()->pushInfo())["6"] = 1;
        // Setting the marks to nullopt drops the unsaved "6" without writing it, so the next read
        // reloads only "5" from storage.
        models()->setPushInfo(std::nullopt);
        QCOMPARE(models()->pushInfo()->keys(), QStringList({"5"}));

        // Another resident never sees these marks, and saving writes under their own id.
        models()->userInfo().userId = QStringLiteral("13900000002");
        // After the id changes, the next read ignores the marks held for the previous resident and
        // loads this id's empty set. Saving then leaves the first resident's key untouched.
        QVERIFY(models()->pushInfo()->isEmpty());
        models()->savePushInfo();
        QCOMPARE(UserDefaults::standard().objectForKey(key).toMap().keys(), QStringList({"5"}));
        // UserDefaults is not kept in the temporary directory, so both keys are removed here to
        // keep later runs from starting with them.
        UserDefaults::standard().removeObjectForKey(key);
        UserDefaults::standard().removeObjectForKey("pushInfo13900000002");
    }
};

QTEST_MAIN(TestSession)
#include "tst_session.moc"
