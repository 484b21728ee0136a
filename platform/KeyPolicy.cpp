#include "platform/KeyPolicy.h"

#include "platform/Keyboard.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QWindow>

#include <cstdlib>
#include <optional>

#if QT_CONFIG(xcb)
// The XKB header names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#endif

// The X server's key presses and releases as the app's connection reads them, each key's in the order the
// server sent them until the key event that reached the app is matched to it (by key code and timestamp).
// Those that never reach the app (taken by an input method, dropped at a blocked window) are passed over by
// the next match, so a key's state before a press is what the server did with it, whatever reached the app.
// When a window of the app loses the server's keyboard focus (to another window of the app, another
// program, a grab), every key is taken as up from there: its release may go where the app never reads it.
class KeyPolicy::ServerKeys : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
#if QT_CONFIG(xcb)
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_KEY_PRESS || kind == XCB_KEY_RELEASE) {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            add(m_keys[key->detail], {key->time, kind == XCB_KEY_PRESS ? Kind::Press : Kind::Release});
        } else if (kind == XCB_FOCUS_OUT) {
            // Not when only the pointer's window changes, or the focus goes to a window inside this one.
            const uint8_t detail = reinterpret_cast<const xcb_focus_out_event_t*>(event)->detail;
            if (detail != XCB_NOTIFY_DETAIL_POINTER && detail != XCB_NOTIFY_DETAIL_INFERIOR)
                for (Key& key : m_keys)
                    if (key.down || !key.unmatched.isEmpty())
                        add(key, {0, Kind::FocusLost});
        }
#else
        Q_UNUSED(type);
        Q_UNUSED(message);
#endif
        return false;
    }

    // Whether the key was down when the server sent its press at `time`; nothing when the server sent no
    // such press (a key event the app or a test made).
    std::optional<bool> pressedWhileDown(quint32 code, quint32 time)
    {
        const auto it = m_keys.find(code);
        const qsizetype at = it == m_keys.end() ? -1 : indexOf(*it, time, Kind::Press);
        if (at < 0)
            return std::nullopt;
        pass(*it, at);
        const bool down = it->down;
        pass(*it, 1);
        return down;
    }

    void released(quint32 code, quint32 time)
    {
        const auto it = m_keys.find(code);
        const qsizetype at = it == m_keys.end() ? -1 : indexOf(*it, time, Kind::Release);
        if (at >= 0)
            pass(*it, at + 1);
    }

private:
    // A key's events that nothing matches (every letter an input method composes) keep only the latest.
    static constexpr qsizetype kKept = 32;

    enum class Kind { Press, Release, FocusLost };
    struct Event
    {
        quint32 time;
        Kind kind;
    };
    struct Key
    {
        QList<Event> unmatched;
        bool down = false;
    };

    static void add(Key& key, Event event)
    {
        key.unmatched.append(event);
        if (key.unmatched.size() > kKept)
            pass(key, key.unmatched.size() - kKept);
    }

    static qsizetype indexOf(const Key& key, quint32 time, Kind kind)
    {
        for (qsizetype i = 0; i < key.unmatched.size(); ++i)
            if (key.unmatched.at(i).time == time && key.unmatched.at(i).kind == kind)
                return i;
        return -1;
    }

    // The key's first `count` events have happened.
    static void pass(Key& key, qsizetype count)
    {
        if (count <= 0)
            return;
        key.down = key.unmatched.at(count - 1).kind == Kind::Press;
        key.unmatched.remove(0, count);
    }

    QHash<quint32, Key> m_keys;
};

namespace {
QPointer<KeyPolicy>& sharedPolicy()
{
    static QPointer<KeyPolicy> policy;
    return policy;
}

bool& asPresses()
{
    static bool held = false;
    return held;
}

QString& serverAnswer()
{
    static QString answer;
    return answer;
}

// Asks the X server, on the app's own connection, to send a held key as presses and one release at the
// end; true when it does from now on. Qt's xcb has already made XKB ready on its connection.
bool askForDetectableAutoRepeat()
{
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    constexpr uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_generic_error_t* error = nullptr;
    xcb_xkb_per_client_flags_reply_t* reply = xcb_xkb_per_client_flags_reply(
        connection, xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
        &error);
    bool granted = false;
    if (reply) {
        granted = (reply->supported & flag) && (reply->value & flag);
        serverAnswer() = QStringLiteral("supported %1 set %2")
                             .arg(int((reply->supported & flag) != 0))
                             .arg(int((reply->value & flag) != 0));
    } else {
        serverAnswer() = QStringLiteral("error %1").arg(error ? int(error->error_code) : -1);
    }
    free(reply);
    free(error);
    return granted;
#else
    return false;
#endif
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
        // The release of a key down now may go to another program, or to another window of the app.
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                forgetKeys();
        });
        connect(app, &QGuiApplication::focusWindowChanged, this, &KeyPolicy::forgetKeys);
    }
}

KeyPolicy::~KeyPolicy()
{
    if (m_serverKeys && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_serverKeys.get());
}

void KeyPolicy::install()
{
    QPointer<KeyPolicy>& policy = sharedPolicy();
    if (!policy && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        policy = new KeyPolicy(QCoreApplication::instance());
        asPresses() = askForDetectableAutoRepeat();
        if (asPresses()) {
            policy->m_serverKeys = std::make_unique<ServerKeys>();
            QCoreApplication::instance()->installNativeEventFilter(policy->m_serverKeys.get());
        }
    }
}

bool KeyPolicy::heldKeysComeAsPresses()
{
    return asPresses();
}

void KeyPolicy::setHeldKeysComeAsPresses(bool held)
{
    asPresses() = held;
}

QString KeyPolicy::detectableAutoRepeatAnswer()
{
    return serverAnswer();
}

bool KeyPolicy::walksTheFocus(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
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
    const quint64 id = physicalKey(key);
    m_releasedAt.insert(id, key->timestamp());
    if (m_serverKeys && key->nativeScanCode() != 0)
        m_serverKeys->released(key->nativeScanCode(), quint32(key->timestamp()));
    // Where the server sends a held key as presses, every release is one: Qt's xcb flags a release and a
    // press with one timestamp as a repeat, which is then two taps in one millisecond. Elsewhere a flagged
    // release is half of a repeat and the key stays down. A release of a key that is not down changes
    // nothing.
    if (asPresses() || !key->isAutoRepeat())
        m_down.remove(id);
}

bool KeyPolicy::judgePress(QObject* watched, const QKeyEvent* key)
{
    const quint64 id = physicalKey(key);
    const bool timed = key->timestamp() != 0;
    // Where the server sends a held key as presses, a repeat is a press of a key that is down, whatever
    // Qt's flag says: as the server's own events tell, else as the app's windows saw it. Elsewhere the flag
    // alone tells it.
    std::optional<bool> whileDown;
    if (m_serverKeys && timed && key->nativeScanCode() != 0)
        whileDown = m_serverKeys->pressedWhileDown(key->nativeScanCode(), quint32(key->timestamp()));
    const bool repeat = asPresses() ? whileDown.value_or(timed && m_down.contains(id)) : key->isAutoRepeat();
    if (timed && (asPresses() || !key->isAutoRepeat()))
        m_down.insert(id);
    m_pressedAt.insert(id, key->timestamp());
    QWidget* target = receiverOf(watched);
    QObject* receiver = target ? static_cast<QObject*>(target) : watched;
    if (!repeat) {
        m_pressedOn.insert(id, receiver);
    } else if (!walksTheFocus(key->key()) && m_pressedOn.value(id).data() != receiver) {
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
    bool drop = false;
    if (type == QEvent::KeyRelease)
        judgeRelease(key);
    else
        drop = judgePress(watched, key);
    // Where the server sends a held key as presses, Qt's repeat flag on a key event is its guess from a
    // release and a press with one timestamp: two taps. The event goes on without the flag, so that the
    // controls take it as the tap it is (a button clicks on Space's release only when it is no repeat).
    if (!drop && asPresses() && key->isAutoRepeat() && key->spontaneous()) {
        QKeyEvent tap(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                      key->nativeVirtualKey(), key->nativeModifiers(), key->text(), false, key->count(),
                      key->device());
        tap.setTimestamp(key->timestamp());
        QCoreApplication::sendEvent(watched, &tap);
        return true;
    }
    return drop;
}
