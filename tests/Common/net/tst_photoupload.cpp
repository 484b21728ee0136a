#include "Common/net/JpegDataList.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "platform/BuildSettings.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/ProgressHud.h"
#include "tests/support/ClientFixture.h"
#include "tests/support/FixtureServer.h"

#include <QFile>
#include <QPainter>
#include <QtTest>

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
} // namespace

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
    }

    void cleanupTestCase() { m_fixture.reset(); }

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
};

QTEST_MAIN(TestPhotoUpload)
#include "tst_photoupload.moc"
