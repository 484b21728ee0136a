#include "platform/net/AccessManagerReply.h"

#include <QNetworkReply>
#include <QNetworkRequest>

AccessManagerReply::AccessManagerReply(QNetworkReply* reply, QObject* parent)
    : HttpReply(parent), m_reply(reply)
{
    connect(reply, &QNetworkReply::finished, this, &AccessManagerReply::onFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpReply::downloadProgress);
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
    m_receivedResponse = false;
    m_statusCode = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_hasError = true;
    m_errorString = QStringLiteral("Operation canceled");
    emit finished();
}

void AccessManagerReply::onFinished()
{
    if (m_finished || !m_reply)
        return;
    m_finished = true;
    const QNetworkReply::NetworkError error = m_reply->error();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Network-layer and proxy errors (below ContentAccessDenied) mean no complete response; content,
    // protocol and server errors (4xx, 5xx) still come with a response whose body is readable.
    const bool transportError = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    m_receivedResponse = !transportError && status.isValid();
    m_statusCode = status.toInt();
    if (m_reply->isOpen()) // an aborted reply is closed
        m_body = m_reply->readAll();
    m_hasError = error != QNetworkReply::NoError;
    if (m_hasError)
        m_errorString = m_reply->errorString();
    emit finished();
}
