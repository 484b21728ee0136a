#include "sample-server/UploadStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray bytesOf(int size, char fill)
{
    return QByteArray(size, fill);
}

// A part as the server leaves it when it writes file parts to disk: its bytes in a file of the store's
// incoming folder.
FixtureFilePart spooled(const UploadStore& store, const QString& name, const QByteArray& bytes)
{
    FixtureFilePart part;
    part.name = QStringLiteral("File1");
    part.spoolPath = store.incomingFolder() + QLatin1Char('/') + name;
    part.spooledBytes = bytes.size();
    QFile file(part.spoolPath);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return part;
}
} // namespace

// The sample server's store of uploaded files: bounded for uploads, which go oldest first, while the
// demo's own pictures are neither pushed out nor replaced; parts written to disk on arrival are moved in.
class TestUploadStore : public QObject
{
    Q_OBJECT

private slots:
    void theDemosPicturesStayWhenUploadsFillTheStore_data()
    {
        QTest::addColumn<bool>("fromDisk");
        QTest::newRow("uploads from memory") << false;
        QTest::newRow("uploads written on arrival") << true;
    }
    void theDemosPicturesStayWhenUploadsFillTheStore()
    {
        QFETCH(bool, fromDisk);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        UploadStore store(dir.path());
        QVERIFY(store.isValid());
        store.setLimits(100, 250);
        // Larger than an upload may be: the demo's own are not bounded by the upload limits.
        const QByteArray avatar = "\x89PNG\r\n\x1A\n" + bytesOf(300, 'a');
        QVERIFY(store.keepOwn("upload/head/13900000001.png", avatar));

        const auto upload = [&](int i) {
            const QString path = QStringLiteral("upload/approval/%1.jpg").arg(i);
            const QByteArray bytes = bytesOf(100, char('0' + i));
            return fromDisk ? store.keep(path, spooled(store, QString::number(i), bytes))
                            : store.keep(path, bytes);
        };
        for (int i = 0; i < 5; ++i)
            QVERIFY(upload(i));
        QCOMPARE(store.bytesKept(), qint64(200));
        QVERIFY(!store.contains("upload/approval/0.jpg"));
        QVERIFY(!store.contains("upload/approval/2.jpg"));
        QCOMPARE(store.serve("upload/approval/4.jpg")->body, bytesOf(100, '4'));
        QCOMPARE(store.serve("upload/head/13900000001.png")->body, avatar);
        // An upload may not take the place of one of them either.
        QVERIFY(!store.keep("upload/head/13900000001.png", bytesOf(10, 'x')));
        QCOMPARE(store.serve("upload/head/13900000001.png")->body, avatar);
        QCOMPARE(store.serve("upload/head/13900000001.png")->contentType, QByteArray("image/png"));
    }

    // A part written on arrival is moved into place, not copied; one over the limit is left where it was
    // (for the server to remove with the request).
    void aPartWrittenOnArrivalIsMovedIn()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        UploadStore store(dir.path());
        store.setLimits(64, 1024);
        const QByteArray photo = "\xFF\xD8\xFF" + bytesOf(40, 'p');
        const FixtureFilePart part = spooled(store, "a", photo);
        QCOMPARE(part.head(2), QByteArray("\xFF\xD8"));
        QVERIFY(store.keep("upload/service/1_1.jpg", part));
        QVERIFY(!QFile::exists(part.spoolPath));
        QCOMPARE(store.serve("upload/service/1_1.jpg")->body, photo);
        QCOMPARE(store.bytesKept(), qint64(photo.size()));

        const FixtureFilePart large = spooled(store, "b", bytesOf(65, 'l'));
        QVERIFY(!store.keep("upload/service/1_2.jpg", large));
        QVERIFY(QFile::exists(large.spoolPath));
        QVERIFY(!store.contains("upload/service/1_2.jpg"));
    }

    // Parts a stopped server never took are cleared when the store opens its folder again.
    void leftoverPartsGoWhenTheStoreOpens()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString leftover;
        {
            UploadStore store(dir.path());
            leftover = spooled(store, "left", "bytes").spoolPath;
        }
        QVERIFY(QFile::exists(leftover));
        const UploadStore again(dir.path());
        QVERIFY(again.isValid());
        QVERIFY(!QFile::exists(leftover));
    }
};

QTEST_MAIN(TestUploadStore)
#include "tst_uploadstore.moc"
