#pragma once

#include "platform/CachingHttpChannel.h"
#include "platform/net/AccessManagerChannel.h"

class LastUseDiskCache;

// A caching channel: the module's channel with a LastUseDiskCache on its manager, which writes each GET
// reply's body to the folder as it arrives.
class DiskCachingChannel : public CachingHttpChannel
{
public:
    DiskCachingChannel(const QString& directory, qint64 maximumBytes);

    HttpReply* send(const HttpRequest& request) override;
    void setMaximumSize(qint64 bytes) override;
    QByteArray cachedBody(const QUrl& url, qint64 maxBytes) override;
    void hold(const QList<QUrl>& urls) override;
    void release(const QUrl& url) override;
    void remove(const QUrl& url) override;
    void clear() override;

private:
    AccessManagerChannel m_channel;
    LastUseDiskCache* m_cache = nullptr; // belongs to the channel's manager
};
