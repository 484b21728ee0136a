#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class NavigationController;

// What a screen shows in the navigation bar while it is on top: a title and optional left and right
// bar views. The item owns its bar views; the bar borrows them while the screen is on top.
class NavigationItem : public QObject
{
    Q_OBJECT
public:
    explicit NavigationItem(QWidget* owner);
    ~NavigationItem() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    // Setting a new view deletes the previous one; nullptr clears the side.
    QWidget* leftBarButton() const { return m_left; }
    void setLeftBarButton(QWidget* view);
    QWidget* rightBarButton() const { return m_right; }
    void setRightBarButton(QWidget* view);

signals:
    void changed();

private:
    void adopt(QWidget* view);
    QPointer<QWidget> m_owner;
    QString m_title;
    QPointer<QWidget> m_left;
    QPointer<QWidget> m_right;
};

// A screen of the app: its widget is its view. Children are laid out by hand in logical points.
// The view is set up once, lazily (viewDidLoad), before the screen first shows or when loadViewIfNeeded()
// is called; the appear/disappear hooks come from the navigation stack.
class Screen : public QWidget
{
    Q_OBJECT
public:
    explicit Screen(QWidget* parent = nullptr);
    ~Screen() override;

    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_viewLoaded; }

    // The stack the screen is on, or nullptr.
    NavigationController* navigationController() const;
    NavigationItem* navigationItem() const { return m_navigationItem; }

    QString title() const { return m_navigationItem->title(); }
    void setTitle(const QString& title) { m_navigationItem->setTitle(title); }

    // Whether the screen is on top of its stack and in view.
    bool isOnTop() const;

    // The control a key press that opened the screen puts the focus on: its first Tab stop, unless that is
    // a field (the keyboard is not brought up unasked) or a web page (which keeps Escape); nullptr when
    // there is none.
    static QWidget* firstControl(Screen* screen);
    // The screen holds the keyboard's focus itself, with no ring, until its first control comes (a list
    // whose rows are still coming), which then takes it: see offerFocus.
    void holdFocus();
    // Called by a control that has just become a Tab stop (a list given its first rows): it takes the focus
    // when its screen holds it and it is the screen's first control.
    static void offerFocus(QWidget* control);

protected:
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated); }

private:
    friend class NavigationController;
    QPointer<NavigationController> m_navigationController;
    NavigationItem* m_navigationItem;
    bool m_viewLoaded = false;
    bool m_holdsFocus = false;
};
