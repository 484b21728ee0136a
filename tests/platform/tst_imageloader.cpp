#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/ImageLoader.h"
#include "platform/Images.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TestImages.h"

#include <QDir>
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

// A picture that does not compress: its file is about its pixels' size.
QByteArray noisePng(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, random.generate());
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

// The restarted app's side: `--open-detail <cache limit MiB> <address>...`. Opens the detail and stays until
// the loader is idle (the disk copies too, whatever they fetch); 0 when every picture showed.
int openDetailAfterRestart(const QStringList& arguments)
{
    BuildSettings::setOverride("ImageCacheLimitMiB", arguments.value(0));
    QList<QUrl> urls;
    for (const QString& address : arguments.mid(1))
        urls << QUrl(address);
    if (urls.isEmpty() || !openDetail(urls))
        return 1;
    return QTest::qWaitFor([] { return ImageLoader::shared().isIdle(); }, kWaitMs) ? 0 : 2;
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
        loader().setDiskGateLimit(ImageLoader::kDiskGateLimitMs);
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

        // The disk cache holds the bytes as downloaded and answers once memory is cleared.
        loader().waitForDiskCache();
        const QDir cacheDir(loader().diskCacheDirectory());
        const QStringList files = cacheDir.entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(cacheDir.filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        // The user's own: others can neither list nor read what the user looked at.
        QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(QFile::permissions(cacheDir.path()) &
                     ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
        loader().waitForDiskCache();
        QVERIFY(QDir(loader().diskCacheDirectory()).entryList(QDir::Files).isEmpty());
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
        loader().waitForDiskCache();
        QCOMPARE(QDir(loader().diskCacheDirectory()).entryList(QDir::Files).size(), shown ? 1 : 0);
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

    // The disk copy is written on a thread of its own after the picture shows; a slow disk can keep it
    // waiting. Meanwhile another size, the full image and the cached full image come from the download.
    void otherSizesComeFromTheDownloadWhileItsDiskCopyWaits()
    {
        m_server->serveStatic("held.jpg", jpeg({1600, 1200}, Qt::darkBlue), "image/jpeg");
        const QUrl url = m_server->url("held.jpg");
        loader().holdDiskCache(true);
        QPushButton button;
        button.resize(74, 74);
        loader().setImage(&button, url, "defaultImg");
        const QSize shown = QSize(74, 74) * button.devicePixelRatioF();
        QTRY_VERIFY_WITH_TIMEOUT(!loader().cachedImage(url, shown, Qt::IgnoreAspectRatio).isNull(), kWaitMs);
        QVERIFY(QDir(loader().diskCacheDirectory()).entryList(QDir::Files).isEmpty());

        QImage fitted;
        QObject context;
        loader().load(url, QSize(100, 100), Qt::KeepAspectRatio, &context,
                      [&](const QImage& image) { fitted = image; });
        QTRY_VERIFY_WITH_TIMEOUT(!fitted.isNull(), kWaitMs);
        QCOMPARE(fitted.size(), QSize(100, 75));
        QCOMPARE(loader().cachedImage(url).size(), QSize(1600, 1200));
        loader().clearMemoryCache();
        QCOMPARE(loadAndWait(url).size(), QSize(1600, 1200));
        QCOMPARE(m_server->requestCount("held.jpg"), 1);

        loader().holdDiskCache(false);
        loader().waitForDiskCache();
        QCOMPARE(QDir(loader().diskCacheDirectory()).entryList(QDir::Files).size(), 1);
        // Written: the next start reads the disk copy, still without a fetch.
        loader().clearMemoryCache();
        QCOMPARE(loadAndWait(url).size(), QSize(1600, 1200));
        QCOMPARE(m_server->requestCount("held.jpg"), 1);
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

    void damagedDiskFileIsFetchedAgain()
    {
        m_server->serveStatic("d.png", TestImages::filledPng({8, 8}, Qt::red), "image/png");
        const QUrl url = m_server->url("d.png");
        QVERIFY(!loadAndWait(url).isNull());
        loader().waitForDiskCache();
        const QDir cacheDir(loader().diskCacheDirectory());
        const QString file = cacheDir.filePath(cacheDir.entryList(QDir::Files).value(0));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("broken");
        f.close();
        loader().clearMemoryCache();
        QCOMPARE(loadAndWait(url).pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(m_server->requestCount("d.png"), 2);
    }

    void aSlowDiskHoldsUpNoPicture()
    {
        // A disk that takes nothing while the pictures arrive: every picture still comes, and what waits
        // in memory for the disk stays bounded; the copies past it are owed, fetched again and written once
        // the disk takes them.
        const QByteArray bytes = noisePng({720, 720});
        QVERIFY(bytes.size() * 3 > ImageLoader::kDiskBacklogBytes);
        QList<QUrl> urls;
        const auto fetches = [&] {
            int count = 0;
            for (int i = 0; i < urls.size(); ++i)
                count += m_server->requestCount(QStringLiteral("slow/%1.png").arg(i));
            return count;
        };
        for (int i = 0; i < 4; ++i) {
            const QString path = QStringLiteral("slow/%1.png").arg(i);
            m_server->serveStatic(path, bytes, "image/png");
            urls << m_server->url(path);
        }
        loader().holdDiskCache(true);
        for (const QUrl& url : std::as_const(urls))
            QCOMPARE(loadAndWait(url).size(), QSize(720, 720));
        QCOMPARE(fetches(), urls.size());
        loader().holdDiskCache(false);
        loader().waitForDiskCache();

        const QDir cacheDir(loader().diskCacheDirectory());
        QCOMPARE(cacheDir.entryList(QDir::Files).size(), urls.size());
        // At most what the backlog held came from memory; the rest was fetched once more.
        const int again = fetches() - int(urls.size());
        QVERIFY2(again >= urls.size() - ImageLoader::kDiskBacklogBytes / bytes.size() - 1,
                 qPrintable(QString::number(again)));
        QVERIFY2(again < urls.size(), qPrintable(QString::number(again)));
        loader().clearMemoryCache();
        for (const QUrl& url : std::as_const(urls))
            QVERIFY(!loadAndWait(url).isNull());
        QCOMPARE(fetches(), urls.size() + again);
    }

    // While a photo still downloads the others' copies wait (within the backlog in memory, the rest owed),
    // and are all written once the last picture has come; a transfer that stalls keeps them waiting only
    // for the gate's limit after the last progress.
    void diskCopiesWaitWhileImagesLoad_data()
    {
        QTest::addColumn<int>("gateLimitMs");
        QTest::addColumn<bool>("writtenWhileStalled");
        QTest::newRow("the last photo comes within the limit") << 10 * kWaitMs << false;
        QTest::newRow("the last photo stalls past the limit") << 0 << true;
    }
    void diskCopiesWaitWhileImagesLoad()
    {
        QFETCH(int, gateLimitMs);
        QFETCH(bool, writtenWhileStalled);
        loader().setDiskGateLimit(gateLimitMs);
        m_server->setReply("waiting/last.png",
                           FixtureReply::bytes(TestImages::filledPng({8, 8}, Qt::red), "image/png").hanging());
        QObject context;
        QImage last;
        loader().load(m_server->url("waiting/last.png"), &context, [&](const QImage& image) { last = image; });
        QVERIFY(m_server->waitForRequestsTo("waiting/last.png"));
        const QByteArray bytes = noisePng({720, 720});
        QVERIFY(bytes.size() * 3 > ImageLoader::kDiskBacklogBytes);
        QList<QUrl> urls;
        for (int i = 0; i < 4; ++i) {
            const QString path = QStringLiteral("waiting/%1.png").arg(i);
            m_server->serveStatic(path, bytes, "image/png");
            urls << m_server->url(path);
            QCOMPARE(loadAndWait(urls.last()).size(), QSize(720, 720));
        }
        const QDir cacheDir(loader().diskCacheDirectory());
        if (writtenWhileStalled)
            QTRY_COMPARE_WITH_TIMEOUT(cacheDir.entryList(QDir::Files).size(), urls.size(), kWaitMs);
        else
            QVERIFY(cacheDir.entryList(QDir::Files).isEmpty());
        QCOMPARE(m_server->hungCount(), 1);
        QVERIFY(!loader().isIdle());

        m_server->releaseHung();
        QTRY_VERIFY_WITH_TIMEOUT(!last.isNull(), kWaitMs);
        // Idle: every copy, owed ones too, is written or given up.
        QTRY_VERIFY_WITH_TIMEOUT(loader().isIdle(), kWaitMs);
        QCOMPARE(cacheDir.entryList(QDir::Files).size(), urls.size() + 1);
        // From the disk now, every one.
        loader().clearMemoryCache();
        for (int i = 0; i < urls.size(); ++i) {
            const QString path = QStringLiteral("waiting/%1.png").arg(i);
            const int before = m_server->requestCount(path);
            QVERIFY(!loadAndWait(urls.at(i)).isNull());
            QCOMPARE(m_server->requestCount(path), before);
        }
        QVERIFY(!loadAndWait(m_server->url("waiting/last.png")).isNull());
        QCOMPARE(m_server->requestCount("waiting/last.png"), 1);
    }

    // A detail of many photos, opened once until every one shows and its copies are on the disk, and again
    // in a process of its own on the same folders (the app restarted: nothing in memory, nothing owed, only
    // the disk): the second opening, with what it writes to the disk afterwards, downloads only what the
    // disk cache could not keep within its limit.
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
        // Far more than waits in memory while the photos load.
        QVERIFY(total > 3 * ImageLoader::kDiskBacklogBytes);
        const auto fetches = [&] {
            int count = 0;
            for (int i = 0; i < kPhotos; ++i)
                count += m_server->requestCount(QStringLiteral("detail/%1.png").arg(i));
            return count;
        };
        QVERIFY(openDetail(urls));
        // The copies, owed ones too, are written after the pictures show.
        QTRY_VERIFY_WITH_TIMEOUT(loader().isIdle(), kWaitMs);
        const QDir cacheDir(loader().diskCacheDirectory());
        const QFileInfoList kept = cacheDir.entryInfoList(QDir::Files);
        qint64 keptBytes = 0;
        for (const QFileInfo& file : kept)
            keptBytes += file.size();
        QVERIFY2(keptBytes <= limit, qPrintable(QString::number(keptBytes)));
        if (total <= limit)
            QCOMPARE(kept.size(), kPhotos);
        else // Full, to within one photo.
            QVERIFY2(keptBytes > limit - largest, qPrintable(QString::number(keptBytes)));
        const int first = fetches();

        QProcess restarted;
        restarted.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList arguments{QString::fromLatin1(kOpenDetailOption), QString::number(limitMiB)};
        for (const QUrl& url : std::as_const(urls))
            arguments << url.toString();
        startThisProgram(restarted, arguments);
        QVERIFY(restarted.waitForFinished(2 * kWaitMs));
        QCOMPARE(restarted.exitStatus(), QProcess::NormalExit);
        QCOMPARE(restarted.exitCode(), 0);
        QCOMPARE(fetches() - first, kPhotos - int(kept.size()));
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
        m_server->setReply("limits/held.png",
                           FixtureReply::bytes(TestImages::filledPng({8, 8}, Qt::red), "image/png").hanging());
        if (whileLoading)
            loader().setImage(labels.front().get(), m_server->url("limits/held.png"), "defaultImg");
        for (int i = whileLoading ? 1 : 0; i < int(labels.size()); ++i) {
            const QSize shown = labels.at(i)->size() * labels.at(i)->devicePixelRatioF();
            QTRY_VERIFY_WITH_TIMEOUT(
                !loader()
                     .cachedImage(m_server->url(QStringLiteral("limits/%1.png").arg(i)), shown,
                                  Qt::IgnoreAspectRatio)
                     .isNull(),
                kWaitMs);
        }
        if (whileLoading) {
            QVERIFY(m_server->waitForRequestsTo("limits/held.png"));
            QVERIFY(Application::imageWorkInProgress());
        } else {
            loader().waitForDiskCache();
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
        const QDir cacheDir(loader().diskCacheDirectory());
        const auto fileOf = [&](int i) {
            for (const QString& name : cacheDir.entryList(QDir::Files)) {
                QFile file(cacheDir.filePath(name));
                if (file.open(QIODevice::ReadOnly) && file.readAll() == images.at(i))
                    return file.fileName();
            }
            return QString();
        };
        const auto folderBytes = [&] {
            qint64 total = 0;
            for (const QFileInfo& info : cacheDir.entryInfoList(QDir::Files | QDir::Hidden))
                total += info.size();
            return total;
        };
        // Six files, made to look an hour old.
        for (int i = 0; i < 6; ++i)
            QVERIFY(!loadAndWait(urls.at(i)).isNull());
        loader().waitForDiskCache();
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
            loader().waitForDiskCache();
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
