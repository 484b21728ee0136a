#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class Screen;

// The screens that the home tiles and the service-centre rows open but that other parts of the app provide
// (service requests and work orders, the property office, the user centre, community services,
// questionnaires). A part registers a maker for each of its screens under the screen's class name at
// start-up:
//
//     TileScreens::registerScreen(QStringLiteral("ComplainsListViewController"), [](const QVariantMap& p) {
//         auto* list = new ComplainsListViewController;
//         list->setServiceType(p.value(QStringLiteral("serviceType")).toULongLong());
//         list->setCanOperate(p.value(QStringLiteral("canOperate")).toBool());
//         return list;
//     });
//
// The properties a screen is given are named as its properties ("serviceType", "canOperate",
// "questionType"); the opener sets the title where it gives one. A tile or row whose screen has no maker
// yet opens nothing. Main thread only.
class TileScreens
{
public:
    using Maker = std::function<Screen*(const QVariantMap& properties)>;

    static void registerScreen(const QString& className, Maker maker);
    static void unregisterScreen(const QString& className);
    static bool isRegistered(const QString& className);
    // A new screen of the class made with the properties; nullptr when no maker is registered.
    static Screen* make(const QString& className, const QVariantMap& properties = {});
};
