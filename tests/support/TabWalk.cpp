#include "tests/support/TabWalk.h"

#include "platform/FocusChain.h"
#include "platform/FocusRing.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/Screen.h"
#include "platform/TableView.h"
#include "platform/TableViewCell.h"
#include "tests/support/WindowKeys.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>

namespace {

// The share of the pixels along one edge of the ring's box (corners left out) drawn in the focus colour.
double edgeShare(const QImage& image, const QPoint& from, const QPoint& step, int count)
{
    int focus = 0;
    QPoint p = from;
    for (int i = 0; i < count; ++i, p += step)
        focus += image.rect().contains(p) && QColor(image.pixel(p)) == Palette::kFocus ? 1 : 0;
    return count > 0 ? double(focus) / count : 0;
}

QRect inWindow(const QWidget* widget, const QWidget* window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Where `marked` shows in the window: all of it, but a row taller than the view of its list only as far as
// that view shows it, as its ring goes round that part.
QRect shownBox(const QWidget* marked, const QWidget* window)
{
    const QRect box = inWindow(marked, window);
    for (const QWidget* child = marked; child->parentWidget() && child != window;
         child = child->parentWidget()) {
        const QWidget* view = child->parentWidget();
        const auto* area = qobject_cast<const QAbstractScrollArea*>(view->parentWidget());
        if (!area || view != area->viewport())
            continue;
        if (marked->height() <= view->height())
            return box;
        // What shows of it: the part in the view, below a title laid over the view's top.
        QRect shown = box & inWindow(view, window);
        const QPoint parentOrigin = marked->parentWidget()->mapTo(window, QPoint(0, 0));
        shown.setTop(FocusRing::topUncovered(marked, shown.translated(-parentOrigin)) + parentOrigin.y());
        return shown;
    }
    return box;
}

// Whether `widget` is (or is inside) a browser view, which takes Tab for its page's own elements and hands
// it back at their end, when the page has gone through them: not something the walk can wait out key by key.
bool inBrowser(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget->inherits("QWebEngineView"))
            return true;
    }
    return false;
}

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

namespace TabWalk {

QString nameOf(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
        button && !button->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text().left(40));
    if (!widget->objectName().isEmpty())
        name += QStringLiteral(" #") + widget->objectName();
    return name;
}

QStringList kinds(const Result& result)
{
    QStringList list;
    for (const QWidget* stop : result.stops)
        list << QString::fromLatin1(stop->metaObject()->className()) + QLatin1Char('#') + stop->objectName();
    return list;
}

QStringList lostStops(const QStringList& before, const QStringList& after)
{
    QStringList lost;
    QHash<QString, int> left;
    for (const QString& kind : after)
        ++left[kind];
    for (const QString& kind : before) {
        if (left.value(kind) > 0)
            --left[kind];
        else
            lost << kind;
    }
    return lost;
}

QWidget* markedBy(QWidget* focus)
{
    if (auto* table = qobject_cast<TableView*>(focus))
        return table->cellForRowAtIndexPath(table->focusedRow());
    return FocusRing::targetFor(focus);
}

bool readsAfter(const QRect& previous, const QRect& next)
{
    const int previousMiddle = previous.top() + previous.height() / 2;
    const int nextMiddle = next.top() + next.height() / 2;
    const bool oneRow = previousMiddle >= next.top() && previousMiddle <= next.bottom() &&
                        nextMiddle >= previous.top() && nextMiddle <= previous.bottom();
    return oneRow ? next.left() > previous.left() : next.top() >= previous.top();
}

QString ringFault(QWidget* window, QWidget* marked)
{
    FocusRing* ring = FocusRing::shown();
    if (!ring || ring->target() != marked)
        return QStringLiteral("the ring marks ") + nameOf(ring ? ring->target() : nullptr);
    const QRect box = shownBox(marked, window);
    const QRect area = inWindow(ring, window);
    if (!area.contains(box.adjusted(Palette::kFocusRingWidth, Palette::kFocusRingWidth,
                                    -Palette::kFocusRingWidth, -Palette::kFocusRingWidth)))
        return QStringLiteral("the ring (%1) does not go round it (%2)").arg(describe(area), describe(box));
    QCoreApplication::processEvents();
    QImage picture = window->grab().toImage();
    const qreal scale = picture.devicePixelRatio();
    picture = picture.convertToFormat(QImage::Format_RGB32);
    const QRect r(QPoint(qRound(area.left() * scale), qRound(area.top() * scale)),
                  QPoint(qRound((area.right() + 1) * scale) - 1, qRound((area.bottom() + 1) * scale) - 1));
    // The corners are rounded: each straight run, a few pixels in from the corners, is drawn whole.
    const int corner = 5;
    const int across = r.width() - 2 * corner;
    const int down = r.height() - 2 * corner;
    const double shares[] = {
        edgeShare(picture, r.topLeft() + QPoint(corner, 0), {1, 0}, across),
        edgeShare(picture, r.bottomLeft() + QPoint(corner, 0), {1, 0}, across),
        edgeShare(picture, r.topLeft() + QPoint(0, corner), {0, 1}, down),
        edgeShare(picture, r.topRight() + QPoint(0, corner), {0, 1}, down),
    };
    for (double share : shares) {
        if (share < 0.95)
            return QStringLiteral("%1 % of an edge of the ring drawn").arg(qRound(share * 100));
    }
    // The ring of a control, not of the whole window.
    if (area.size() == window->size())
        return QStringLiteral("the ring goes round the whole window");
    return {};
}

QString subject(QWidget* window)
{
    auto* main = qobject_cast<MainWindow*>(window);
    if (QWidget* panel = main ? main->openPanel() : nullptr)
        return nameOf(panel);
    if (main && main->rootViewController() && main->rootViewController()->topViewController())
        return nameOf(main->rootViewController()->topViewController());
    return nameOf(window);
}

Result walk(QWidget* window, Rings rings)
{
    Result result;
    auto* main = qobject_cast<MainWindow*>(window);
    QWidget* panel = main ? main->openPanel() : nullptr;
    QWidget* within = panel ? panel : window;
    result.where = subject(window);

    const QList<QWidget*> expected = FocusChain::stops(within);
    if (expected.isEmpty())
        return result;
    for (QWidget* stop : expected) {
        if (!window->rect().contains(inWindow(stop, window)))
            result.tallerThanWindow = true;
    }
    // From the last stop, so that the first Tab goes round to the first one: the wrap comes before the walk.
    // (Unless a list brings in the controls of its rows out of view, after the last stop expected: the walk
    // then wraps round to the first stop on the way.)
    expected.last()->setFocus(Qt::TabFocusReason);
    // A list that Tab scrolled shows its scroll indicator over its right edge for a moment, as a moving list
    // does; the rings are judged as they are once the list is at rest.
    const int indicatorDelay = TableView::indicatorHideDelay();
    TableView::setIndicatorHideDelay(0);
    const auto restoreDelay =
        qScopeGuard([indicatorDelay] { TableView::setIndicatorHideDelay(indicatorDelay); });
    for (QScrollBar* indicator : window->findChildren<QScrollBar*>(QStringLiteral("scrollIndicator")))
        indicator->hide();

    const auto fail = [&result](const QString& text) {
        result.faults << result.where + QStringLiteral(", stop %1: ").arg(result.stops.size() + 1) + text;
    };
    for (int i = 0;; ++i) {
        WindowKeys::click(window->windowHandle(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (!focus && expected.size() == 1 && result.stops.isEmpty()) {
            // A lone stop: Tab leaves it, as there is nowhere else to go. Its ring is checked with the
            // focus back on it (the keys lead by now).
            QWidget* only = expected.first();
            only->setFocus(Qt::TabFocusReason);
            if (const QString ring = rings == Rings::Checked ? ringFault(window, markedBy(only)) : QString();
                !ring.isEmpty())
                fail(nameOf(only) + QStringLiteral(": ") + ring);
            result.stops << only;
            return result;
        }
        if (!focus) {
            fail(QStringLiteral("Tab left the focus nowhere"));
            return result;
        }
        if (!result.stops.isEmpty() && focus == result.stops.first())
            break;
        if (inBrowser(focus)) {
            result.stops << focus;
            result.where += QStringLiteral(" (up to its web page)");
            return result;
        }
        // Stops in a list's rows out of view are not among those expected until Tab brings them in.
        if (i > 4 * expected.size() + 64) {
            fail(QStringLiteral("Tab never comes back to ") + nameOf(result.stops.first()));
            return result;
        }
        if (result.stops.contains(focus)) {
            fail(QStringLiteral("Tab goes round without ") + nameOf(result.stops.first()));
            return result;
        }
        if (focus->window() != window || !within->isAncestorOf(focus)) {
            fail(nameOf(focus) + QStringLiteral(" is outside what is open"));
            return result;
        }
        QWidget* marked = markedBy(focus);
        if (!marked) {
            fail(nameOf(focus) + QStringLiteral(" marks nothing"));
            return result;
        }
        const QRect box = shownBox(marked, window);
        if (!window->rect().contains(box))
            fail(nameOf(focus) + QStringLiteral(" lies at %1, not in the window").arg(describe(box)));
        if (const QString ring = rings == Rings::Checked ? ringFault(window, marked) : QString();
            !ring.isEmpty())
            fail(nameOf(focus) + QStringLiteral(": ") + ring);
        // Both where they are now: what scrolled moved them alike.
        if (!result.stops.isEmpty() && focus != expected.first()) {
            QWidget* previous = markedBy(result.stops.last());
            if (previous && !readsAfter(inWindow(previous, window), box))
                fail(nameOf(focus) +
                     QStringLiteral(" at %1 comes after %2 at %3, out of reading order")
                         .arg(describe(box), nameOf(previous), describe(inWindow(previous, window))));
        }
        result.stops << focus;
    }
    for (QWidget* stop : expected) {
        if (!result.stops.contains(stop))
            result.faults << result.where + QStringLiteral(": Tab never reaches ") + nameOf(stop);
    }
    return result;
}

} // namespace TabWalk
