#include "platform/Sha256.h"

#include <QtTest>

// The photo digest against the published SHA-256 test vectors, whichever implementation answers, whole or
// taken piece by piece.
class TestSha256 : public QObject
{
    Q_OBJECT

private slots:
    void knownDigests_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("empty") << QByteArray()
                               << QByteArray(
                                      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("abc") << QByteArray("abc")
                             << QByteArray(
                                    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        QTest::newRow("two blocks")
            << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
            << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
        QTest::newRow("a million a")
            << QByteArray(1000000, 'a')
            << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    }
    void knownDigests()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, digest);
        QCOMPARE(Sha256::of(input).toHex(), digest);
        // The same taken piece by piece, in pieces of every size a reader hands over.
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(64), qsizetype(4096)}) {
            Sha256::Hash hash;
            for (qsizetype at = 0; at < input.size(); at += piece)
                hash.addData(input.constData() + at, qMin(piece, input.size() - at));
            QCOMPARE(hash.result().toHex(), digest);
        }
    }
};

QTEST_GUILESS_MAIN(TestSha256)
#include "tst_sha256.moc"
