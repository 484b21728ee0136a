#pragma once

#include "platform/HttpReply.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

class HttpRequest;
class QNetworkReply;

// An HttpReply over a QNetworkReply, which it deletes with itself. It also keeps the request's own limits
// that Qt has no setting for: where redirects may go, how long the whole reply may take, how large it may be.
class AccessManagerReply : public HttpReply
{
    Q_OBJECT
public:
    AccessManagerReply(QNetworkReply* reply, const HttpRequest& request, QObject* parent);
    ~AccessManagerReply() override;

    void abort() override;

private:
    void onFinished();
    void onRedirected(const QUrl& target);
    void onUploadProgress(qint64 sent, qint64 total);
    void onReadyRead();
    void checkSize(qint64 bytes);
    // Ends the transfer as a transport failure that names the reason.
    void giveUp(const QString& reason);

    QPointer<QNetworkReply> m_reply;
    QUrl m_origin; // set when redirects must stay on the request's own origin
    qint64 m_maxBytes = 0;
    QTimer m_limit;
    QString m_givenUp;
};
