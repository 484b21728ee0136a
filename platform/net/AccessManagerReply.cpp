#include "platform/net/AccessManagerReply.h"

#include "platform/HttpRequest.h"
#include "platform/net/OnceBody.h"

#include <QMetaMethod>
#include <QNetworkRequest>

#include <utility>

namespace {
// What Qt's transfer thread may hold for this reply before the reply's own thread has read it, unless the
// request names its own (HttpRequest::readAheadBytes). Without a bound it reads on as fast as the bytes come,
// and a reply without a Content-Length grows in memory far past any size limit before the reply sees enough
// of it to give up.
constexpr qint64 kReadBufferBytes = 1024 * 1024;
// How large a reply's body grows in steps before it counts as a large one.
constexpr qint64 kLargeBodyBytes = 1024 * 1024;

// The signal of Qt's own HTTP reply class (not of QNetworkReply) that starts a transfer on Qt's network
// thread: the first one, and one more for each redirect followed.
const char* const kTransferStarted = "startHttpRequest()";

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().toLower() == b.host().toLower() &&
           a.port(defaultPort) == b.port(defaultPort);
}
} // namespace

AccessManagerReply::AccessManagerReply(QNetworkReply* reply, const HttpRequest& request, QObject* parent)
    : HttpReply(parent), m_reply(reply), m_maxBytes(request.maxReplyBytes),
      m_readAhead(request.readAheadBytes > 0 ? request.readAheadBytes : kReadBufferBytes)
{
    connect(reply, &QNetworkReply::finished, this, &AccessManagerReply::onFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        checkSize(received);
        if (!m_finished && m_givenUp.isEmpty())
            emit downloadProgress(received, total);
    });
    if (request.redirectPolicy == HttpRequest::RedirectPolicy::SameOrigin)
        m_origin = request.url;
    connect(reply, &QNetworkReply::redirected, this, &AccessManagerReply::onRedirected);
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
    if (request.sendOnce) {
        // A 307 or 308 is the server's answer that it did not carry the request out and that the body goes
        // elsewhere: Qt rewinds the body for that on its network thread as soon as the answer is in, after it
        // has passed the answer's head on to this thread (and before the redirect is reported).
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            const int status =
                m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
            if (status == 307 || status == 308)
                allowBodyRewind();
        });
    }
    // Qt passes the read-buffer size on to its network thread only when it is set, to the side of the
    // transfer that exists then, and it makes that side anew for each transfer: inside get(), but an
    // event-loop pass after post() (any request with a body), and again for each redirect followed. Set only
    // here, the size would bound nothing but a GET that is not redirected; the others would read the whole
    // reply into memory as fast as it comes, far past any size limit before the main thread saw enough of it
    // to give up. So it is set again after each start of a transfer, from the event loop: set inside the
    // start signal itself, it would reach the network thread ahead of the transfer and be lost.
    reply->setReadBufferSize(m_readAhead);
    if (const int started = reply->metaObject()->indexOfSignal(kTransferStarted); started >= 0) {
        connect(reply, reply->metaObject()->method(started), this,
                staticMetaObject.method(staticMetaObject.indexOfSlot("boundReadBuffer()")),
                Qt::QueuedConnection);
    } else if (request.url.scheme().startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        static bool warned = false;
        if (!std::exchange(warned, true))
            qWarning("Qt's HTTP reply has no %s signal: replies may read ahead without bound",
                     kTransferStarted);
    }
    // Read as the bytes come, so the body is held once (not once in Qt's buffer and once here).
    connect(reply, &QNetworkReply::readyRead, this, &AccessManagerReply::onReadyRead);
    connect(reply, &QNetworkReply::errorOccurred, this, &AccessManagerReply::onError);
    if (request.wholeRequestLimitMs > 0) {
        m_limit.setSingleShot(true);
        m_limit.setInterval(request.wholeRequestLimitMs);
        connect(&m_limit, &QTimer::timeout, this,
                [this] { giveUp(QStringLiteral("The reply took longer than the request's limit")); });
        m_limit.start();
    }
    connect(reply, &QNetworkReply::uploadProgress, this, &AccessManagerReply::onUploadProgress);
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
    endWithoutResponse(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
}

void AccessManagerReply::boundReadBuffer()
{
    if (m_reply && m_reply->isRunning())
        m_reply->setReadBufferSize(m_readAhead);
}

void AccessManagerReply::onError(QNetworkReply::NetworkError error)
{
    if (!m_reply || m_finished || !m_givenUp.isEmpty() || !m_reply->isRunning())
        return;
    // Transport errors end the transfer right after they are reported, and so does an error status (4xx,
    // 5xx), whose body is then whole. A content error on any other status is Qt's own, about the body: one it
    // cannot unpack (damaged, or expanding past its safety ratio), after which Qt reads on to the end of
    // the stream, however long, handing the rest on still packed. None of that is of use.
    if (error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ContentReSendError)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return;
    m_givenUp = QStringLiteral("The reply could not be read: %1").arg(m_reply->errorString());
    // Qt's reply refuses a second error, which abort() would report, with a warning; deleting it stops
    // the transfer just the same.
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    endWithoutResponse(status);
}

void AccessManagerReply::endWithoutResponse(int status)
{
    m_finished = true;
    m_limit.stop();
    m_receivedResponse = false;
    m_statusCode = status;
    m_body.clear();
    m_body.squeeze();
    m_hasError = true;
    m_errorString = m_givenUp.isEmpty() ? QStringLiteral("Operation canceled") : m_givenUp;
    emit finished();
}

void AccessManagerReply::onRedirected(const QUrl& target)
{
    if (!m_reply)
        return;
    // Each redirect followed starts a new transfer, whose start Qt has queued by now (or queues an event-loop
    // pass after it is allowed, below). Bounded right behind that start, in the same pass, the transfer has
    // next to no time to read ahead unbounded, where it would have a whole pass while the start signal's own
    // call waits for the next one (a GET sends nothing that waits for the reply's thread). That call still
    // comes, should Qt ever queue the start otherwise.
    const auto boundNextTransfer = [this] {
        QMetaObject::invokeMethod(this, &AccessManagerReply::boundReadBuffer, Qt::QueuedConnection);
    };
    if (!m_origin.isValid()) {
        boundNextTransfer();
        return;
    }
    if (sameOrigin(m_origin, target)) {
        emit m_reply->redirectAllowed();
        QMetaObject::invokeMethod(this, boundNextTransfer, Qt::QueuedConnection);
        return;
    }
    // Nothing of the request, its body least of all, may go to another host, and its answer is not the
    // server's.
    giveUp(QStringLiteral("Redirected away from the server to %1").arg(target.host()));
}

void AccessManagerReply::allowBodyRewind()
{
    // A body sent once lies under the reply (a part's body under the multipart body).
    if (m_reply) {
        for (OnceBody* body : m_reply->findChildren<OnceBody*>())
            body->allowRewind();
    }
}

void AccessManagerReply::onUploadProgress(qint64 sent, qint64 total)
{
    if (total <= 0 || sent != total || m_finished)
        return;
    m_bodySent = true;
    // The limit counts from the end of the upload: a large photo on a slow link is not the server's delay.
    if (m_limit.interval() > 0)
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
        // Grown in steps of our own, never past the limit: doubling would reserve twice the limit. A large
        // reply gets room for the whole limit at once, which the process holds only as it fills, where each
        // further step would copy the body and hold both copies for a while.
        if (m_body.capacity() < needed) {
            const qint64 step = qMax(needed, 2 * qint64(m_body.capacity()));
            m_body.reserve(
                qMin(m_maxBytes, needed > kLargeBodyBytes ? m_maxBytes : qMin(step, kLargeBodyBytes)));
        }
    }
    // Straight into the body, in pieces: for a gzip reply what waits is all that Qt has unpacked ahead. A
    // read may end this reply (Qt reports there a body it cannot unpack), which has then let go of its body.
    for (qint64 left = incoming; left > 0 && m_reply && !m_finished;) {
        const qsizetype at = m_body.size();
        const qint64 piece = qMin(left, m_readAhead);
        m_body.resize(at + qsizetype(piece));
        const qint64 got = m_reply->read(m_body.data() + at, piece);
        if (m_finished || !m_givenUp.isEmpty())
            break;
        m_body.resize(at + qsizetype(qMax<qint64>(got, 0)));
        if (got <= 0)
            break;
        left -= got;
    }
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
    // protocol and server errors (4xx, 5xx) still come with a response whose body is readable. A body that
    // could not be sent again (HttpRequest::sendOnce) ends a request whose connection closed unanswered.
    const bool notSentAgain = error == QNetworkReply::ContentReSendError;
    const bool transportError =
        error != QNetworkReply::NoError && (error < QNetworkReply::ContentAccessDenied || notSentAgain);
    m_receivedResponse = !transportError && status.isValid();
    if (m_reply->isOpen()) // an aborted reply is closed
        m_body.append(m_reply->readAll());
    // A large reply had room for the whole limit: it keeps what it holds.
    m_body.squeeze();
    m_hasError = error != QNetworkReply::NoError;
    if (notSentAgain)
        m_errorString =
            QStringLiteral("The connection closed before any reply; the request is not sent again");
    else if (m_hasError)
        m_errorString = m_reply->errorString();
    emit finished();
}
