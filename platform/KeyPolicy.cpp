#include "platform/KeyPolicy.h"

#include "platform/Keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QWindow>

namespace {
QPointer<KeyPolicy>& sharedPolicy()
{
    static QPointer<KeyPolicy> policy;
    return policy;
}

quint64 physicalKey(const QKeyEvent* key)
{
    // The scan code names the key itself: Shift+Tab pressed and Tab released are one key.
    if (key->nativeScanCode() != 0)
        return (quint64(1) << 32) | key->nativeScanCode();
    return quint64(uint(key->key()));
}

// The widget a key event seen at `watched` is for: a window hands it to its focused widget (or to the
// widget that grabs the keyboard, or the open popup).
QWidget* receiverOf(QObject* watched)
{
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window)
        return qobject_cast<QWidget*>(watched);
    if (QWidget* grabber = QWidget::keyboardGrabber())
        return grabber;
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return qobject_cast<QWidget*>(window->focusObject());
}

bool typesNewLines(const QWidget* widget)
{
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return false;
}

// Enter on a focused button presses it as a tap would; a push button that answers Return itself (the
// default button of a dialog) is left to do so.
bool pressFocusedButton(QWidget* target, const QKeyEvent* key)
{
    auto* button = qobject_cast<QAbstractButton*>(target);
    if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible())
        return false;
    if (key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
        return false;
    if (const auto* push = qobject_cast<const QPushButton*>(button);
        push && (push->autoDefault() || push->isDefault()))
        return false;
    button->click();
    return true;
}
} // namespace

KeyPolicy::KeyPolicy(QObject* parent) : QObject(parent)
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        app->installEventFilter(this);
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                forgetKeys();
        });
    }
}

void KeyPolicy::install()
{
    QPointer<KeyPolicy>& policy = sharedPolicy();
    if (!policy && qobject_cast<QApplication*>(QCoreApplication::instance()))
        policy = new KeyPolicy(QCoreApplication::instance());
}

bool KeyPolicy::seenAlready(QObject* watched, const QKeyEvent* key)
{
    bool same = key == m_event && m_receiver && key->type() == m_type && key->key() == m_key &&
                key->timestamp() == m_timestamp && key->isAutoRepeat() == m_autoRepeat;
    if (same) {
        // From the window on to its focused widget, or from a widget up to one of its parents.
        auto* from = qobject_cast<QWidget*>(m_receiver.data());
        auto* to = qobject_cast<QWidget*>(watched);
        same = to && (!from ? qobject_cast<QWindow*>(m_receiver.data()) != nullptr
                            : to != from && to->isAncestorOf(from));
    }
    m_event = key;
    m_receiver = watched;
    m_type = key->type();
    m_key = key->key();
    m_timestamp = key->timestamp();
    m_autoRepeat = key->isAutoRepeat();
    return same;
}

void KeyPolicy::forgetKeys()
{
    m_down.clear();
    m_pressedOn.clear();
    m_pressedAt.clear();
    m_releasedAt.clear();
    m_pairKey = 0;
}

bool KeyPolicy::handedOn(const QKeyEvent* key) const
{
    // A copy of a key event that a widget hands on as its own (the browser view passes the keys on to its
    // page's window, and the keys the page leaves unused to its parent) is sent, not spontaneous, and keeps
    // the timestamp of the event it copies, which was judged as it came. Timestamp 0 is an event made
    // without one (a test's, a synthesized one), not a time.
    if (key->spontaneous() || key->timestamp() == 0)
        return false;
    const QHash<quint64, quint64>& stamps = key->type() == QEvent::KeyPress ? m_pressedAt : m_releasedAt;
    const auto it = stamps.constFind(physicalKey(key));
    return it != stamps.cend() && it.value() == key->timestamp();
}

void KeyPolicy::judgeRelease(const QKeyEvent* key)
{
    m_pairKey = 0;
    const quint64 id = physicalKey(key);
    m_releasedAt.insert(id, key->timestamp());
    if (key->isAutoRepeat())
        return;
    m_down.remove(id);
    const auto pressed = m_pressedAt.constFind(id);
    if (key->timestamp() != 0 && pressed != m_pressedAt.cend() && key->timestamp() > pressed.value()) {
        m_pairKey = id;
        m_pairAt = key->timestamp();
    }
}

bool KeyPolicy::judgePress(QObject* watched, const QKeyEvent* key)
{
    const quint64 id = physicalKey(key);
    const bool pairedWithRelease = m_pairKey == id && key->timestamp() == m_pairAt;
    m_pairKey = 0;
    const bool repeat = key->isAutoRepeat() || m_down.contains(id) || pairedWithRelease;
    // A flagged repeat is known by its flag; what is down tells the repeats that come without one.
    if (!key->isAutoRepeat())
        m_down.insert(id);
    m_pressedAt.insert(id, key->timestamp());
    QWidget* target = receiverOf(watched);
    QObject* receiver = target ? static_cast<QObject*>(target) : watched;
    if (!repeat) {
        m_pressedOn.insert(id, receiver);
    } else if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab &&
               m_pressedOn.value(id).data() != receiver) {
        // The press went elsewhere (or to another program, or its control is gone).
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Escape:
        return repeat;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (repeat)
            return !typesNewLines(target);
        return pressFocusedButton(target, key);
    case Qt::Key_Space:
        return repeat && !Keyboard::isTextInput(target);
    default:
        return false;
    }
}

bool KeyPolicy::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // A press let through goes on to the parents: it was judged where it was first seen.
    if (seenAlready(watched, key) || handedOn(key))
        return false;
    if (type == QEvent::KeyRelease) {
        judgeRelease(key);
        return false;
    }
    return judgePress(watched, key);
}
