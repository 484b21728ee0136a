#pragma once

#include "platform/FocusReturn.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class NavigationBar;
class Screen;

// The one navigation stack of the window: a bar on top and the top screen below it. Popped screens are
// deleted (deleteLater), so callbacks that guard their screen with a QPointer do nothing afterwards.
// Screens pushed and popped get the will/did appear and disappear hooks, including the screen that a pop
// uncovers. Moves are immediate; the animated flag is passed on to the hooks. A screen may push another from
// its viewDidLoad (the launch root does): the new screen goes above it and the loading one never appears.
// Screens stay below the bar; views added to the controller afterwards lie over the bar and every screen.
// The keyboard's focus follows the stack: a screen pushed by a key press comes up with the focus on its first
// control (not a field; a list whose rows are still coming takes it when they come), and a pop gives the
// focus back to the control of the uncovered screen that had it when the next screen was pushed (the row,
// field or button that opened it), never to the back button.
class NavigationController : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationController(Screen* root = nullptr, QWidget* parent = nullptr);
    ~NavigationController() override;

    void push(Screen* screen, bool animated = true);
    // Returns the popped screen (already scheduled for deletion), or nullptr when only the root is left.
    Screen* pop(bool animated = true);
    QList<Screen*> popToRoot(bool animated = true);
    // Pops every screen above `screen`; nothing happens when it is not on the stack.
    QList<Screen*> popTo(Screen* screen, bool animated = true);

    QList<Screen*> viewControllers() const;
    Screen* topViewController() const;
    Screen* rootViewController() const;
    int count() const { return int(m_stack.size()); }
    bool contains(const Screen* screen) const;

    // The first screen of class T counted from the bottom (or from the top), or nullptr.
    template <class T> T* firstOfClass(bool fromBottom = true) const
    {
        const QList<Screen*> list = viewControllers();
        for (int i = 0; i < list.size(); ++i) {
            Screen* s = list.at(fromBottom ? i : list.size() - 1 - i);
            if (T* match = qobject_cast<T*>(s))
                return match;
        }
        return nullptr;
    }

    NavigationBar* navigationBar() const { return m_bar; }
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    // Where the top screen's view starts.
    int contentTop() const;

    // Gives the focus to the control where the top screen was left when a screen was pushed over it, when a
    // pop could not (the busy overlay or an alert held the focus then); false when there is none to give it
    // to. What held the focus asks for this as it goes (FocusReturn).
    bool giveBackFocus();

    // Presses the back button the bar shows for the top screen (its left bar button, or the first button
    // of a left bar view that holds several), as a tap would; false when the bar shows none. The Escape key
    // of the window does this.
    bool goBack();

signals:
    void stackChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void display(Screen* screen);
    void layoutTop();
    void attach(Screen* screen);
    // The top screen, not counting screens whose view is still loading.
    Screen* topAppearedViewController() const;

    // A screen on the stack, with the control of it that had the focus when the next one was pushed.
    struct Entry
    {
        QPointer<Screen> screen;
        FocusReturn opener;
    };
    Entry* entryOf(const Screen* screen);
    // On a screen just pushed by a key press: the focus goes to its first control.
    void focusPushed(Screen* screen);

    QList<Entry> m_stack;
    QList<Screen*> m_loading; // pushed, view loading
    NavigationBar* m_bar;
    bool m_barHidden = false;
};
