#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <utility>

// The answer to one request sent on an HttpChannel. The caller deletes it when done (deleteLater() from its
// own signals); deleting a running reply stops its transfer without finished(). A reply still there when
// its channel goes is deleted with the channel, so hold it in a QPointer when it may outlive the channel.
//
// finished() comes exactly once, never inside HttpChannel::send(), so a caller connects to it after send()
// returns. abort() emits finished() synchronously, inside the call, when the reply was still running; a
// transfer time-out ends the reply in the same way as abort(), so callers that cancel keep their own flag.
// Error statuses (4xx, 5xx) are responses: their bodies are readable.
//
// The network module subclasses this interface: it is compiled into both sides, so do not qobject_cast a
// reply to it across them (connect to its signals as usual).
class HttpReply : public QObject
{
    Q_OBJECT
public:
    explicit HttpReply(QObject* parent = nullptr) : QObject(parent) {}

    // Stops a running transfer; finished() is emitted before this returns. Nothing once finished.
    virtual void abort() = 0;

    bool isFinished() const { return m_finished; }
    // After finished(): whether a complete HTTP response arrived, whatever its status. False for transport
    // failures (no connection, dropped connection, time-out, abort, module not loaded).
    bool receivedResponse() const { return m_receivedResponse; }
    // The HTTP status; 0 when no response header arrived.
    int statusCode() const { return m_statusCode; }
    // The body as received, of error statuses too.
    const QByteArray& body() const { return m_body; }
    // The body, which the reply no longer holds: a large one is then held once, by the taker alone.
    QByteArray takeBody() { return std::exchange(m_body, QByteArray()); }
    // Whether the transfer ended in any error, an error status (4xx, 5xx) included.
    bool hasError() const { return m_hasError; }
    // What went wrong; empty when nothing did.
    QString errorString() const { return m_errorString; }
    // Whether the whole body of the request was handed to the connection. A request that ended without a
    // response after that may have been carried out by the server.
    bool bodySent() const { return m_bodySent; }

signals:
    void finished();
    // Bytes received so far and the total (-1 when unknown).
    void downloadProgress(qint64 received, qint64 total);

protected:
    bool m_finished = false;
    bool m_receivedResponse = false;
    int m_statusCode = 0;
    QByteArray m_body;
    bool m_hasError = false;
    QString m_errorString;
    bool m_bodySent = false;
};
