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

    static State state();
    static QString text();
    static bool isVisible() { return state() != State::Hidden; }
    // The drawn overlay in the key window (a ProgressHudView), or nullptr when there is none yet.
    static QWidget* view();

    // How long success and error messages stay (tests shorten it).
    static void setMessageDuration(int ms);
    static int messageDuration();
};
