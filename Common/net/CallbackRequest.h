#pragma once

#include "Common/net/FormFields.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class HttpChannel;
class HttpReply;

// One POST to the server: its body (raw bytes or a form with files), the caller's reply callback, and what
// came back. NetDataManager queues and starts it; NetResponseManager hands its reply to the callback.
class CallbackRequest : public QObject
{
    Q_OBJECT
public:
    // The parsed reply: the server's JSON object with nulls turned into empty texts; an empty object when
    // the body was not a JSON object (a handler then reads "isSuccess" as 0, a failure).
    using CallBackBlock = std::function<void(const QJsonObject& reply)>;
    // Runs when the request ended without any reply to hand to the callback (transport failure, time-out,
    // empty body), so a screen can stop its refresh control or busy state. Never runs on cancel.
    using NoReplyBlock = std::function<void()>;

    enum class State { Waiting, Running, Finished, Cancelled };

    CallbackRequest(const QUrl& url, int act, const QJsonObject& appendData, QObject* parent = nullptr);
    ~CallbackRequest() override;

    const QUrl& url() const { return m_url; }
    int act() const { return m_act; }
    // "act" = the action number; "appendData" = the caller's options, present only when some were given.
    QJsonObject userInfo() const;

    CallBackBlock callBackBlock() const { return m_callBackBlock; }
    void setCallBackBlock(CallBackBlock block) { m_callBackBlock = std::move(block); }
    NoReplyBlock noReplyBlock() const { return m_noReplyBlock; }
    void setNoReplyBlock(NoReplyBlock block) { m_noReplyBlock = std::move(block); }

    // Body: either raw bytes with their content type, or form fields with optional file parts.
    void setPostBody(const QByteArray& body, const QByteArray& contentType);
    // A JSON object as the body ("application/json"), kept so that a text member can still be replaced.
    void setJsonBody(const QJsonObject& body);
    void setFormData(const FormFields& fields, const QList<QByteArray>& files);
    bool isForm() const { return m_isForm; }
    const QByteArray& postBody() const { return m_postBody; }
    const FormFields& formFields() const { return m_formFields; }
    const QList<QByteArray>& files() const { return m_files; }
    // Files still being made (photos being encoded): the queue does not start the request until setFiles().
    void setFilesPending(bool pending) { m_filesPending = pending; }
    bool filesPending() const { return m_filesPending; }
    void setFiles(const QList<QByteArray>& files);
    // Ends a waiting request without sending it (its files could not be made): a transport-like failure.
    void failBeforeStart(const QString& errorString);
    // Replaces the text of a member of a JSON body or a form field that the body already has; a request
    // without that member, or with a raw body, is left as it is. Only before the request starts.
    void replaceText(const QString& name, const QString& value);

    // Milliseconds without progress after which the transfer is given up.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }
    // Milliseconds the whole reply may take after the body was sent (0: no limit), and the largest reply
    // body accepted in bytes (0: no limit); beyond either the request ends without a reply.
    void setLimits(int wholeRequestMs, qint64 maxReplyBytes)
    {
        m_wholeRequestLimitMs = wholeRequestMs;
        m_maxReplyBytes = maxReplyBytes;
    }
    int wholeRequestLimitMs() const { return m_wholeRequestLimitMs; }
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }

    State state() const { return m_state; }

    // After the request ended: whether an HTTP response arrived (any status, 4xx and 5xx included), its
    // status, the size of its body and the reply read from it (ReplyReading::parse: nothing when the body
    // was empty or unreadable); otherwise the transport error.
    bool receivedResponse() const { return m_receivedResponse; }
    int responseStatusCode() const { return m_statusCode; }
    qint64 receivedBytes() const { return m_receivedBytes; }
    const std::optional<QJsonObject>& reply() const { return m_parsedReply; }
    // The reply, which the request no longer holds, so that it goes once the screen has read it.
    std::optional<QJsonObject> takeReply() { return std::exchange(m_parsedReply, std::nullopt); }
    // The body as it came, kept only while the network log's debug output is on (it logs an unreadable
    // reply by it).
    QByteArray takeResponseData() { return std::exchange(m_responseData, QByteArray()); }
    QString errorString() const { return m_errorString; }
    // The size of the body sent (of its parts for a multipart form), once started.
    qint64 sentBytes() const { return m_sentBytes; }

    // Driven by NetDataManager.
    void start(HttpChannel* channel);
    // Ends the request with a response, as a transfer does when one arrives (a benchmark feeds the reply
    // path bytes this way): the body is read, bounded and parsed on a worker thread, and ended() follows on
    // this one once the reply is read. Requests that end meanwhile, with or without a response, are handed
    // on after it, in the order they ended. A request cancelled or deleted meanwhile hands on nothing.
    void endWithResponse(int statusCode, QByteArray body);
    // Lets go of a reply off the main thread: a tree of a million values takes over 50 ms to free. What a
    // screen kept of it stays. A reply read next waits for it.
    static void letGo(std::optional<QJsonObject> reply);
    // A request that changes something on the server: the network never sends it a second time by itself
    // (HttpRequest::sendOnce). Before it starts.
    void setSendOnce(bool once) { m_sendOnce = once; }
    bool sendOnce() const { return m_sendOnce; }
    // After a request sent once ended without a response: whether its whole body had gone out, so that the
    // server may have carried it out or not (the connection closed before any reply, a time-out after the
    // upload). A failure before that is an ordinary one: nothing was carried out.
    bool outcomeUnknown() const { return m_sendOnce && !m_receivedResponse && m_bodySent; }

    // Keeps the window from taking input (ProgressHud::holdInput) until releaseInput(), a cancel, or the
    // request's deletion, whichever comes first: a request that changes something on the server is sent once.
    void holdInput();
    void releaseInput();
    bool holdsInput() const { return m_holdsInput; }
    // Drops the callbacks and stops the transfer; no reply handling follows and ended() is not emitted.
    void cancel();

signals:
    void ended(CallbackRequest* request);

private:
    void onReplyFinished();
    // Runs `read` on the thread that reads replies, then ends the request with what it read.
    void readOffTheMainThread(std::function<std::optional<QJsonObject>()> read);
    void finish(std::optional<QJsonObject> reply);

    QUrl m_url;
    int m_act;
    QJsonObject m_appendData;
    CallBackBlock m_callBackBlock;
    NoReplyBlock m_noReplyBlock;

    bool m_isForm = false;
    std::optional<QJsonObject> m_jsonBody;
    QByteArray m_postBody;
    QByteArray m_contentType;
    FormFields m_formFields;
    QList<QByteArray> m_files;
    bool m_filesPending = false;
    int m_timeoutMs = 30000;
    int m_wholeRequestLimitMs = 0;
    qint64 m_maxReplyBytes = 0;
    qint64 m_sentBytes = 0;
    bool m_holdsInput = false;
    bool m_sendOnce = false;
    bool m_bodySent = false;

    State m_state = State::Waiting;
    QPointer<HttpReply> m_reply;
    bool m_receivedResponse = false;
    int m_statusCode = 0;
    qint64 m_receivedBytes = 0;
    std::optional<QJsonObject> m_parsedReply;
    QByteArray m_responseData;
    QString m_errorString;
};
