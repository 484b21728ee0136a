#include "platform/MainWindow.h"

#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/FocusChain.h"
#include "platform/FocusRing.h"
#include "platform/KeyPolicy.h"
#include "platform/Keyboard.h"
#include "platform/MainScreen.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/Tappable.h"

#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QWindow>

#include <utility>

namespace {
QList<QPointer<MainWindow>>& windows()
{
    static QList<QPointer<MainWindow>> list;
    return list;
}

struct EscapePanel
{
    QPointer<QWidget> panel;
    std::function<bool()> close;
};

// Oldest first.
QList<EscapePanel>& escapePanels()
{
    static QList<EscapePanel> list;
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
    QList<EscapePanel>& list = escapePanels();
    list.removeIf([panel](const EscapePanel& entry) { return !entry.panel || entry.panel == panel; });
    if (panel && close)
        list.append({panel, std::move(close)});
}

bool MainWindow::closeTopPanel()
{
    QList<EscapePanel>& list = escapePanels();
    list.removeIf([](const EscapePanel& entry) { return !entry.panel; });
    // A copy: closing may give or drop panels.
    const QList<EscapePanel> panels = list;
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
    const QList<EscapePanel>& list = escapePanels();
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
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

void MainWindow::keyPressEvent(QKeyEvent* event)
{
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
