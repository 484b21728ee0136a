#pragma once

#include <QJsonObject>
#include <QString>

class NavigationController;

// Opens a web page from a home tile or an advertisement: the web screen with the page bridge for the
// property service's and the mall's pages, the plain web screen for the rest.
namespace WebPageOpener {
enum class Kind { Plain, WithBridge };

// Pushes the web screen, animated, with the address and the title; false when nothing opened.
bool openWebPage(NavigationController* nav, const QString& url, const QString& title, Kind kind);
// A carousel advertisement's page, titled "详情", in the plain web screen; only http and https links of the
// server's data open.
bool openAdvertisement(NavigationController* nav, const QJsonObject& advertisement);
} // namespace WebPageOpener
