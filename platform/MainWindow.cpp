#include "platform/MainWindow.h"

#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/FocusChain.h"
#include "platform/FocusReturn.h"
#include "platform/FocusRing.h"
#include "platform/KeyPolicy.h"
#include "platform/Keyboard.h"
#include "platform/MainScreen.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/Screen.h"
#include "platform/ScrollView.h"
#include "platform/Tappable.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QScrollBar>
#include <QShortcut>
#include <QWindow>

#include <utility>

namespace {
QList<QPointer<MainWindow>>& windows()
{
    static QList<QPointer<MainWindow>> list;
    return list;
}

// The app's font and Qt's own texts in Chinese hold for every widget, in the window or not (dialogs, menus).
// Installed before the window's widget part is made: a widget takes the application font when it is made,
// and one made before the change keeps the old font until it is shown, so the first screen, built before
// that, would first be laid out (its glyphs loaded, its captions fitted) in Qt's default font and then all
// over again in the app's. The allocator's limits come with them, for the whole of the window's life.
QWidget* withAppFont(QWidget* parent)
{
    Application::installSystemFont();
    Application::installSystemTranslations();
    Application::installAllocatorLimits();
    return parent;
}
} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(withAppFont(parent))
{
    setFixedSize(MainScreen::width, MainScreen::height);
    setWindowTitle(QStringLiteral("Kestrune"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    windows().append(this);
    // Text inputs of the window bring up the on-screen keyboard.
    Keyboard::install();
    // A held key acts once, Enter presses a focused button; the control that has the keyboard's focus shows
    // that it has.
    KeyPolicy::install();
    FocusRing::install();
    // Every button is reached from the keyboard, and a click gives it no focus.
    Tappable::install();
    // Right-click menus read the same whatever the sheets of the fields they open from.
    Palette::installMenuLook();
    // The back key of browsers (Alt+Left) goes back one level on every screen, as Escape does where the
    // screen leaves it Escape; a shortcut, so that it works while a web page has the keyboard too. Once per
    // press: a held key goes back one level.
    auto* back = new QShortcut(QKeySequence::Back, this);
    back->setAutoRepeat(false);
    connect(back, &QShortcut::activated, this, [this] {
        if (!Alert::current() || Alert::current()->window() != this)
            (void)(closeTopPanel() || closeKeyboard() || (m_root && m_root->goBack()));
    });
}

MainWindow::~MainWindow()
{
    windows().removeAll(QPointer<MainWindow>(this));
}

MainWindow* MainWindow::keyWindow()
{
    auto& list = windows();
    list.removeAll(QPointer<MainWindow>());
    return list.isEmpty() ? nullptr : list.last().data();
}

void MainWindow::setRootViewController(NavigationController* controller)
{
    if (m_root == controller)
        return;
    if (m_root)
        m_root->deleteLater();
    m_root = controller;
    if (m_root) {
        m_root->setParent(this);
        m_root->setGeometry(rect());
        m_root->show();
        m_root->lower();
    }
}

NavigationController* MainWindow::rootViewController() const
{
    return m_root.data();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_root)
        m_root->setGeometry(0, m_root->y(), width(), height());
}

void MainWindow::closeOnEscape(QWidget* panel, std::function<bool()> close)
{
    auto* window = panel ? qobject_cast<MainWindow*>(panel->window()) : nullptr;
    if (!window)
        window = keyWindow();
    if (window)
        window->givePanel(panel, std::move(close));
}

void MainWindow::givePanel(QWidget* panel, std::function<bool()> close)
{
    FocusReturn opener;
    bool wasOpen = false;
    for (const Panel& entry : std::as_const(m_panels)) {
        if (entry.panel && entry.panel == panel) {
            opener = entry.opener;
            wasOpen = true;
        }
    }
    m_panels.removeIf([panel](const Panel& entry) { return !entry.panel || entry.panel == panel; });
    if (!panel)
        return;
    if (close) {
        if (!wasOpen)
            opener.keep(panel);
        m_panels.append({panel, std::move(close), opener});
        emit panelsChanged();
        return;
    }
    if (wasOpen)
        emit panelsChanged();
    // Closed: the focus goes back to the control that opened the panel, as a dialog gives it back; a field
    // is not edited again unasked.
    if (wasOpen && FocusReturn::isLeftBy(panel))
        opener.giveBack(panel, false);
}

bool MainWindow::closeTopPanel()
{
    m_panels.removeIf([](const Panel& entry) { return !entry.panel; });
    // A copy: closing may give or drop panels.
    const QList<Panel> panels = m_panels;
    for (auto it = panels.crbegin(); it != panels.crend(); ++it) {
        QWidget* panel = it->panel;
        // A panel of a screen that is covered or gone is not shown.
        if (panel && panel->window() == this && panel->isVisible() && it->close())
            return true;
    }
    return false;
}

QWidget* MainWindow::openPanel() const
{
    const QList<Alert*> alerts = Alert::shown();
    for (auto it = alerts.crbegin(); it != alerts.crend(); ++it) {
        if ((*it)->window() == this && (*it)->isVisible())
            return *it;
    }
    for (auto it = m_panels.crbegin(); it != m_panels.crend(); ++it) {
        // A panel waiting out of sight (a date panel slid below its form) is not open.
        QWidget* panel = it->panel;
        if (panel && panel->window() == this && panel->isVisible() && !FocusChain::shownRect(panel).isEmpty())
            return panel;
    }
    return nullptr;
}

bool MainWindow::focusNextPrevChild(bool next)
{
    // Every Tab of the window's widgets comes here (a widget hands it to its parents); so does Qt's own move
    // of the focus off a widget that hides. With no other stop, the widget keeps the key (a text view then
    // lets go of the focus).
    QWidget* panel = openPanel();
    QWidget* stop = FocusChain::next(panel ? panel : this, focusWidget(), next);
    if (!stop)
        return false;
    stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool MainWindow::closeKeyboard()
{
    QWidget* field = Keyboard::editingWidget();
    if (!Keyboard::isVisible() || !field || field->window() != this)
        return false;
    Keyboard::endEditing();
    field->clearFocus();
    return true;
}

namespace {
bool scrollOnePage(QWidget* view, bool down)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(view)) {
        QScrollBar* bar = area->verticalScrollBar();
        const int before = bar->value();
        bar->triggerAction(down ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub);
        return bar->value() != before;
    }
    auto* scroll = qobject_cast<ScrollView*>(view);
    if (!scroll || !scroll->isScrollEnabled() || scroll->maximumContentOffset().y() <= 0)
        return false;
    const QPoint before = scroll->contentOffset();
    scroll->setContentOffset(before + QPoint(0, down ? scroll->height() : -scroll->height()));
    return scroll->contentOffset() != before;
}

// Scrolls `view` a page down (up when not `down`); false when it cannot move that way. The focus stays in
// sight.
bool scrollPage(QWidget* view, bool down)
{
    const bool moved = scrollOnePage(view, down);
    if (moved)
        FocusChain::keepFocusInSight(view, down);
    return moved;
}

bool scrollsDown(const QWidget* view)
{
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(view))
        return area->verticalScrollBar()->maximum() > 0;
    const auto* scroll = qobject_cast<const ScrollView*>(view);
    return scroll && scroll->isScrollEnabled() && scroll->maximumContentOffset().y() > 0;
}
// Scrolls a page of the view that holds the focus, else of the largest one of what is open in `window`
// (the screen's list, say).
bool scrollByPage(MainWindow* window, bool down)
{
    QWidget* scope = window->openPanel();
    if (!scope && window->rootViewController())
        scope = window->rootViewController()->topViewController();
    if (!scope)
        return false;
    for (QWidget* w = window->focusWidget(); w && w != window; w = w->parentWidget()) {
        if ((scope->isAncestorOf(w) || w == scope) && scrollsDown(w))
            return scrollPage(w, down);
    }
    QWidget* largest = nullptr;
    for (QWidget* w : scope->findChildren<QWidget*>()) {
        if (w->isVisible() && scrollsDown(w) &&
            (!largest || w->width() * w->height() > largest->width() * largest->height()))
            largest = w;
    }
    return largest && scrollPage(largest, down);
}
} // namespace

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Page Up and Page Down scroll, never move the focus.
    if ((event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        scrollByPage(this, event->key() == Qt::Key_PageDown);
        event->accept();
        return;
    }
    // Keys that no focused widget took arrive here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        (closeTopPanel() || closeKeyboard() || (m_root && m_root->goBack()))) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The native window's expose and update events come before the widgets are drawn into it; watching
    // them tells when the first frame is being drawn.
    if (!m_firstFrameDrawn && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && !m_firstFrameDrawn &&
        (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest) &&
        windowHandle()->isExposed()) {
        m_firstFrameDrawn = true;
        windowHandle()->removeEventFilter(this);
        // Queued: the frame is drawn while this event is handled, the work runs after it.
        QMetaObject::invokeMethod(this, &MainWindow::firstFrameDone, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::afterFirstFrame(QObject* context, std::function<void()> work)
{
    m_afterFirstFrame.append({QPointer<QObject>(context), std::move(work)});
    if (m_firstFrameDrawn && m_afterFirstFrame.size() == 1)
        QMetaObject::invokeMethod(this, &MainWindow::runAfterFirstFrame, Qt::QueuedConnection);
}

void MainWindow::firstFrameDone()
{
    emit firstFrameDrawn();
    runAfterFirstFrame();
}

void MainWindow::runAfterFirstFrame()
{
    const auto pending = std::exchange(m_afterFirstFrame, {});
    for (const auto& [context, work] : pending) {
        if (context)
            work();
    }
}
