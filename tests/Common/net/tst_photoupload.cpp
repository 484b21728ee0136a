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

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>

#include <jpeglib.h>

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

// How a JPEG made by the JPEG library's own encoder codes its picture.
enum class Coding {
    Progressive,
    Arithmetic,
    ArithmeticProgressive,
    Restarts,         // a restart marker every few blocks, not at row ends
    ScanPerComponent, // sequential, but its components one after another
};

// JPEG bytes of `source` (grey if it is Grayscale8, else colour) as the JPEG library encodes it with
// `coding`.
QByteArray encodedWith(const QImage& source, Coding coding, int quality = 90)
{
    const bool grey = source.format() == QImage::Format_Grayscale8;
    const QImage image = grey ? source : source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct out{};
    jpeg_error_mgr error{};
    out.err = jpeg_std_error(&error);
    jpeg_create_compress(&out);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&out, &bytes, &size);
    out.image_width = JDIMENSION(image.width());
    out.image_height = JDIMENSION(image.height());
    out.input_components = grey ? 1 : 3;
    out.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&out);
    jpeg_set_quality(&out, quality, TRUE);
    static const jpeg_scan_info perComponent[] = {
        {1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
    switch (coding) {
    case Coding::Progressive:
        jpeg_simple_progression(&out);
        break;
    case Coding::ArithmeticProgressive:
        jpeg_simple_progression(&out);
        out.arith_code = TRUE;
        break;
    case Coding::Arithmetic:
        out.arith_code = TRUE;
        break;
    case Coding::Restarts:
        out.restart_interval = 7;
        break;
    case Coding::ScanPerComponent:
        out.scan_info = perComponent;
        out.num_scans = grey ? 1 : 3;
        break;
    }
    jpeg_start_compress(&out, TRUE);
    while (out.next_scanline < out.image_height) {
        auto* row = const_cast<JSAMPLE*>(image.constScanLine(int(out.next_scanline)));
        jpeg_write_scanlines(&out, &row, 1);
    }
    jpeg_finish_compress(&out);
    jpeg_destroy_compress(&out);
    const QByteArray jpeg(reinterpret_cast<const char*>(bytes), qsizetype(size));
    std::free(bytes);
    return jpeg;
}

// `jpeg` with an EXIF orientation recorded, as a camera records it.
QByteArray withOrientation(QByteArray jpeg, int orientation)
{
    // The segment the test source writes, right after the start marker.
    const QByteArray marked =
        PhotoPickerTestSource::jpegWithOrientation(QImage(8, 8, QImage::Format_RGB32), orientation);
    const int length = (quint8(marked.at(4)) << 8) | quint8(marked.at(5));
    jpeg.insert(2, marked.mid(2, 2 + length));
    return jpeg;
}

// `jpeg` with its frame header claiming `size`: its data still that of the picture it was made from, which
// nothing may decode before it is refused.
QByteArray claiming(QByteArray jpeg, const QSize& size)
{
    qsizetype at = 2;
    while (at + 9 < jpeg.size() && quint8(jpeg.at(at)) == 0xFF) {
        const quint8 marker = quint8(jpeg.at(at + 1));
        // The start-of-frame markers the library writes: sequential, progressive, each also arithmetic.
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA) {
            jpeg[at + 5] = char(size.height() >> 8);
            jpeg[at + 6] = char(size.height() & 0xFF);
            jpeg[at + 7] = char(size.width() >> 8);
            jpeg[at + 8] = char(size.width() & 0xFF);
            return jpeg;
        }
        at += 2 + ((quint8(jpeg.at(at + 2)) << 8) | quint8(jpeg.at(at + 3)));
    }
    return {};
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
        // Stored on its side with an orientation that turns it upright: turned as it is written.
        QTransform turn;
        turn.rotate(-90);
        QTest::newRow("JPEG to turn")
            << Photo::fromFile(file(QStringLiteral("turned.jpg"),
                                    PhotoPickerTestSource::jpegWithOrientation(colour.transformed(turn), 6)))
            << true << none << QSize(640, 480) << QColorSpace();
        // Every orientation a camera records, whole (half turn, quarter either way) or cropped, each turned
        // as Qt's reader turns it.
        const QRect crop(101, 37, 301, 203);
        for (int orientation = 2; orientation <= 8; ++orientation) {
            const Photo turned =
                Photo::fromFile(file(QStringLiteral("orientation-%1.jpg").arg(orientation),
                                     PhotoPickerTestSource::jpegWithOrientation(colour, orientation)));
            const QSize upright = orientation >= 5 ? QSize(480, 640) : QSize(640, 480);
            if (orientation == 3 || orientation == 6 || orientation == 8)
                QTest::addRow("orientation %d", orientation)
                    << turned << true << none << upright << QColorSpace();
            QTest::addRow("orientation %d, cropped", orientation)
                << turned.cropped(crop) << true << none << crop.size() << QColorSpace();
        }
        QTest::newRow("grey JPEG to turn")
            << Photo::fromFile(file(QStringLiteral("grey-turned.jpg"),
                                    PhotoPickerTestSource::jpegWithOrientation(
                                        colour.convertToFormat(QImage::Format_Grayscale8), 8)))
            << true << none << QSize(480, 640) << QColorSpace();
        // On its side, above the decode limit and cropped: the crop taken back through the turn at the
        // fraction decoded.
        QTest::newRow("JPEG above the decode limit, turned and cropped")
            << Photo::fromFile(
                   file(QStringLiteral("huge-turned.jpg"),
                        PhotoPickerTestSource::jpegWithOrientation(
                            scene(huge.width(), huge.height()).convertToFormat(QImage::Format_Grayscale8), 6,
                            70)))
                   .cropped(QRect(1001, 2003, 1501, 3001))
            << true << none << QSize(751, 1501) << QColorSpace();
        // Made by the JPEG library's own encoder in the codings a camera or an editor may choose.
        const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
        QTest::newRow("progressive JPEG") << Photo::fromEncoded(encodedWith(colour, Coding::Progressive))
                                          << true << none << QSize(640, 480) << QColorSpace();
        QTest::newRow("progressive grey JPEG") << Photo::fromEncoded(encodedWith(grey, Coding::Progressive))
                                               << true << none << QSize(640, 480) << QColorSpace();
        QTest::newRow("progressive JPEG to turn, cropped")
            << Photo::fromFile(file(QStringLiteral("progressive-turned.jpg"),
                                    withOrientation(encodedWith(colour, Coding::Progressive), 6)))
                   .cropped(crop)
            << true << none << crop.size() << QColorSpace();
        QTest::newRow("arithmetic-coded JPEG")
            << Photo::fromFile(
                   file(QStringLiteral("arithmetic.jpg"), encodedWith(colour, Coding::Arithmetic)))
            << true << none << QSize(640, 480) << QColorSpace();
        QTest::newRow("arithmetic-coded progressive JPEG")
            << Photo::fromEncoded(encodedWith(colour, Coding::ArithmeticProgressive)) << true << none
            << QSize(640, 480) << QColorSpace();
        QTest::newRow("JPEG with restart markers")
            << Photo::fromFile(file(QStringLiteral("restarts.jpg"), encodedWith(colour, Coding::Restarts)))
                   .cropped(crop)
            << true << none << crop.size() << QColorSpace();
        QTest::newRow("JPEG of a scan per component")
            << Photo::fromEncoded(encodedWith(colour, Coding::ScanPerComponent)) << true << none
            << QSize(640, 480) << QColorSpace();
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
    // the JPEG library never holds whole; a progressive one costs at most its coefficients, which the
    // library keeps whole to decode it (2 bytes for each of a pixel's components at most), where Qt's reader
    // holds them and the decoded picture; one to turn costs less than one decoded picture (3 bytes a pixel),
    // where Qt's reader holds two while it turns it.
    void bodyOfALargePhotoNeedsNoDecodedPicture_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qint64>("budget");
        const QSize large(4000, 3000);
        const qint64 pixels = qint64(large.width()) * large.height();
        const QImage picture = scene(large.width(), large.height());
        QTest::newRow("upright") << PhotoPickerTestSource::jpegWithOrientation(picture, 1, 90) << large
                                 << pixels; // a quarter of its decoded picture
        QTest::newRow("progressive") << encodedWith(picture, Coding::Progressive) << large << pixels * 3 * 2;
        QTest::newRow("to turn") << PhotoPickerTestSource::jpegWithOrientation(picture, 6, 90)
                                 << large.transposed() << pixels * 4;
    }
    void bodyOfALargePhotoNeedsNoDecodedPicture()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(QSize, size);
        QFETCH(qint64, budget);
        const QString path = m_files->filePath(QStringLiteral("large.jpg"));
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QVERIFY(out.write(jpeg) == jpeg.size());
        }
        const Photo photo = Photo::fromFile(path);
        QVERIFY(!photo.isNull());
        malloc_trim(0);
        QVERIFY(resetPeak());
        const qint64 before = statusBytes("VmHWM:");
        QVERIFY(before > 0);
        Photo::Problem problem = Photo::Problem::None;
        bool streamed = false;
        const QByteArray body = photo.uploadBody(0.7, &problem, &streamed);
        const qint64 rise = statusBytes("VmHWM:") - before;
        qInfo("peak rose by %.1f MiB (budget %.1f MiB)", double(rise) / (1 << 20),
              double(budget) / (1 << 20));
        QVERIFY(rise < budget);
        QCOMPARE(problem, Photo::Problem::None);
        QVERIFY(streamed);
        QCOMPARE(QImage::fromData(body, "JPG").size(), size);
    }

    // A JPEG whose coefficients the JPEG library would keep whole (progressive, or its components one after
    // another) is refused when picked, with the message of a photo too large, if they are more than a
    // decoded picture may take: judged by its header, so that nothing is decoded (the peak of memory stays
    // far below the coefficients, which decoding fills). One just within is taken.
    void photoWhoseCoefficientsPassTheBudgetIsRefusedUndecoded_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<qint64>("coefficientBytes"); // what decoding it would fill
        QTest::addColumn<bool>("refused");
        const QImage colour = scene(64, 64);
        const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
        // 4:2:0 colour: 6 blocks of 128 bytes for each 16 × 16 pixels.
        const auto colourBytes = [](const QSize& size) {
            return qint64(size.width()) * size.height() * 6 / 2;
        };
        const QSize overBudget(8192, 5472); // 128.25 MiB of coefficients
        QTest::newRow("progressive, 16000 x 16000")
            << claiming(encodedWith(colour, Coding::Progressive), QSize(16000, 16000))
            << colourBytes(QSize(16000, 16000)) << true;
        QTest::newRow("progressive, a row of blocks over")
            << claiming(encodedWith(colour, Coding::Progressive), overBudget) << colourBytes(overBudget)
            << true;
        QTest::newRow("progressive grey, a row of blocks over")
            << claiming(encodedWith(grey, Coding::Progressive), QSize(8192, 8200)) << qint64(8192) * 8200 * 2
            << true;
        QTest::newRow("arithmetic-coded progressive, over")
            << claiming(encodedWith(colour, Coding::ArithmeticProgressive), overBudget)
            << colourBytes(overBudget) << true;
        QTest::newRow("a scan per component, over")
            << claiming(encodedWith(colour, Coding::ScanPerComponent), overBudget) << colourBytes(overBudget)
            << true;
        QTest::newRow("progressive, a row of blocks within")
            << claiming(encodedWith(colour, Coding::Progressive), QSize(8192, 5456))
            << colourBytes(QSize(8192, 5456)) << false;
    }
    void photoWhoseCoefficientsPassTheBudgetIsRefusedUndecoded()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(qint64, coefficientBytes);
        QFETCH(bool, refused);
        QVERIFY(!jpeg.isEmpty());
        const QString path = m_files->filePath(QStringLiteral("claiming.jpg"));
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QVERIFY(out.write(jpeg) == jpeg.size());
        }
        malloc_trim(0);
        QVERIFY(resetPeak());
        const qint64 before = statusBytes("VmHWM:");
        Photo::Problem problem = Photo::Problem::None;
        const Photo photo = Photo::fromFile(path, &problem);
        const qint64 rise = statusBytes("VmHWM:") - before;
        qInfo("peak rose by %.1f MiB; its coefficients %.1f MiB", double(rise) / (1 << 20),
              double(coefficientBytes) / (1 << 20));
        if (!refused) {
            QCOMPARE(problem, Photo::Problem::None);
            QVERIFY(!photo.isNull());
            // Decoding fills its coefficients: what the peak would show for those refused.
            QVERIFY(rise > coefficientBytes / 2);
            return;
        }
        QCOMPARE(problem, Photo::Problem::TooLarge);
        QCOMPARE(Photo::messageFor(problem), QStringLiteral("照片过大，无法上传"));
        QVERIFY(photo.isNull());
        QVERIFY(rise < coefficientBytes / 16);
        // Held as bytes, the same.
        QVERIFY(Photo::fromEncoded(jpeg, &problem).isNull());
        QCOMPARE(problem, Photo::Problem::TooLarge);
    }

    // A photo replaced after it was picked by one of the same size whose coefficients pass the budget is not
    // decoded for its upload either: the upload finds it changed, its memory far below the coefficients.
    void photoReplacedByOneOverTheBudgetIsNotDecoded()
    {
        const QSize size(8192, 8200);
        const qint64 coefficientBytes = qint64(size.width()) * size.height() * 2;
        QImage flat(size, QImage::Format_Grayscale8);
        flat.fill(128);
        const QString path = m_files->filePath(QStringLiteral("replaced-by-progressive.jpg"));
        const auto write = [&](const QByteArray& bytes) {
            QFile out(path);
            return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
        };
        QVERIFY(write(PhotoPickerTestSource::jpegWithOrientation(flat, 1, 50)));
        const Photo photo = Photo::fromFile(path);
        QVERIFY(!photo.isNull());
        QVERIFY(write(claiming(
            encodedWith(scene(64, 64).convertToFormat(QImage::Format_Grayscale8), Coding::Progressive),
            size)));
        malloc_trim(0);
        QVERIFY(resetPeak());
        const qint64 before = statusBytes("VmHWM:");
        Photo::Problem problem = Photo::Problem::None;
        bool streamed = false;
        const QByteArray body = photo.uploadBody(0.7, &problem, &streamed);
        const qint64 rise = statusBytes("VmHWM:") - before;
        qInfo("peak rose by %.1f MiB; its coefficients %.1f MiB", double(rise) / (1 << 20),
              double(coefficientBytes) / (1 << 20));
        QCOMPARE(problem, Photo::Problem::Changed);
        QVERIFY(body.isEmpty());
        QVERIFY(streamed);
        QVERIFY(rise < coefficientBytes / 16);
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
