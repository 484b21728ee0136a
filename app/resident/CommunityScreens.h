#pragma once

// Registers with the home tiles the resident's community screens (community services, questionnaires,
// co-owners) and the notices list, which both homes open.
namespace CommunityScreens {
void registerScreens();
} // namespace CommunityScreens
