/*
 * Looks up this worker's court as the first entry in the shared manager's court list whose courtId
 * matches; nothing when none does.
 */
#include "WorkerInfo.h"

#include "CourtInfo.h"
#include "ModelsManager.h"

std::optional<CourtInfo> WorkerInfo::currentCourt() const
{
    for (const CourtInfo& court : ModelsManager::sharedInstance()->courtsArray()) {
        if (court.courtId == courtId)
            return court;
    }
    return std::nullopt;
}
