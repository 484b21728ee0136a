#include "platform/net/AccessManagerReply.h"

#include "platform/HttpRequest.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
// What Qt's transfer thread may hold for this reply before the main thread has read it. Without a bound it
// reads on as fast as the bytes come, and a reply without a Content-Length grows in memory far past any
// size limit before the main thread sees enough of it to give up.
constexpr qint64 kReadBufferBytes = 1024 * 1024;

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().toLower() == b.host().toLower() &&
           a.port(defaultPort) == b.port(defaultPort);
}
} // namespace

AccessManagerReply::AccessManagerReply(QNetworkReply* reply, const HttpRequest& request, QObject* parent)
    : HttpReply(parent), m_reply(reply), m_maxBytes(request.maxReplyBytes)
{
    connect(reply, &QNetworkReply::finished, this, &AccessManagerReply::onFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        checkSize(received);
        if (!m_finished && m_givenUp.isEmpty())
            emit downloadProgress(received, total);
    });
    if (request.redirectPolicy == HttpRequest::RedirectPolicy::SameOrigin) {
        m_origin = request.url;
        connect(reply, &QNetworkReply::redirected, this, &AccessManagerReply::onRedirected);
    }
    if (m_maxBytes > 0) {
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            if (!m_reply)
                return;
            const qint64 declared = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            checkSize(declared);
            // A body of a declared size within the limit is taken into one block, never moved as it grows.
            if (m_givenUp.isEmpty() && declared > m_body.capacity())
                m_body.reserve(qsizetype(declared));
        });
    }
    // Read as the bytes come, so the body is held once (not once in Qt's buffer and once here).
    reply->setReadBufferSize(kReadBufferBytes);
    connect(reply, &QNetworkReply::readyRead, this, &AccessManagerReply::onReadyRead);
    if (request.wholeRequestLimitMs > 0) {
        m_limit.setSingleShot(true);
        m_limit.setInterval(request.wholeRequestLimitMs);
        connect(&m_limit, &QTimer::timeout, this,
                [this] { giveUp(QStringLiteral("The reply took longer than the request's limit")); });
        m_limit.start();
        connect(reply, &QNetworkReply::uploadProgress, this, &AccessManagerReply::onUploadProgress);
    }
    // Some failures end the reply inside get() or post(), before anyone could listen: report them from the
    // event loop like any other end.
    if (reply->isFinished())
        QMetaObject::invokeMethod(this, &AccessManagerReply::onFinished, Qt::QueuedConnection);
}

AccessManagerReply::~AccessManagerReply()
{
    if (m_reply) {
        m_reply->disconnect(this);
        if (m_reply->isRunning())
            m_reply->abort();
        // Later: this may run inside one of the reply's own signals.
        m_reply->deleteLater();
    }
}

void AccessManagerReply::abort()
{
    if (m_finished || !m_reply)
        return;
    // Emits finished() inside the call, which ends this reply too.
    m_reply->abort();
    if (m_finished)
        return;
    // Qt had ended the transfer already (abort() came from a signal of its last moments) but this reply had
    // not reported it: it ends now, as an abort, which is what its caller asked for.
    m_finished = true;
    m_limit.stop();
    m_receivedResponse = false;
    m_statusCode = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_body.clear();
    m_hasError = true;
    m_errorString = m_givenUp.isEmpty() ? QStringLiteral("Operation canceled") : m_givenUp;
    emit finished();
}

void AccessManagerReply::onRedirected(const QUrl& target)
{
    if (!m_reply)
        return;
    if (sameOrigin(m_origin, target)) {
        emit m_reply->redirectAllowed();
        return;
    }
    // Nothing of the request, its body least of all, may go to another host, and its answer is not the
    // server's.
    giveUp(QStringLiteral("Redirected away from the server to %1").arg(target.host()));
}

void AccessManagerReply::onUploadProgress(qint64 sent, qint64 total)
{
    // The limit counts from the end of the upload: a large photo on a slow link is not the server's delay.
    if (total > 0 && sent == total && !m_finished)
        m_limit.start();
}

void AccessManagerReply::onReadyRead()
{
    if (!m_reply || m_finished || !m_givenUp.isEmpty())
        return;
    const qint64 incoming = m_reply->bytesAvailable();
    const qint64 needed = m_body.size() + incoming;
    if (m_maxBytes > 0) {
        checkSize(needed);
        if (!m_givenUp.isEmpty())
            return;
        // Grown in steps of our own, never past the limit: doubling would reserve twice the limit.
        if (m_body.capacity() < needed)
            m_body.reserve(qMin(m_maxBytes, qMax(needed, 2 * qint64(m_body.capacity()))));
    }
    // Straight into the body, without a block of its own for each read.
    const qsizetype at = m_body.size();
    m_body.resize(at + qsizetype(incoming));
    const qint64 got = m_reply->read(m_body.data() + at, incoming);
    m_body.resize(at + qsizetype(qMax<qint64>(got, 0)));
}

void AccessManagerReply::checkSize(qint64 bytes)
{
    if (m_maxBytes > 0 && bytes > m_maxBytes && m_givenUp.isEmpty())
        giveUp(QStringLiteral("The reply is larger than %1 bytes").arg(m_maxBytes));
}

void AccessManagerReply::giveUp(const QString& reason)
{
    if (m_finished || !m_givenUp.isEmpty())
        return;
    m_givenUp = reason;
    m_body.clear();
    m_body.squeeze();
    abort();
}

void AccessManagerReply::onFinished()
{
    if (m_finished || !m_reply)
        return;
    m_finished = true;
    m_limit.stop();
    const QNetworkReply::NetworkError error = m_reply->error();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    m_statusCode = status.toInt();
    if (!m_givenUp.isEmpty()) {
        m_receivedResponse = false;
        m_body.clear();
        m_hasError = true;
        m_errorString = m_givenUp;
        emit finished();
        return;
    }
    // Network-layer and proxy errors (below ContentAccessDenied) mean no complete response; content,
    // protocol and server errors (4xx, 5xx) still come with a response whose body is readable.
    const bool transportError = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    m_receivedResponse = !transportError && status.isValid();
    if (m_reply->isOpen()) // an aborted reply is closed
        m_body.append(m_reply->readAll());
    m_hasError = error != QNetworkReply::NoError;
    if (m_hasError)
        m_errorString = m_reply->errorString();
    emit finished();
}
