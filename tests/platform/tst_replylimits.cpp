#include "Common/FunctionManager.h"
#include "Common/net/NetDataManager.h"
#include "platform/BuildSettings.h"
#include "platform/ImageLoader.h"
#include "platform/SmsCodeService.h"
#include "tests/support/ProcessMemory.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

// Replies larger than the size limit, with no length given beforehand, on the roads the app's requests take
// (the server client's POSTs with each kind of body, the image loader's GETs, redirected or not): the client
// gives each up soon after the limit, holds about the limit meanwhile, has it back afterwards, and answers
// the next request. The server streams a gibibyte, generated as it goes.
namespace {
using Clock = std::chrono::steady_clock;
constexpr qint64 kMiB = 1024 * 1024;
constexpr int kWaitMs = TestWaits::kLimitMs;
constexpr int kAct = 1;

// What the process may hold above the reply limit while a reply grows: Qt's read-ahead (1 MiB on its network
// thread, as much again waiting for the main thread), the body's first 1 MiB step before it takes room for
// the whole limit, and what the allocators of the two threads keep of the pieces passed between them.
// Measured: 1 to 8 MiB.
constexpr qint64 kPeakMargin = 12 * kMiB;
// And for a gzip reply: Qt unpacks up to 10 MiB ahead of the reader, in blocks whose memory stays in the
// process beside the body, and holds the packed bytes waiting to be unpacked. Measured with the above: 12 to
// 17 MiB.
constexpr qint64 kUnpackingMargin = 12 * kMiB;
// What may stay allocated once a reply is dropped: nothing of the reply itself.
constexpr qint64 kReturnMargin = 2 * kMiB;
// What may stay resident besides: the allocator keeps what Qt's network thread freed at the top of that
// thread's heap, out of malloc_trim()'s reach, for its next allocations (the app's own threads hand theirs
// back once image work is over). Measured: up to 8 MiB, after it had read ahead of the image loader.
constexpr qint64 kResidentReturnMargin = 12 * kMiB;

// The most that the connection itself may hold between the server and the client: the largest TCP send
// buffer (the server's) and receive buffer (the client's) the kernel lets grow.
qint64 connectionBufferMax()
{
    qint64 total = 0;
    for (const char* name : {"/proc/sys/net/ipv4/tcp_wmem", "/proc/sys/net/ipv4/tcp_rmem"}) {
        QFile file(QString::fromLatin1(name));
        const qint64 max =
            file.open(QIODevice::ReadOnly) ? file.readAll().simplified().split(' ').value(2).toLongLong() : 0;
        total += max > 0 ? max : 6 * kMiB;
    }
    return total;
}

// gzip of `bytes`: the whole stream when `finish`, else a piece ended by a full flush, which holds no
// reference to what came before, so that the decoder may be given it again and again.
QByteArray gzipped(z_stream& stream, const QByteArray& bytes, bool finish)
{
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))) + 64, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, finish ? Z_FINISH : Z_FULL_FLUSH);
    out.truncate(out.size() - int(stream.avail_out));
    return out;
}
QByteArray gzipped(const QByteArray& bytes)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    const QByteArray out = gzipped(stream, bytes, true);
    deflateEnd(&stream);
    return out;
}
// A gzip stream's first piece (with the gzip header) and the piece that may follow it any number of times,
// each unpacking to `block`.
std::pair<QByteArray, QByteArray> gzipPieces(const QByteArray& block)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray first = gzipped(stream, block, false);
    QByteArray next = gzipped(stream, block, false);
    deflateEnd(&stream);
    return {first, next};
}

// `size` bytes of list rows as a server writes them, different enough that gzip packs them only about
// threefold (well inside Qt's own check of packing ratios).
QByteArray rows(qint64 size)
{
    QByteArray out;
    out.reserve(size + 128);
    quint32 seed = 12345;
    const auto next = [&seed] {
        return seed = seed * 1103515245u + 12345u;
    };
    while (out.size() < size) {
        out += R"({"ID":)" + QByteArray::number(next() % 10000000) + R"(,"Name":")" +
               QByteArray::number(next(), 36) + R"(","Phone":")" + QByteArray::number(next() % 100000000) +
               R"(","Addr":")" + QByteArray::number(qulonglong(next()) * next(), 36) + R"("},)";
    }
    out.truncate(size);
    return out;
}

QByteArray chunk(const QByteArray& bytes)
{
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

enum class Framing {
    Chunked,        // Transfer-Encoding: chunked
    CloseDelimited, // no length: the body ends when the server closes the connection
    GzipRows,       // chunked and gzip-packed (Qt unpacks it), rows packed about threefold
    GzipZeros,      // chunked and gzip-packed, zeros packed a thousandfold: small on the wire
};

// A server of the test's own at the socket level, each connection on a thread of its own, so that a
// reply streams as fast as the client takes it, and no faster. Every streamed reply unpacks to
// kStreamBytes, generated as it goes; a packed one is held open at its end until the client leaves, so
// that only the client ends it.
class StreamServer
{
public:
    static constexpr qint64 kStreamBytes = 1024 * kMiB;

    struct Received
    {
        QByteArray method;
        QByteArray path;
        QByteArray contentType;
    };

    StreamServer()
    {
        const QByteArray block = rows(kMiB);
        m_plainPiece = block.left(64 * 1024);
        m_chunkedPiece = chunk(m_plainPiece);
        const auto [rowsFirst, rowsNext] = gzipPieces(block);
        m_gzipRows = {chunk(rowsFirst), chunk(rowsNext)};
        const auto [zerosFirst, zerosNext] = gzipPieces(QByteArray(kMiB, '\0'));
        m_gzipZeros = {chunk(zerosFirst), chunk(zerosNext)};

        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~StreamServer()
    {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_acceptor.joinable())
            m_acceptor.join();
        ::close(m_listener);
        {
            std::lock_guard lock(m_mutex);
            for (int fd : m_open)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& connection : m_connections)
            connection.join();
    }

    bool isListening() const { return m_port != 0; }
    QString url(const QString& path = {}) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path);
    }

    // What the next requests get: a streamed reply, or a whole one. With `redirect`, a request to any
    // address but "/moved" is first sent there (307, on this server).
    void stream(Framing framing, bool redirect)
    {
        std::lock_guard lock(m_mutex);
        m_framing = framing;
        m_whole.reset();
        m_redirect = redirect;
    }
    void answer(const QByteArray& contentType, const QByteArray& body, const QByteArray& encoding = {})
    {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
                          "\r\nContent-Length: " + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n";
        if (!encoding.isEmpty())
            head += "Content-Encoding: " + encoding + "\r\n";
        std::lock_guard lock(m_mutex);
        m_whole = head + "\r\n" + body;
        m_redirect = false;
    }
    // The unpacked size past which passedLimitAt() is taken.
    void watch(qint64 limit) { m_watched = limit; }

    QList<Received> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    // Of the streamed reply: its unpacked bytes handed to the connection so far, when they first went past
    // the watched size, whether it went out to its end, whether the client left before that.
    qint64 sentBytes() const { return m_sent; }
    std::optional<Clock::time_point> passedLimitAt() const
    {
        const qint64 at = m_passedAt;
        return at ? std::optional(Clock::time_point(Clock::duration(at))) : std::nullopt;
    }
    bool ended() const { return m_ended; }
    bool clientLeft() const { return m_clientLeft; }

private:
    void acceptLoop()
    {
        while (!m_stopping) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            std::lock_guard lock(m_mutex);
            m_open.insert(fd);
            m_connections.emplace_back([this, fd] {
                serve(fd);
                std::lock_guard closing(m_mutex);
                m_open.erase(fd);
                ::close(fd);
            });
        }
    }

    static bool sendAll(int fd, const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // Sends one piece of a streamed body that unpacks to `unpacked` bytes.
    bool sendCounted(int fd, const QByteArray& bytes, qint64 unpacked)
    {
        if (!sendAll(fd, bytes)) {
            m_clientLeft = true;
            return false;
        }
        const qint64 sent = m_sent += unpacked;
        if (m_watched > 0 && sent > m_watched && m_passedAt == 0)
            m_passedAt = Clock::now().time_since_epoch().count();
        return true;
    }

    void serve(int fd)
    {
        QByteArray request;
        char buffer[64 * 1024];
        qsizetype headEnd = -1;
        while ((headEnd = request.indexOf("\r\n\r\n")) < 0) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, n);
        }
        const QList<QByteArray> lines = request.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        Received received{requestLine.value(0), requestLine.value(1), {}};
        qint64 length = 0;
        for (const QByteArray& line : lines) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            if (name == "content-length")
                length = line.mid(colon + 1).trimmed().toLongLong();
            else if (name == "content-type")
                received.contentType = line.mid(colon + 1).trimmed();
        }
        for (qint64 have = request.size() - headEnd - 4; have < length;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            have += n;
        }

        std::optional<QByteArray> whole;
        Framing framing = Framing::Chunked;
        bool redirect = false;
        {
            std::lock_guard lock(m_mutex);
            m_received.append(received);
            whole = m_whole;
            framing = m_framing;
            redirect = m_redirect && received.path != "/moved";
        }
        if (redirect) {
            sendAll(fd, "HTTP/1.1 307 Temporary Redirect\r\nLocation: /moved\r\nContent-Length: 0\r\n"
                        "Connection: close\r\n\r\n");
            return;
        }
        if (whole) {
            sendAll(fd, *whole);
            return;
        }

        m_sent = 0;
        m_passedAt = 0;
        m_ended = false;
        m_clientLeft = false;
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
        if (framing != Framing::CloseDelimited)
            head += "Transfer-Encoding: chunked\r\n";
        if (framing == Framing::GzipRows || framing == Framing::GzipZeros)
            head += "Content-Encoding: gzip\r\n";
        if (!sendAll(fd, head + "\r\n"))
            return;

        if (framing == Framing::Chunked || framing == Framing::CloseDelimited) {
            const bool chunked = framing == Framing::Chunked;
            const QByteArray start = R"({"isSuccess":1,"Data":[)";
            if (!sendCounted(fd, chunked ? chunk(start) : start, start.size()))
                return;
            while (m_sent < kStreamBytes) {
                if (!sendCounted(fd, chunked ? m_chunkedPiece : m_plainPiece, m_plainPiece.size()))
                    return;
            }
            const QByteArray end = "{}]}";
            m_ended = sendAll(fd, chunked ? chunk(end) + chunk({}) : end);
            return;
        }
        const auto& [first, next] = framing == Framing::GzipRows ? m_gzipRows : m_gzipZeros;
        if (!sendCounted(fd, first, kMiB))
            return;
        while (m_sent < kStreamBytes) {
            if (!sendCounted(fd, next, kMiB))
                return;
        }
        // The end is held back: the reply ends only when the client gives it up (closing the connection, or
        // resetting it when it leaves bytes unread) or the server stops.
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
        m_clientLeft = !m_stopping;
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;

    QByteArray m_plainPiece;
    QByteArray m_chunkedPiece;
    std::pair<QByteArray, QByteArray> m_gzipRows;
    std::pair<QByteArray, QByteArray> m_gzipZeros;

    mutable std::mutex m_mutex; // guards what follows, up to the counters
    std::set<int> m_open;
    QList<Received> m_received;
    Framing m_framing = Framing::Chunked;
    std::optional<QByteArray> m_whole;
    bool m_redirect = false;

    std::atomic<qint64> m_watched{0};
    std::atomic<qint64> m_sent{0};
    std::atomic<qint64> m_passedAt{0}; // steady clock ticks; 0 while not passed
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_clientLeft{false};
};

// How one request ended, and when.
struct Outcome
{
    int replies = 0;
    int noReplies = 0;
    QJsonObject reply;
    QImage image;
    Clock::time_point endedAt;

    bool ended() const { return replies + noReplies > 0; }
    void replied(const QJsonObject& r)
    {
        ++replies;
        reply = r;
        endedAt = Clock::now();
    }
    void noReply()
    {
        ++noReplies;
        endedAt = Clock::now();
    }
};

// The bytes allocated in the process (all threads' heaps and mapped blocks).
qint64 allocatedBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// Lets what was dropped go: deferred deletions, whatever Qt's threads hand back, and the freed memory the
// allocator keeps for reuse where it can let it go (a few MiB after a large reply, taken again by the next
// ones), so that what is measured is what the process uses.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    malloc_trim(0);
}
} // namespace

Q_DECLARE_METATYPE(Framing)

class TestReplyLimits : public QObject
{
    Q_OBJECT

    NetDataManager* net() { return NetDataManager::sharedInstance(); }

    // Sends a request the way its road does: "json", "form" and "multipart" through the server client (a POST
    // of that body kind), "image" through the image loader (a GET).
    void send(const QString& road, StreamServer& server, Outcome& outcome, const QString& image = {})
    {
        if (road == QLatin1String("image")) {
            ImageLoader::shared().load(QUrl(server.url(image)), this, [&outcome](const QImage& loaded) {
                outcome.image = loaded;
                if (loaded.isNull())
                    outcome.noReply();
                else
                    outcome.replied({});
            });
            return;
        }
        const auto callback = [&outcome](const QJsonObject& reply) {
            outcome.replied(reply);
        };
        CallbackRequest* request = nullptr;
        if (road == QLatin1String("json")) {
            request = net()->postData(R"({"Page":"1"})", kAct, {}, callback);
        } else {
            FormFields fields;
            fields.set(QStringLiteral("Page"), QStringLiteral("1"));
            QList<QByteArray> files;
            if (road == QLatin1String("multipart"))
                files.append(QByteArray(16 * 1024, 'p'));
            request = net()->postFileData(fields, kAct, {}, files, callback);
        }
        QVERIFY(request);
        request->setNoReplyBlock([&outcome] { outcome.noReply(); });
    }

    // A request of the road answered in full by the server.
    bool answered(const QString& road, StreamServer& server)
    {
        Outcome outcome;
        if (road == QLatin1String("image")) {
            QImage picture(24, 16, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            server.answer("image/png", png);
            static int serial = 0;
            send(road, server, outcome, QStringLiteral("small-%1.png").arg(++serial));
            return QTest::qWaitFor([&] { return outcome.ended(); }, kWaitMs) &&
                   outcome.image.size() == picture.size();
        }
        server.answer("application/json", R"({"isSuccess":1,"Result":"next"})");
        send(road, server, outcome);
        return QTest::qWaitFor([&] { return outcome.ended(); }, kWaitMs) &&
               outcome.reply.value(QStringLiteral("Result")).toString() == QLatin1String("next");
    }

private slots:
    void cleanup()
    {
        BuildSettings::clearOverrides();
        ImageLoader::shared().clearMemoryCache();
    }

    void cleanupTestCase()
    {
        NetDataManager::destroyInstance();
        FunctionManager::destroyInstance();
    }

    void largeRepliesAreGivenUpNearTheLimit_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<bool>("redirect");
        QTest::newRow("JSON, chunked") << "json" << Framing::Chunked << false;
        QTest::newRow("JSON, ended by closing") << "json" << Framing::CloseDelimited << false;
        QTest::newRow("JSON, gzip of rows") << "json" << Framing::GzipRows << false;
        // Qt's own check of packing ratios stops this one (at 10 MB unpacked), and Qt reads on after it.
        QTest::newRow("JSON, gzip of zeros") << "json" << Framing::GzipZeros << false;
        QTest::newRow("JSON, redirected, chunked") << "json" << Framing::Chunked << true;
        QTest::newRow("form, chunked") << "form" << Framing::Chunked << false;
        QTest::newRow("multipart, ended by closing") << "multipart" << Framing::CloseDelimited << false;
        QTest::newRow("image, chunked") << "image" << Framing::Chunked << false;
        QTest::newRow("image, redirected, ended by closing") << "image" << Framing::CloseDelimited << true;
    }
    void largeRepliesAreGivenUpNearTheLimit()
    {
        QFETCH(QString, road);
        QFETCH(Framing, framing);
        QFETCH(bool, redirect);
        const bool image = road == QLatin1String("image");
        const bool packed = framing == Framing::GzipRows || framing == Framing::GzipZeros;

        StreamServer server;
        QVERIFY(server.isListening());
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), server.url());
        // The limits the build sets: the server client's and the image loader's.
        const qint64 limit =
            image ? qint64(BuildSettings::value(QStringLiteral("ImageSizeLimitMiB")).toDouble() * kMiB)
                  : net()->maxReplyBytes();
        QVERIFY(limit > 0);
        server.watch(limit);
        // The road's channel and Qt's network thread are up before anything is measured.
        QVERIFY(answered(road, server));

        server.stream(framing, redirect);
        settle();
        const qint64 allocatedBefore = allocatedBytes();
        const qint64 before = statusBytes("VmRSS:");
        QVERIFY(before > 0);
        QVERIFY(resetPeak());
        // The main thread busy as a screen keeps it, so that bytes come faster than it reads them.
        QTimer busy;
        connect(&busy, &QTimer::timeout, this, [] { QThread::msleep(2); });
        busy.start(0);
        Outcome outcome;
        send(road, server, outcome, QStringLiteral("big.png"));
        QTRY_VERIFY_WITH_TIMEOUT(outcome.ended(), kWaitMs);
        busy.stop();
        const qint64 growth = statusBytes("VmHWM:") - before;

        // Given up soon after the limit: the server passed it, and the client took no more than the
        // connection's buffers hold besides. (How long that took is logged, not checked: the time depends on
        // the machine's load.)
        const std::optional<Clock::time_point> passed = server.passedLimitAt();
        QVERIFY(passed);
        qInfo(
            "held %lld MiB more at the peak; gave up %lld ms after the server passed the limit, which it "
            "went past by %lld MiB",
            growth / kMiB,
            qint64(std::chrono::duration_cast<std::chrono::milliseconds>(outcome.endedAt - *passed).count()),
            (server.sentBytes() - limit) / kMiB);
        if (packed) {
            // Zeros pack so well that the whole stream fits the connection's buffers; rows do not.
            if (framing == Framing::GzipRows)
                QVERIFY(server.sentBytes() < StreamServer::kStreamBytes / 4);
        } else {
            const qint64 after = server.sentBytes() - limit;
            QVERIFY2(after < connectionBufferMax() + 4 * kMiB,
                     qPrintable(QStringLiteral("%1 MiB sent after the limit").arg(after / kMiB)));
        }

        // The reply was given up: no reply, and the server never got to the end of it.
        QCOMPARE(outcome.replies, 0);
        QCOMPARE(outcome.noReplies, 1);
        QVERIFY(!server.ended());
        QTRY_VERIFY_WITH_TIMEOUT(server.clientLeft(), kWaitMs);
        // It went the road's way: its method and body kind, on each hop.
        const QList<StreamServer::Received> received = server.received();
        QCOMPARE(received.size(), redirect ? 3 : 2);
        const QByteArray method = image ? "GET" : "POST";
        const QByteArray type = road == QLatin1String("json")        ? "application/json"
                                : road == QLatin1String("form")      ? "application/x-www-form-urlencoded"
                                : road == QLatin1String("multipart") ? "multipart/form-data"
                                                                     : "";
        for (qsizetype i = 1; i < received.size(); ++i) {
            QCOMPARE(received[i].method, method);
            QVERIFY2(received[i].contentType.startsWith(type), received[i].contentType.constData());
        }
        if (redirect)
            QCOMPARE(received.last().path, QByteArray("/moved"));

#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer keeps freed blocks in its quarantine, so what the process holds says nothing of
        // what the reply held; the plain build checks it.
        Q_UNUSED(growth);
#else
        QVERIFY2(growth < limit + kPeakMargin + (packed ? kUnpackingMargin : 0),
                 qPrintable(QStringLiteral("grew by %1 MiB against a limit of %2 MiB")
                                .arg(growth / kMiB)
                                .arg(limit / kMiB)));
#endif

        // What the reply held is back once it is dropped: freed, and out of the process's memory.
#if !defined(__SANITIZE_ADDRESS__)
        const auto allocatedAfter = [allocatedBefore] {
            settle();
            return allocatedBytes() - allocatedBefore;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(
            allocatedAfter() < kReturnMargin,
            qPrintable(QStringLiteral("%1 KiB still allocated").arg(allocatedAfter() / 1024)), kWaitMs);
        const qint64 residentAfter = statusBytes("VmRSS:") - before;
        qInfo("%lld MiB more resident after the reply was dropped", residentAfter / kMiB);
        QVERIFY2(residentAfter < kResidentReturnMargin,
                 qPrintable(QStringLiteral("%1 MiB more resident").arg(residentAfter / kMiB)));
#endif
        // Nothing stays stuck: the next request of the road is answered.
        QVERIFY(answered(road, server));
    }

    // The requests that are not the server's: the SMS gateway's (a POST) and the store lookup of the update
    // check (a GET). Each answers in a few lines, and a stream that never ends is given up near its limit.
    void otherRequestsAreGivenUpNearTheirLimit_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<Framing>("framing");
        QTest::newRow("SMS gateway, chunked") << "sms" << Framing::Chunked;
        QTest::newRow("SMS gateway, ended by closing") << "sms" << Framing::CloseDelimited;
        QTest::newRow("SMS gateway, gzip of rows") << "sms" << Framing::GzipRows;
        QTest::newRow("store lookup, chunked") << "lookup" << Framing::Chunked;
        QTest::newRow("store lookup, ended by closing") << "lookup" << Framing::CloseDelimited;
    }
    void otherRequestsAreGivenUpNearTheirLimit()
    {
        QFETCH(QString, road);
        QFETCH(Framing, framing);
        const bool sms = road == QLatin1String("sms");
        StreamServer server;
        QVERIFY(server.isListening());
        const qint64 limit = sms ? SmsCodeService::kMaxAnswerBytes : FunctionManager::kMaxStoreLookupBytes;
        server.watch(limit);
        server.stream(framing, false);

        std::optional<int> state;
        if (sms) {
            BuildSettings::setOverride(QStringLiteral("SmsGatewayURL"), server.url());
            SmsCodeService* service = SmsCodeService::sharedService();
            service->reset();
            service->registerApp(QStringLiteral("0123456789ab"), QString());
            service->getVerificationCode(QStringLiteral("13800000001"), QStringLiteral("86"),
                                         [&state](int s) { state = s; });
            QTRY_VERIFY_WITH_TIMEOUT(state.has_value(), kWaitMs);
            QCOMPARE(*state, int(SmsCodeService::SendFailed));
        } else {
            BuildSettings::setOverride(QStringLiteral("StoreBundleID"), FunctionManager::bundleID());
            BuildSettings::setOverride(QStringLiteral("StoreLookupURL"),
                                       server.url(QStringLiteral("lookup")));
            FunctionManager::sharedInstance()->requestAppVersionFromAppStore();
            QVERIFY(FunctionManager::sharedInstance()->isStoreLookupRunning());
            QTRY_VERIFY_WITH_TIMEOUT(!FunctionManager::sharedInstance()->isStoreLookupRunning(), kWaitMs);
        }
        // Given up as it came: the stream never reached its end, and no more than the connection's buffers
        // hold went out past the limit.
        QVERIFY(!server.ended());
        QTRY_VERIFY_WITH_TIMEOUT(server.clientLeft(), kWaitMs);
        const qint64 after = server.sentBytes() - limit;
        if (framing == Framing::GzipRows) // counted unpacked: the buffers hold three times as much of it
            QVERIFY(server.sentBytes() < StreamServer::kStreamBytes / 4);
        else
            QVERIFY2(after < connectionBufferMax() + 4 * kMiB,
                     qPrintable(QStringLiteral("%1 MiB sent after the limit").arg(after / kMiB)));
        const QList<StreamServer::Received> received = server.received();
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().method, sms ? QByteArray("POST") : QByteArray("GET"));
    }

    // A packed reply within the limit is unpacked and read whole.
    void packedReplyWithinTheLimitIsRead()
    {
        StreamServer server;
        QVERIFY(server.isListening());
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), server.url());
        QJsonArray list;
        const QByteArray row = rows(200);
        for (int i = 0; i < 40000; ++i)
            list.append(QJsonObject{{"ID", i}, {"Name", QString::fromLatin1(row.mid(i % 100, 60))}});
        const QByteArray json =
            QJsonDocument(QJsonObject{{"isSuccess", 1}, {"Data", list}}).toJson(QJsonDocument::Compact);
        QVERIFY(json.size() > 2 * kMiB);
        server.answer("application/json", gzipped(json), "gzip");

        Outcome outcome;
        send(QStringLiteral("json"), server, outcome);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.ended(), kWaitMs);
        QCOMPARE(outcome.replies, 1);
        QCOMPARE(outcome.reply.value(QStringLiteral("Data")).toArray(), list);
    }
};

QTEST_MAIN(TestReplyLimits)
#include "tst_replylimits.moc"
