#include "NetworkPlugin.h"

#include "AccessManagerChannel.h"

HttpChannel* NetworkPlugin::createChannel()
{
    return new AccessManagerChannel;
}
