/*
 * Keeps the distance as a dynamic property on the widget; reads give 0 for a null widget or a
 * missing or non-integer value.
 */
#include "Common/views/UIView+UIViewCus.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* upDistanceKey = "upDistanceKey";
} // namespace

int getUpDistance(const QWidget* view)
{
    if (!view)
        return 0;
    bool ok = false;
    const int value = view->property(upDistanceKey).toInt(&ok);
    return ok ? value : 0;
}

void setUpDistance(QWidget* view, int distance)
{
    if (view)
        view->setProperty(upDistanceKey, distance);
}
