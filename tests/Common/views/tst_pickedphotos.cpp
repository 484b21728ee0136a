/*
 * Checks what happens to a photo picked from the album, whatever the file holds, from the pick on
 * the request form's grid to the upload of the repair request. Each row of photoTable writes a
 * file to a temporary directory, picks it, and may change or remove it before upload. It then
 * expects one of three outcomes: a refusal on the HUD at the pick, a refusal at the upload with
 * nothing sent, or a JPEG whose size and black left quarter match what the thumbnail showed. One
 * FixtureServer, created in initTestCase with a success reply for the add service, serves every
 * row, and a resident signs in once for all rows.
 */
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/PhotoGrid.h"
#include "Common/views/SuperViewController.h"
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/MainScreen.h"
#include "platform/NavigationController.h"
#include "platform/Photo.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/ProgressHud.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// Photos as the user picks them, whatever the files hold: each is filed as its thumbnail showed it, or the
// user is told why not, at the pick or at the upload, and the form keeps what it had.
namespace {
// The slow limit is used because decoding the large and hostile files can take a while.
constexpr int kWaitMs = TestWaits::kSlowLimitMs;
const QString kAddService = QStringLiteral("services/AddUserService.ashx");

enum class Kind { Ordinary, Large48MP, PngBomb, Empty, TextAsJpeg, DeviceFile };
enum class AfterPick { Nothing, Change, Remove };

// Left quarter black, the rest `color`: which way the picture went shows in the upload.
QImage picture(int width, int height, const QColor& color, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(color);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 4, height, Qt::black);
    return image;
}

bool writeJpeg(const QString& path, const QImage& image, int quality)
{
    QImageWriter writer(path, "jpg");
    writer.setQuality(quality);
    return writer.write(image);
}

quint32 crc32(const QByteArray& data)
{
    // This is the reflected CRC-32 with polynomial 0xedb88320 that PNG chunks use.
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    // A PNG chunk starts with the data length in big-endian order. The CRC covers the type and
    // data but not the length.
    qToBigEndian(quint32(data.size()), out.data());
    out += type + data;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(type + data), crc.data());
    return out + crc;
}

// A PNG of a few kilobytes that claims 30000 x 30000 pixels (one bit each, all black): its first rows are
// deflated zeros, as a decompression bomb starts.
QByteArray pngBomb()
{
    constexpr quint32 side = 30000;
    QByteArray header(13, '\0');
    qToBigEndian(side, header.data());
    qToBigEndian(side, header.data() + 4);
    // The remaining three header bytes stay zero: compression, filter and interlace methods 0.
    header[8] = 1; // bit depth
    header[9] = 0; // greyscale
    // There are 64 rows, each a filter byte plus 30000 / 8 = 3750 pixel bytes, so 3751 zero bytes
    // per row. The other 29936 rows are simply absent.
    const QByteArray rows(64 * (1 + side / 8), '\0');
    const QByteArray deflated = qCompress(rows, 9).mid(4); // the zlib stream without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflated) +
           chunk("IEND", {});
}

QString makeFile(Kind kind, const QTemporaryDir& dir)
{
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    QFile file(jpeg);
    switch (kind) {
    case Kind::Ordinary:
        // An empty return marks a failed write, which photoTable rejects before picking.
        return writeJpeg(jpeg, picture(640, 480, Qt::red), 90) ? jpeg : QString();
    case Kind::Large48MP:
        // 8000 x 6000 at the lowest quality, grey, so it is made quickly.
        return writeJpeg(jpeg, picture(8000, 6000, QColor(200, 200, 200), QImage::Format_Grayscale8), 1)
                   ? jpeg
                   : QString();
    case Kind::PngBomb: {
        QFile png(dir.filePath(QStringLiteral("bomb.png")));
        if (!png.open(QIODevice::WriteOnly) || png.write(pngBomb()) <= 0)
            return {};
        return png.fileName();
    }
    case Kind::Empty:
        // Opening for writing creates the file with zero bytes.
        return file.open(QIODevice::WriteOnly) ? jpeg : QString();
    case Kind::TextAsJpeg:
        return file.open(QIODevice::WriteOnly) && file.write("这不是照片\n") > 0 ? jpeg : QString();
    case Kind::DeviceFile:
        // This is a device that reads as endless zeros, not a regular file.
        return QStringLiteral("/dev/zero");
    }
    return {};
}

void signInResident()
{
    UserInfo user;
    user.userId = QStringLiteral("13800000001");
    user.session = QStringLiteral("S-R");
    ModelsManager::sharedInstance()->setUserInfo(user);
    ModelsManager::sharedInstance()->setUserType(10);
}

// A form with the request form's photo grid.
class FormScreen : public SuperViewController
{
    Q_OBJECT
public:
    PhotoGrid* grid = nullptr;

protected:
    void viewDidLoad() override
    {
        SuperViewController::viewDidLoad();
        setTitle(QStringLiteral("报修"));
        grid = new PhotoGrid(PhotoGrid::Config::requestForm(), MainScreen::width, this);
        grid->move(0, 100);
        grid->show();
    }
};
} // namespace

// The enums must be declared as metatypes to serve as QTest data columns and to be fetched with
// QFETCH.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(AfterPick)

class TestPickedPhotos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<FixtureServer>();
        QVERIFY(m_server->isListening());
        // A success reply for the add service, set once for every row.
        m_server->setJsonReply(kAddService, {{"isSuccess", 1}, {"Result", "提交成功"}});
        signInResident();
    }
    void cleanupTestCase()
    {
        // The server goes before NetDataManager's instance is destroyed, both at the very end.
        m_server.reset();
        NetDataManager::destroyInstance();
    }
    void cleanup()
    {
        // The server is shared by all rows, so it is cleared between rows and the HUD is dismissed
        // so no message carries over.
        m_server->clear();
        ProgressHud::dismiss();
    }

    void photoTable_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<AfterPick>("afterPick");
        // A null string means no refusal is expected at that stage. QString() is null, unlike an
        // empty literal.
        QTest::addColumn<QString>("pickMessage");   // null: picked
        QTest::addColumn<QString>("uploadMessage"); // null: filed
        QTest::addColumn<QSize>("uploaded");

        const QString unreadable = Photo::messageFor(Photo::Problem::Unreadable);
        const QString tooLarge = Photo::messageFor(Photo::Problem::TooLarge);
        const QString changed = Photo::messageFor(Photo::Problem::Changed);
        QCOMPARE(unreadable, QStringLiteral("无法读取所选照片"));
        QCOMPARE(tooLarge, QStringLiteral("照片过大，无法上传"));
        QCOMPARE(changed, QStringLiteral("照片已更改或删除，请重新选择"));
        QTest::newRow("ordinary") << Kind::Ordinary << AfterPick::Nothing << QString() << QString()
                                  << QSize(640, 480);
        // Too large to decode whole: filed at its half, decoded at that size.
        QTest::newRow("48 MP JPEG") << Kind::Large48MP << AfterPick::Nothing << QString() << QString()
                                    << QSize(4000, 3000);
        QTest::newRow("30000 x 30000 PNG")
            << Kind::PngBomb << AfterPick::Nothing << tooLarge << QString() << QSize();
        QTest::newRow("0 bytes") << Kind::Empty << AfterPick::Nothing << unreadable << QString() << QSize();
        QTest::newRow("text as .jpg")
            << Kind::TextAsJpeg << AfterPick::Nothing << unreadable << QString() << QSize();
        QTest::newRow("device file") << Kind::DeviceFile << AfterPick::Nothing << unreadable << QString()
                                     << QSize();
        QTest::newRow("changed after pick")
            << Kind::Ordinary << AfterPick::Change << QString() << changed << QSize();
        QTest::newRow("removed after pick")
            << Kind::Ordinary << AfterPick::Remove << QString() << changed << QSize();
    }
    void photoTable()
    {
        QFETCH(Kind, kind);
        QFETCH(AfterPick, afterPick);
        QFETCH(QString, pickMessage);
        QFETCH(QString, uploadMessage);
        QFETCH(QSize, uploaded);
        QTemporaryDir dir;
        const QString path = makeFile(kind, dir);
        QVERIFY(!path.isEmpty());

        ScreenTest t;
        t.useServer(*m_server);
        PhotoPickerTestSource source;
        auto* form = new FormScreen;
        t.push(form);
        source.setAlbumSelection({path});
        QTest::mouseClick(form->grid->addButton(), Qt::LeftButton);
        QVERIFY(t.pressAlertButton(QStringLiteral("从手机选择")));

        if (!pickMessage.isNull()) {
            QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::text(), pickMessage, kWaitMs);
            QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
            QCOMPARE(form->grid->count(), 0);
            t.shot(QStringLiteral("common_picked_photo_refused_%1")
                       .arg(QTest::currentDataTag())
                       .replace(' ', '_'));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(form->grid->count(), 1, kWaitMs);
        // A successful pick leaves no HUD message.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);

        if (afterPick == AfterPick::Change)
            QVERIFY(writeJpeg(path, picture(640, 480, Qt::blue), 90));
        else if (afterPick == AfterPick::Remove)
            QVERIFY(QFile::remove(path));

        // The form sends as the request form does: under its blocking overlay.
        ProgressHud::showBlocking(QStringLiteral("提交中..."));
        bool replied = false;
        NetDataManager::sharedInstance()->submitRepairWithContentAndServiceType(
            QStringLiteral("漏水"), 1, form->grid->photos(), [&](const QJsonObject&) { replied = true; });

        if (!uploadMessage.isNull()) {
            QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::text(), uploadMessage, kWaitMs);
            QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
            QVERIFY(!ProgressHud::isInputHeld());
            // Lets pending events run before confirming that no request reached the server.
            QCoreApplication::processEvents();
            QCOMPARE(m_server->requestCount(kAddService), 0);
            QVERIFY(!replied);
            // The form keeps its photo; the user can delete it and pick again.
            QCOMPARE(form->grid->count(), 1);
            // The refusal keeps the user on the form, not on another screen.
            QCOMPARE(t.nav()->topViewController(), form);
            return;
        }
        const FixtureRequest request = ScreenTest::awaitRequest(*m_server, kAddService, 1, kWaitMs);
        QCOMPARE(request.files.size(), 1);
        QBuffer body;
        body.setData(request.files.at(0).data);
        QImageReader reader(&body, "jpg");
        // The JPEG header size is checked before decoding.
        QCOMPARE(reader.size(), uploaded);
        const QImage image = reader.read();
        // What the thumbnail showed: the black quarter on the left.
        QVERIFY(qGray(image.pixel(uploaded.width() / 8, uploaded.height() / 2)) < 40);
        QVERIFY(qGray(image.pixel(uploaded.width() * 3 / 4, uploaded.height() / 2)) > 40);
        // The submission's callback must still run once the server has answered.
        QTRY_VERIFY_WITH_TIMEOUT(replied, kWaitMs);
    }

private:
    std::unique_ptr<FixtureServer> m_server;
};

QTEST_MAIN(TestPickedPhotos)
#include "tst_pickedphotos.moc"
