/*
 * Sends key events through the X server's XTest extension over one Display connection, which
 * open() makes, and confirms each key by counting the key releases that the app's own xcb
 * connection reads. A native event filter does the counting; it is installed the first time it is
 * needed. Each sending call reads the current count, sends its presses and releases with short
 * delays that the server applies, and flushes. It then spins the event loop until the count
 * reaches its target, and flushes Qt's queued window system events. Until open() connects, the
 * public calls return false or an empty string.
 */
#include "tests/support/XTestKeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

#include "tests/support/TestWaits.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
// Xlib's names for the event types hide Qt's.
#undef KeyPress
#undef KeyRelease

namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;
// How long after the release before it the server makes a key's press: enough for a new timestamp.
constexpr unsigned long kPressDelayMs = 2;

// The pointer is a function-local static returned by reference, so open() can assign it and every
// helper shares the one connection. Null means no connection.
Display*& display()
{
    static Display* shared = nullptr;
    return shared;
}

// Counts the key releases the X server sends the app, as its connection reads them: before an input method
// takes any, or Qt drops one sent to a window a modal dialog blocks.
class Releases : public QAbstractNativeEventFilter
{
public:
    // The count only grows. Callers compare it with a target taken before they send, so releases
    // of earlier keys never satisfy a later wait.
    int count = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // The mask clears the high bit that marks a sent event, so synthetic releases count too.
        // Returning false passes every event on to Qt unchanged.
        if (type == "xcb_generic_event_t" &&
            (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_KEY_RELEASE)
            ++count;
        return false;
    }
};

Releases* releases()
{
    // The filter is made and installed on the first call, which needs a QCoreApplication to exist.
    static Releases* shared = [] {
        auto* r = new Releases;
        QCoreApplication::instance()->installNativeEventFilter(r);
        return r;
    }();
    return shared;
}

// Waits until the app has read `count` releases, and has handled what it read.
bool awaitReleases(int count)
{
    // qWaitFor processes events while it polls, so the app's connection keeps being read. The
    // flush then delivers the events Qt queued from what it read before returning.
    if (!QTest::qWaitFor([count] { return releases()->count >= count; }, kWaitMs))
        return false;
    QWindowSystemInterface::flushWindowSystemEvents();
    return true;
}

// Letters map to lower-case keysyms by offset: Key_C is Key_A + 2, which gives XK_a + 2, XK_c.
// Backtab shares Tab's keysym, and tap() adds the Shift. NoSymbol makes every caller fail.
KeySym symOf(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return XK_Tab;
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Enter:
        return XK_KP_Enter;
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_Space:
        return XK_space;
    case Qt::Key_Left:
        return XK_Left;
    case Qt::Key_Right:
        return XK_Right;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Down:
        return XK_Down;
    case Qt::Key_PageUp:
        return XK_Prior;
    case Qt::Key_PageDown:
        return XK_Next;
    case Qt::Key_Home:
        return XK_Home;
    case Qt::Key_End:
        return XK_End;
    case Qt::Key_Backspace:
        return XK_BackSpace;
    case Qt::Key_Shift:
        return XK_Shift_L;
    default:
        break;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    return NoSymbol;
}

// The delay is in milliseconds and the server waits it out before making the event. XFlush only
// pushes the request out; it does not wait for the server.
bool send(KeyCode code, bool down, unsigned long delay = 0)
{
    if (!XTestFakeKeyEvent(display(), code, down ? True : False, delay))
        return false;
    XFlush(display());
    return true;
}

// Modifiers go down Shift first, then Control, then the key, and come up in reverse. After a
// failed send the remaining sends are skipped and false is returned without waiting.
bool tapCode(KeyCode code, Qt::KeyboardModifiers modifiers, XTestKeys::ShiftUp shiftUp)
{
    QList<KeyCode> held;
    if (modifiers & Qt::ShiftModifier)
        held << XKeysymToKeycode(display(), XK_Shift_L);
    if (modifiers & Qt::ControlModifier)
        held << XKeysymToKeycode(display(), XK_Control_L);
    // The target is one release per held modifier plus the key's own: Shift+Control+A expects the
    // current count plus 3.
    const int expected = releases()->count + 1 + int(held.size());
    bool sent = true;
    for (KeyCode modifier : held)
        sent = sent && send(modifier, true, kPressDelayMs);
    sent = sent && send(code, true, kPressDelayMs);
    // A typist often lets Shift go a moment before the key it shifted.
    const bool shiftFirst = shiftUp == XTestKeys::ShiftUp::BeforeTheKey && !held.isEmpty();
    // takeFirst() lets go of the first held modifier, which is Shift when Shift is held.
    if (shiftFirst)
        sent = sent && send(held.takeFirst(), false, kPressDelayMs);
    // The key's release is delayed only when a modifier went up just before it, so the two do not
    // share a timestamp.
    sent = sent && send(code, false, shiftFirst ? kPressDelayMs : 0);
    for (auto it = held.crbegin(); it != held.crend(); ++it)
        sent = sent && send(*it, false);
    return sent && awaitReleases(expected);
}
} // namespace

namespace XTestKeys {

bool open(QString* why)
{
    if (display())
        return true;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    display() = XOpenDisplay(nullptr);
    if (!display()) {
        if (why)
            *why = QStringLiteral("no X server at DISPLAY=%1").arg(qEnvironmentVariable("DISPLAY"));
        return false;
    }
    // Without XTest the connection is closed and reset to null, so a later open() can try again.
    if (!XTestQueryExtension(display(), &event, &error, &major, &minor)) {
        if (why)
            *why = QStringLiteral("the X server has no XTest extension");
        XCloseDisplay(display());
        display() = nullptr;
        return false;
    }
    // Installs the filter now, so the releases of the first key are not missed.
    releases();
    return true;
}

bool tap(Qt::Key key, Qt::KeyboardModifiers modifiers, ShiftUp shiftUp)
{
    if (!display())
        return false;
    const KeySym sym = symOf(key);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display(), sym);
    return code != 0 &&
           tapCode(code, modifiers | (key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier), shiftUp);
}

bool taps(Qt::Key key, int count, unsigned long apartMs)
{
    if (!display())
        return false;
    const KeySym sym = symOf(key);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display(), sym);
    if (code == 0 || count < 1)
        return false;
    // For example, count 3 waits for three more releases. Only the presses are delayed; each
    // release follows its press at once.
    const int expected = releases()->count + count;
    bool sent = true;
    for (int i = 0; i < count; ++i)
        sent = sent && send(code, true, i == 0 ? kPressDelayMs : apartMs) && send(code, false);
    return sent && awaitReleases(expected);
}

bool type(const QString& text, ShiftUp shiftUp)
{
    if (!display())
        return false;
    for (const QChar c : text) {
        // The keysyms of printable ASCII are its character codes.
        const KeySym sym = c.unicode() >= 0x20 && c.unicode() < 0x7f ? KeySym(c.unicode()) : NoSymbol;
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display(), sym);
        if (code == 0)
            return false;
        // A character needs Shift when its key code's unshifted keysym differs from it. For
        // example, 'A' shares its key code with 'a'.
        const bool shifted = XkbKeycodeToKeysym(display(), code, 0, 0) != sym;
        // Stops at the first character that fails; the characters before it stay typed.
        if (!tapCode(code, shifted ? Qt::ShiftModifier : Qt::NoModifier, shiftUp))
            return false;
    }
    return true;
}

bool hold(Qt::Key key, bool down)
{
    if (!display())
        return false;
    const KeySym sym = symOf(key);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display(), sym);
    if (code == 0 || !send(code, down))
        return false;
    // XSync waits until the server has processed the event, but not for the app to read it.
    XSync(display(), False);
    return true;
}

bool letUp(Qt::Key key)
{
    // The target is read before the release is sent, so an early arrival still counts.
    const int expected = releases()->count + 1;
    return hold(key, false) && awaitReleases(expected);
}

bool giveFocus(quintptr window)
{
    if (!display())
        return false;
    XSetInputFocus(display(), Window(window), RevertToParent, CurrentTime);
    XSync(display(), False);
    return true;
}

QString setAutoRepeat(unsigned delayMs, unsigned perSecond)
{
    Display* d = display();
    if (!d || perSecond == 0)
        return {};
    XAutoRepeatOn(d);
    // The interval is whole milliseconds: 30 per second gives 1000 / 30 = 33. Rejecting zero above
    // avoids dividing by it.
    XkbSetAutoRepeatRate(d, XkbUseCoreKbd, delayMs, 1000 / perSecond);
    XSync(d, False);
    unsigned delay = 0;
    unsigned interval = 0;
    XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &delay, &interval);
    XKeyboardState state{};
    XGetKeyboardControl(d, &state);
    const KeyCode escape = XKeysymToKeycode(d, XK_Escape);
    // auto_repeats holds one bit per key code: bit code % 8 of byte code / 8.
    const bool escapeRepeats = state.auto_repeats[escape / 8] & (1 << (escape % 8));
    return QStringLiteral("delay %1 interval %2 on %3 escape %4")
        .arg(delay)
        .arg(interval)
        .arg(state.global_auto_repeat == AutoRepeatModeOn)
        .arg(escapeRepeats);
}

QString autoRepeat()
{
    unsigned delay = 0;
    unsigned interval = 0;
    // Returns an empty string without a connection or when the server does not answer the query.
    if (!display() || !XkbGetAutoRepeatRate(display(), XkbUseCoreKbd, &delay, &interval))
        return {};
    return QStringLiteral("delay %1 interval %2").arg(delay).arg(interval);
}

} // namespace XTestKeys
