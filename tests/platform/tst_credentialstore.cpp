#include "platform/BuildSettings.h"
#include "platform/CredentialStore.h"
#include "tests/support/FileScan.h"

#include <QtTest>

#include <memory>
#include <optional>

// Runs against the real keychain: the test run's private session bus with an unlocked gnome-keyring.
class TestCredentialStore : public QObject
{
    Q_OBJECT

private:
    CredentialStore& store() { return CredentialStore::shared(); }

    // A key of its own for every test function and data row, so that no test sees another's items.
    static QString uniqueKey(const QString& suffix = {})
    {
        QString key = QStringLiteral("test.%1").arg(QString::fromLatin1(QTest::currentTestFunction()));
        if (QTest::currentDataTag())
            key += QLatin1Char('.') + QString::fromLatin1(QTest::currentDataTag());
        return suffix.isEmpty() ? key : key + QLatin1Char('.') + suffix;
    }

private slots:
    void init()
    {
        store().setServiceName(BuildSettings::value(QStringLiteral("KeychainService")));
        store().setTimeout(10000);
    }

    void defaultServiceIsTheBuildSetting()
    {
        QVERIFY(!store().serviceName().isEmpty());
        QCOMPARE(store().serviceName(), BuildSettings::value(QStringLiteral("KeychainService")));
    }

    void writeThenReadGivesTheSecretBack_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::newRow("ascii") << QStringLiteral("abc123456");
        QTest::newRow("chinese") << QStringLiteral("物业密码二〇二四");
        QTest::newRow("symbols") << QStringLiteral("p@ss w0rd!#$%^&*()_+-=[]{};':\",./<>?\\|`~");
        QTest::newRow("mixed with emoji") << QStringLiteral("门牌 12-3 \U0001F511 key");
        QTest::newRow("line breaks") << QStringLiteral("first\nsecond\ttab");
        QTest::newRow("long") << QString(2000, QLatin1Char('x')) + QStringLiteral("末");
    }
    void writeThenReadGivesTheSecretBack()
    {
        QFETCH(QString, secret);
        const QString key = uniqueKey();

        const auto written = store().write(key, secret);
        QVERIFY2(written.ok, qPrintable(written.error));
        QVERIFY(!written.timedOut);

        const auto read = store().read(key);
        QVERIFY2(read.ok, qPrintable(read.error));
        QVERIFY(!read.notFound);
        QCOMPARE(read.value, secret);
    }

    void writeOverwritesTheOldSecret()
    {
        const QString key = uniqueKey();
        QVERIFY(store().write(key, QStringLiteral("first-secret")).ok);
        QVERIFY(store().write(key, QStringLiteral("第二个")).ok);

        const auto read = store().read(key);
        QVERIFY(read.ok);
        QCOMPARE(read.value, QStringLiteral("第二个"));
    }

    void readOfAMissingKeyIsNotFound()
    {
        const auto read = store().read(uniqueKey());
        QVERIFY(!read.ok);
        QVERIFY(read.notFound);
        QVERIFY(!read.timedOut);
        QVERIFY(read.value.isEmpty());
    }

    // The read that does not wait: the same outcomes, on a later turn of the event loop, and nothing once
    // its context is gone.
    void laterReadGivesWhatReadGives()
    {
        const QString key = uniqueKey();
        QVERIFY(store().write(key, QStringLiteral("later-secret")).ok);
        QObject context;
        std::optional<CredentialStore::Result> found, missing;
        store().readAsync(key, &context, [&found](const CredentialStore::Result& r) { found = r; });
        store().readAsync(uniqueKey(QStringLiteral("missing")), &context,
                          [&missing](const CredentialStore::Result& r) { missing = r; });
        QVERIFY(!found && !missing);
        QTRY_VERIFY(found && missing);
        QVERIFY(found->ok);
        QCOMPARE(found->value, QStringLiteral("later-secret"));
        QVERIFY(!missing->ok);
        QVERIFY(missing->notFound);

        bool called = false;
        auto gone = std::make_unique<QObject>();
        store().readAsync(key, gone.get(), [&called](const CredentialStore::Result&) { called = true; });
        gone.reset();
        // A read that does wait comes after it on the keychain's connection.
        QVERIFY(store().read(key).ok);
        QTest::qWait(50);
        QVERIFY(!called);
    }

    void removeDeletesTheItem()
    {
        const QString key = uniqueKey();
        QVERIFY(store().write(key, QStringLiteral("to-be-removed")).ok);

        const auto removed = store().remove(key);
        QVERIFY2(removed.ok, qPrintable(removed.error));

        const auto read = store().read(key);
        QVERIFY(!read.ok);
        QVERIFY(read.notFound);
        QVERIFY(read.value.isEmpty());

        // Removing what is not there leaves the same state and is not a failure.
        QVERIFY(store().remove(key).ok);
        QVERIFY(store().read(key).notFound);
    }

    void keysAreKeptApart()
    {
        const QString resident = uniqueKey(QStringLiteral("resident"));
        const QString staff = uniqueKey(QStringLiteral("staff"));
        QVERIFY(store().write(resident, QStringLiteral("resident-pw")).ok);
        QVERIFY(store().write(staff, QStringLiteral("staff-pw")).ok);

        QCOMPARE(store().read(resident).value, QStringLiteral("resident-pw"));
        QCOMPARE(store().read(staff).value, QStringLiteral("staff-pw"));

        QVERIFY(store().remove(resident).ok);
        QVERIFY(store().read(resident).notFound);
        const auto other = store().read(staff);
        QVERIFY(other.ok);
        QCOMPARE(other.value, QStringLiteral("staff-pw"));
    }

    void serviceNamesAreKeptApart()
    {
        const QString key = uniqueKey();
        store().setServiceName(QStringLiteral("kestrune-test-a"));
        QVERIFY(store().write(key, QStringLiteral("in-a")).ok);
        store().setServiceName(QStringLiteral("kestrune-test-b"));
        QVERIFY(store().read(key).notFound);
        QVERIFY(store().write(key, QStringLiteral("in-b")).ok);

        store().setServiceName(QStringLiteral("kestrune-test-a"));
        QCOMPARE(store().read(key).value, QStringLiteral("in-a"));
        store().setServiceName(QStringLiteral("kestrune-test-b"));
        QCOMPARE(store().read(key).value, QStringLiteral("in-b"));
    }

    void secretIsNotKeptInPlainTextFiles()
    {
        const QByteArray secret = "kestrune-plain-check-7f3a9c21";
        QVERIFY(store().write(uniqueKey(), QString::fromLatin1(secret)).ok);
        QCOMPARE(store().read(uniqueKey()).value, QString::fromLatin1(secret));

        const QStringList roots = {qEnvironmentVariable("HOME"), qEnvironmentVariable("XDG_DATA_HOME"),
                                   qEnvironmentVariable("XDG_CONFIG_HOME"),
                                   qEnvironmentVariable("XDG_CACHE_HOME")};
        QCOMPARE(filesContaining(roots, secret), QStringList());
    }

    // A wait that ends before the keychain answers reports a time-out; the late answer must not crash, and
    // the store keeps working afterwards.
    void timeoutReportsAnErrorAndLateAnswersAreHarmless()
    {
        const QString key = uniqueKey();
        QVERIFY(store().write(key, QStringLiteral("before-timeouts")).ok);

        store().setTimeout(0);
        int timeouts = 0;
        for (int i = 0; i < 10; ++i) {
            const auto written = store().write(key, QStringLiteral("late-%1").arg(i));
            const auto read = store().read(key);
            for (const auto& r : {written, read}) {
                if (r.timedOut) {
                    ++timeouts;
                    QVERIFY(!r.ok);
                    QVERIFY(!r.notFound);
                    QVERIFY(r.value.isEmpty());
                    QVERIFY(!r.error.isEmpty());
                    QVERIFY(!r.error.contains(QStringLiteral("late-")));
                }
            }
        }
        // A zero wait ends on the first turn of the loop, before any round trip to the keyring.
        QVERIFY(timeouts > 0);

        // The keychain runs its jobs one after another, so this read answers after every late one finished.
        store().setTimeout(10000);
        const auto read = store().read(key);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.value, QStringLiteral("late-9"));
        // Let the late jobs' deferred deletions run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY(store().write(key, QStringLiteral("after")).ok);
        QCOMPARE(store().read(key).value, QStringLiteral("after"));
    }
};

QTEST_MAIN(TestCredentialStore)
#include "tst_credentialstore.moc"
