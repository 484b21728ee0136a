/*
 * Looks up the worker's estate: the first court in the session's list with a matching courtId.
 */
#include "Common/session/WorkerInfo.h"

#include "Common/session/CourtInfo.h"
#include "Common/session/ModelsManager.h"

std::optional<CourtInfo> WorkerInfo::currentCourt() const
{
    for (const CourtInfo& court : ModelsManager::sharedInstance()->courtsArray()) {
        if (court.courtId == courtId)
            return court;
    }
    return std::nullopt;
}
