#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/ImageLoader.h"
#include "platform/Images.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TestImages.h"

#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Before its first use as a column type of a data table.
Q_DECLARE_METATYPE(FixtureReply)

namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;

QImage filled(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A picture that does not compress: its file is about its pixels' size. Another seed, another picture.
QByteArray noisePng(const QSize& size, quint32 seed = 7)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        random.fillRange(line, size.width());
    }
    return TestImages::encoded(image, "PNG");
}

QByteArray jpeg(const QSize& size, const QColor& color)
{
    return TestImages::encoded(filled(size, color), "JPG", 90);
}

// Whether the allocator gives a block of `bytes` a mapping of its own: the mapped blocks it counts, before
// and while the block is held.
bool mappedOnItsOwn(std::size_t bytes)
{
#if defined(__GLIBC__)
    // Called through pointers the compiler cannot see through: an optimised build would otherwise drop the
    // allocation, whose block nothing reads, and every block would look unmapped.
    void* (*volatile allocate)(std::size_t) = std::malloc;
    void (*volatile release)(void*) = std::free;
    const std::size_t before = mallinfo2().hblks;
    void* block = allocate(bytes);
    // Written, so that the block is not left out.
    std::memset(block, 1, bytes);
    const std::size_t during = mallinfo2().hblks;
    release(block);
    return during > before;
#else
    Q_UNUSED(bytes);
    return false;
#endif
}

// The square of a request detail's photo, in device-independent pixels.
constexpr int kDetailSquare = 74;
// This program again, as the app started afresh: opens a detail of the photos at these addresses.
constexpr char kOpenDetailOption[] = "--open-detail";

// A detail of many photos, all asked for at once, and shown once every square has its picture; false when one
// did not come.
bool openDetail(const QList<QUrl>& urls)
{
    ImageLoader& loader = ImageLoader::shared();
    std::vector<std::unique_ptr<QPushButton>> squares;
    for (const QUrl& url : urls) {
        squares.push_back(std::make_unique<QPushButton>());
        squares.back()->resize(kDetailSquare, kDetailSquare);
        loader.setImage(squares.back().get(), url, "defaultImg");
    }
    const QSize shown = QSize(kDetailSquare, kDetailSquare) * squares.front()->devicePixelRatioF();
    return QTest::qWaitFor(
        [&] {
            return std::all_of(urls.begin(), urls.end(), [&](const QUrl& url) {
                return !loader.cachedImage(url, shown, Qt::IgnoreAspectRatio).isNull();
            });
        },
        kWaitMs);
}

// The restarted app's side: `--open-detail <cache limit MiB> <photos per detail> <address>...`. Opens the
// details one after another, each once the loader is idle after the one before (whatever it fetches after
// its pictures show), and stays until it is idle after the last; 0 when every picture showed.
int openDetailAfterRestart(const QStringList& arguments)
{
    BuildSettings::setOverride("ImageCacheLimitMiB", arguments.value(0));
    const int perDetail = arguments.value(1).toInt();
    QList<QUrl> urls;
    for (const QString& address : arguments.mid(2))
        urls << QUrl(address);
    if (urls.isEmpty() || perDetail <= 0)
        return 1;
    for (qsizetype first = 0; first < urls.size(); first += perDetail) {
        if (!openDetail(urls.mid(first, perDetail)))
            return 1;
        if (!QTest::qWaitFor([] { return ImageLoader::shared().isIdle(); }, kWaitMs))
            return 2;
    }
    return 0;
}

// This program again, as a process that has decoded nothing yet: decodes the images at these addresses.
constexpr char kDecodeOption[] = "--decode";

// `--decode <address>...`: loads each full image, then prints the image-format plugins the process has
// loaded, one a line; 0 when every image decoded.
int decodeInAFreshProcess(const QStringList& addresses)
{
    for (const QString& address : addresses) {
        bool done = false;
        QImage image;
        QObject context;
        ImageLoader::shared().load(QUrl(address), &context, [&](const QImage& loaded) {
            done = true;
            image = loaded;
        });
        if (!QTest::qWaitFor([&] { return done; }, kWaitMs) || image.isNull())
            return 1;
    }
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 2;
    QSet<QByteArray> plugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/"))
            plugins.insert(line.mid(line.lastIndexOf('/') + 1));
    }
    for (const QByteArray& plugin : std::as_const(plugins))
        std::printf("%s\n", plugin.constData());
    return 0;
}

// Starts this program again with `arguments`, on this process's folders (the cache's among them): without
// the test's id it makes no folders of its own.
void startThisProgram(QProcess& process, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("KESTRUNE_TEST_ID"));
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), arguments);
}

// The files the image disk cache keeps, in its folder and the folders in it.
QFileInfoList keptFiles()
{
    QFileInfoList files;
    QDirIterator it(ImageLoader::shared().diskCacheDirectory(), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files << it.fileInfo();
    }
    return files;
}

// The file the image disk cache keeps that holds these bytes as downloaded; empty when none does.
QString keptFileOf(const QByteArray& bytes)
{
    for (const QFileInfo& info : keptFiles()) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly) && file.readAll().endsWith(bytes))
            return info.filePath();
    }
    return {};
}

QColor centreColour(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}
} // namespace

class TestImageLoader : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FixtureServer> m_server;
    ImageLoader& loader() { return ImageLoader::shared(); }

    // Loads through the loader as any caller would; the image (null on failure) or a time-out failure.
    QImage loadAndWait(const QUrl& url, bool* answered = nullptr)
    {
        bool done = false;
        QImage result;
        QObject context;
        loader().load(url, &context, [&](const QImage& image) {
            done = true;
            result = image;
        });
        const bool ok = QTest::qWaitFor([&] { return done; }, kWaitMs);
        if (answered)
            *answered = ok;
        return result;
    }

    // This program again, as the app started afresh on the same folders: opens details of `perDetail` of the
    // photos at `urls` each, one after another; true when every picture showed.
    static bool openDetailsAfterRestart(double limitMiB, int perDetail, const QList<QUrl>& urls)
    {
        QProcess restarted;
        restarted.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList arguments{QString::fromLatin1(kOpenDetailOption), QString::number(limitMiB),
                              QString::number(perDetail)};
        for (const QUrl& url : urls)
            arguments << url.toString();
        startThisProgram(restarted, arguments);
        return restarted.waitForFinished(TestWaits::kSlowLimitMs) &&
               restarted.exitStatus() == QProcess::NormalExit && restarted.exitCode() == 0;
    }

    static std::unique_ptr<QLabel> makeLabel()
    {
        auto label = std::make_unique<QLabel>();
        label->resize(80, 40);
        return label;
    }

private slots:
    void init()
    {
        m_server = std::make_unique<FixtureServer>();
        loader().setTimeout(kWaitMs);
        loader().clearMemoryCache();
        loader().clearDiskCache();
    }
    void cleanup()
    {
        // The loader's threads read the build settings (its limits): a test may return before the disk
        // copy of its last download is written, so they are put back only once the loader is idle.
        const bool idle = QTest::qWaitFor([this] { return loader().isIdle(); }, kWaitMs);
        m_server.reset();
        BuildSettings::clearOverrides();
        QVERIFY2(idle, "the image loader still had work when the test ended");
    }

    void loadSetsTheLabelAndCachesInMemoryThenOnDisk()
    {
        const QByteArray bytes = TestImages::filledPng({40, 20}, Qt::red);
        m_server->serveStatic("images/red.png", bytes, "image/png");
        const QUrl url = m_server->url("images/red.png");

        auto label = makeLabel();
        loader().setImage(label.get(), url, "defaultImg");
        // The placeholder shows at once.
        const qint64 placeholderKey = label->pixmap().cacheKey();
        QVERIFY(!label->pixmap().isNull());
        QTRY_COMPARE_WITH_TIMEOUT(centreColour(label->pixmap()), QColor(Qt::red), kWaitMs);
        QVERIFY(label->pixmap().cacheKey() != placeholderKey);
        // Stretched to the label.
        QCOMPARE(label->pixmap().deviceIndependentSize().toSize(), QSize(80, 40));
        QCOMPARE(m_server->requestCount("images/red.png"), 1);

        // The memory cache answers at once, with no request.
        auto second = makeLabel();
        loader().setImage(second.get(), url, "defaultImg");
        QCOMPARE(centreColour(second->pixmap()), QColor(Qt::red));
        QCOMPARE(loadAndWait(url).size(), QSize(40, 20));
        QCOMPARE(m_server->requestCount("images/red.png"), 1);

        // The disk cache holds the bytes as downloaded (after the cache's own header), written as they came,
        // and answers once memory is cleared.
        const QDir cacheDir(loader().diskCacheDirectory());
        const QFileInfoList files = keptFiles();
        QCOMPARE(files.size(), 1);
        QFile file(files.first().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith(bytes));
        // The user's own: others can neither list nor read what the user looked at.
        QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        for (QString folder = files.first().path(); folder.startsWith(cacheDir.path());
             folder = QFileInfo(folder).path()) {
            QCOMPARE(QFile::permissions(folder) &
                         ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        loader().clearMemoryCache();
        const QImage fromDisk = loadAndWait(url);
        QCOMPARE(fromDisk.size(), QSize(40, 20));
        QCOMPARE(fromDisk.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(m_server->requestCount("images/red.png"), 1);
        loader().clearMemoryCache();
        QCOMPARE(loader().cachedImage(url).size(), QSize(40, 20));

        // With both caches gone it is fetched again.
        loader().clearMemoryCache();
        loader().clearDiskCache();
        QVERIFY(loader().cachedImage(url).isNull());
        QCOMPARE(loadAndWait(url).size(), QSize(40, 20));
        QCOMPARE(m_server->requestCount("images/red.png"), 2);
    }

    void aspectFitKeepsProportions()
    {
        m_server->serveStatic("wide.png", TestImages::filledPng({40, 10}, Qt::blue), "image/png");
        auto label = makeLabel();
        loader().setImage(label.get(), m_server->url("wide.png"), "defaultImg", ImageLoader::Mode::AspectFit);
        QTRY_COMPARE_WITH_TIMEOUT(centreColour(label->pixmap()), QColor(Qt::blue), kWaitMs);
        QCOMPARE(label->pixmap().deviceIndependentSize().toSize(), QSize(80, 20));
        QVERIFY(!label->hasScaledContents());
    }

    void buttonShowsPlaceholderThenImage()
    {
        m_server->setReply(
            "b.png", FixtureReply::bytes(TestImages::filledPng({10, 10}, Qt::green), "image/png").hanging());
        QPushButton button;
        button.resize(60, 30);
        loader().setImage(&button, m_server->url("b.png"), "defaultImg");
        QVERIFY(!button.icon().isNull());
        const QImage placeholder = button.icon().pixmap(button.iconSize()).toImage();
        QVERIFY(m_server->waitForRequests(1));
        m_server->releaseHung();
        QTRY_VERIFY_WITH_TIMEOUT(button.icon().pixmap(button.iconSize()).toImage() != placeholder, kWaitMs);
        QCOMPARE(button.iconSize(), QSize(60, 30));
        QCOMPARE(centreColour(button.icon().pixmap(button.iconSize())), QColor(Qt::green));
    }

    void failedDownloadKeepsThePlaceholder_data()
    {
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("404") << FixtureReply::text("not found", 404) << kWaitMs;
        // An error status with a picture as its body is still an error.
        QTest::newRow("500 with an image body")
            << FixtureReply::bytes(TestImages::filledPng({4, 4}, Qt::red), "image/png", 500) << kWaitMs;
        QTest::newRow("garbage body") << FixtureReply::bytes("not an image at all", "image/png") << kWaitMs;
        QTest::newRow("empty body") << FixtureReply::bytes({}, "image/png") << kWaitMs;
        QTest::newRow("dropped connection") << FixtureReply::dropped() << kWaitMs;
        QTest::newRow("transfer time-out")
            << FixtureReply::bytes(TestImages::filledPng({4, 4}, Qt::red), "image/png").hanging() << 150;
    }

    void failedDownloadKeepsThePlaceholder()
    {
        QFETCH(FixtureReply, reply);
        QFETCH(int, timeoutMs);
        m_server->setReply("bad.png", reply);
        loader().setTimeout(timeoutMs);
        const QUrl url = m_server->url("bad.png");

        auto label = makeLabel();
        loader().setImage(label.get(), url, "defaultImg");
        const qint64 placeholderKey = label->pixmap().cacheKey();
        QVERIFY(!label->pixmap().isNull());
        bool answered = false;
        QVERIFY(loadAndWait(url, &answered).isNull());
        QVERIFY(answered);
        QCoreApplication::processEvents();
        QCOMPARE(label->pixmap().cacheKey(), placeholderKey);
        QVERIFY(loader().cachedImage(url).isNull());
        QVERIFY(keptFiles().isEmpty());
        m_server->releaseHung();
    }

    void onlyHttpAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << "file://%1";
        QTest::newRow("ftp") << "ftp://127.0.0.1:%2/images/a.png";
        QTest::newRow("data") << "data:image/png;base64," +
                                     QString::fromLatin1(TestImages::filledPng({8, 8}, Qt::red).toBase64());
        QTest::newRow("no scheme") << "127.0.0.1:%2/images/a.png";
        QTest::newRow("relative") << "images/a.png";
        QTest::newRow("empty") << "";
        QTest::newRow("http without host") << "http:///images/a.png";
        // An empty photo path joined to the server's base names no file.
        QTest::newRow("server root") << "http://127.0.0.1:%2/";
        QTest::newRow("server root without slash") << "http://127.0.0.1:%2";
        QTest::newRow("folder") << "http://127.0.0.1:%2/upload/";
    }

    void onlyHttpAddressesAreFetched()
    {
        QFETCH(QString, address);
        QTemporaryDir dir;
        const QString localFile = dir.filePath("a.png");
        QFile f(localFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(TestImages::filledPng({8, 8}, Qt::red));
        f.close();
        m_server->setDefaultReply(FixtureReply::bytes(TestImages::filledPng({8, 8}, Qt::red), "image/png"));
        const QUrl url(
            QString(address).replace("%1", localFile).replace("%2", QString::number(m_server->port())));

        auto label = makeLabel();
        loader().setImage(label.get(), url, "defaultImg");
        const qint64 placeholderKey = label->pixmap().cacheKey();
        bool answered = false;
        QVERIFY(loadAndWait(url, &answered).isNull());
        QVERIFY(answered);
        QCoreApplication::processEvents();
        QCOMPARE(label->pixmap().cacheKey(), placeholderKey);
        QVERIFY(loader().cachedImage(url).isNull());
        QCOMPARE(m_server->requestCount(), 0);
    }

    void downloadsAreBounded_data()
    {
        QTest::addColumn<QString>("serve");
        QTest::addColumn<QString>("sizeLimitMiB");
        QTest::addColumn<QString>("timeLimitSeconds");
        QTest::addColumn<bool>("shown");
        // About 120 KB against a limit of 0.1 MiB (105 KB) or 0.2 MiB.
        QTest::newRow("within the limits") << "plain"
                                           << "0.2"
                                           << "60" << true;
        QTest::newRow("larger than the limit") << "plain"
                                               << "0.1"
                                               << "60" << false;
        QTest::newRow("larger, chunked") << "chunked"
                                         << "0.1"
                                         << "60" << false;
        QTest::newRow("larger, close-delimited") << "closed"
                                                 << "0.1"
                                                 << "60" << false;
        // A trickle never trips the transfer time-out; the whole-request limit ends it.
        QTest::newRow("slower than the limit") << "slow"
                                               << "1"
                                               << "0.2" << false;
        QTest::newRow("slow within the limit") << "slow"
                                               << "1"
                                               << "60" << true;
        QTest::newRow("redirected on the server") << "same origin"
                                                  << "1"
                                                  << "60" << true;
        QTest::newRow("redirected to another host") << "elsewhere"
                                                    << "1"
                                                    << "60" << false;
    }
    void downloadsAreBounded()
    {
        QFETCH(QString, serve);
        QFETCH(QString, sizeLimitMiB);
        QFETCH(QString, timeLimitSeconds);
        QFETCH(bool, shown);
        BuildSettings::setOverride("ImageSizeLimitMiB", sizeLimitMiB);
        BuildSettings::setOverride("ImageRequestLimitSeconds", timeLimitSeconds);
        const QByteArray image = noisePng({200, 200});
        QVERIFY(image.size() > 110000 && image.size() < 200000);
        FixtureServer elsewhere;
        elsewhere.serveStatic("i.png", image, "image/png");
        const FixtureReply bytes = FixtureReply::bytes(image, "image/png");
        if (serve == "plain") {
            m_server->setReply("i.png", bytes);
        } else if (serve == "chunked") {
            m_server->setReply("i.png", bytes.streamed(image.size()));
        } else if (serve == "closed") {
            m_server->setReply("i.png", bytes.streamed(image.size(), 0, true));
        } else if (serve == "slow") {
            // The picture, then more of it a little later (a decoder reads to the picture's end).
            m_server->setReply("i.png", bytes.streamed(2 * image.size(), 400));
        } else if (serve == "same origin") {
            m_server->setReply("i.png", FixtureReply::text("", 302).withHeader("Location", "/moved/i.png"));
            m_server->serveStatic("moved/i.png", image, "image/png");
        } else {
            m_server->setReply("i.png", FixtureReply::text("", 302).withHeader(
                                            "Location", elsewhere.url("i.png").toEncoded()));
        }
        const QUrl url = m_server->url("i.png");
        auto label = makeLabel();
        loader().setImage(label.get(), url, "defaultImg");
        const qint64 placeholderKey = label->pixmap().cacheKey();
        bool answered = false;
        const QImage loaded = loadAndWait(url, &answered);
        QVERIFY(answered);
        QCOMPARE(loaded.isNull(), !shown);
        if (shown)
            QCOMPARE(loaded.size(), QSize(200, 200));
        QCoreApplication::processEvents();
        QCOMPARE(label->pixmap().cacheKey() != placeholderKey, shown);
        // Nothing refused is cached, and nothing was asked of another host.
        QCOMPARE(keptFiles().size(), shown ? 1 : 0);
        QCOMPARE(elsewhere.requestCount(), 0);
    }

    void thumbnailsDecodeAtTheirShownSize()
    {
        // A photo of 1600 × 1200 on a 74-point button is decoded at the button's pixels, not the file's;
        // asking for the full image gives the file's size.
        m_server->serveStatic("photo.jpg", jpeg({1600, 1200}, Qt::darkGreen), "image/jpeg");
        const QUrl url = m_server->url("photo.jpg");
        QPushButton button;
        button.resize(74, 74);
        loader().setImage(&button, url, "defaultImg");
        const QSize shown = QSize(74, 74) * button.devicePixelRatioF();
        QTRY_VERIFY_WITH_TIMEOUT(!loader().cachedImage(url, shown, Qt::IgnoreAspectRatio).isNull(), kWaitMs);
        QCOMPARE(loader().cachedImage(url, shown, Qt::IgnoreAspectRatio).size(), shown);

        QImage fitted;
        bool done = false;
        QObject context;
        loader().load(url, QSize(100, 100), Qt::KeepAspectRatio, &context, [&](const QImage& image) {
            fitted = image;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, kWaitMs);
        QCOMPARE(fitted.size(), QSize(100, 75));
        QCOMPARE(loadAndWait(url).size(), QSize(1600, 1200));
        // One download served every size.
        QCOMPARE(m_server->requestCount("photo.jpg"), 1);
    }

    // A download is on the disk by the time its picture shows (written as it came); another size, the full
    // image and the cached full image come from that file, never from a second fetch.
    void otherSizesComeFromTheDiskCopy()
    {
        const QByteArray bytes = jpeg({1600, 1200}, Qt::darkBlue);
        m_server->serveStatic("kept.jpg", bytes, "image/jpeg");
        const QUrl url = m_server->url("kept.jpg");
        QPushButton button;
        button.resize(74, 74);
        loader().setImage(&button, url, "defaultImg");
        const QSize shown = QSize(74, 74) * button.devicePixelRatioF();
        QTRY_VERIFY_WITH_TIMEOUT(!loader().cachedImage(url, shown, Qt::IgnoreAspectRatio).isNull(), kWaitMs);
        QVERIFY(!keptFileOf(bytes).isEmpty());

        QImage fitted;
        QObject context;
        loader().load(url, QSize(100, 100), Qt::KeepAspectRatio, &context,
                      [&](const QImage& image) { fitted = image; });
        QTRY_VERIFY_WITH_TIMEOUT(!fitted.isNull(), kWaitMs);
        QCOMPARE(fitted.size(), QSize(100, 75));
        QCOMPARE(loader().cachedImage(url).size(), QSize(1600, 1200));
        loader().clearMemoryCache();
        QCOMPARE(loadAndWait(url).size(), QSize(1600, 1200));
        QCOMPARE(m_server->requestCount("kept.jpg"), 1);
        QCOMPARE(keptFiles().size(), 1);
    }

    void fewDownloadsRunAtOnce()
    {
        // Many photos on one screen: a few transfers at a time, the rest start in order as those end.
        constexpr int kPhotos = ImageLoader::kMaxActive + 6;
        std::vector<std::unique_ptr<QLabel>> labels;
        for (int i = 0; i < kPhotos; ++i) {
            const QString path = QStringLiteral("many/%1.png").arg(i);
            m_server->setReply(
                path, FixtureReply::bytes(TestImages::filledPng({8, 8}, Qt::red), "image/png").hanging());
            labels.push_back(makeLabel());
            loader().setImage(labels.back().get(), m_server->url(path), "defaultImg");
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_server->hungCount(), ImageLoader::kMaxActive, kWaitMs);
        QCOMPARE(m_server->requestCount(), ImageLoader::kMaxActive);
        QCOMPARE(m_server->requestCount("many/0.png"), 1);
        QCOMPARE(m_server->requestCount(QStringLiteral("many/%1.png").arg(kPhotos - 1)), 0);
        // The rest start as those end, and every photo arrives.
        for (int i = ImageLoader::kMaxActive; i < kPhotos; ++i)
            m_server->setReply(QStringLiteral("many/%1.png").arg(i),
                               FixtureReply::bytes(TestImages::filledPng({8, 8}, Qt::red), "image/png"));
        m_server->releaseHung();
        for (const auto& label : labels)
            QTRY_COMPARE_WITH_TIMEOUT(centreColour(label->pixmap()), QColor(Qt::red), kWaitMs);
        QCOMPARE(m_server->requestCount(), kPhotos);
    }

    void concurrentLoadsShareOneTransfer()
    {
        m_server->setReply(
            "shared.png",
            FixtureReply::bytes(TestImages::filledPng({16, 16}, Qt::red), "image/png").hanging());
        const QUrl url = m_server->url("shared.png");
        auto a = makeLabel();
        auto b = makeLabel();
        QPushButton button;
        loader().setImage(a.get(), url, "defaultImg");
        loader().setImage(b.get(), url, "defaultImg", ImageLoader::Mode::AspectFit);
        loader().setImage(&button, url, "defaultImg");
        QVERIFY(m_server->waitForRequests(1));
        m_server->releaseHung();
        QTRY_COMPARE_WITH_TIMEOUT(centreColour(a->pixmap()), QColor(Qt::red), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(centreColour(b->pixmap()), QColor(Qt::red), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(centreColour(button.icon().pixmap(button.iconSize())), QColor(Qt::red),
                                  kWaitMs);
        QCOMPARE(m_server->requestCount(), 1);
    }

    void laterAddressOnTheSameLabelWins()
    {
        m_server->setReply(
            "slow.png",
            FixtureReply::bytes(TestImages::filledPng({8, 8}, Qt::red), "image/png").withDelay(300));
        m_server->serveStatic("fast.png", TestImages::filledPng({8, 8}, Qt::blue), "image/png");
        auto label = makeLabel();
        loader().setImage(label.get(), m_server->url("slow.png"), "defaultImg");
        loader().setImage(label.get(), m_server->url("fast.png"), "defaultImg");
        QTRY_COMPARE_WITH_TIMEOUT(centreColour(label->pixmap()), QColor(Qt::blue), kWaitMs);
        // The slow one arrives afterwards (and is cached) but does not replace the picture.
        QCOMPARE(loadAndWait(m_server->url("slow.png")).pixelColor(0, 0), QColor(Qt::red));
        QCoreApplication::processEvents();
        QCOMPARE(centreColour(label->pixmap()), QColor(Qt::blue));
    }

    void laterCachedAddressWinsOverAnEarlierDownload()
    {
        m_server->serveStatic("cached.png", TestImages::filledPng({8, 8}, Qt::blue), "image/png");
        // Cached at the size of the labels.
        auto primer = makeLabel();
        loader().setImage(primer.get(), m_server->url("cached.png"), "defaultImg");
        QTRY_COMPARE_WITH_TIMEOUT(centreColour(primer->pixmap()), QColor(Qt::blue), kWaitMs);
        m_server->setReply(
            "slow.png", FixtureReply::bytes(TestImages::filledPng({8, 8}, Qt::red), "image/png").hanging());
        auto label = makeLabel();
        loader().setImage(label.get(), m_server->url("slow.png"), "defaultImg");
        loader().setImage(label.get(), m_server->url("cached.png"), "defaultImg");
        QCOMPARE(centreColour(label->pixmap()), QColor(Qt::blue));
        QVERIFY(m_server->waitForRequestsTo("slow.png"));
        m_server->releaseHung();
        QVERIFY(!loadAndWait(m_server->url("slow.png")).isNull());
        QCoreApplication::processEvents();
        QCOMPARE(centreColour(label->pixmap()), QColor(Qt::blue));
    }

    void destroyedTargetsAreLeftAlone()
    {
        m_server->setReply(
            "late.png", FixtureReply::bytes(TestImages::filledPng({8, 8}, Qt::red), "image/png").hanging());
        const QUrl url = m_server->url("late.png");
        auto label = makeLabel();
        auto button = std::make_unique<QPushButton>();
        loader().setImage(label.get(), url, "defaultImg");
        loader().setImage(button.get(), url, "defaultImg");
        bool called = false;
        {
            QObject gone;
            loader().load(url, &gone, [&](const QImage&) { called = true; });
        }
        QVERIFY(m_server->waitForRequests(1));
        label.reset();
        button.reset();
        m_server->releaseHung();
        // Still downloaded and cached for the next screen.
        QCOMPARE(loadAndWait(url).pixelColor(0, 0), QColor(Qt::red));
        QVERIFY(!called);
    }

    // A damaged file of the disk cache (its header, or the picture after it) is dropped and the image fetched
    // again, and kept again.
    void damagedDiskFileIsFetchedAgain_data()
    {
        QTest::addColumn<bool>("headerKept");
        QTest::newRow("damaged header") << false;
        QTest::newRow("damaged picture") << true;
    }
    void damagedDiskFileIsFetchedAgain()
    {
        QFETCH(bool, headerKept);
        const QByteArray bytes = TestImages::filledPng({8, 8}, Qt::red);
        m_server->serveStatic("d.png", bytes, "image/png");
        const QUrl url = m_server->url("d.png");
        QVERIFY(!loadAndWait(url).isNull());
        const QString kept = keptFileOf(bytes);
        QVERIFY(!kept.isEmpty());
        QFile f(kept);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray header = headerKept ? f.readAll().chopped(bytes.size()) : QByteArray();
        QVERIFY(f.resize(0));
        f.write(header + QByteArray(bytes.size(), 'x'));
        f.close();
        loader().clearMemoryCache();
        QCOMPARE(loadAndWait(url).pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(m_server->requestCount("d.png"), 2);
        QTRY_VERIFY_WITH_TIMEOUT(loader().isIdle(), kWaitMs);
        QCOMPARE(keptFiles().size(), 1);
        QVERIFY(!keptFileOf(bytes).isEmpty());
    }

    // Each photo is on the disk as soon as it shows, while another transfer still runs: nothing waits for the
    // loader to be idle, and nothing is fetched again to be kept.
    void photosReachTheDiskAsTheyArrive()
    {
        m_server->setReply(
            "waiting/last.png",
            FixtureReply::bytes(TestImages::filledPng({8, 8}, Qt::red), "image/png").hanging());
        QObject context;
        QImage last;
        loader().load(m_server->url("waiting/last.png"), &context,
                      [&](const QImage& image) { last = image; });
        QVERIFY(m_server->waitForRequestsTo("waiting/last.png"));
        QList<QByteArray> photos;
        for (int i = 0; i < 4; ++i) {
            const QString path = QStringLiteral("waiting/%1.png").arg(i);
            photos << noisePng({360, 360}, quint32(i));
            m_server->serveStatic(path, photos.last(), "image/png");
            QCOMPARE(loadAndWait(m_server->url(path)).size(), QSize(360, 360));
            QVERIFY(!keptFileOf(photos.last()).isEmpty());
            QCOMPARE(keptFiles().size(), i + 1);
        }
        QCOMPARE(m_server->hungCount(), 1);
        QVERIFY(!loader().isIdle());
        m_server->releaseHung();
        QTRY_VERIFY_WITH_TIMEOUT(!last.isNull(), kWaitMs);
        QCOMPARE(keptFiles().size(), photos.size() + 1);
        // From the disk now, every one.
        loader().clearMemoryCache();
        for (int i = 0; i < photos.size(); ++i)
            QVERIFY(!loadAndWait(m_server->url(QStringLiteral("waiting/%1.png").arg(i))).isNull());
        QVERIFY(!loadAndWait(m_server->url("waiting/last.png")).isNull());
        QCOMPARE(m_server->requestCount(), photos.size() + 1);
    }

    // A detail of many photos, opened once until every one shows, and again in a process of its own on the
    // same folders (the app restarted: nothing in memory, only the disk): the first opening downloads each
    // photo once, the second only what the disk cache could not keep within its limit.
    void aSecondOpeningDownloadsOnlyWhatTheCacheCannotHold_data()
    {
        QTest::addColumn<double>("limitMiB");
        QTest::newRow("every photo within the limit") << 64.0;
        QTest::newRow("photos past the limit") << 8.0;
    }
    void aSecondOpeningDownloadsOnlyWhatTheCacheCannotHold()
    {
        QFETCH(double, limitMiB);
        BuildSettings::setOverride("ImageCacheLimitMiB", QString::number(limitMiB));
        constexpr int kPhotos = 16;
        QList<QUrl> urls;
        qint64 total = 0;
        qint64 largest = 0;
        for (int i = 0; i < kPhotos; ++i) {
            const QByteArray file = noisePng({640 + i, 640});
            total += file.size();
            largest = std::max<qint64>(largest, file.size());
            const QString path = QStringLiteral("detail/%1.png").arg(i);
            m_server->serveStatic(path, file, "image/png");
            urls << m_server->url(path);
        }
        const qint64 limit = qint64(limitMiB * 1024 * 1024);
        const auto fetches = [&] {
            int count = 0;
            for (int i = 0; i < kPhotos; ++i)
                count += m_server->requestCount(QStringLiteral("detail/%1.png").arg(i));
            return count;
        };
        QVERIFY(openDetail(urls));
        QTRY_VERIFY_WITH_TIMEOUT(loader().isIdle(), kWaitMs);
        const QFileInfoList kept = keptFiles();
        qint64 keptBytes = 0;
        for (const QFileInfo& file : kept)
            keptBytes += file.size();
        QVERIFY2(keptBytes <= limit, qPrintable(QString::number(keptBytes)));
        if (total <= limit)
            QCOMPARE(kept.size(), kPhotos);
        else // Full, to within one photo.
            QVERIFY2(keptBytes > limit - largest, qPrintable(QString::number(keptBytes)));
        const int first = fetches();
        QCOMPARE(first, kPhotos);

        QVERIFY(openDetailsAfterRestart(limitMiB, kPhotos, urls));
        QCOMPARE(fetches() - first, kPhotos - int(kept.size()));
    }

    // Requests of many photos opened one after another, as the user opens them, with a folder that holds
    // three quarters of one (and more than a few photos): the first opening downloads each photo once; after
    // a quit and a restart the same request downloads only what the folder could not hold; after two more
    // requests of new photos the folder holds the photos of the last one, as many as fit, and none of the
    // first.
    void theRequestOpenedLastKeepsItsPhotos()
    {
        constexpr double kLimitMiB = 6;
        constexpr qint64 kLimit = qint64(kLimitMiB * 1024 * 1024);
        constexpr int kPhotos = 200;
        // Three requests (a, b, c) of distinct photos of about 40 KB each, 8 MB a request.
        const QStringList requests{"a", "b", "c"};
        QHash<QString, QByteArray> bytes;
        // Made on a thread of their own, whose heap they are freed to: thousands of blocks freed on the main
        // thread's heap would leave holes there that the allocator test's blocks then come from.
        std::thread maker([&] {
            for (qsizetype r = 0; r < requests.size(); ++r) {
                for (int i = 0; i < kPhotos; ++i)
                    bytes.insert(QStringLiteral("%1/%2.png").arg(requests.at(r)).arg(i),
                                 noisePng({120, 110}, quint32(r * kPhotos + i)));
            }
        });
        maker.join();
        QHash<QByteArray, QString> photoByTail; // the end of a photo's file, which a kept file ends with
        QHash<QString, QList<QUrl>> urls;
        qint64 largest = 0;
        for (const QString& request : requests) {
            for (int i = 0; i < kPhotos; ++i) {
                const QString path = QStringLiteral("%1/%2.png").arg(request).arg(i);
                const QByteArray file = bytes.value(path);
                m_server->serveStatic(path, file, "image/png");
                urls[request] << m_server->url(path);
                photoByTail.insert(file.right(64), path);
                largest = std::max<qint64>(largest, file.size());
            }
        }
        QCOMPARE(photoByTail.size(), requests.size() * kPhotos);
        const auto fetches = [&](const QString& request) {
            int count = 0;
            for (int i = 0; i < kPhotos; ++i)
                count += m_server->requestCount(QStringLiteral("%1/%2.png").arg(request).arg(i));
            return count;
        };
        // The photos the folder holds, by path (an unknown file counts as "?").
        const auto kept = [&](qint64* keptBytes) {
            QStringList paths;
            *keptBytes = 0;
            QDirIterator files(loader().diskCacheDirectory(), QDir::Files | QDir::Hidden,
                               QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                *keptBytes += file.size();
                const QByteArray content = file.readAll();
                const QString path = photoByTail.value(content.right(64), QStringLiteral("?"));
                paths << (content.endsWith(bytes.value(path)) ? path : QStringLiteral("?"));
            }
            return paths;
        };

        BuildSettings::setOverride("ImageCacheLimitMiB", QString::number(kLimitMiB));
        QVERIFY(openDetail(urls["a"]));
        QTRY_VERIFY_WITH_TIMEOUT(loader().isIdle(), kWaitMs);
        QCOMPARE(fetches("a"), kPhotos);
        qint64 keptBytes = 0;
        const QStringList first = kept(&keptBytes);
        QVERIFY2(keptBytes <= kLimit && keptBytes > kLimit - largest, qPrintable(QString::number(keptBytes)));
        QVERIFY(std::all_of(first.begin(), first.end(), [](const QString& p) { return p.startsWith("a/"); }));

        QVERIFY(openDetailsAfterRestart(kLimitMiB, kPhotos, urls["a"]));
        QCOMPARE(fetches("a"), 2 * kPhotos - int(first.size()));

        QVERIFY(openDetailsAfterRestart(kLimitMiB, kPhotos, urls["b"] + urls["c"]));
        QCOMPARE(fetches("b"), kPhotos);
        QCOMPARE(fetches("c"), kPhotos);
        const QStringList last = kept(&keptBytes);
        QVERIFY2(keptBytes <= kLimit && keptBytes > kLimit - largest, qPrintable(QString::number(keptBytes)));
        QVERIFY2(std::all_of(last.begin(), last.end(), [](const QString& p) { return p.startsWith("c/"); }),
                 qPrintable(last.join(' ')));
    }

    // What earlier runs left in the cache's folder goes when the next run opens the cache: a file of the
    // former layout (one per address, named by its digest) and a body that was arriving when a run was killed.
    void leftoversOfEarlierRunsGo()
    {
        const QByteArray bytes = TestImages::filledPng({8, 8}, Qt::red);
        m_server->serveStatic("next.png", bytes, "image/png");
        // A run of this process has made the folders already.
        QVERIFY(!loadAndWait(m_server->url("next.png")).isNull());
        const QDir cacheDir(loader().diskCacheDirectory());
        const QStringList leftovers{cacheDir.filePath(QString(64, QLatin1Char('a'))),
                                    cacheDir.filePath(QStringLiteral("prepared/Ab3dEf.d"))};
        for (const QString& path : leftovers) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
            file.write(bytes);
        }
        QVERIFY(openDetailsAfterRestart(256, 1, {m_server->url("next.png")}));
        for (const QString& path : leftovers)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        QCOMPARE(keptFiles().size(), 1);
        QVERIFY(!keptFileOf(bytes).isEmpty());
        QCOMPARE(m_server->requestCount("next.png"), 1);
    }

    // A reader left to find an image's format itself loads every installed format plugin (and their
    // libraries) to ask it first; the loader names the format from the bytes, so a process that has shown a
    // PNG holds no plugin, and one that has shown a JPEG the JPEG one alone.
    void decodingLoadsOnlyTheImagesOwnFormatPlugin_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("plugins");
        QTest::newRow("PNG") << TestImages::filledPng({40, 20}, Qt::red) << QStringList();
        QTest::newRow("JPEG") << jpeg({40, 20}, Qt::red) << QStringList{"libqjpeg.so"};
    }
    void decodingLoadsOnlyTheImagesOwnFormatPlugin()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, plugins);
        m_server->serveStatic("format/image", bytes, "application/octet-stream");
        QProcess fresh;
        fresh.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        startThisProgram(fresh,
                         {QString::fromLatin1(kDecodeOption), m_server->url("format/image").toString()});
        QVERIFY(fresh.waitForFinished(2 * kWaitMs));
        QCOMPARE(fresh.exitStatus(), QProcess::NormalExit);
        QCOMPARE(fresh.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(fresh.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), plugins);
    }

    // What Application chose holds after image work, whoever did it: a block between glibc's own starting
    // threshold (128 KiB) and the application's (1 MiB) comes from a heap, a larger one has a mapping of its
    // own; while images load, photo-sized blocks come from a heap too.
    void imageWorkLeavesTheApplicationsAllocatorLimits_data()
    {
        QTest::addColumn<bool>("whileLoading");
        QTest::addColumn<int>("blockKiB");
        QTest::addColumn<bool>("mapped");
        QTest::newRow("256 KiB after loading") << false << 256 << false;
        QTest::newRow("768 KiB after loading") << false << 768 << false;
        QTest::newRow("4 MiB after loading") << false << 4096 << true;
        QTest::newRow("4 MiB while loading") << true << 4096 << false;
    }
    void imageWorkLeavesTheApplicationsAllocatorLimits()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
        QSKIP("glibc's own allocator only");
#endif
        QFETCH(bool, whileLoading);
        QFETCH(int, blockKiB);
        QFETCH(bool, mapped);
        Application::installAllocatorLimits();
        const QByteArray bytes = noisePng({720, 720});
        std::vector<std::unique_ptr<QLabel>> labels;
        for (int i = 0; i < 6; ++i) {
            const QString path = QStringLiteral("limits/%1.png").arg(i);
            m_server->serveStatic(path, bytes, "image/png");
            labels.push_back(makeLabel());
            loader().setImage(labels.back().get(), m_server->url(path), "defaultImg");
        }
        m_server->setReply(
            "limits/held.png",
            FixtureReply::bytes(TestImages::filledPng({8, 8}, Qt::red), "image/png").hanging());
        if (whileLoading)
            loader().setImage(labels.front().get(), m_server->url("limits/held.png"), "defaultImg");
        for (int i = whileLoading ? 1 : 0; i < int(labels.size()); ++i) {
            const QSize shown = labels.at(i)->size() * labels.at(i)->devicePixelRatioF();
            QTRY_VERIFY_WITH_TIMEOUT(!loader()
                                          .cachedImage(m_server->url(QStringLiteral("limits/%1.png").arg(i)),
                                                       shown, Qt::IgnoreAspectRatio)
                                          .isNull(),
                                     kWaitMs);
        }
        if (whileLoading) {
            QVERIFY(m_server->waitForRequestsTo("limits/held.png"));
            QVERIFY(Application::imageWorkInProgress());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(loader().isIdle() && !Application::imageWorkInProgress(), kWaitMs);
        }
        QCOMPARE(mappedOnItsOwn(std::size_t(blockKiB) * 1024), mapped);
        m_server->releaseHung();
    }

    void theDiskCacheKeepsWithinItsLimit()
    {
        // "ImageCacheLimitMiB" bounds the folder: past it the files unused the longest go, and a file read
        // back from the disk counts as used.
        BuildSettings::setOverride("ImageCacheLimitMiB", "1");
        QList<QByteArray> images;
        QList<QUrl> urls;
        // Nine files of about 120 KB: the ninth takes the folder past 1 MiB.
        for (int i = 0; i < 9; ++i) {
            images << noisePng({200 + i, 200});
            const QString path = QStringLiteral("kept/%1.png").arg(i);
            m_server->serveStatic(path, images.last(), "image/png");
            urls << m_server->url(path);
        }
        const auto fileOf = [&](int i) {
            return keptFileOf(images.at(i));
        };
        const auto folderBytes = [&] {
            qint64 total = 0;
            for (const QFileInfo& info : keptFiles())
                total += info.size();
            return total;
        };
        // Six files, made to look an hour old.
        for (int i = 0; i < 6; ++i)
            QVERIFY(!loadAndWait(urls.at(i)).isNull());
        const QDateTime hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
        for (int i = 0; i < 6; ++i) {
            QFile file(fileOf(i));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(hourAgo.addSecs(i), QFileDevice::FileModificationTime));
        }
        // The first is looked at again, from the disk.
        loader().clearMemoryCache();
        QVERIFY(!loadAndWait(urls.at(0)).isNull());
        QCOMPARE(m_server->requestCount("kept/0.png"), 1);
        QVERIFY(QFileInfo(fileOf(0)).lastModified() > hourAgo.addSecs(60));

        for (int i = 6; i < urls.size(); ++i) {
            QVERIFY(!loadAndWait(urls.at(i)).isNull());
            QVERIFY(folderBytes() <= 1024 * 1024);
        }
        QVERIFY(!fileOf(0).isEmpty());
        QVERIFY(fileOf(1).isEmpty());
        QVERIFY(!fileOf(urls.size() - 1).isEmpty());
    }

    void largeImageDecodes()
    {
        m_server->serveStatic("big.png", TestImages::filledPng({2400, 1600}, Qt::darkCyan), "image/png");
        auto label = makeLabel();
        loader().setImage(label.get(), m_server->url("big.png"), "defaultImg");
        QTRY_COMPARE_WITH_TIMEOUT(centreColour(label->pixmap()), QColor(Qt::darkCyan), kWaitMs);
        QCOMPARE(loader().cachedImage(m_server->url("big.png")).size(), QSize(2400, 1600));
    }

    void noPlaceholderClearsAnEarlierPicture()
    {
        m_server->serveStatic("p.png", TestImages::filledPng({8, 8}, Qt::red), "image/png");
        auto label = makeLabel();
        loader().setImage(label.get(), m_server->url("p.png"));
        QTRY_VERIFY_WITH_TIMEOUT(!label->pixmap().isNull(), kWaitMs);
        m_server->setReply("never.png", FixtureReply::text("", 404));
        loader().setImage(label.get(), m_server->url("never.png"));
        QVERIFY(label->pixmap().isNull());
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc > 1 && std::strcmp(argv[1], kOpenDetailOption) == 0)
        return openDetailAfterRestart(QCoreApplication::arguments().mid(2));
    if (argc > 1 && std::strcmp(argv[1], kDecodeOption) == 0)
        return decodeInAFreshProcess(QCoreApplication::arguments().mid(2));
    TestImageLoader test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_imageloader.moc"
