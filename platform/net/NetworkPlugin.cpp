/*
 * Each call makes a new channel and returns it to the caller; the caching one keeps its files in
 * `directory`, up to `maximumBytes`.
 */
#include "platform/net/NetworkPlugin.h"

#include "platform/net/AccessManagerChannel.h"
#include "platform/net/DiskCachingChannel.h"

HttpChannel* NetworkPlugin::createChannel()
{
    return new AccessManagerChannel;
}

CachingHttpChannel* NetworkPlugin::createCachingChannel(const QString& directory, qint64 maximumBytes)
{
    return new DiskCachingChannel(directory, maximumBytes);
}
