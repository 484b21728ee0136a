#include "tests/fuzz/ReplyPathCheck.h"

#include <QDir>
#include <QtTest>

// Every input of the fuzzer's corpus (seeds and the cases its runs have found) goes through the reply path
// again, under the same rules as in the fuzzer.
class TestReplyCorpus : public QObject
{
    Q_OBJECT

    QtMessageHandler m_previous = nullptr;

private slots:
    void initTestCase()
    {
        // Bodies are written to the debug log too (redacted), as they are when it is switched on.
        QLoggingCategory::setFilterRules(QStringLiteral("kestrune.net.debug=true"));
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }
    void cleanupTestCase() { qInstallMessageHandler(m_previous); }

    void corpusInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QDir corpus(QStringLiteral(QT_TESTCASE_SOURCEDIR) + QStringLiteral("/fuzz/corpus"));
        const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
        QVERIFY2(!files.isEmpty(), qPrintable(corpus.path()));
        for (const QString& name : files) {
            QFile file(corpus.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QTest::newRow(qPrintable(name)) << file.readAll();
        }
    }
    void corpusInput()
    {
        QFETCH(QByteArray, bytes);
        const char* rule = ReplyPathCheck::brokenRule(ReplyPathCheck::expanded(bytes));
        QVERIFY2(!rule, rule);
    }
};

QTEST_MAIN(TestReplyCorpus)
#include "tst_replycorpus.moc"
