#pragma once

#include "platform/HttpReply.h"

#include <QPointer>

class QNetworkReply;

// An HttpReply over a QNetworkReply, which it deletes with itself.
class AccessManagerReply : public HttpReply
{
    Q_OBJECT
public:
    AccessManagerReply(QNetworkReply* reply, QObject* parent);
    ~AccessManagerReply() override;

    void abort() override;

private:
    void onFinished();

    QPointer<QNetworkReply> m_reply;
};
