#pragma once

#include <QJsonObject>

class BannerSelectDelegate;
class BannerView;
class NavigationController;
class QWidget;

// The advertisement banner of the repair lists (advertisements of type 2), shared by the resident's and the
// office's request lists.
namespace RepairListBanner {

// Lays the banner over the bottom edge of the screen: full width, 0.16 of the width high, running by
// itself. nullptr when there are no advertisements of the repair lists.
BannerView* addTo(QWidget* screen, BannerSelectDelegate* delegate);

// A banner tap: an http or https link opens in a web page titled "详情"; any other link opens nothing.
void open(NavigationController* nav, const QJsonObject& advertisement);

} // namespace RepairListBanner
