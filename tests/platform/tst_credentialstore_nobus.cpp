#include "platform/CredentialStore.h"
#include "tests/support/FileScan.h"

#include <QFile>
#include <QtTest>

#include <optional>

// Runs with a session bus address that leads nowhere: there is no keychain at all. Every call must come back
// quickly with an error, and a secret must never be kept anywhere else instead.
class TestCredentialStoreNoBus : public QObject
{
    Q_OBJECT

private:
    // A failure has to come from the keychain, not from waiting out this time-out (Result::timedOut tells).
    static constexpr int kTimeoutMs = TestWaits::kLimitMs;

    static QStringList writableRoots()
    {
        return {qEnvironmentVariable("HOME"), qEnvironmentVariable("XDG_DATA_HOME"),
                qEnvironmentVariable("XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_CACHE_HOME")};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(QStringLiteral("nonexistent")),
                 "run through ctest, which points the session bus at nothing");
        for (const QString& root : writableRoots())
            QVERIFY2(!root.isEmpty(), "run through ./run test, which gives HOME and the XDG folders");
        CredentialStore::shared().setTimeout(kTimeoutMs);
    }

    void callsFailFastWithAnError_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("write") << QStringLiteral("write");
        QTest::newRow("read") << QStringLiteral("read");
        QTest::newRow("remove") << QStringLiteral("remove");
    }
    void callsFailFastWithAnError()
    {
        QFETCH(QString, operation);
        auto& store = CredentialStore::shared();
        const QString key = QStringLiteral("nobus.") + operation;

        CredentialStore::Result result;
        if (operation == QLatin1String("write"))
            result = store.write(key, QStringLiteral("whatever"));
        else if (operation == QLatin1String("read"))
            result = store.read(key);
        else
            result = store.remove(key);
        QVERIFY(!result.ok);
        QVERIFY(!result.timedOut);
        QVERIFY(!result.notFound); // no keychain is not the same as an empty one
        QVERIFY(result.value.isEmpty());
        QVERIFY(!result.error.isEmpty());
    }

    void laterReadReportsTheErrorOnALaterTurn()
    {
        QObject context;
        std::optional<CredentialStore::Result> result;
        CredentialStore::shared().readAsync(QStringLiteral("nobus.later"), &context,
                                            [&result](const CredentialStore::Result& r) { result = r; });
        QVERIFY(!result);
        QTRY_VERIFY(result);
        QVERIFY(!result->ok);
        QVERIFY(!result->notFound);
        QVERIFY(!result->timedOut);
        QVERIFY(!result->error.isEmpty());
    }

    void failedWriteLeavesTheSecretNowhere()
    {
        const QByteArray secret = "kestrune-nobus-secret-5d1e88b0";
        auto& store = CredentialStore::shared();

        const auto written = store.write(QStringLiteral("nobus.secret"), QString::fromLatin1(secret));
        QVERIFY(!written.ok);
        QVERIFY(!written.error.contains(QString::fromLatin1(secret)));

        // The failed write must not have gone to a plain-text fallback that a later read would find.
        const auto read = store.read(QStringLiteral("nobus.secret"));
        QVERIFY(!read.ok);
        QVERIFY(read.value.isEmpty());

        QCOMPARE(filesContaining(writableRoots(), secret), QStringList());
        QCOMPARE(filesContaining(writableRoots(), secret.toBase64()), QStringList());
    }

    // The scan above must be able to see a secret where one lies.
    void scanFindsAPlantedSecret()
    {
        const QByteArray secret = "kestrune-planted-9e4c";
        const QString path = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/planted.ini");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nPassword=" + secret + "\n");
        }
        QCOMPARE(filesContaining(writableRoots(), secret), QStringList{path});
        QVERIFY(QFile::remove(path));
    }
};

QTEST_MAIN(TestCredentialStoreNoBus)
#include "tst_credentialstore_nobus.moc"
