#include "app/home/TileScreens.h"

#include "platform/Screen.h"

#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTileScreens, "kestrune.app")

namespace {
QHash<QString, TileScreens::Maker>& makers()
{
    static QHash<QString, TileScreens::Maker> table;
    return table;
}
} // namespace

void TileScreens::registerScreen(const QString& className, Maker maker)
{
    if (maker)
        makers().insert(className, std::move(maker));
    else
        makers().remove(className);
}

void TileScreens::unregisterScreen(const QString& className)
{
    makers().remove(className);
}

bool TileScreens::isRegistered(const QString& className)
{
    return makers().contains(className);
}

Screen* TileScreens::make(const QString& className, const QVariantMap& properties)
{
    const auto it = makers().constFind(className);
    if (it == makers().constEnd()) {
        qCDebug(lcTileScreens) << "no screen yet for" << className;
        return nullptr;
    }
    return (*it)(properties);
}
