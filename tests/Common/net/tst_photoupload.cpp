#include "Common/net/JpegDataList.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "platform/BuildSettings.h"
#include "platform/JpegData.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/ProgressHud.h"
#include "tests/support/ClientFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ProcessMemory.h"

#include <QColorSpace>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QtTest>

#include <unistd.h>

// Picked photos go out as the multipart parts the server knows, their JPEG made off the main thread.
namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;
const QString kAddService = QStringLiteral("services/AddUserService.ashx");
const QString kModifyPhoto = QStringLiteral("services/ModifyUserImg.ashx");

QImage picture(int width, int height, const QColor& color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 4, height, Qt::black);
    return image;
}

NetDataManager::CallbackBlock ignore()
{
    return [](const QJsonObject&) {
    };
}

// A photo-like picture: soft gradients both ways and a hard edge, so that a misplaced row or column shows.
QImage scene(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient across(0, 0, width, 0);
    across.setColorAt(0, QColor(200, 40, 40));
    across.setColorAt(1, QColor(40, 60, 220));
    painter.fillRect(image.rect(), across);
    QLinearGradient down(0, 0, 0, height);
    down.setColorAt(0, QColor(255, 255, 255, 0));
    down.setColorAt(1, QColor(20, 200, 20, 160));
    painter.fillRect(image.rect(), down);
    painter.fillRect(width / 3, height / 3, width / 6, height / 6, Qt::black);
    return image;
}

// The mean difference of two pictures of one size, per channel in 0-255.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column)
            sum += qAbs(qRed(p[column]) - qRed(q[column])) + qAbs(qGreen(p[column]) - qGreen(q[column])) +
                   qAbs(qBlue(p[column]) - qBlue(q[column]));
    }
    return sum / (3.0 * x.width() * x.height());
}

// What the process wrote to its stderr (the file descriptor, where a C library writes) while `work` ran.
QByteArray stderrDuring(const std::function<void()>& work)
{
    QTemporaryFile capture;
    if (!capture.open())
        return QByteArrayLiteral("no capture file");
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(int(capture.handle()), STDERR_FILENO);
    work();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    capture.seek(0);
    return capture.readAll();
}
} // namespace

Q_DECLARE_METATYPE(Photo)
Q_DECLARE_METATYPE(Photo::Problem)

class TestPhotoUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<ClientFixture>();
        QVERIFY(m_fixture->isListening());
        m_fixture->server.setJsonReply(kAddService, {{"isSuccess", 1}});
        m_fixture->server.setJsonReply(kModifyPhoto, {{"isSuccess", 1}});
        ClientFixture::signInResident();
        m_files = std::make_unique<QTemporaryDir>();
        QVERIFY(m_files->isValid());
    }

    void cleanupTestCase()
    {
        m_fixture.reset();
        m_files.reset();
    }

    void cleanup() { m_fixture->resetAfterTest(); }

    // Two photos: parts "File1" and "File2" in order, each a JPEG of the upright photo at full size.
    void twoPhotosGoAsTwoNumberedJpegParts()
    {
        PhotoPickerTestSource source;
        // The second is stored on its side with an orientation that turns it upright: 300 × 500.
        QTransform turn;
        turn.rotate(-90);
        const QList<Photo> photos{
            Photo::fromFile(source.imageFile(picture(640, 480, Qt::darkCyan))),
            Photo::fromFile(source.imageFile(picture(300, 500, Qt::darkYellow).transformed(turn), 6))};
        QVERIFY(!photos.at(0).isNull() && !photos.at(1).isNull());
        NetDataManager::sharedInstance()->setClock([] { return 1700000000.4; });

        bool replied = false;
        CallbackRequest* request = NetDataManager::sharedInstance()->submitRepairWithContentAndServiceType(
            QStringLiteral("厨房漏水"), 1, photos, [&](const QJsonObject&) { replied = true; });
        QVERIFY(request);
        QVERIFY(request->filesPending()); // the bodies are being made
        QVERIFY(m_fixture->server.waitForRequestsTo(kAddService, 1, kWaitMs));
        const FixtureRequest received = m_fixture->server.lastRequestTo(kAddService);
        QVERIFY(received.isMultipart());
        QCOMPARE(received.field("FileName1"), QStringLiteral("17000000000.png"));
        QCOMPARE(received.field("FileName2"), QStringLiteral("17000000001.png"));
        QCOMPARE(received.files.size(), 2);
        QCOMPARE(received.files.at(0).name, QStringLiteral("File1"));
        QCOMPARE(received.files.at(1).name, QStringLiteral("File2"));
        const QImage first = QImage::fromData(received.files.at(0).data, "JPG");
        const QImage second = QImage::fromData(received.files.at(1).data, "JPG");
        QCOMPARE(first.size(), QSize(640, 480));
        QCOMPARE(second.size(), QSize(300, 500));
        // Upright: the black quarter on the left.
        QVERIFY(qGray(second.pixel(10, 250)) < 40);
        QVERIFY(qGray(second.pixel(290, 250)) > 80);
        QTRY_VERIFY(replied);
    }

    // Quality 0.7 for request photos, as the bodies made from the same image show.
    void requestPhotosAreEncodedAtTheRequestsQuality()
    {
        PhotoPickerTestSource source;
        const QImage image = picture(200, 150, Qt::darkMagenta);
        const Photo photo = Photo::fromFile(source.imageFile(image));
        const QString path = QStringLiteral("services/StartServiceRepair.ashx");
        m_fixture->server.setJsonReply(path, {{"isSuccess", 1}});
        NetDataManager::sharedInstance()->startRepairWithServiceId(42, QList<Photo>{photo},
                                                                   "2024-05-01 12:00", "", ignore());
        QVERIFY(m_fixture->server.waitForRequestsTo(path, 1, kWaitMs));
        const QByteArray sent = m_fixture->server.lastRequestTo(path).files.value(0).data;
        QCOMPARE(QImage::fromData(sent, "JPG").size(), QSize(200, 150));
        bool made = false;
        JpegDataList(QList<Photo>{photo})
            .makeBodies(0.7, nullptr, [&](const QList<QByteArray>& bodies, Photo::Problem) {
                QCOMPARE(bodies.value(0), sent);
                made = true;
            });
        QTRY_VERIFY(made);
    }

    // The profile photo's square goes alone, at quality 0.6, cut as chosen.
    void profileSquareGoesAsOnePart()
    {
        PhotoPickerTestSource source;
        const Photo photo = Photo::fromFile(source.imageFile(picture(400, 300, Qt::darkGreen)));
        const Photo square = photo.cropped(QRect(100, 0, 300, 300));
        NetDataManager::sharedInstance()->modifyPhotoWithImage(square, ignore());
        QVERIFY(m_fixture->server.waitForRequestsTo(kModifyPhoto, 1, kWaitMs));
        const FixtureRequest received = m_fixture->server.lastRequestTo(kModifyPhoto);
        QCOMPARE(received.files.size(), 1);
        QCOMPARE(received.files.at(0).name, QStringLiteral("File1"));
        QVERIFY(received.hasField("FileName1"));
        QVERIFY(!received.hasField("FileName2"));
        const QImage sent = QImage::fromData(received.files.at(0).data, "JPG");
        QCOMPARE(sent.size(), QSize(300, 300));
        // The black quarter (x < 100) was cut away.
        QVERIFY(qGray(sent.pixel(5, 150)) > 60);
        bool made = false;
        JpegDataList(QList<Photo>{square})
            .makeBodies(0.6, nullptr, [&](const QList<QByteArray>& bodies, Photo::Problem) {
                QCOMPARE(bodies.value(0), received.files.at(0).data);
                made = true;
            });
        QTRY_VERIFY(made);
    }

    // The kinds of photo an upload meets: which way its body is made (streamed by the JPEG library or through
    // the decoded picture), and that either way it is the picture uploadImage() gives, at its size, as JPEG
    // at the request's quality, with its colour profile, and nothing of a broken file on stderr.
    void bodiesAreThePictureUploadImageGives_data()
    {
        QTest::addColumn<Photo>("photo");
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<Photo::Problem>("problem");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColorSpace>("colorSpace");
        const QString dir = m_files->path();
        const auto file = [&](const QString& name, const QByteArray& bytes) {
            const QString path = dir + QLatin1Char('/') + name;
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return QString();
            return path;
        };
        const QImage colour = scene(640, 480);
        const QByteArray jpeg = PhotoPickerTestSource::jpegWithOrientation(colour, 1);
        const Photo plain = Photo::fromFile(file(QStringLiteral("plain.jpg"), jpeg));
        const Photo::Problem none = Photo::Problem::None;
        QTest::newRow("colour JPEG") << plain << true << none << QSize(640, 480) << QColorSpace();
        QTest::newRow("JPEG held as bytes")
            << Photo::fromEncoded(jpeg) << true << none << QSize(640, 480) << QColorSpace();
        QTest::newRow("grey JPEG") << Photo::fromFile(
                                          file(QStringLiteral("grey.jpg"),
                                               PhotoPickerTestSource::jpegWithOrientation(
                                                   colour.convertToFormat(QImage::Format_Grayscale8), 1)))
                                   << true << none << QSize(640, 480) << QColorSpace();
        QTest::newRow("cropped JPEG")
            << plain.cropped(QRect(101, 37, 301, 203)) << true << none << QSize(301, 203) << QColorSpace();
        QImage wide = colour;
        wide.setColorSpace(QColorSpace::DisplayP3);
        QTest::newRow("JPEG with a colour profile")
            << Photo::fromFile(
                   file(QStringLiteral("p3.jpg"), PhotoPickerTestSource::jpegWithOrientation(wide, 1)))
            << true << none << QSize(640, 480) << QColorSpace(QColorSpace::DisplayP3);
        // More pixels than a picture is decoded with: the upload's is half of each side. Grey, to spare the
        // test the memory.
        const QSize huge(8192, Photo::kDecodePixels / 8192 + 1);
        QTest::newRow("JPEG above the decode limit")
            << Photo::fromFile(file(
                   QStringLiteral("huge.jpg"),
                   PhotoPickerTestSource::jpegWithOrientation(
                       scene(huge.width(), huge.height()).convertToFormat(QImage::Format_Grayscale8), 1, 70)))
            << true << none << QSize(4096, (huge.height() + 1) / 2) << QColorSpace();
        // Stored on its side with an orientation that turns it upright: decoded and turned.
        QTransform turn;
        turn.rotate(-90);
        QTest::newRow("JPEG to turn")
            << Photo::fromFile(file(QStringLiteral("turned.jpg"),
                                    PhotoPickerTestSource::jpegWithOrientation(colour.transformed(turn), 6)))
            << false << none << QSize(640, 480) << QColorSpace();
        QTest::newRow("PNG") << Photo::fromImage(colour) << false << none << QSize(640, 480) << QColorSpace();
        // Broken files the reader still takes (what is missing decodes grey, for the thumbnail as for the
        // upload): the same picture either way.
        QTest::newRow("truncated JPEG")
            << Photo::fromFile(file(QStringLiteral("truncated.jpg"), jpeg.left(jpeg.size() / 2))) << true
            << none << QSize(640, 480) << QColorSpace();
        QByteArray garbage = jpeg;
        const qsizetype scan = garbage.indexOf("\xff\xda");
        QRandomGenerator noise(53);
        // No 0xFF: a marker in the data (one the reader does not know) would make it unreadable already when
        // picked.
        for (qsizetype i = scan + 14; i < garbage.size(); ++i)
            garbage[i] = char(noise.bounded(255));
        QTest::newRow("garbage after a JPEG header")
            << Photo::fromFile(file(QStringLiteral("garbage.jpg"), garbage)) << true << none
            << QSize(640, 480) << QColorSpace();
        // Replaced after it was picked, by another picture of the same kind.
        const QString replaced = file(QStringLiteral("replaced.jpg"), jpeg);
        const Photo picked = Photo::fromFile(replaced);
        file(QStringLiteral("replaced.jpg"), PhotoPickerTestSource::jpegWithOrientation(scene(640, 481), 1));
        QTest::newRow("JPEG changed after picking")
            << picked << true << Photo::Problem::Changed << QSize() << QColorSpace();
    }
    void bodiesAreThePictureUploadImageGives()
    {
        QFETCH(Photo, photo);
        QFETCH(bool, streamed);
        QFETCH(Photo::Problem, problem);
        QFETCH(QSize, size);
        QFETCH(QColorSpace, colorSpace);
        QVERIFY(!photo.isNull());
        QByteArray body;
        Photo::Problem found = Photo::Problem::None;
        bool wasStreamed = false;
        const QByteArray said = stderrDuring([&] { body = photo.uploadBody(0.7, &found, &wasStreamed); });
        QCOMPARE(wasStreamed, streamed);
        QCOMPARE(found, problem);
        QVERIFY2(said.isEmpty(), said.constData());
        if (problem != Photo::Problem::None) {
            QVERIFY(body.isEmpty());
            return;
        }
        const QImage sent = QImage::fromData(body, "JPG");
        QCOMPARE(sent.size(), size);
        QCOMPARE(photo.uploadSize(), size);
        QCOMPARE(sent.colorSpace(), colorSpace);
        const QImage picture = photo.uploadImage();
        QCOMPARE(picture.isGrayscale(), sent.isGrayscale());
        // Both are JPEG at the same quality from the same picture: alike within what JPEG changes.
        const QImage decodedWay = QImage::fromData(JpegData::fromImage(picture, 0.7), "JPG");
        const double difference = meanDifference(sent, decodedWay);
        QVERIFY2(difference < 1.0, qPrintable(QString::number(difference)));
        QVERIFY(meanDifference(sent, picture) < 4.0);
    }

    // A 4000 × 3000 photo's body costs this thread far less memory than its decoded picture (46 MiB), which
    // the JPEG library never holds whole.
    void bodyOfALargePhotoNeedsNoDecodedPicture()
    {
        const QSize large(4000, 3000);
        const qint64 decodedBytes = qint64(large.width()) * large.height() * 4;
        QString path = m_files->filePath(QStringLiteral("large.jpg"));
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QVERIFY(out.write(PhotoPickerTestSource::jpegWithOrientation(scene(large.width(), large.height()),
                                                                         1, 90)) > 0);
        }
        const Photo photo = Photo::fromFile(path);
        QVERIFY(!photo.isNull());
        QVERIFY(resetPeak());
        const qint64 before = statusBytes("VmHWM:");
        QVERIFY(before > 0);
        Photo::Problem problem = Photo::Problem::None;
        bool streamed = false;
        const QByteArray body = photo.uploadBody(0.7, &problem, &streamed);
        const qint64 rise = statusBytes("VmHWM:") - before;
        qInfo("peak rose by %.1f MiB", double(rise) / (1 << 20));
        QVERIFY(rise < decodedBytes / 4);
        QCOMPARE(problem, Photo::Problem::None);
        QVERIFY(streamed);
        QCOMPARE(QImage::fromData(body, "JPG").size(), large);
    }

    // Requests sent while the photos are encoded are not held up behind them.
    void otherRequestsDoNotWaitForThePhotos()
    {
        PhotoPickerTestSource source;
        const Photo photo = Photo::fromFile(source.imageFile(picture(2000, 1500, Qt::gray)));
        NetDataManager* net = NetDataManager::sharedInstance();
        net->setMaxConcurrentOperationCount(1);
        const auto restore = qScopeGuard([net] { net->setMaxConcurrentOperationCount(50); });
        CallbackRequest* upload = net->submitRepairWithContentAndServiceType(QStringLiteral("门锁坏了"), 1,
                                                                             QList<Photo>{photo}, ignore());
        QVERIFY(upload->filesPending());
        const QString poll = QStringLiteral("services/GetNotReadAmount.ashx");
        m_fixture->server.setJsonReply(poll, {{"isSuccess", 1}});
        net->fetchNotReadNumWithCallBack(ignore());
        QVERIFY(m_fixture->server.waitForRequestsTo(poll, 1, kWaitMs));
        QVERIFY(m_fixture->server.waitForRequestsTo(kAddService, 1, kWaitMs));
    }

    // A photo whose file went away since it was picked: nothing is sent, the form learns the request ended.
    void unreadablePhotoSendsNothing()
    {
        PhotoPickerTestSource source;
        const QString path = source.imageFile(picture(64, 48, Qt::red));
        const Photo photo = Photo::fromFile(path);
        QVERIFY(QFile::remove(path));
        bool replied = false;
        bool ended = false;
        CallbackRequest* request = NetDataManager::sharedInstance()->submitRepairWithContentAndServiceType(
            QStringLiteral("漏水"), 1, QList<Photo>{photo}, [&](const QJsonObject&) { replied = true; });
        request->setNoReplyBlock([&] { ended = true; });
        QTRY_VERIFY(ended);
        QVERIFY(!replied);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(m_fixture->server.requestCount(kAddService), 0);
        QCOMPARE(NetDataManager::sharedInstance()->waitingCount(), 0);
    }

    // A new request of the action cancels one whose photos are still being made: only the new one goes.
    void cancelledUploadNeverGoesOut()
    {
        PhotoPickerTestSource source;
        const Photo photo = Photo::fromFile(source.imageFile(picture(1600, 1200, Qt::blue)));
        NetDataManager* net = NetDataManager::sharedInstance();
        bool firstReplied = false;
        net->submitRepairWithContentAndServiceType(QStringLiteral("第一次"), 1, QList<Photo>{photo},
                                                   [&](const QJsonObject&) { firstReplied = true; });
        bool secondReplied = false;
        net->submitRepairWithContentAndServiceType(QStringLiteral("第二次"), 1, QList<QByteArray>{},
                                                   [&](const QJsonObject&) { secondReplied = true; });
        QTRY_VERIFY(secondReplied);
        // Let the first one's encoding finish and hand over: it must still send nothing.
        QVERIFY(Photo::workerPool()->waitForDone(kWaitMs));
        QCoreApplication::processEvents();
        QCOMPARE(m_fixture->server.requestCount(kAddService), 1);
        QVERIFY(!firstReplied);
        QCOMPARE(net->waitingCount(), 0);
    }

private:
    std::unique_ptr<ClientFixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_files;
};

QTEST_MAIN(TestPhotoUpload)
#include "tst_photoupload.moc"
