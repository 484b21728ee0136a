#include "platform/Keyboard.h"

#include "platform/KeyboardPanel.h"
#include "platform/MainWindow.h"
#include "platform/NotificationCenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
QPointer<Keyboard>& sharedKeyboard()
{
    static QPointer<Keyboard> keyboard;
    return keyboard;
}

// The filter is application-wide, so it is also handed the browser engine's own objects and events. The
// engine's classes are built without type information, and UBSan's vptr check, which verifies a polymorphic
// object's type through it, reports any member call made on one of them, whatever its real type. This first
// look is the one call made on an object that may be the engine's: the check is off for it alone. Only our
// widgets and Qt's own get past it (events of the engine's own types do not reach the cases below), and
// everything the filter then does with them stays checked.
__attribute__((no_sanitize("vptr"))) QEvent::Type widgetEventType(const QObject* watched, const QEvent* event)
{
    return watched->isWidgetType() ? event->type() : QEvent::None;
}

} // namespace

Keyboard::Keyboard(QObject* parent) : QObject(parent)
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, &Keyboard::focusChanged);
        app->installEventFilter(this);
    }
    adoptPanel(new SystemKeyboardPanel);
}

Keyboard* Keyboard::instance()
{
    QPointer<Keyboard>& keyboard = sharedKeyboard();
    if (!keyboard && QCoreApplication::instance())
        keyboard = new Keyboard(QCoreApplication::instance());
    return keyboard.data();
}

void Keyboard::install()
{
    instance();
}

bool Keyboard::isVisible()
{
    const Keyboard* k = sharedKeyboard().data();
    return k && k->m_visible;
}

QRect Keyboard::frame()
{
    const Keyboard* k = sharedKeyboard().data();
    return k && k->m_visible ? k->m_frame : QRect();
}

void Keyboard::setPanel(KeyboardPanel* panel)
{
    Keyboard* k = instance();
    if (!k) {
        delete panel;
        return;
    }
    k->adoptPanel(panel ? panel : new SystemKeyboardPanel);
}

void Keyboard::adoptPanel(KeyboardPanel* panel)
{
    if (m_panel) {
        m_panel->disconnect(this);
        m_panel->hide();
        delete m_panel;
    }
    panel->setParent(this);
    m_panel = panel;
    connect(panel, &KeyboardPanel::changed, this, &Keyboard::panelChanged);
    // The old panel took its keyboard along; the new one comes up for the field being edited, if any.
    panelChanged();
    if (m_editing)
        panel->show();
}

KeyboardPanel* Keyboard::panel()
{
    Keyboard* k = instance();
    return k ? k->m_panel : nullptr;
}

QWidget* Keyboard::editingWidget()
{
    const Keyboard* k = sharedKeyboard().data();
    return k ? k->m_editing.data() : nullptr;
}

bool Keyboard::isTextInput(const QWidget* widget)
{
    if (!widget)
        return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return false;
}

bool Keyboard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = widgetEventType(watched, event);
    if (type == QEvent::None)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::FocusIn) {
        m_lastFocusIn = widget;
        m_lastFocusReason = static_cast<QFocusEvent*>(event)->reason();
    } else if (type == QEvent::FocusOut) {
        m_lastFocusOut = widget;
        m_lastFocusOutReason = static_cast<QFocusEvent*>(event)->reason();
    } else if (type == QEvent::Hide && !event->spontaneous() && m_editing &&
               (widget == m_editing || widget->isAncestorOf(m_editing))) {
        // The field left the screen (its screen was covered or popped): the keyboard goes, and typing no
        // longer reaches a field nobody sees.
        QWidget* field = m_editing;
        endEditing();
        field->clearFocus();
    } else if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        m_tabKeyDown = key == Qt::Key_Tab || key == Qt::Key_Backtab;
    } else if (type == QEvent::KeyRelease) {
        m_tabKeyDown = false;
    } else if (type == QEvent::MouseButtonPress) {
        // A tap on a field that holds focus without editing (Qt gave it focus by itself) starts editing.
        // Multi-line inputs receive the tap on their viewport.
        QWidget* field = isTextInput(widget) ? widget : widget->parentWidget();
        if (isTextInput(field) && field->hasFocus() && field != m_editing &&
            qobject_cast<MainWindow*>(field->window()))
            beginEditing(field);
    }
    return false;
}

void Keyboard::focusChanged(QWidget* old, QWidget* now)
{
    const Qt::FocusReason reason = now && now == m_lastFocusIn ? m_lastFocusReason : Qt::OtherFocusReason;
    bool edit = isTextInput(now) && qobject_cast<MainWindow*>(now->window());
    if (edit) {
        switch (reason) {
        case Qt::MouseFocusReason:
        case Qt::OtherFocusReason:
        case Qt::ShortcutFocusReason:
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            edit = now == m_resume;
            break;
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
            // Qt also moves along the tab chain when a focused screen hides: only the key counts.
            edit = m_tabKeyDown;
            break;
        default:
            edit = false;
            break;
        }
    }
    if (edit) {
        m_resume = nullptr;
        beginEditing(now);
        return;
    }
    // The window lost activation while a field was being edited: it gets the keyboard back on return.
    if (!now && m_editing && old == m_editing && old == m_lastFocusOut &&
        m_lastFocusOutReason == Qt::ActiveWindowFocusReason)
        m_resume = m_editing;
    else if (now && m_resume && now->window() == m_resume->window())
        m_resume = nullptr;
    endEditing();
}

void Keyboard::beginEditing(QWidget* field)
{
    Keyboard* k = instance();
    if (!k || !field || field == k->m_editing)
        return;
    if (k->m_editing) {
        const QString name = k->m_editingIsTextView ? TextViewDidEndEditing : TextFieldDidEndEditing;
        QPointer<QWidget> previous = k->m_editing;
        k->m_editing = nullptr;
        NotificationCenter::defaultCenter().post(name, previous.data());
    }
    k->m_editing = field;
    k->m_editingIsTextView = !qobject_cast<QLineEdit*>(field);
    NotificationCenter::defaultCenter().post(
        k->m_editingIsTextView ? TextViewDidBeginEditing : TextFieldDidBeginEditing, field);
    show();
}

void Keyboard::endEditing()
{
    Keyboard* k = instance();
    if (!k)
        return;
    if (QWidget* field = k->m_editing.data()) {
        k->m_editing = nullptr;
        // A field that is being destroyed is no longer one of the text inputs: don't hand it out.
        NotificationCenter::defaultCenter().post(k->m_editingIsTextView ? TextViewDidEndEditing
                                                                        : TextFieldDidEndEditing,
                                                 isTextInput(field) ? field : nullptr);
    }
    hide();
}

void Keyboard::show()
{
    if (Keyboard* k = instance())
        k->m_panel->show();
}

void Keyboard::hide()
{
    if (Keyboard* k = instance())
        k->m_panel->hide();
}

void Keyboard::panelChanged()
{
    const bool visible = m_panel->isVisible();
    const QRect frame = visible ? m_panel->rectangle() : QRect();
    if (visible == m_visible && frame == m_frame)
        return;
    if (visible) {
        // Coming up, or moving while up: screens place their fields against the new frame.
        m_frame = frame;
        post(WillShow);
        m_visible = true;
        post(DidShow);
    } else {
        post(WillHide);
        m_visible = false;
        post(DidHide);
        m_frame = QRect();
    }
}

void Keyboard::setAnimationDuration(double seconds)
{
    if (Keyboard* k = instance())
        k->m_duration = qMax(0.0, seconds);
}

double Keyboard::animationDuration()
{
    const Keyboard* k = sharedKeyboard().data();
    return k ? k->m_duration : 0.25;
}

void Keyboard::post(const QString& name)
{
    // The frame it leaves is the one it covered, moved off the bottom of the window.
    const QRect end = name == WillShow || name == DidShow ? m_frame : m_frame.translated(0, m_frame.height());
    const QVariantMap info{{AnimationDurationKey, m_duration}, {FrameEndKey, end}};
    NotificationCenter::defaultCenter().post(name, nullptr, info);
}

void Keyboard::setReturnKeySubmits(QLineEdit* field, QAbstractButton* button)
{
    if (!field || !button)
        return;
    // Queued: the submission may show an alert, push or pop, which must not happen inside the field's own
    // key handling; connected after the screen's own return handling, so that runs first.
    QObject::connect(
        field, &QLineEdit::returnPressed, button,
        [button] {
            if (button->isVisible() && button->isEnabled())
                button->click();
        },
        Qt::QueuedConnection);
}
