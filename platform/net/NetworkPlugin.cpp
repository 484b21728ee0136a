#include "platform/net/NetworkPlugin.h"

#include "platform/net/AccessManagerChannel.h"

HttpChannel* NetworkPlugin::createChannel()
{
    return new AccessManagerChannel;
}
