/*
 * Holds the single keyboard manager. It observes editing and keyboard notifications: beginning an
 * edit records the field, and keyboardDidShow records the frame the keyboard covers. Whenever both
 * are known, updatePositionWithNotification moves the root navigation controller's geometry up or
 * back down. keyboardWillHide animates it back to the window rect, and stopListen snaps it back.
 * setRootViewFrame keeps at most one geometry animation in m_animation and stops any earlier one
 * before it starts another.
 */
#include "Common/views/KeyBoardAutoManager.h"

#include "Common/views/UIView+UIViewCus.h"
#include "platform/Keyboard.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"

#include <QPropertyAnimation>
#include <QVariant>

namespace {
// The dynamic property that markRemoveOnScreenTouch sets and onScreenTouch reads.
constexpr const char* removeOnScreenTouchKey = "removeOnScreenTouch";
} // namespace

KeyBoardAutoManager::KeyBoardAutoManager() = default;

KeyBoardAutoManager* KeyBoardAutoManager::keyboardManager()
{
    // Lives for the whole run; the static's initialisation is thread-safe.
    static KeyBoardAutoManager* const manager = new KeyBoardAutoManager;
    return manager;
}

void KeyBoardAutoManager::startListen()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Removing first is what makes a repeated startListen not double the observers.
    center.removeObserver(this);
    center.addObserver(this, Keyboard::TextFieldDidBeginEditing,
                       [this](const Notification& n) { textFieldDidBeginEditing(n); });
    center.addObserver(this, Keyboard::TextFieldDidEndEditing,
                       [this](const Notification& n) { textFieldDidEndEditing(n); });
    center.addObserver(this, Keyboard::TextViewDidBeginEditing,
                       [this](const Notification& n) { textViewDidBeginEditing(n); });
    center.addObserver(this, Keyboard::TextViewDidEndEditing,
                       [this](const Notification& n) { textViewdDidEndEditing(n); });
    center.addObserver(this, Keyboard::WillShow, [this](const Notification& n) { keyboardWillShow(n); });
    center.addObserver(this, Keyboard::DidShow, [this](const Notification& n) { keyboardDidShow(n); });
    center.addObserver(this, Keyboard::WillHide, [this](const Notification& n) { keyboardWillHide(n); });
    center.addObserver(this, ScreenTouchNotification, [this](const Notification& n) { onScreenTouch(n); });
    m_listening = true;
    // The keyboard may have come or gone while nobody listened.
    m_keyboardShow = Keyboard::isVisible();
    m_keyboardFrame = Keyboard::frame();
}

void KeyBoardAutoManager::stopListen()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    m_listening = false;
    // Without this, a screen that leaves while the keyboard is up (a push after a reply, say) would leave
    // the whole window shifted up: the keyboard's hide would come after we stopped listening.
    NavigationController* top = topMostController();
    MainWindow* window = MainWindow::keyWindow();
    // An animation may still be running toward a raised frame while the geometry already equals
    // the window rect, so that case also stops the animation and resets the geometry.
    if (top && window && (isAnimating() || top->geometry() != window->rect())) {
        stopAnimation();
        top->setGeometry(window->rect());
    }
}

NavigationController* KeyBoardAutoManager::topMostController()
{
    MainWindow* window = MainWindow::keyWindow();
    return window ? window->rootViewController() : nullptr;
}

void KeyBoardAutoManager::setRootViewFrame(const QRect& frame)
{
    NavigationController* top = topMostController();
    if (!top)
        return;
    stopAnimation();
    // With a zero duration, or when nothing would change, the frame is set at once and no
    // animation is made.
    if (m_animationDuration <= 0 || top->geometry() == frame) {
        top->setGeometry(frame);
        return;
    }
    // The animation is parented to the view it moves, so it goes when that view goes, and the
    // QPointer then reads null.
    auto* animation = new QPropertyAnimation(top, "geometry", top);
    // Seconds become milliseconds: 0.25 gives 250.
    animation->setDuration(int(m_animationDuration * 1000));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(frame);
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool KeyBoardAutoManager::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void KeyBoardAutoManager::stopAnimation()
{
    if (m_animation)
        m_animation->stop(); // deletes itself
    // Cleared even with no animation, so isAnimating reads false from here on.
    m_animation = nullptr;
}

void KeyBoardAutoManager::markRemoveOnScreenTouch(QWidget* view)
{
    if (view)
        view->setProperty(removeOnScreenTouchKey, true);
}

void KeyBoardAutoManager::textFieldDidBeginEditing(const Notification& note)
{
    m_textFieldView = qobject_cast<QWidget*>(note.object);
    // When the keyboard is already up, a newly focused field is placed at once; otherwise
    // keyboardDidShow does it.
    if (m_keyboardShow)
        updatePositionWithNotification();
}

void KeyBoardAutoManager::textFieldDidEndEditing(const Notification&)
{
    m_textFieldView = nullptr;
}

void KeyBoardAutoManager::textViewDidBeginEditing(const Notification& note)
{
    textFieldDidBeginEditing(note);
}

void KeyBoardAutoManager::textViewdDidEndEditing(const Notification&)
{
    m_textFieldView = nullptr;
}

// Nothing happens here: the move waits for keyboardDidShow, which carries the final frame.
void KeyBoardAutoManager::keyboardWillShow(const Notification&) {}

void KeyBoardAutoManager::keyboardDidShow(const Notification& note)
{
    m_keyboardShow = true;
    m_keyboardFrame = note.userInfo.value(Keyboard::FrameEndKey).toRect();
    updatePositionWithNotification();
}

void KeyBoardAutoManager::keyboardWillHide(const Notification& note)
{
    m_keyboardShow = false;
    m_keyboardFrame = QRect();
    const QVariant duration = note.userInfo.value(Keyboard::AnimationDurationKey);
    // A hide without a usable duration uses 0.25 seconds.
    m_animationDuration = duration.canConvert<double>() ? duration.toDouble() : 0.25;
    MainWindow* window = MainWindow::keyWindow();
    if (window && topMostController())
        setRootViewFrame(window->rect());
}

void KeyBoardAutoManager::onScreenTouch(const Notification&)
{
    NavigationController* top = topMostController();
    if (!top)
        return;
    // Only direct children of the top-most view are checked, so a marked widget deeper down stays.
    const QList<QWidget*> children = top->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child->property(removeOnScreenTouchKey).toBool()) {
            child->hide();
            // Unparenting takes the child out at once, before the deferred deletion, so a second
            // touch does not find it again.
            child->setParent(nullptr);
            child->deleteLater();
        }
    }
}

void KeyBoardAutoManager::updatePositionWithNotification()
{
    // keyboardWillHide may have left the keyboard's own duration, so each field move resets it to
    // the move duration.
    m_animationDuration = m_moveDuration;
    MainWindow* window = MainWindow::keyWindow();
    NavigationController* top = topMostController();
    QWidget* field = m_textFieldView.data();
    // A field in another window, or one already gone, moves nothing.
    if (!window || !top || !field || field->window() != window)
        return;
    // A panel that cannot tell where it is (floating) covers no known part of the form.
    if (m_keyboardFrame.isEmpty())
        return;

    const QWidget* parent = field->parentWidget();
    // The field's rectangle in window coordinates already includes any current shift of the root
    // view, so the move computed below adds to that shift.
    const QRect fieldRect(parent ? parent->mapTo(window, field->pos()) : field->pos(), field->size());
    QRect rootRect = top->geometry();

    const int own = getUpDistance(field);
    // A per-field distance of at least 1 from getUpDistance wins; otherwise the shared distance
    // (70 by default) applies.
    const double distance = own >= 1 ? double(own) : m_keyboardDistanceFromTextField;
    // Portrait: how far the field's bottom edge would sink below the line `distance` above the keyboard;
    // negative when there is free room.
    const double move = double(fieldRect.y() + fieldRect.height()) - (m_keyboardFrame.top() - distance);

    if (move >= 0) {
        // Any move of 0 or more raises the root by exactly move, so the field's bottom lands
        // distance above the keyboard.
        rootRect.moveTop(qRound(rootRect.y() - move));
        setRootViewFrame(rootRect);
        return;
    }
    // Come down by the free room, but never below the resting place.
    const double shift = rootRect.y();
    if (shift < 0) {
        // qMax limits the descent to the current raise. At y -170 with move -50, qMax(-50, -170) =
        // -50 and the root goes to -120. With move -300 the root goes to 0, not below.
        rootRect.moveTop(qRound(rootRect.y() - qMax(move, shift)));
        setRootViewFrame(rootRect);
    }
}
