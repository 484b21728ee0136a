#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class NavigationController;
class QPropertyAnimation;
class QWidget;
struct Notification;

// Keeps the field being edited visible above the on-screen keyboard by moving the whole top-most view
// (the navigation controller, its bar included) up while the keyboard is shown and back when it hides. The
// keyboard's top is where the platform's input panel says it covers the window; without a panel (a desktop)
// nothing covers the form and nothing moves.
// One instance for the whole run. A screen switches it on while it is visible: startListen when it has come
// into view, stopListen when it is about to leave (SuperViewController::setAutoKeyBoard does both).
//
// The window is portrait-only and the top-most controller is always shown full screen, so only the portrait
// rule of the full-screen presentation is needed.
class KeyBoardAutoManager : public QObject
{
    Q_OBJECT
public:
    // Posted by nobody in the app; removes the top-most view's children marked with markRemoveOnScreenTouch.
    static inline const QString ScreenTouchNotification = QStringLiteral("nScreenTouch");

    static KeyBoardAutoManager* keyboardManager();

    // Observes the keyboard and editing notifications (calling it again does not double them).
    void startListen();
    // Stops observing. A view this manager left raised goes back to the window frame at once, so the screen
    // that follows never shows shifted up.
    void stopListen();
    bool isListening() const { return m_listening; }

    // The key window's root navigation controller, or nullptr.
    static NavigationController* topMostController();
    // Animates the top-most view to the frame over animationDuration (at once when it is 0).
    void setRootViewFrame(const QRect& frame);

    double keyboardDistanceFromTextField() const { return m_keyboardDistanceFromTextField; }
    void setKeyboardDistanceFromTextField(double distance) { m_keyboardDistanceFromTextField = distance; }
    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool enabled) { m_isEnabled = enabled; }

    // Duration of the next move, seconds: the move duration when a field moves up or down, the keyboard's
    // own duration when it hides.
    double animationDuration() const { return m_animationDuration; }
    // How long a move for a field takes (0.25 s; tests shorten it).
    void setMoveDuration(double seconds) { m_moveDuration = qMax(0.0, seconds); }
    double moveDuration() const { return m_moveDuration; }

    QWidget* textFieldView() const { return m_textFieldView.data(); }
    bool keyboardShow() const { return m_keyboardShow; }
    bool isAnimating() const;

    // Marks a child of the top-most view to be removed on the screen-touch notification.
    static void markRemoveOnScreenTouch(QWidget* view);

    // Where the keyboard covers the window, as its latest show told (empty while it is down).
    QRect keyboardFrame() const { return m_keyboardFrame; }

private:
    KeyBoardAutoManager();

    void textFieldDidBeginEditing(const Notification& note);
    void textFieldDidEndEditing(const Notification& note);
    void textViewDidBeginEditing(const Notification& note);
    void textViewdDidEndEditing(const Notification& note);
    void keyboardWillShow(const Notification& note);
    void keyboardDidShow(const Notification& note);
    void keyboardWillHide(const Notification& note);
    void onScreenTouch(const Notification& note);
    void updatePositionWithNotification();
    void stopAnimation();

    double m_keyboardDistanceFromTextField = 70.0;
    double m_animationDuration = 0.25;
    double m_moveDuration = 0.25;
    QPointer<QWidget> m_textFieldView;
    bool m_keyboardShow = false;
    QRect m_keyboardFrame;
    bool m_isEnabled = false;
    bool m_listening = false;
    QPointer<QPropertyAnimation> m_animation;
};
