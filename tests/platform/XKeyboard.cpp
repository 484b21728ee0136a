/*
 * Drives the X server's keyboard over this object's own Xlib connection: setAutoRepeat sets the
 * server's repeat and reads back what it holds, while escape and marker send keys through the
 * XTest extension, each synced so the server has it before the call returns.
 */
#include "tests/platform/XKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {
Display* display(void* handle)
{
    return static_cast<Display*>(handle);
}
} // namespace

XKeyboard::XKeyboard() : m_display(XOpenDisplay(nullptr)) {}

XKeyboard::~XKeyboard()
{
    if (m_display)
        XCloseDisplay(display(m_display));
}

QString XKeyboard::setAutoRepeat(unsigned delayMs, unsigned perSecond)
{
    Display* d = display(m_display);
    XAutoRepeatOn(d);
    // Xkb takes the gap between repeats in milliseconds, so 25 a second becomes 1000 / 25 = 40.
    XkbSetAutoRepeatRate(d, XkbUseCoreKbd, delayMs, 1000 / perSecond);
    XSync(d, False);
    unsigned delay = 0;
    unsigned interval = 0;
    XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &delay, &interval);
    XKeyboardState state{};
    XGetKeyboardControl(d, &state);
    const KeyCode escape = XKeysymToKeycode(d, XK_Escape);
    // auto_repeats holds one bit per keycode, eight to a byte: keycode 9 would be byte 1, bit 1.
    const bool escapeRepeats = state.auto_repeats[escape / 8] & (1 << (escape % 8));
    return QStringLiteral("delay %1 interval %2 on %3 escape %4")
        .arg(delay)
        .arg(interval)
        .arg(state.global_auto_repeat == AutoRepeatModeOn)
        .arg(escapeRepeats);
}

void XKeyboard::escape(bool down)
{
    fake(XK_Escape, down);
}

void XKeyboard::marker()
{
    fake(XK_Shift_L, true);
    fake(XK_Shift_L, false);
}

void XKeyboard::fake(unsigned long symbol, bool down)
{
    Display* d = display(m_display);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, symbol), down ? True : False, CurrentTime);
    // Waits until the server has handled the fake event, so the caller's later steps follow it.
    XSync(d, False);
}
