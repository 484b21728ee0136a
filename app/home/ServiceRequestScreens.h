#pragma once

// Registers with TileScreens the service-request screens that the service centres open.
namespace ServiceRequestScreens {
void registerScreens();
}
