#pragma once

#include <QString>

class QWidget;

// The one progress and message overlay of the key window.
// - show: busy, touches pass to the screen below;
// - showBlocking: busy over a half-black mask that takes every touch (submissions, so a second tap cannot
//   send twice);
// - showSuccess / showError: a message that hides by itself after the message duration.
// The text can change while busy (setStatus). All calls are main-thread only.
class ProgressHud
{
public:
    enum class State { Hidden, Busy, BusyBlocking, Success, Error };

    static void show(const QString& status = {});
    static void showBlocking(const QString& status = {});
    static void setStatus(const QString& status);
    // durationMs < 0: the shared message duration.
    static void showSuccess(const QString& message, int durationMs = -1);
    static void showError(const QString& message, int durationMs = -1);
    static void dismiss();

    // While a request that changes something on the server is under way the window takes no input, whatever
    // the screen shows meanwhile: a busy overlay or a message is drawn blocking, and with nothing shown the
    // blocking busy overlay "请稍候..." appears (and goes again at the release unless something else was
    // shown since). Counted: each holdInput() is matched by one releaseInput(). The request layer holds it
    // for every changing request, so a second tap, click or key cannot send one twice.
    static void holdInput();
    static void releaseInput();
    static bool isInputHeld();

    // BusyBlocking for a busy overlay while input is held.
    static State state();
    static QString text();
    static bool isVisible() { return state() != State::Hidden; }
    // The drawn overlay in the key window (a ProgressHudView), or nullptr when there is none yet.
    static QWidget* view();

    // How long success and error messages stay (tests shorten it).
    static void setMessageDuration(int ms);
    static int messageDuration();
};
