#pragma once

#include <QString>
#include <QtPlugin>

class CachingHttpChannel;

// The network module's maker of caching channels (see CachingHttpChannel), found by NetModule.
class CachingHttpChannelFactory
{
public:
    virtual ~CachingHttpChannelFactory() = default;
    // A new channel that keeps its replies in `directory` (made by the caller, the user's only), at most
    // `maximumBytes` of them; it belongs to the caller.
    virtual CachingHttpChannel* createCachingChannel(const QString& directory, qint64 maximumBytes) = 0;
};

#define KestruneCachingHttpChannelFactory_iid "org.kestrune.CachingHttpChannelFactory/1.0"
Q_DECLARE_INTERFACE(CachingHttpChannelFactory, KestruneCachingHttpChannelFactory_iid)
