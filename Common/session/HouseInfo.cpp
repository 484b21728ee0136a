/*
 * Builds the address line shown for a house from its named parts.
 */
#include "Common/session/HouseInfo.h"

#include "platform/Label.h"

QString HouseInfo::shownAddress(bool withHouseNo) const
{
    QString line = isolated(courtName) + isolated(floorName) + isolated(unitName);
    if (withHouseNo)
        line += isolated(houseNo);
    return line;
}
