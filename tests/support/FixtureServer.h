#pragma once

#include "tests/support/FixtureReply.h"
#include "tests/support/FixtureRequest.h"
#include "tests/support/TestWaits.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A real HTTP server on 127.0.0.1 for tests (and the sample server): it listens on its own thread from
// construction to destruction, answers each path as scripted, and records every request it receives.
//
// Paths are written without the leading "/" ("services/GetUser.ashx"); a leading "/" is ignored.
// The reply to a request is the first of: the next queued reply of its path, the standing reply of its path,
// the static bytes of its path (GET and HEAD only), the responder's answer, the default reply.
// Every member may be called from the main thread while requests are served.
class FixtureServer : public QObject
{
    Q_OBJECT
public:
    // What one client may take of the server, so that no client can hold every worker or fill the memory.
    struct Limits
    {
        // Threads serving connections whose request is in; further such connections wait for one.
        int workers = 64;
        // One thread reads every connection's request, headers and body, before a worker takes it (a request
        // cut short, badly framed, or whose headers disagree is refused there and never carried out). The
        // headers must end within this of the connection's acceptance: a client that sends them slower is
        // dropped, however often it sends a byte, and holds no worker meanwhile.
        int headerTimeoutMs = 5000;
        // A body must keep coming: its connection is dropped once no byte of it came for this long, or once
        // the request has taken longer than headerTimeoutMs plus one second for every KiB of body received.
        int bodyIdleTimeoutMs = 5000;
        // A multipart body over this (as sent, chunk framing included) is refused: unread when its
        // Content-Length says so, else as soon as the bytes read pass it.
        qint64 maxBodyBytes = 64 * 1024 * 1024;
        // What is read into memory: a body that is not multipart (JSON, a form), or the fields of a multipart
        // body (its parts without a file name). Refused the same way over this.
        qint64 maxFieldBytes = 1024 * 1024;
        // When set, the file parts of multipart bodies are written to files in this folder as they arrive
        // instead of being kept in memory (FixtureFilePart::spoolPath); the files go once the request is
        // answered, unless the responder moved them away (to a folder on the same file system). A body past
        // its first 16 KiB is written, while it comes, to a file without a name here too (else in the
        // system's temporary folder), which goes with its connection.
        QString spoolFolder;
        // The answer to a body over a limit.
        FixtureReply tooLarge = FixtureReply::text("request body too large\n", 413);
    };

    // Listens on a free port chosen by the system.
    explicit FixtureServer(QObject* parent = nullptr);
    // Listens on `port` of `host` (the sample server); isListening() tells whether the port could be taken.
    FixtureServer(const QString& host, quint16 port, QObject* parent = nullptr);
    FixtureServer(const QString& host, quint16 port, const Limits& limits, QObject* parent = nullptr);
    // Releases hung replies (their connections are closed unanswered), stops listening, joins the threads.
    ~FixtureServer() override;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    QString baseUrl() const;
    QUrl url(const QString& path) const;

    // Scripting.
    void setReply(const QString& path, const FixtureReply& reply);
    void setJsonReply(const QString& path, const QJsonObject& object, int status = 200);
    // A one-time reply, used before the standing one; several queue up in order.
    void enqueueReply(const QString& path, const FixtureReply& reply);
    void removeReply(const QString& path);
    // For paths with nothing scripted; a 404 with an empty body unless set.
    void setDefaultReply(const FixtureReply& reply);
    // Bytes answered to GET (and HEAD) of a path: images, pages.
    void serveStatic(const QString& path, const QByteArray& bytes, const QByteArray& contentType);
    // Asked for requests that nothing scripted answers (runs on a server thread; must be thread-safe).
    // Returning nothing falls through to the default reply.
    using Responder = std::function<std::optional<FixtureReply>(const FixtureRequest&)>;
    void setResponder(Responder responder);
    // Requests to the path are carried out as usual (recorded, and answered by their script or the responder,
    // which does its work) once their whole body is in, and then their connection is closed without a byte
    // of that answer: a server that took a request and failed before it could reply. `on` false ends it.
    void closeUnanswered(const QString& path, bool on = true);
    // Answers every reply now hanging.
    void releaseHung();
    int hungCount() const;

    // Recording (on by default; the sample server turns it off so a long run does not grow).
    void setRecording(bool on);
    QList<FixtureRequest> requests() const;
    QList<FixtureRequest> requestsTo(const QString& path) const;
    // The last request to a path; an empty record (null method) when none came.
    FixtureRequest lastRequestTo(const QString& path) const;
    int requestCount() const;
    int requestCount(const QString& path) const;
    // Forgets the recorded requests (the scripts stay).
    void clear();

    // Process Qt events until `count` requests in all (or to `path`) have arrived; false on time-out.
    bool waitForRequests(int count, int timeoutMs = TestWaits::kLimitMs);
    bool waitForRequestsTo(const QString& path, int count = 1, int timeoutMs = TestWaits::kLimitMs);

    static QString normalizedPath(const QString& path);

signals:
    // Queued to the thread of the server object whenever a request is recorded.
    void requestReceived(const QString& path);

public:
    class Backend;

private:
    void start(const QString& host, quint16 port);
    // Runs on a server thread for every request; returns false when the connection must be dropped.
    bool serve(const FixtureRequest& request, FixtureReply& reply);
    std::optional<FixtureReply> scriptedReply(const FixtureRequest& request);

    Limits m_limits;
    std::unique_ptr<Backend> m_backend;
    std::thread m_thread;
    QString m_host;
    quint16 m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    quint64 m_releaseGeneration = 0;
    int m_hung = 0;
    bool m_recording = true;
    QList<FixtureRequest> m_requests;
    QHash<QString, FixtureReply> m_replies;
    QHash<QString, QQueue<FixtureReply>> m_queued;
    QHash<QString, QPair<QByteArray, QByteArray>> m_static;
    QSet<QString> m_unanswered;
    FixtureReply m_defaultReply;
    Responder m_responder;
};
