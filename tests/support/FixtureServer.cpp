#include "tests/support/FixtureServer.h"

#include "platform/ThreadHandOff.h"

#include "tests/support/RequestFront.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

Q_LOGGING_CATEGORY(lcFixture, "kestrune.fixture")

namespace {

constexpr int kIoTimeoutMs = 5000;
// Socket waits are sliced so that a stopping server never waits out a whole time-out.
constexpr int kPollSliceMs = 20;
// The most of a streamed body written at once.
constexpr qint64 kStreamPiece = 256 * 1024;
// The request line and headers of one request at most; the body comes on top.
constexpr qint64 kHeaderBytes = 64 * 1024;

void socketAddress(int sock, bool peer, std::string& ip, int& port)
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    auto* sa = reinterpret_cast<sockaddr*>(&addr);
    if ((peer ? ::getpeername(sock, sa, &len) : ::getsockname(sock, sa, &len)) != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        port = ntohs(in6->sin6_port);
    }
    ip = text;
}

// The accepted connection of one request, read whole already by the front (RequestFront): the request is
// read from what the front received, the answer written to the socket. The server's own stream gives a
// handler no way to close the connection unanswered, so connections run on this one, which can be told to
// write nothing more.
class ConnectionStream : public httplib::Stream
{
public:
    ConnectionStream(int sock, std::shared_ptr<ReceivedRequest> request, const std::atomic<bool>& stopping)
        : m_sock(sock), m_stopping(stopping), m_request(std::move(request))
    {
        if (m_request->file() >= 0) {
            struct stat st = {};
            if (::fstat(m_request->file(), &st) == 0)
                m_fileLeft = st.st_size;
            ::lseek(m_request->file(), 0, SEEK_SET);
        }
    }

    bool is_readable() const override
    {
        return m_pos < m_request->bytes().size() || m_filePos < m_fileBytes.size() || m_fileLeft > 0;
    }
    bool is_writable() const override { return !m_dropped && wait(POLLOUT); }

    // The request as received, then its end: nothing more is read from the client.
    ssize_t read(char* ptr, size_t size) override
    {
        const std::string& bytes = m_request->bytes();
        if (m_pos < bytes.size())
            return take(bytes.data(), bytes.size(), m_pos, ptr, size);
        if (m_filePos >= m_fileBytes.size()) {
            if (m_fileLeft <= 0)
                return 0;
            m_fileBytes.resize(kFileChunk);
            ssize_t n = 0;
            do {
                n = ::read(m_request->file(), m_fileBytes.data(), m_fileBytes.size());
            } while (n < 0 && errno == EINTR);
            m_fileBytes.resize(size_t(std::max<ssize_t>(n, 0)));
            m_filePos = 0;
            if (n <= 0)
                return n;
            m_fileLeft -= n;
        }
        return take(m_fileBytes.data(), m_fileBytes.size(), m_filePos, ptr, size);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (m_dropped || !wait(POLLOUT))
            return -1;
        return ::send(m_sock, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        socketAddress(m_sock, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        socketAddress(m_sock, false, ip, port);
    }
    socket_t socket() const override { return m_sock; }

    void drop() { m_dropped = true; }

private:
    static constexpr size_t kFileChunk = 64 * 1024;

    static ssize_t take(const char* from, size_t available, size_t& pos, char* ptr, size_t size)
    {
        const size_t n = std::min(size, available - pos);
        std::memcpy(ptr, from + pos, n);
        pos += n;
        return ssize_t(n);
    }

    bool wait(short events) const
    {
        for (int waited = 0; waited < kIoTimeoutMs; waited += kPollSliceMs) {
            if (m_stopping)
                return false;
            pollfd p{m_sock, events, 0};
            const int r = ::poll(&p, 1, kPollSliceMs);
            if (r > 0)
                return true; // readiness, hang-up or error: send reports which
            if (r < 0 && errno != EINTR)
                return false;
        }
        return false;
    }

    int m_sock;
    const std::atomic<bool>& m_stopping;
    const std::shared_ptr<ReceivedRequest> m_request;
    size_t m_pos = 0;
    std::string m_fileBytes;
    size_t m_filePos = 0;
    qint64 m_fileLeft = 0;
    bool m_dropped = false;
};

thread_local ConnectionStream* t_connection = nullptr;

// The file parts of one request written to disk as they arrive, in a folder of the request's own inside
// the spool folder; the folder goes with whatever the responder left in it.
class Spool
{
public:
    explicit Spool(const QString& base) : m_base(base) {}
    ~Spool()
    {
        closeFile();
        if (!m_folder.isEmpty())
            QDir(m_folder).removeRecursively();
    }
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    bool isOn() const { return !m_base.isEmpty(); }

    // Starts the file of the next part; false when it cannot be made.
    bool startFile()
    {
        closeFile();
        if (m_folder.isEmpty()) {
            QByteArray folder = QFile::encodeName(m_base + QStringLiteral("/request-XXXXXX"));
            if (!::mkdtemp(folder.data()))
                return false;
            m_folder = QFile::decodeName(folder);
        }
        m_path = QStringLiteral("%1/part-%2").arg(m_folder).arg(++m_count);
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return m_fd >= 0;
    }

    bool write(const char* data, size_t length)
    {
        while (length > 0) {
            const ssize_t n = ::write(m_fd, data, length);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            length -= size_t(n);
        }
        return true;
    }

    QString path() const { return m_path; }

    void closeFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    const QString m_base;
    QString m_folder;
    QString m_path;
    int m_fd = -1;
    int m_count = 0;
};

// Failed: the server could not keep what came (a spool file); Malformed: the body is not what its framing or
// its type says (cut short, a multipart body without its closing boundary).
enum class Reading { Done, TooLarge, Failed, Malformed };

// Every part counts this much against the field limit besides its name and texts, so that a body of
// countless empty parts is refused like one long field.
constexpr qint64 kPartCost = 256;

// Reads the request into `r`. The body is refused (TooLarge, the record then incomplete) once it passes
// maxBodyBytes, or its fields (a body that is not multipart, the parts without a file name) pass
// maxFieldBytes; file parts go to the spool when it is on, else into memory. A body the reader could not
// read to its end is Malformed, and nothing of it may be carried out.
Reading makeRecord(const httplib::Request& req, const httplib::ContentReader* reader,
                   const FixtureServer::Limits& limits, Spool& spool, FixtureRequest& r)
{
    r.method = QString::fromStdString(req.method);
    r.path = FixtureServer::normalizedPath(QString::fromStdString(req.path));
    const size_t q = req.target.find('?');
    if (q != std::string::npos)
        r.query = FixtureRequest::parseUrlEncoded(QByteArray::fromStdString(req.target.substr(q + 1)));
    for (const auto& [name, value] : req.headers) {
        // Added by the server itself, not sent by the client.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        r.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    }
    r.contentType = r.header("Content-Type");

    qint64 bodyBytes = 0;
    qint64 fieldBytes = 0;
    bool tooLarge = false;
    bool failed = false;
    const auto within = [&](qint64 length, bool field) {
        bodyBytes += length;
        if (field)
            fieldBytes += length;
        tooLarge = tooLarge || bodyBytes > limits.maxBodyBytes || fieldBytes > limits.maxFieldBytes;
        return !tooLarge;
    };
    if (reader) {
        if (req.is_multipart_form_data()) {
            struct Part
            {
                httplib::MultipartFormData head;
                QString spoolPath;
                qint64 spooled = 0;
            };
            std::vector<Part> parts;
            const bool whole = (*reader)(
                [&](const httplib::MultipartFormData& head) {
                    if (!within(kPartCost + qint64(head.name.size() + head.filename.size() +
                                                   head.content_type.size()),
                                true))
                        return false;
                    parts.push_back({head, {}, 0});
                    if (!head.filename.empty() && spool.isOn()) {
                        failed = !spool.startFile();
                        parts.back().spoolPath = spool.path();
                    }
                    return !failed;
                },
                [&](const char* data, size_t length) {
                    if (parts.empty())
                        return false;
                    Part& part = parts.back();
                    if (!within(qint64(length), part.head.filename.empty()))
                        return false;
                    if (part.spoolPath.isEmpty()) {
                        part.head.content.append(data, length);
                    } else {
                        failed = !spool.write(data, length);
                        part.spooled += qint64(length);
                    }
                    return !failed;
                });
            spool.closeFile();
            if (tooLarge)
                return Reading::TooLarge;
            if (failed)
                return Reading::Failed;
            if (!whole)
                return Reading::Malformed;
            for (const Part& part : parts) {
                const QString name = QString::fromStdString(part.head.name);
                if (part.head.filename.empty()) {
                    r.formFields.append({name, QString::fromStdString(part.head.content)});
                } else {
                    FixtureFilePart file{name,
                                         QString::fromStdString(part.head.filename),
                                         QString::fromStdString(part.head.content_type),
                                         QByteArray::fromStdString(part.head.content),
                                         part.spoolPath,
                                         part.spooled};
                    r.files.append(file);
                }
            }
        } else {
            std::string body;
            const bool whole = (*reader)([&](const char* data, size_t length) {
                if (!within(qint64(length), true))
                    return false;
                body.append(data, length);
                return true;
            });
            if (tooLarge)
                return Reading::TooLarge;
            if (!whole)
                return Reading::Malformed;
            r.body = QByteArray::fromStdString(body);
        }
    } else {
        r.body = QByteArray::fromStdString(req.body);
    }

    if (r.isUrlEncoded())
        r.formFields = FixtureRequest::parseUrlEncoded(r.body);
    if (!r.body.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            r.isJson = true;
            r.json = doc.object();
        }
    }
    return Reading::Done;
}

} // namespace

// Runs each task at once on the thread that accepts: the accepted connection goes straight to the request
// front (Backend::process_and_close_socket), never to a worker.
class AcceptedToFront : public httplib::TaskQueue
{
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

class FixtureServer::Backend : public httplib::Server
{
public:
    Backend(FixtureServer* owner, const FixtureServer::Limits& limits)
        : m_owner(owner), m_limits(limits),
          // A fixed number of workers: a flood of connections waits its turn instead of adding threads.
          m_workers(std::make_unique<httplib::ThreadPool>(size_t(std::max(1, limits.workers)))),
          // Connections reach the workers only once their whole request is in: slow clients hold none of
          // them, and a request cut short never reaches one.
          m_front(std::make_unique<RequestFront>(
              frontLimits(limits), [this](int sock, std::shared_ptr<ReceivedRequest> request) {
                  m_workers->enqueue(
                      [this, sock, request = std::move(request)] { serveConnection(sock, request); });
              }))
    {
        new_task_queue = [] {
            return new AcceptedToFront;
        };
        set_payload_max_length(size_t(std::max(limits.maxBodyBytes, limits.maxFieldBytes)));
        // Without SO_REUSEPORT (the library's default sets it), so a port in use is reported as such.
        set_socket_options([](socket_t sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        const Handler plain = [this](const httplib::Request& req, httplib::Response& res) {
            handle(req, res, nullptr);
        };
        // Bodies are read through a content reader: the plain handlers refuse URL-encoded bodies over
        // 8 KiB, and this keeps the multipart parts in the order they were sent.
        const HandlerWithContentReader reading = [this](const httplib::Request& req, httplib::Response& res,
                                                        const httplib::ContentReader& reader) {
            handle(req, res, &reader);
        };
        Get(".*", plain);
        Options(".*", plain);
        Post(".*", reading);
        Put(".*", reading);
        Patch(".*", reading);
        Delete(".*", reading);
    }

    ~Backend() override { shutdown(); }

    // Closes the connections still sending their requests and joins the workers (set `stopping` first, so
    // that they end what they serve). Once the listening loop has ended.
    void shutdown()
    {
        if (m_front)
            m_front->stop();
        if (m_workers)
            m_workers->shutdown();
        m_front.reset();
        m_workers.reset();
    }

    // The library listens with a queue of 5 connections not yet accepted: a burst of clients connecting at
    // once overflows it, and the system drops their handshakes, to be tried again a second later. Once bound.
    void widenAcceptQueue() { ::listen(svr_sock_, SOMAXCONN); }

    std::atomic<bool> stopping{false};

private:
    // Called by the listening loop for each accepted connection.
    bool process_and_close_socket(socket_t sock) override
    {
        m_front->add(sock);
        return true;
    }

    static RequestFront::Limits frontLimits(const FixtureServer::Limits& limits)
    {
        RequestFront::Limits front;
        front.headerTimeoutMs = std::max(1, limits.headerTimeoutMs);
        front.bodyIdleTimeoutMs = std::max(1, limits.bodyIdleTimeoutMs);
        front.maxHeaderBytes = size_t(kHeaderBytes);
        // The server's own parser refuses longer lines; the front refuses them first, with 431.
        front.maxLineBytes = CPPHTTPLIB_HEADER_MAX_LENGTH;
        front.maxMultipartBodyBytes = quint64(std::max<qint64>(0, limits.maxBodyBytes));
        front.maxOtherBodyBytes = quint64(std::max<qint64>(0, limits.maxFieldBytes));
        front.spillFolder =
            QFile::encodeName(limits.spoolFolder.isEmpty() ? QDir::tempPath() : limits.spoolFolder)
                .toStdString();
        const FixtureReply& tooLarge = limits.tooLarge;
        front.tooLarge = RequestFront::answer(tooLarge.status, tooLarge.contentType.toStdString(),
                                              tooLarge.body.toStdString());
        return front;
    }

    // On a worker: the one request of a connection that the front has read whole.
    void serveConnection(int sock, const std::shared_ptr<ReceivedRequest>& request)
    {
        {
            ConnectionStream stream(sock, request, stopping);
            t_connection = &stream;
            bool closed = false;
            // One request per connection; the reply says "Connection: close".
            process_request(stream, true, closed, nullptr);
            t_connection = nullptr;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }

    void handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader)
    {
        FixtureRequest record;
        // A body over its limit is refused before a byte of it is read when its length is announced.
        const qint64 limit = req.is_multipart_form_data() ? m_limits.maxBodyBytes : m_limits.maxFieldBytes;
        const bool announcedTooLarge =
            req.has_header("Content-Length") &&
            std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) > quint64(limit);
        Spool spool(m_limits.spoolFolder);
        const Reading reading =
            announcedTooLarge ? Reading::TooLarge : makeRecord(req, reader, m_limits, spool, record);
        // Nothing of a refused request is carried out, and its spool goes with it.
        if (reading != Reading::Done) {
            answer(res, reading == Reading::TooLarge ? m_limits.tooLarge
                        : reading == Reading::Malformed
                            ? FixtureReply::text("malformed request body\n", 400)
                            : FixtureReply::text("cannot take the upload\n", 500));
            return;
        }
        FixtureReply reply;
        if (!m_owner->serve(record, reply)) {
            if (t_connection)
                t_connection->drop();
            res.status = 500;
            return;
        }
        // The spool goes on the way out, with the files the responder did not take.
        answer(res, reply);
    }

    void answer(httplib::Response& res, const FixtureReply& reply)
    {
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            res.set_header(name.toStdString(), value.toStdString());
        if (reply.streamBytes > 0 && !reply.body.isEmpty()) {
            stream(reply, res);
            return;
        }
        // Copied once, straight into the response: a served file can be megabytes.
        res.set_content(reply.body.constData(), size_t(reply.body.size()), reply.contentType.toStdString());
    }

    // The body of a streamed reply, a copy of `body` at a time, until its size is out or the server stops.
    // Written in pieces: the server's writer copies what it is given (twice for a chunk), and a body of
    // megabytes would be held again as many times in this process, beside the client it serves.
    void stream(const FixtureReply& reply, httplib::Response& res)
    {
        const auto provider = [this, reply](size_t offset, httplib::DataSink& sink) {
            const qint64 size = reply.body.size();
            const qint64 at = qint64(offset) % size;
            if (offset > 0 && at == 0 && reply.pieceDelayMs > 0) {
                for (int waited = 0; waited < reply.pieceDelayMs && !stopping; waited += kPollSliceMs)
                    std::this_thread::sleep_for(
                        std::chrono::milliseconds(std::min(kPollSliceMs, reply.pieceDelayMs - waited)));
            }
            const qint64 left = reply.streamBytes - qint64(offset);
            if (stopping)
                return false;
            if (left <= 0) {
                sink.done();
                return true;
            }
            return sink.write(reply.body.constData() + at, size_t(std::min({left, size - at, kStreamPiece})));
        };
        if (reply.closeDelimited)
            res.set_content_provider(reply.contentType.constData(), provider);
        else
            res.set_chunked_content_provider(reply.contentType.constData(), provider);
    }

    FixtureServer* m_owner;
    const FixtureServer::Limits m_limits;
    std::unique_ptr<httplib::ThreadPool> m_workers;
    std::unique_ptr<RequestFront> m_front;
};

FixtureServer::FixtureServer(QObject* parent) : QObject(parent)
{
    m_defaultReply = FixtureReply::text({}, 404);
    start(QStringLiteral("127.0.0.1"), 0);
}

FixtureServer::FixtureServer(const QString& host, quint16 port, QObject* parent) : QObject(parent)
{
    m_defaultReply = FixtureReply::text({}, 404);
    start(host, port);
}

FixtureServer::FixtureServer(const QString& host, quint16 port, const Limits& limits, QObject* parent)
    : QObject(parent), m_limits(limits)
{
    m_defaultReply = FixtureReply::text({}, 404);
    start(host, port);
}

void FixtureServer::start(const QString& host, quint16 port)
{
    m_host = host;
    m_backend = std::make_unique<Backend>(this, m_limits);
    const std::string h = host.toStdString();
    const int bound =
        port == 0 ? m_backend->bind_to_any_port(h) : (m_backend->bind_to_port(h, port) ? port : -1);
    if (bound <= 0) {
        qCWarning(lcFixture) << "cannot listen on" << host << port;
        m_backend.reset();
        return;
    }
    m_backend->widenAcceptQueue();
    Backend* backend = m_backend.get();
    m_thread = std::thread([backend] { backend->listen_after_bind(); });
    // stop() does nothing until the loop runs, so wait for it before anyone can destroy the server.
    for (int i = 0; i < 5000 && !backend->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_port = quint16(bound);
}

FixtureServer::~FixtureServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_backend) {
        m_backend->stopping = true;
        m_backend->stop();
        if (m_thread.joinable())
            m_thread.join();
        // The workers call serve(), so they end before any member goes.
        m_backend->shutdown();
    }
}

QString FixtureServer::baseUrl() const
{
    return QStringLiteral("http://%1:%2/").arg(m_host).arg(m_port);
}

QUrl FixtureServer::url(const QString& path) const
{
    return QUrl(baseUrl() + normalizedPath(path));
}

QString FixtureServer::normalizedPath(const QString& path)
{
    qsizetype i = 0;
    while (i < path.size() && path.at(i) == QLatin1Char('/'))
        ++i;
    return path.mid(i);
}

void FixtureServer::setReply(const QString& path, const FixtureReply& reply)
{
    std::lock_guard lock(m_mutex);
    m_replies.insert(normalizedPath(path), reply);
}

void FixtureServer::setJsonReply(const QString& path, const QJsonObject& object, int status)
{
    setReply(path, FixtureReply::json(object, status));
}

void FixtureServer::enqueueReply(const QString& path, const FixtureReply& reply)
{
    std::lock_guard lock(m_mutex);
    m_queued[normalizedPath(path)].enqueue(reply);
}

void FixtureServer::removeReply(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_replies.remove(normalizedPath(path));
    m_queued.remove(normalizedPath(path));
}

void FixtureServer::setDefaultReply(const FixtureReply& reply)
{
    std::lock_guard lock(m_mutex);
    m_defaultReply = reply;
}

void FixtureServer::serveStatic(const QString& path, const QByteArray& bytes, const QByteArray& contentType)
{
    std::lock_guard lock(m_mutex);
    m_static.insert(normalizedPath(path), {bytes, contentType});
}

void FixtureServer::setResponder(Responder responder)
{
    std::lock_guard lock(m_mutex);
    m_responder = std::move(responder);
}

void FixtureServer::closeUnanswered(const QString& path, bool on)
{
    std::lock_guard lock(m_mutex);
    if (on)
        m_unanswered.insert(normalizedPath(path));
    else
        m_unanswered.remove(normalizedPath(path));
}

void FixtureServer::releaseHung()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_releaseGeneration;
    }
    m_wake.notify_all();
}

int FixtureServer::hungCount() const
{
    std::lock_guard lock(m_mutex);
    return m_hung;
}

void FixtureServer::setRecording(bool on)
{
    std::lock_guard lock(m_mutex);
    m_recording = on;
}

QList<FixtureRequest> FixtureServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QList<FixtureRequest> FixtureServer::requestsTo(const QString& path) const
{
    const QString p = normalizedPath(path);
    std::lock_guard lock(m_mutex);
    QList<FixtureRequest> list;
    for (const auto& r : m_requests) {
        if (r.path == p)
            list << r;
    }
    return list;
}

FixtureRequest FixtureServer::lastRequestTo(const QString& path) const
{
    const QList<FixtureRequest> list = requestsTo(path);
    return list.isEmpty() ? FixtureRequest{} : list.last();
}

int FixtureServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_requests.size());
}

int FixtureServer::requestCount(const QString& path) const
{
    return int(requestsTo(path).size());
}

void FixtureServer::clear()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

bool FixtureServer::waitForRequests(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (requestCount() < count) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

bool FixtureServer::waitForRequestsTo(const QString& path, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (requestCount(path) < count) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

std::optional<FixtureReply> FixtureServer::scriptedReply(const FixtureRequest& request)
{
    auto queued = m_queued.find(request.path);
    if (queued != m_queued.end() && !queued->isEmpty())
        return queued->dequeue();
    const auto standing = m_replies.constFind(request.path);
    if (standing != m_replies.constEnd())
        return *standing;
    if (request.method == QLatin1String("GET") || request.method == QLatin1String("HEAD")) {
        const auto file = m_static.constFind(request.path);
        if (file != m_static.constEnd())
            return FixtureReply::bytes(file->first, file->second);
    }
    return std::nullopt;
}

bool FixtureServer::serve(const FixtureRequest& request, FixtureReply& reply)
{
    std::optional<FixtureReply> scripted;
    Responder responder;
    quint64 generation = 0;
    bool recorded = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_recording) {
            m_requests.append(request);
            recorded = true;
        }
        scripted = scriptedReply(request);
        if (!scripted)
            responder = m_responder;
        // Taken with the record, so a release that follows a test's seeing this request frees it.
        generation = m_releaseGeneration;
    }
    if (recorded) {
        QMetaObject::invokeMethod(this, handOff([this, path = request.path] { emit requestReceived(path); }),
                                  Qt::QueuedConnection);
    }

    if (!scripted && responder)
        scripted = responder(request);
    std::unique_lock lock(m_mutex);
    reply = scripted ? *scripted : m_defaultReply;
    const bool unanswered = m_unanswered.contains(request.path);
    if (reply.hang) {
        ++m_hung;
        m_wake.wait(lock, [&] { return m_stopping || m_releaseGeneration != generation; });
        --m_hung;
    }
    if (reply.delayMs > 0)
        m_wake.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [&] { return m_stopping; });
    return !m_stopping && !reply.drop && !unanswered;
}
