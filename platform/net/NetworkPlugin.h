/*
 * Declares the Qt plugin that is found by its factory interface id and serves both as the plain
 * and as the caching channel factory.
 */
#pragma once

#include "platform/CachingHttpChannelFactory.h"
#include "platform/HttpChannelFactory.h"

#include <QObject>

// The network module's entry point: makes the channels.
class NetworkPlugin : public QObject, public HttpChannelFactory, public CachingHttpChannelFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KestruneHttpChannelFactory_iid)
    Q_INTERFACES(HttpChannelFactory CachingHttpChannelFactory)
public:
    HttpChannel* createChannel() override;
    CachingHttpChannel* createCachingChannel(const QString& directory, qint64 maximumBytes) override;
};
