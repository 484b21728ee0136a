/*
 * Sends every request through an AccessManagerChannel whose manager carries a LastUseDiskCache,
 * and passes each cache operation straight to that cache, which is made once here and owned by the
 * manager.
 */
#include "platform/net/DiskCachingChannel.h"

#include "platform/net/LastUseDiskCache.h"

DiskCachingChannel::DiskCachingChannel(const QString& directory, qint64 maximumBytes)
    : m_cache(new LastUseDiskCache(directory, maximumBytes))
{
    // From here the channel's manager owns the cache, so m_cache is only a pointer into it.
    m_channel.setCache(m_cache);
}

HttpReply* DiskCachingChannel::send(const HttpRequest& request)
{
    return m_channel.send(request);
}

void DiskCachingChannel::setMaximumSize(qint64 bytes)
{
    // Skips the call when the limit is unchanged.
    if (bytes != m_cache->maximumCacheSize())
        m_cache->setMaximumCacheSize(bytes);
}

QByteArray DiskCachingChannel::cachedBody(const QUrl& url, qint64 maxBytes)
{
    return m_cache->body(url, maxBytes);
}

void DiskCachingChannel::hold(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls)
        m_cache->hold(url);
}

void DiskCachingChannel::release(const QUrl& url)
{
    m_cache->release(url);
}

void DiskCachingChannel::remove(const QUrl& url)
{
    m_cache->remove(url);
}

void DiskCachingChannel::clear()
{
    m_cache->clear();
}
