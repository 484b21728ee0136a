#pragma once

// Registers with the home tiles and the user centre the resident's community screens (community services,
// questionnaires, co-owners, the profile) and the notices list, which both homes open.
namespace CommunityScreens {
void registerScreens();
} // namespace CommunityScreens
