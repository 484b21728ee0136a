/*
 * Qt Test suite for `UserDefaults`, the persistent key–value store, and for `BuildSettings`, the
 * named build values with in-process and environment overrides. Every slot writes to the one
 * shared defaults file. `initTestCase` refuses to run unless that file lies in a throw-away
 * settings folder, and `cleanup` drops all build overrides after each slot. `readBack` copies the
 * file before reading it, so a check sees the bytes on disk rather than the in-process cache.
 */
#include "platform/BuildSettings.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT

private:
    // Every slot goes through the one shared instance and therefore through the same file.
    UserDefaults& defaults() { return UserDefaults::standard(); }

    // The file as a later launch sees it. Readers of one path share a cache within a process, so read a copy
    // to be sure the value comes from the bytes on disk.
    static QVariant readBack(const QString& key)
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.ini"));
        // When the copy fails, a marker string comes back, so a comparison fails instead of
        // matching an absent value.
        if (!QFile::copy(UserDefaults::standard().fileName(), copy))
            return QStringLiteral("<no settings file>");
        // The copy is read in ini format, the format the tests below expect the file to keep.
        QSettings fresh(copy, QSettings::IniFormat);
        return fresh.value(key);
    }

private slots:
    void initTestCase()
    {
        // Stops the suite when no throw-away folder is set, and the check below also requires the
        // defaults file to lie inside that folder.
        QVERIFY2(!qEnvironmentVariable("XDG_CONFIG_HOME").isEmpty(),
                 "run through ./run test, which gives a throw-away settings folder");
        QVERIFY(defaults().fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    }

    // Runs after each slot, so a later slot starts from the built values.
    void cleanup() { BuildSettings::clearOverrides(); }

    // ---- UserDefaults

    void boolRoundTrip_data()
    {
        QTest::addColumn<bool>("value");
        QTest::newRow("true") << true;
        QTest::newRow("false") << false;
    }
    void boolRoundTrip()
    {
        QFETCH(bool, value);
        const QString key = QStringLiteral("isFirstIn");
        defaults().setBool(key, value);
        // `synchronize` writes the file and returns true on success. Each slot that reads back
        // through `readBack` calls it first.
        QVERIFY(defaults().synchronize());
        QCOMPARE(defaults().boolForKey(key), value);
        QVERIFY(defaults().contains(key));
        QCOMPARE(readBack(key).toBool(), value);
    }

    void integerRoundTrip_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::newRow("resident") << qint64(10);
        QTest::newRow("staff") << qint64(2);
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-7);
        // 2^53 + 1 cannot be held exactly by a double, so any pass through a floating-point value
        // would change it.
        QTest::newRow("beyond 32 bits") << qint64(9007199254740993LL);
    }
    void integerRoundTrip()
    {
        QFETCH(qint64, value);
        const QString key = QStringLiteral("loginUserType");
        defaults().setInteger(key, value);
        QVERIFY(defaults().synchronize());
        QCOMPARE(defaults().integerForKey(key), value);
        QCOMPARE(readBack(key).toLongLong(), value);
    }

    void stringRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("hello");
        QTest::newRow("chinese") << QStringLiteral("房产已切换");
        QTest::newRow("comma and semicolon") << QStringLiteral("a, b; c");
        // Text that looks like an ini section, a key line and a comment must come back unchanged.
        QTest::newRow("ini syntax") << QStringLiteral("[General]\nkey=value # not a comment");
        QTest::newRow("quotes and backslash") << QStringLiteral("say \"hi\" \\ there");
        QTest::newRow("empty") << QString();
    }
    void stringRoundTrip()
    {
        QFETCH(QString, value);
        const QString key = QStringLiteral("someText");
        defaults().setObject(key, value);
        QVERIFY(defaults().synchronize());
        QCOMPARE(defaults().stringForKey(key), value);
        const QVariant stored = readBack(key);
        // The type is checked as well as the text, because a string with commas could come back
        // from the ini file as a list.
        QCOMPARE(stored.typeId(), QMetaType::QString); // not split into a list on the way back
        QCOMPARE(stored.toString(), value);
    }

    void mapRoundTrip()
    {
        const QVariantMap marks{
            {"3", 1}, {"5", QStringLiteral("未读")}, {"6", QVariantMap{{"nested", true}}}};
        const QString key = QStringLiteral("pushInfo1234");
        defaults().setObject(key, marks);
        QVERIFY(defaults().synchronize());
        QCOMPARE(defaults().objectForKey(key).toMap(), marks);
        QCOMPARE(readBack(key).toMap(), marks);
    }

    void listOfMapsRoundTrip()
    {
        const QVariantList fields{QVariantMap{{"ID", "1"}, {"Name", QStringLiteral("运动")}},
                                  QVariantMap{{"ID", "2"}, {"Name", QStringLiteral("读书")}}};
        const QString key = QStringLiteral("insterestList");
        defaults().setObject(key, fields);
        QVERIFY(defaults().synchronize());
        QCOMPARE(readBack(key).toList(), fields);
    }

    void absentKeysReadAsNothing()
    {
        const QString key = QStringLiteral("neverWritten");
        // An absent key reads as false, 0, an empty string, or an invalid variant, depending on
        // the getter.
        QVERIFY(!defaults().contains(key));
        QCOMPARE(defaults().boolForKey(key), false);
        QCOMPARE(defaults().integerForKey(key), qint64(0));
        QCOMPARE(defaults().stringForKey(key), QString());
        QVERIFY(!defaults().objectForKey(key).isValid());
    }

    // What a later launch reads when the file holds text (the ini format keeps every scalar as text).
    void valuesWrittenAsTextReadAsNumbersAndFlags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<qint64>("asInteger");
        QTest::newRow("true") << "true" << true << qint64(1);
        QTest::newRow("false") << "false" << false << qint64(0);
        QTest::newRow("one") << "1" << true << qint64(1);
        QTest::newRow("zero") << "0" << false << qint64(0);
        QTest::newRow("ten") << "10" << true << qint64(10);
        QTest::newRow("decimal") << "2.75" << true << qint64(2);
        QTest::newRow("fraction") << "0.5" << true << qint64(0);
        QTest::newRow("negative") << "-3" << true << qint64(-3);
        QTest::newRow("padded") << " 7 " << true << qint64(7);
        QTest::newRow("word") << "abc" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
    }
    void valuesWrittenAsTextReadAsNumbersAndFlags()
    {
        QFETCH(QString, text);
        QFETCH(bool, asBool);
        QFETCH(qint64, asInteger);
        const QString key = QStringLiteral("textValue");
        // No `synchronize` here: the getters convert the stored text themselves. "2.75" gives 2
        // and "0.5" gives 0 but is true. " 7 " is trimmed to 7. A word or an empty text gives
        // false and 0.
        defaults().setObject(key, text);
        QCOMPARE(defaults().boolForKey(key), asBool);
        QCOMPARE(defaults().integerForKey(key), asInteger);
    }

    void numbersStoredAsDoublesReadAsNumbersAndFlags()
    {
        // A stored double is truncated for integers (2.5 gives 2) and counts as true unless it is
        // zero.
        defaults().setObject("aDouble", 2.5);
        defaults().setObject("aZeroDouble", 0.0);
        QVERIFY(defaults().synchronize());
        QCOMPARE(defaults().boolForKey("aDouble"), true);
        QCOMPARE(defaults().integerForKey("aDouble"), qint64(2));
        QCOMPARE(defaults().boolForKey("aZeroDouble"), false);
        QCOMPARE(defaults().integerForKey("aZeroDouble"), qint64(0));
        QCOMPARE(readBack("aDouble").toDouble(), 2.5);
    }

    void removeAndInvalidValueDeleteTheKey()
    {
        defaults().setObject("gone1", 5);
        defaults().setObject("gone2", 6);
        QVERIFY(defaults().synchronize());
        defaults().removeObjectForKey("gone1");
        // Storing an invalid `QVariant` deletes the key, just as `removeObjectForKey` does, and
        // both keys are then gone on disk too.
        defaults().setObject("gone2", QVariant());
        QVERIFY(defaults().synchronize());
        QVERIFY(!defaults().contains("gone1"));
        QVERIFY(!defaults().contains("gone2"));
        QVERIFY(!readBack("gone1").isValid());
        QVERIFY(!readBack("gone2").isValid());
    }

    // ---- BuildSettings

    void knownNamesHaveTheirBuildValues()
    {
        const QStringList names = BuildSettings::names();
        // All four names must be listed by `names()` and also accepted by `isKnown`.
        for (const char* name : {"ServerBaseURL", "MallBaseURL", "KeychainService", "AppVersion"}) {
            QVERIFY2(names.contains(QLatin1String(name)), name);
            QVERIFY(BuildSettings::isKnown(QLatin1String(name)));
        }
        QVERIFY(!BuildSettings::isKnown("NoSuchSetting"));
        // An unknown name reads as an empty string.
        QCOMPARE(BuildSettings::value("NoSuchSetting"), QString());
        QCOMPARE(BuildSettings::serverBaseURL(), BuildSettings::value("ServerBaseURL"));
        QCOMPARE(BuildSettings::mallBaseURL(), BuildSettings::value("MallBaseURL"));
        QVERIFY(!BuildSettings::value("KeychainService").isEmpty());
    }

    void overrideAndClearOverride()
    {
        const QString built = BuildSettings::value("ServerBaseURL");
        const QString builtMall = BuildSettings::value("MallBaseURL");
        // Both URLs are overridden, so the next steps can show that clearing one leaves the other
        // in place.
        BuildSettings::setOverride("ServerBaseURL", "http://127.0.0.1:9/");
        BuildSettings::setOverride("MallBaseURL", "http://127.0.0.1:9/mall/");
        QCOMPARE(BuildSettings::serverBaseURL(), QStringLiteral("http://127.0.0.1:9/"));
        QCOMPARE(BuildSettings::mallBaseURL(), QStringLiteral("http://127.0.0.1:9/mall/"));

        BuildSettings::clearOverride("ServerBaseURL");
        // Clearing the server override restores its built value, while the mall override stays.
        QCOMPARE(BuildSettings::serverBaseURL(), built);
        QCOMPARE(BuildSettings::mallBaseURL(), QStringLiteral("http://127.0.0.1:9/mall/"));

        BuildSettings::clearOverrides();
        // `clearOverrides` drops every remaining override.
        QCOMPARE(BuildSettings::mallBaseURL(), builtMall);
    }

    void environmentOverrides_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("variable");
        // Variable names are "KESTRUNE_" plus the setting's name in upper snake case, with
        // acronyms kept whole: "QQAppKey" becomes QQ_APP_KEY and "StoreBundleID" becomes
        // STORE_BUNDLE_ID.
        QTest::newRow("server") << "ServerBaseURL" << QByteArray("KESTRUNE_SERVER_BASE_URL");
        QTest::newRow("mall") << "MallBaseURL" << QByteArray("KESTRUNE_MALL_BASE_URL");
        QTest::newRow("keychain") << "KeychainService" << QByteArray("KESTRUNE_KEYCHAIN_SERVICE");
        QTest::newRow("leading acronym") << "QQAppKey" << QByteArray("KESTRUNE_QQ_APP_KEY");
        QTest::newRow("trailing acronym") << "StoreBundleID" << QByteArray("KESTRUNE_STORE_BUNDLE_ID");
        QTest::newRow("unit") << "ReplySizeLimitMiB" << QByteArray("KESTRUNE_REPLY_SIZE_LIMIT_MIB");
        QTest::newRow("image cache") << "ImageCacheLimitMiB" << QByteArray("KESTRUNE_IMAGE_CACHE_LIMIT_MIB");
    }
    void environmentOverrides()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, variable);
        const QString built = BuildSettings::value(name);
        // A non-ASCII value checks that the variable is read as UTF-8.
        const QString wanted = QStringLiteral("http://127.0.0.1:8686/测试/");
        QVERIFY(qputenv(variable.constData(), wanted.toUtf8()));
        BuildSettings::applyEnvironmentOverrides();
        // The variable is unset right after it is applied, yet the value is still seen. Applying
        // it stores an override rather than reading the environment on each call.
        qunsetenv(variable.constData());
        QCOMPARE(BuildSettings::value(name), wanted);

        BuildSettings::clearOverride(name);
        // An environment value is cleared like any other override, bringing back the built value.
        QCOMPARE(BuildSettings::value(name), built);
    }

    void emptyEnvironmentValueChangesNothing()
    {
        const QString built = BuildSettings::serverBaseURL();
        // An empty variable is ignored, so the built value stays.
        QVERIFY(qputenv("KESTRUNE_SERVER_BASE_URL", QByteArray()));
        BuildSettings::applyEnvironmentOverrides();
        qunsetenv("KESTRUNE_SERVER_BASE_URL");
        QCOMPARE(BuildSettings::serverBaseURL(), built);
    }
};

// Runs the slots; the moc include is needed because `Q_OBJECT` is declared in this .cpp.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
