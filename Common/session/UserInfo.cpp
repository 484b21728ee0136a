#include "Common/session/UserInfo.h"

#include "Common/FunctionManager.h"
#include "Common/session/HouseInfo.h"
#include "Common/session/ModelsManager.h"
#include "platform/Label.h"

#include <QStringList>

QString UserInfo::sexInfo() const
{
    return sexType == 1 ? QStringLiteral("女") : QStringLiteral("男");
}

QString UserInfo::photoPath() const
{
    if (photo.isNull())
        return {};
    // Same rule as every other server-relative path: the address stays on the server's host.
    return FunctionManager::fullPathWithUrl(photo);
}

QString UserInfo::interestString() const
{
    if (!interestArray)
        return emptyText();
    QStringList names;
    for (const QJsonValue& entry : *interestArray) {
        const QJsonValue name = entry.toObject().value(QLatin1String("SpecialtyName"));
        // Each name a run of its own in the shown line (see isolated()).
        names << isolated(name.isString()   ? name.toString()
                          : name.isDouble() ? name.toVariant().toString()
                                            : QString());
    }
    QString joined = names.join(QLatin1Char(','));
    return joined.isNull() ? emptyText() : joined;
}

std::optional<HouseInfo> UserInfo::currentHouse() const
{
    for (const HouseInfo& house : ModelsManager::sharedInstance()->housesArray()) {
        if (house.houseId == currentHouseId && house.courtId == currentCourtId)
            return house;
    }
    return std::nullopt;
}
