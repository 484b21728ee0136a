#pragma once

#include "platform/HttpChannelFactory.h"

#include <QObject>

// The network module's entry point: makes the channels.
class NetworkPlugin : public QObject, public HttpChannelFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KestruneHttpChannelFactory_iid)
    Q_INTERFACES(HttpChannelFactory)
public:
    HttpChannel* createChannel() override;
};
