#pragma once

#include "platform/HttpChannel.h"

#include <QNetworkAccessManager>
#include <QObject>

// A channel on one QNetworkAccessManager.
class AccessManagerChannel : public HttpChannel
{
public:
    AccessManagerChannel() = default;

    HttpReply* send(const HttpRequest& request) override;
    // GET replies are written to `cache` as they arrive (Qt's rules); the channel's manager owns it.
    void setCache(QAbstractNetworkCache* cache) { m_manager.setCache(cache); }

private:
    QNetworkAccessManager m_manager;
    // The parent of the replies not yet deleted by their callers. Declared after the manager, so it goes
    // first: its replies stop their transfers while the manager still exists.
    QObject m_replies;
};
