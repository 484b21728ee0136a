#pragma once

// Registers the account screens that the home tiles open (the user centre) with TileScreens; called once
// at start-up.
namespace AccountScreens {
void registerScreens();
}
