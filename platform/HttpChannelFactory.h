#pragma once

#include <QtPlugin>

class HttpChannel;

// The entry point of the network module (a Qt plugin), found by NetModule.
class HttpChannelFactory
{
public:
    virtual ~HttpChannelFactory() = default;
    // A new channel; it belongs to the caller.
    virtual HttpChannel* createChannel() = 0;
};

#define KestruneHttpChannelFactory_iid "org.kestrune.HttpChannelFactory/1.0"
Q_DECLARE_INTERFACE(HttpChannelFactory, KestruneHttpChannelFactory_iid)
