#pragma once

#include <QString>
#include <Qt>

// Keys typed through the X server itself (its XTest extension), as a user's keyboard types them: the server
// makes the key events and sends them to the window that has its input focus, and Qt's xcb platform reads
// them from its own connection. For tests that run on a (virtual) X server with Qt's xcb platform.
//
// Each key goes down and comes up, and the call returns once the app has read its release from the server
// and handled the events it read, so what a key does has been done before the next one comes (an input
// method may take the release for itself: the app has still read it). A press reaches the server a little
// after the release before it, as a typist's would, so that no two keys share a server timestamp (X's
// auto-repeat sends its release and press with one).
namespace XTestKeys {

// Connects to the X server named by DISPLAY; false (with the reason in `why`) when it cannot.
bool open(QString* why = nullptr);

// Where a shifted key's Shift goes up: after the key, or a moment before it (as a typist's often does; the
// key's release then reads unshifted).
enum class ShiftUp { AfterTheKey, BeforeTheKey };

// A key: Tab, Backtab (Shift+Tab), Return, Enter, Escape, Space, the arrows, Page Up and Down, Home, End,
// digits and letters (lower case; Shift for upper). False when the key has no key code on this server or
// the app never read its release.
bool tap(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, ShiftUp shiftUp = ShiftUp::AfterTheKey);

// `count` taps of a key sent at once, each press `apartMs` after the release before it (as a tool that
// types fast sends them: a server timestamp may then hold a release and the next press); returns once the
// app has received every release. False as tap() is.
bool taps(Qt::Key key, int count, unsigned long apartMs);

// Printable ASCII, one key each, with Shift where the server's keyboard needs it for the character.
bool type(const QString& text, ShiftUp shiftUp = ShiftUp::AfterTheKey);

// A key put down or let up in the server as it is, once the server has done it, with no wait for the app:
// held down, it is repeated by the server's own auto-repeat. False when the key has no key code on this
// server.
bool hold(Qt::Key key, bool down);

// A key held down let up; returns once the app has read the release, wherever the server sent it (a window
// of the app with the keyboard, or a window of the app a dialog blocks). False as tap() is.
bool letUp(Qt::Key key);

// Gives the server's keyboard focus to the X window `window` (a QWindow's winId()), as a window manager
// does whatever the app asked for; false without a server.
bool giveFocus(quintptr window);

// Turns the server's auto-repeat on at `delayMs` and `perSecond`; what the server then holds for the Escape
// key, as "delay <ms> interval <ms> on <all keys> escape <this key>".
QString setAutoRepeat(unsigned delayMs, unsigned perSecond);

// What the server holds for its auto-repeat now, as "delay <ms> interval <ms>".
QString autoRepeat();

} // namespace XTestKeys
