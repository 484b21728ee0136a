#pragma once

#include <QJsonObject>

class BannerSelectDelegate;
class BannerView;
class NavigationController;
class QWidget;

// The advertisement carousel at the bottom of a list screen, and what a tap on one of its advertisements
// opens.
namespace AdBanner {

// The advertisements of `adType`, across the full width at the bottom of `screen` and 0.16 of its width
// high, scrolling by themselves; nullptr (and nothing made) when there are none.
BannerView* addAtBottom(QWidget* screen, BannerSelectDelegate* delegate, qint64 adType);

// The advertisement's http or https "ADLink" in a web screen titled "详情"; any other link opens nothing.
void open(NavigationController* nav, const QJsonObject& advertisement);

} // namespace AdBanner
