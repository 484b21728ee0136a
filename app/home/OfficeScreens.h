#pragma once

// Registers the property office's screens that the homes and the service centre open (equipment
// maintenance, property fees, the phone list) with TileScreens; called once at start-up.
namespace OfficeScreens {
void registerScreens();
} // namespace OfficeScreens
