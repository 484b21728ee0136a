#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

// One part of a multipart/form-data body: a text field (no file name), or a file with its file name and,
// when given, its own content type.
struct HttpFormPart
{
    QString name;
    QString fileName;
    QByteArray contentType;
    QByteArray data;
};

// One HTTP request as an HttpChannel sends it. A plain value: the app builds it without Qt Network, which
// is loaded with the network module on the first request (NetModule).
class HttpRequest
{
public:
    enum class Method { Get, Post };
    enum class RedirectPolicy {
        NoLessSafe, // follow redirects, but never from https to http
        Manual,     // a 3xx response is the response
        // Follow redirects only to the scheme, host and port of the request's own address; a redirect
        // anywhere else ends the request as a transport failure before anything is sent there.
        SameOrigin,
    };

    HttpRequest() = default;
    explicit HttpRequest(const QUrl& u, Method m = Method::Get) : url(u), method(m) {}

    // A text part of a multipart body.
    void addFormField(const QString& name, const QString& value)
    {
        formParts.append(HttpFormPart{name, QString(), QByteArray(), value.toUtf8()});
    }
    // A file part of a multipart body.
    void addFilePart(const QString& name, const QString& fileName, const QByteArray& type,
                     const QByteArray& bytes)
    {
        formParts.append(HttpFormPart{name, fileName, type, bytes});
    }
    bool isMultipart() const { return !formParts.isEmpty(); }

    QUrl url;
    Method method = Method::Get;
    // Further header lines, as sent ("Connection: close", the gateway's signature headers, ...).
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The body's content type; none when empty. A multipart body is declared with this type (plain
    // "multipart/form-data" when empty) followed by "; boundary=...".
    QByteArray contentType;
    // The raw body of a POST; ignored when the request has form parts.
    QByteArray body;
    // When not empty, the body is multipart/form-data made of these parts, in this order.
    QList<HttpFormPart> formParts;
    // Milliseconds without progress after which the transfer is given up; 0 waits for ever. Qt itself has
    // no time-out, so every request names one.
    int transferTimeoutMs = 30000;
    RedirectPolicy redirectPolicy = RedirectPolicy::NoLessSafe;
    // A request that changes something on the server goes out at most once: Qt sends a request again by
    // itself when its connection closes before any reply, and the server may already have carried it out.
    // Such a request ends instead; its reply tells whether the whole body had gone out
    // (HttpReply::bodySent()), after which nobody knows whether the server did.
    bool sendOnce = false;
    // Milliseconds the whole reply may take, counted from when the body was sent (from the start for a
    // request without a body); 0: no limit. A server trickling bytes never trips the transfer time-out,
    // so this is what bounds how long a caller waits.
    int wholeRequestLimitMs = 0;
    // The largest reply body accepted, in bytes (unpacked, with or without a length given beforehand); a
    // larger one is abandoned while it downloads and ends as a transport failure. The default suits a short
    // answer; a request that expects more names its own limit. 0: no limit.
    static constexpr qint64 kDefaultMaxReplyBytes = 1024 * 1024;
    qint64 maxReplyBytes = kDefaultMaxReplyBytes;
    // How many bytes of the reply the network may take in ahead of the caller's thread; 0: the channel's own
    // bound (1 MiB). Each time that much waits, the transfer pauses until the caller's thread has read it, a
    // turn of both threads per step: a request for large files that are wanted whole (an image) names its
    // size limit, so that a file within it comes in one go.
    qint64 readAheadBytes = 0;
};
