#pragma once

#include "platform/HttpReply.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class HttpRequest;

// An HttpReply over a QNetworkReply, which it deletes with itself. It also keeps the request's own limits
// that Qt has no setting for: where redirects may go, how long the whole reply may take, how large it may be.
class AccessManagerReply : public HttpReply
{
    Q_OBJECT
public:
    AccessManagerReply(QNetworkReply* reply, const HttpRequest& request, QObject* parent);
    ~AccessManagerReply() override;

    void abort() override;

private slots:
    // Bounds what Qt's transfer thread reads ahead of the main thread, for the transfer just started.
    void boundReadBuffer();

private:
    void onFinished();
    void onError(QNetworkReply::NetworkError error);
    void onRedirected(const QUrl& target);
    // Lets a body sent once (OnceBody) go out again, to where a redirect that keeps it points.
    void allowBodyRewind();
    void onUploadProgress(qint64 sent, qint64 total);
    void onReadyRead();
    void checkSize(qint64 bytes);
    // Ends the transfer as a transport failure that names the reason.
    void giveUp(const QString& reason);
    // Reports the end of a transfer that Qt did not report: a failure without a response.
    void endWithoutResponse(int status);

    QPointer<QNetworkReply> m_reply;
    QUrl m_origin; // set when redirects must stay on the request's own origin
    qint64 m_maxBytes = 0;
    qint64 m_readAhead = 0; // Qt's read buffer for this reply
    QTimer m_limit;
    QString m_givenUp;
};
