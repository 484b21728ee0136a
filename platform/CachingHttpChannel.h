#pragma once

#include "platform/HttpChannel.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

// A channel that keeps the bodies of its GET replies in a folder on disk, each written as it arrives (a reply
// that fails or is given up is not kept), as a standard HTTP disk cache does, and reads them back. Past its
// maximum size the bodies unused the longest are removed first; a body held for a reader is not removed to
// make room, and a reply that would need it to go is then not kept. Made by NetModule::createCachingChannel()
// and used on the thread that made it, as any channel.
class CachingHttpChannel : public HttpChannel
{
public:
    // The most the kept bodies may take on disk, in bytes.
    virtual void setMaximumSize(qint64 bytes) = 0;
    // The body kept for `url`, which now counts as used; empty when none is kept. A kept file that is
    // damaged, or larger than `maxBytes` (kept under a larger limit), is removed.
    virtual QByteArray cachedBody(const QUrl& url, qint64 maxBytes) = 0;
    // The bodies kept for these addresses are not removed to make room until they are released (or removed).
    virtual void hold(const QList<QUrl>& urls) = 0;
    virtual void release(const QUrl& url) = 0;
    // Removes the body kept for `url`.
    virtual void remove(const QUrl& url) = 0;
    // Removes every body kept.
    virtual void clear() = 0;
};
