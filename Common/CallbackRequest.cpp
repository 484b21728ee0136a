#include "CallbackRequest.h"

#include "JsonTextWriter.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

CallbackRequest::CallbackRequest(const QUrl& url, int act, const QJsonObject& appendData, QObject* parent)
    : QObject(parent), m_url(url), m_act(act), m_appendData(appendData)
{
}

CallbackRequest::~CallbackRequest()
{
    if (m_reply) {
        m_reply->disconnect(this);
        if (m_reply->isRunning())
            m_reply->abort();
        m_reply->deleteLater();
    }
}

QJsonObject CallbackRequest::userInfo() const
{
    QJsonObject info{{QStringLiteral("act"), m_act}};
    if (!m_appendData.isEmpty())
        info.insert(QStringLiteral("appendData"), m_appendData);
    return info;
}

void CallbackRequest::setPostBody(const QByteArray& body, const QByteArray& contentType)
{
    m_isForm = false;
    m_jsonBody.reset();
    m_postBody = body;
    m_contentType = contentType;
}

void CallbackRequest::setJsonBody(const QJsonObject& body)
{
    setPostBody(JsonTextWriter::write(body).toUtf8(), QByteArrayLiteral("application/json"));
    m_jsonBody = body;
}

void CallbackRequest::replaceText(const QString& name, const QString& value)
{
    Q_ASSERT(m_state == State::Waiting);
    if (m_isForm) {
        if (m_formFields.contains(name))
            m_formFields.set(name, value);
    } else if (m_jsonBody && m_jsonBody->contains(name)) {
        m_jsonBody->insert(name, value);
        m_postBody = JsonTextWriter::write(*m_jsonBody).toUtf8();
    }
}

void CallbackRequest::setFormData(const FormFields& fields, const QList<QByteArray>& files)
{
    m_isForm = true;
    m_jsonBody.reset();
    m_formFields = fields;
    m_files = files;
}

void CallbackRequest::start(QNetworkAccessManager* manager)
{
    Q_ASSERT(m_state == State::Waiting);
    m_state = State::Running;

    QNetworkRequest request(m_url);
    // Every request opens its own connection.
    request.setRawHeader("Connection", "close");
    // Qt has no transfer time-out by default.
    request.setTransferTimeout(m_timeoutMs);

    if (!m_isForm) {
        if (!m_contentType.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, m_contentType);
        m_reply = manager->post(request, m_postBody);
    } else if (m_files.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
        m_reply = manager->post(request, m_formFields.urlEncoded());
    } else {
        auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto& [name, value] : m_formFields.fields()) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(name));
            part.setBody(value.toUtf8());
            multiPart->append(part);
        }
        for (qsizetype i = 0; i < m_files.size(); ++i) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"File%1\"; filename=\"file\"").arg(i + 1));
            part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
            part.setBody(m_files.at(i));
            multiPart->append(part);
        }
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("multipart/form-data; charset=utf-8; boundary=") +
                              multiPart->boundary());
        m_reply = manager->post(request, multiPart);
        multiPart->setParent(m_reply);
    }

    connect(m_reply, &QNetworkReply::finished, this, &CallbackRequest::onReplyFinished);
    if (m_reply->isFinished()) // some failures finish inside post(); handle them like any other
        QMetaObject::invokeMethod(this, &CallbackRequest::onReplyFinished, Qt::QueuedConnection);
}

void CallbackRequest::cancel()
{
    if (m_state == State::Finished || m_state == State::Cancelled)
        return;
    m_state = State::Cancelled;
    m_callBackBlock = nullptr;
    m_noReplyBlock = nullptr;
    if (m_reply) {
        // abort() emits finished() inside the call: detach first so that nothing handles it.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
}

void CallbackRequest::onReplyFinished()
{
    if (m_state != State::Running || !m_reply)
        return;
    m_state = State::Finished;

    const QNetworkReply::NetworkError error = m_reply->error();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Network-layer and proxy errors (below 200) mean no complete response; content, protocol and server
    // errors (4xx, 5xx) still carry a readable body that takes the reply path.
    const bool transportError = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    m_receivedResponse = !transportError && status.isValid();
    m_statusCode = status.toInt();
    m_responseData = m_reply->readAll();
    if (!m_receivedResponse)
        m_errorString = m_reply->errorString();

    m_reply->deleteLater();
    m_reply = nullptr;
    emit ended(this);
}
