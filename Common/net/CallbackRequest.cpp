#include "Common/net/CallbackRequest.h"

#include "Common/net/JsonTextWriter.h"
#include "Common/net/NetLog.h"
#include "Common/net/ReplyReading.h"
#include "platform/HttpChannel.h"
#include "platform/HttpReply.h"
#include "platform/HttpRequest.h"
#include "platform/ProgressHud.h"
#include "platform/ThreadHandOff.h"
#include "platform/WorkerPool.h"

#include <QCoreApplication>

CallbackRequest::CallbackRequest(const QUrl& url, int act, const QJsonObject& appendData, QObject* parent)
    : QObject(parent), m_url(url), m_act(act), m_appendData(appendData)
{
}

CallbackRequest::~CallbackRequest()
{
    releaseInput();
    if (m_reply) {
        m_reply->disconnect(this);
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

void CallbackRequest::setFiles(const QList<QByteArray>& files)
{
    m_files = files;
    m_filesPending = false;
}

void CallbackRequest::failBeforeStart(const QString& errorString)
{
    Q_ASSERT(m_state == State::Waiting);
    m_state = State::Finished;
    m_filesPending = false;
    m_errorString = errorString;
}

void CallbackRequest::start(HttpChannel* channel)
{
    Q_ASSERT(m_state == State::Waiting);
    m_state = State::Running;

    HttpRequest request(m_url, HttpRequest::Method::Post);
    // Every request opens its own connection.
    request.headers.append({QByteArrayLiteral("Connection"), QByteArrayLiteral("close")});
    // Qt has no transfer time-out by default.
    request.transferTimeoutMs = m_timeoutMs;
    // A server trickling its reply never trips the time-out above.
    request.wholeRequestLimitMs = m_wholeRequestLimitMs;
    request.maxReplyBytes = m_maxReplyBytes;
    // The body, the password of a sign-in included, goes nowhere but the server, and only the server
    // answers.
    request.redirectPolicy = HttpRequest::RedirectPolicy::SameOrigin;
    request.sendOnce = m_sendOnce;

    if (!m_isForm) {
        request.contentType = m_contentType;
        request.body = m_postBody;
    } else if (m_files.isEmpty()) {
        request.contentType = QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8");
        request.body = m_formFields.urlEncoded();
    } else {
        request.contentType = QByteArrayLiteral("multipart/form-data; charset=utf-8");
        for (const auto& [name, value] : m_formFields.fields())
            request.addFormField(name, value);
        for (qsizetype i = 0; i < m_files.size(); ++i)
            request.addFilePart(QStringLiteral("File%1").arg(i + 1), QStringLiteral("file"),
                                QByteArrayLiteral("application/octet-stream"), m_files.at(i));
    }

    m_sentBytes = request.body.size();
    for (const HttpFormPart& part : std::as_const(request.formParts))
        m_sentBytes += part.data.size();
    m_reply = channel->send(request);
    connect(m_reply, &HttpReply::finished, this, &CallbackRequest::onReplyFinished);
}

void CallbackRequest::endWithResponse(int statusCode, QByteArray body)
{
    m_receivedResponse = true;
    m_statusCode = statusCode;
    m_receivedBytes = body.size();
    if (lcNet().isDebugEnabled())
        m_responseData = body;
    readOffTheMainThread([body = std::move(body)]() mutable {
        return body.isEmpty() ? std::nullopt : ReplyReading::parse(std::move(body));
    });
}

namespace {
// One thread reads every reply, one after another, so that they reach their callbacks in the order they came,
// as when the main thread read them.
WorkerPool* replyReader()
{
    static WorkerPool* reader = [] {
        auto* pool = new WorkerPool(QStringLiteral("replies"), 1);
        pool->setImageWork(false);
        // The user waits for a reply as for a frame: at the main thread's priority (one nice step down, the
        // same reply of 1 MiB took 8 ms in some runs and 15 to 17 ms in others on an idle machine).
        pool->setNiceStep(0);
        return pool;
    }();
    return reader;
}
} // namespace

void CallbackRequest::letGo(std::optional<QJsonObject> reply)
{
    // On the thread that reads replies, after those it is reading: a thread of its own would free into that
    // thread's heap while it allocates there, and at a lower priority hold the heap's lock while the reader
    // waits.
    if (reply && !reply->isEmpty())
        replyReader()->start([reply = std::move(reply)] {});
}

void CallbackRequest::readOffTheMainThread(std::function<std::optional<QJsonObject>()> read)
{
    // A request that ended without a reply takes its turn too.
    replyReader()->start([read = std::move(read), self = QPointer<CallbackRequest>(this)] {
        std::optional<QJsonObject> reply = read();
        // Back on the main thread; the application object outlives every request.
        const auto deliver = [self, reply = std::move(reply)]() mutable {
            if (self)
                self->finish(std::move(reply));
        };
        QMetaObject::invokeMethod(QCoreApplication::instance(), handOff(std::move(deliver)),
                                  Qt::QueuedConnection);
    });
}

void CallbackRequest::finish(std::optional<QJsonObject> reply)
{
    if (m_state == State::Finished || m_state == State::Cancelled)
        return;
    m_state = State::Finished;
    m_parsedReply = std::move(reply);
    emit ended(this);
}

void CallbackRequest::holdInput()
{
    if (m_holdsInput)
        return;
    m_holdsInput = true;
    ProgressHud::holdInput();
}

void CallbackRequest::releaseInput()
{
    if (!m_holdsInput)
        return;
    m_holdsInput = false;
    ProgressHud::releaseInput();
}

void CallbackRequest::cancel()
{
    releaseInput();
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
    HttpReply* reply = std::exchange(m_reply, nullptr);
    reply->deleteLater();
    m_bodySent = reply->bodySent();
    if (reply->receivedResponse()) {
        // Taken, not shared: the network reply lives on until the event loop deletes it.
        endWithResponse(reply->statusCode(), reply->takeBody());
        return;
    }
    m_statusCode = reply->statusCode();
    m_errorString = reply->errorString();
    readOffTheMainThread([] { return std::nullopt; });
}
