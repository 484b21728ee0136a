#include "tests/support/ChoiceSweep.h"

#include "platform/Alert.h"
#include "platform/CameraDialog.h"
#include "platform/DatePanel.h"
#include "platform/FocusChain.h"
#include "platform/KeyPolicy.h"
#include "platform/MainWindow.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/Screen.h"
#include "platform/TableView.h"
#include "platform/WheelColumn.h"
#include "tests/support/TabWalk.h"
#include "tests/support/TestWaits.h"
#include "tests/support/WindowKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>

namespace {
const char* const kKindNames[] = {"nothing", "sheet", "alert", "panel", "screen"};

// The filter is application-wide, so it is handed the browser engine's own objects too, whose classes carry
// no type information for the sanitizer's vptr check: this first look is the one call that may land on one.
__attribute__((no_sanitize("vptr"))) bool isWidget(const QObject* watched)
{
    return watched->isWidgetType();
}

// The list whose row `widget` is, or lies in; with that row.
TableView* listRowOf(QWidget* widget, const QPoint& at, IndexPath& row)
{
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        QWidget* viewport = w->parentWidget();
        auto* list = viewport ? qobject_cast<TableView*>(viewport->parentWidget()) : nullptr;
        if (list && list->viewport() == viewport) {
            row = list->indexPathForRowAtPoint(widget->mapTo(viewport, at));
            return row.isValid() ? list : nullptr;
        }
    }
    return nullptr;
}

Screen* screenOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* screen = qobject_cast<Screen*>(w))
            return screen;
    }
    return nullptr;
}

// Lets what a key or a close queued happen, as it would before the user's next key.
void settleEvents()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool inputHeld()
{
    return ProgressHud::state() == ProgressHud::State::BusyBlocking || ProgressHud::isInputHeld();
}
} // namespace

ChoiceSweep::ChoiceSweep(MainWindow* window) : m_window(window)
{
    QCoreApplication::instance()->installEventFilter(this);
    // What opens is noted as it opens, before a test closes it again in the same turn.
    connect(window, &MainWindow::panelsChanged, this, &ChoiceSweep::settle);
}

ChoiceSweep::~ChoiceSweep() = default;

ChoiceSweep::State ChoiceSweep::state() const
{
    State now;
    if (!m_window)
        return now;
    Alert* alert = Alert::current();
    now.alert = alert && alert->window() == m_window ? alert : nullptr;
    QWidget* panel = m_window->openPanel();
    now.panel = qobject_cast<Alert*>(panel) ? nullptr : panel;
    if (NavigationController* nav = m_window->rootViewController()) {
        now.top = nav->topViewController();
        now.depth = nav->count();
    }
    return now;
}

ChoiceSweep::Kind ChoiceSweep::opened(const State& before, const State& after)
{
    if (after.alert && after.alert != before.alert)
        return static_cast<Alert*>(after.alert.data())->style() == Alert::Style::ActionSheet ? Kind::Sheet
                                                                                             : Kind::Alert;
    if (after.panel && after.panel != before.panel)
        return Kind::Panel;
    if (after.depth > before.depth && after.top != before.top)
        return Kind::Screen;
    return Kind::None;
}

bool ChoiceSweep::eventFilter(QObject* watched, QEvent* event)
{
    if (m_sweeping || !isWidget(watched))
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Show:
        if (qobject_cast<Alert*>(widget))
            settle();
        break;
    case QEvent::Polish:
        // A button opens what its press (a tap, a click, a key, a call of click()) leads to.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            connect(button, &QAbstractButton::pressed, this, [this, button] {
                if (!m_sweeping && button->window() == m_window.data())
                    noteOpener(button, -1);
            });
        break;
    case QEvent::MouseButtonRelease: {
        // A button clicks as the button comes up; a row of a list opens what it shows.
        IndexPath row;
        if (widget->window() != m_window.data())
            break;
        if (qobject_cast<QAbstractButton*>(widget))
            noteOpener(widget, -1);
        else if (TableView* list =
                     listRowOf(widget, static_cast<QMouseEvent*>(event)->position().toPoint(), row);
                 list && row.section == 0)
            noteOpener(list, row.row);
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Return and Enter act as they go down, Space on a button as it comes up.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool presses = event->type() == QEvent::KeyPress
                                 ? key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                                 : key->key() == Qt::Key_Space;
        // Once per key: the window hands it on to its focused widget.
        if (presses && !key->isAutoRepeat() && widget == QApplication::focusWidget() &&
            widget->window() == m_window.data()) {
            auto* list = qobject_cast<TableView*>(widget);
            const IndexPath row = list ? list->focusedRow() : IndexPath{};
            if (!list)
                noteOpener(widget, -1);
            else if (row.isValid() && row.section == 0)
                noteOpener(list, row.row);
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void ChoiceSweep::noteOpener(QWidget* opener, int row)
{
    settle();
    m_candidate = nullptr;
    NavigationController* nav = m_window ? m_window->rootViewController() : nullptr;
    if (nav && !m_watchedStack) {
        m_watchedStack = nav;
        connect(nav, &NavigationController::stackChanged, this, &ChoiceSweep::settle);
    }
    Screen* screen = screenOf(opener);
    // A bar button belongs to the screen on top.
    if (!screen && nav && nav->navigationBar()->isAncestorOf(opener))
        screen = nav->topViewController();
    if (!screen || !nav || !nav->contains(screen))
        return;
    m_candidate = opener;
    m_candidateRow = row;
    m_candidateScreen = screen;
    m_before = state();
    if (!m_settlePosted) {
        m_settlePosted = true;
        QMetaObject::invokeMethod(this, &ChoiceSweep::endTurn, Qt::QueuedConnection);
    }
}

void ChoiceSweep::settle()
{
    if (!m_candidate || m_sweeping)
        return;
    const Kind kind = opened(m_before, state());
    // Nothing yet: what the press opens may come later in its turn.
    if (kind == Kind::None)
        return;
    if (kind != Kind::None && m_candidateScreen) {
        QString name =
            TabWalk::nameOf(m_candidateScreen) + QStringLiteral(": ") + TabWalk::nameOf(m_candidate);
        if (m_candidateRow >= 0)
            name += QStringLiteral(" row %1").arg(m_candidateRow);
        name += QStringLiteral(" -> ") + QLatin1String(kKindNames[int(kind)]);
        m_openings.append({kind, m_candidate, m_candidateRow, m_candidateScreen, name});
    }
    m_candidate = nullptr;
}

void ChoiceSweep::endTurn()
{
    m_settlePosted = false;
    settle();
    m_candidate = nullptr;
}

bool ChoiceSweep::closeWhatIsOpen()
{
    for (int i = 0; i < 8 && Alert::current(); ++i)
        delete Alert::current();
    if (CameraDialog* camera = CameraDialog::current())
        camera->cancel();
    for (int i = 0; i < 4 && m_window && m_window->openPanel(); ++i)
        WindowKeys::click(m_window->windowHandle(), Qt::Key_Escape);
    settleEvents();
    // A message or a busy overlay drawn over the screen would cover the rings. Input held (a request the test
    // left under way) takes every key: nothing can be swept then.
    if (inputHeld())
        return false;
    if (ProgressHud::isVisible())
        ProgressHud::dismiss();
    return true;
}

bool ChoiceSweep::focusOpener(const Opening& opening)
{
    QWidget* opener = opening.opener;
    QWindow* keys = m_window->windowHandle();
    // Tab onto it from the stop before it, as the keyboard comes to it (the ring shows from the first Tab).
    if (QWidget* before = FocusChain::next(m_window, opener, false); before && before != opener) {
        before->setFocus(Qt::TabFocusReason);
        WindowKeys::click(keys, Qt::Key_Tab);
    }
    if (QApplication::focusWidget() != opener) {
        WindowKeys::click(keys, Qt::Key_Tab);
        opener->setFocus(Qt::TabFocusReason);
    }
    auto* list = qobject_cast<TableView*>(opener);
    for (int i = 0; list && i < 200 && list->focusedRow().row != opening.row; ++i) {
        const int at = list->focusedRow().row;
        WindowKeys::click(keys, at < opening.row ? Qt::Key_Down : Qt::Key_Up);
        if (list->focusedRow().row == at)
            break;
    }
    return QApplication::focusWidget() == opener && (!list || list->focusedRow().row == opening.row);
}

QString ChoiceSweep::checkFocusBack(const Opening& opening, const QString& how)
{
    QWidget* opener = opening.opener;
    if (!opener)
        return QStringLiteral("%1: the control that opened it is gone after %2").arg(opening.name, how);
    settleEvents();
    // Closing acts on nothing, so nothing is sent: a request that holds the input now is a fault of its own.
    if (inputHeld())
        return QStringLiteral("%1: after %2 the input is held (%3)")
            .arg(opening.name, how, ProgressHud::text());
    if (ProgressHud::isVisible())
        ProgressHud::dismiss();
    auto* list = qobject_cast<TableView*>(opener);
    const auto back = [&] {
        return QApplication::focusWidget() == opener && (!list || list->focusedRow().row == opening.row);
    };
    if (!back()) {
        QString where = TabWalk::nameOf(QApplication::focusWidget());
        if (auto* focusList = qobject_cast<TableView*>(QApplication::focusWidget()))
            where += QStringLiteral(" row %1").arg(focusList->focusedRow().row);
        return QStringLiteral("%1: after %2 the focus is on %3").arg(opening.name, how, where);
    }
    if (const QString ring = TabWalk::ringFault(m_window, TabWalk::markedBy(opener)); !ring.isEmpty())
        return QStringLiteral("%1: after %2, %3").arg(opening.name, how, ring);
    return {};
}

bool ChoiceSweep::closeBy(const Opening& opening, const QString& how, QStringList& faults)
{
    QWindow* keys = m_window->windowHandle();
    if (!focusOpener(opening))
        return false;
    const State before = state();
    WindowKeys::click(keys, Qt::Key_Return);
    settleEvents();
    const State after = state();
    if (opened(before, after) != opening.kind) {
        qInfo("Choice sweep: Return on %s opens %s now; passed over",
              qPrintable(TabWalk::nameOf(opening.opener)), kKindNames[int(opened(before, after))]);
        closeWhatIsOpen();
        return false;
    }
    switch (opening.kind) {
    case Kind::Sheet:
    case Kind::Alert: {
        auto* alert = static_cast<Alert*>(after.alert.data());
        if (how == QStringLiteral("取消")) {
            QPushButton* cancel =
                alert->buttonAtIndex(int(alert->buttonTitles().indexOf(Alert::cancelTitle)));
            if (!cancel) {
                closeWhatIsOpen();
                return true;
            }
            for (int i = 0; i < 20 && QApplication::focusWidget() != cancel; ++i)
                WindowKeys::click(keys, Qt::Key_Tab);
            if (QApplication::focusWidget() != cancel) {
                faults << QStringLiteral("%1: Tab never reaches 取消").arg(opening.name);
                closeWhatIsOpen();
                return true;
            }
            WindowKeys::click(keys, Qt::Key_Return);
        } else {
            WindowKeys::click(keys, Qt::Key_Escape);
        }
        (void)QTest::qWaitFor([alert = after.alert] { return !alert || !alert->isVisible(); },
                              TestWaits::kLimitMs);
        break;
    }
    case Kind::Panel: {
        auto* dates = qobject_cast<DatePanel*>(after.panel.data());
        // A wheel turned, then Escape: the value is as it was.
        const QDateTime shown = dates ? dates->dateTime() : QDateTime();
        auto* wheel = qobject_cast<WheelColumn*>(QApplication::focusWidget());
        if (dates && wheel) {
            WindowKeys::click(keys, wheel->currentIndex() + 1 < wheel->count() ? Qt::Key_Down : Qt::Key_Up);
            if (dates->dateTime() == shown)
                faults << QStringLiteral("%1: Up or Down does not turn the focused wheel").arg(opening.name);
        }
        WindowKeys::click(keys, Qt::Key_Escape);
        if (dates && dates->dateTime() != shown)
            faults << QStringLiteral("%1: Escape keeps the wheel turned (%2, was %3)")
                          .arg(opening.name, dates->dateTime().toString(Qt::ISODate),
                               shown.toString(Qt::ISODate));
        break;
    }
    case Kind::Screen:
        // The screen may load under the blocking overlay first; the back key of browsers then leaves it, as
        // Escape does where a web page does not keep it.
        if (inputHeld())
            (void)QTest::qWaitFor([] { return !inputHeld(); }, TestWaits::kLimitMs);
        WindowKeys::click(keys, Qt::Key_Left, Qt::AltModifier);
        (void)QTest::qWaitFor(
            [&] { return m_window->rootViewController()->topViewController() == opening.screen.data(); },
            TestWaits::kLimitMs);
        break;
    case Kind::None:
        break;
    }
    if (const QString fault = checkFocusBack(opening, how); !fault.isEmpty())
        faults << fault;
    closeWhatIsOpen();
    return true;
}

bool ChoiceSweep::replay(const Opening& opening, QStringList& faults)
{
    if (!closeWhatIsOpen()) {
        qInfo("Choice sweep: %s: the input is held; passed over", qPrintable(opening.name));
        return false;
    }
    NavigationController* nav = m_window->rootViewController();
    if (!opening.screen || !opening.opener || !nav || !nav->contains(opening.screen)) {
        qInfo("Choice sweep: %s is gone; passed over", qPrintable(opening.name));
        return false;
    }
    nav->popTo(opening.screen, false);
    settleEvents();
    if (!closeWhatIsOpen()) {
        qInfo("Choice sweep: %s: the input is held; passed over", qPrintable(opening.name));
        return false;
    }
    if (!opening.opener || !FocusChain::isStop(opening.opener)) {
        qInfo("Choice sweep: %s is no Tab stop now; passed over", qPrintable(opening.name));
        return false;
    }
    QStringList ways;
    switch (opening.kind) {
    case Kind::Sheet:
    case Kind::Alert:
        ways << QStringLiteral("Escape") << QStringLiteral("取消");
        break;
    case Kind::Panel:
        // Only Escape: what a panel's own button does is the screen's (the finance's month is sent by it).
        ways << QStringLiteral("Escape");
        break;
    case Kind::Screen:
        ways << QStringLiteral("the back key");
        break;
    case Kind::None:
        break;
    }
    bool tried = false;
    for (const QString& how : std::as_const(ways)) {
        if (!closeBy(opening, how, faults))
            break;
        tried = true;
    }
    return tried;
}

QStringList ChoiceSweep::sweep()
{
    QStringList faults;
    settle();
    m_candidate = nullptr;
    if (!m_window || !m_window->isVisible())
        return faults;
    m_sweeping = true;
    // The sweep's keys are one press and one release each, never a held key's repeats, whatever a test left
    // down on the X server (as WindowKeys::hold says of its holds).
    const bool asPresses = KeyPolicy::heldKeysComeAsPresses();
    KeyPolicy::setHeldKeysComeAsPresses(false);
    // Each kind of choice once per program, where a test first opened it.
    static QSet<QString> swept;
    for (const Opening& opening : std::as_const(m_openings)) {
        if (swept.contains(opening.name))
            continue;
        if (replay(opening, faults)) {
            swept.insert(opening.name);
            qInfo("Choice sweep: %s", qPrintable(opening.name));
        }
    }
    KeyPolicy::setHeldKeysComeAsPresses(asPresses);
    m_sweeping = false;
    return faults;
}
