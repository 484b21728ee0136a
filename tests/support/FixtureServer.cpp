#include "tests/support/FixtureServer.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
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

// The accepted connection of one request. The server's own stream gives a handler no way to close the
// connection unanswered, so connections run on this one, which can be told to write nothing more.
// Its headers must arrive before a deadline, and it reads no more than one request's worth of bytes.
class ConnectionStream : public httplib::Stream
{
public:
    ConnectionStream(int sock, const std::atomic<bool>& stopping, const FixtureServer::Limits& limits)
        : m_sock(sock), m_stopping(stopping),
          m_headerDeadline(std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(limits.headerTimeoutMs)),
          m_readLimit(kHeaderBytes + limits.maxBodyBytes + kHeaderBytes)
    {
    }

    bool is_readable() const override { return m_pos < m_len || wait(POLLIN); }
    bool is_writable() const override { return !m_dropped && wait(POLLOUT); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (m_pos >= m_len) {
            if (m_received >= m_readLimit || !wait(POLLIN))
                return -1;
            const ssize_t n = ::recv(m_sock, m_buffer, sizeof m_buffer, 0);
            if (n <= 0)
                return n;
            m_pos = 0;
            m_len = size_t(n);
            m_received += n;
        }
        const size_t n = std::min(size, m_len - m_pos);
        std::memcpy(ptr, m_buffer + m_pos, n);
        // Watches for the blank line that ends the headers, in the bytes handed on.
        for (size_t i = 0; i < n && !m_headersDone; ++i) {
            m_tail = (m_tail << 8) | quint8(ptr[i]);
            m_headersDone = m_tail == 0x0D0A0D0Au;
        }
        m_pos += n;
        return ssize_t(n);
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
    bool wait(short events) const
    {
        for (int waited = 0; waited < kIoTimeoutMs; waited += kPollSliceMs) {
            if (m_stopping || (!m_headersDone && std::chrono::steady_clock::now() >= m_headerDeadline))
                return false;
            pollfd p{m_sock, events, 0};
            const int r = ::poll(&p, 1, kPollSliceMs);
            if (r > 0)
                return true; // readiness, hang-up or error: recv/send report which
            if (r < 0 && errno != EINTR)
                return false;
        }
        return false;
    }

    int m_sock;
    const std::atomic<bool>& m_stopping;
    const std::chrono::steady_clock::time_point m_headerDeadline;
    const qint64 m_readLimit;
    qint64 m_received = 0;
    bool m_headersDone = false;
    quint32 m_tail = 0;
    bool m_dropped = false;
    char m_buffer[8192];
    size_t m_pos = 0;
    size_t m_len = 0;
};

thread_local ConnectionStream* t_connection = nullptr;

// Reads the request; false when its body passed `maxBody` bytes (the record is then incomplete).
bool makeRecord(const httplib::Request& req, const httplib::ContentReader* reader, qint64 maxBody,
                FixtureRequest& r)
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
    const auto within = [&](size_t length) {
        bodyBytes += qint64(length);
        return bodyBytes <= maxBody;
    };
    if (reader) {
        if (req.is_multipart_form_data()) {
            std::vector<httplib::MultipartFormData> parts;
            (*reader)(
                [&](const httplib::MultipartFormData& part) {
                    parts.push_back(part);
                    return true;
                },
                [&](const char* data, size_t length) {
                    if (parts.empty() || !within(length))
                        return false;
                    parts.back().content.append(data, length);
                    return true;
                });
            if (bodyBytes > maxBody)
                return false;
            for (const auto& part : parts) {
                const QString name = QString::fromStdString(part.name);
                if (part.filename.empty()) {
                    r.formFields.append({name, QString::fromStdString(part.content)});
                } else {
                    r.files.append({name, QString::fromStdString(part.filename),
                                    QString::fromStdString(part.content_type),
                                    QByteArray::fromStdString(part.content)});
                }
            }
        } else {
            std::string body;
            (*reader)([&](const char* data, size_t length) {
                if (!within(length))
                    return false;
                body.append(data, length);
                return true;
            });
            if (bodyBytes > maxBody)
                return false;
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
    return true;
}

} // namespace

class FixtureServer::Backend : public httplib::Server
{
public:
    Backend(FixtureServer* owner, const FixtureServer::Limits& limits) : m_owner(owner), m_limits(limits)
    {
        // A fixed number of workers: a flood of connections waits its turn instead of adding threads.
        new_task_queue = [workers = size_t(std::max(1, limits.workers))] {
            return new httplib::ThreadPool(workers);
        };
        set_payload_max_length(size_t(limits.maxBodyBytes));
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

    std::atomic<bool> stopping{false};

private:
    bool process_and_close_socket(socket_t sock) override
    {
        bool ok = false;
        {
            ConnectionStream stream(sock, stopping, m_limits);
            t_connection = &stream;
            bool closed = false;
            // One request per connection; the reply says "Connection: close".
            ok = process_request(stream, true, closed, nullptr);
            t_connection = nullptr;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }

    void handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader)
    {
        FixtureRequest record;
        // A body over the limit is refused before a byte of it is read when its length is announced.
        const bool announcedTooLarge =
            req.has_header("Content-Length") && std::strtoull(req.get_header_value("Content-Length").c_str(),
                                                              nullptr, 10) > quint64(m_limits.maxBodyBytes);
        if (announcedTooLarge || !makeRecord(req, reader, m_limits.maxBodyBytes, record)) {
            answer(res, m_limits.tooLarge);
            return;
        }
        FixtureReply reply;
        if (!m_owner->serve(record, reply)) {
            if (t_connection)
                t_connection->drop();
            res.status = 500;
            return;
        }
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
        res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    }

    // The body of a streamed reply, a copy of `body` at a time, until its size is out or the server stops.
    void stream(const FixtureReply& reply, httplib::Response& res)
    {
        const auto provider = [this, reply](size_t offset, httplib::DataSink& sink) {
            if (offset > 0 && reply.pieceDelayMs > 0) {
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
            return sink.write(reply.body.constData(), size_t(std::min<qint64>(left, reply.body.size())));
        };
        if (reply.closeDelimited)
            res.set_content_provider(reply.contentType.constData(), provider);
        else
            res.set_chunked_content_provider(reply.contentType.constData(), provider);
    }

    FixtureServer* m_owner;
    const FixtureServer::Limits m_limits;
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
        QMetaObject::invokeMethod(
            this, [this, path = request.path] { emit requestReceived(path); }, Qt::QueuedConnection);
    }

    if (!scripted && responder)
        scripted = responder(request);
    std::unique_lock lock(m_mutex);
    reply = scripted ? *scripted : m_defaultReply;
    if (reply.hang) {
        ++m_hung;
        m_wake.wait(lock, [&] { return m_stopping || m_releaseGeneration != generation; });
        --m_hung;
    }
    if (reply.delayMs > 0)
        m_wake.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [&] { return m_stopping; });
    return !m_stopping && !reply.drop;
}
