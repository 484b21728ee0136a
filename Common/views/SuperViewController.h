#pragma once

#include "Common/views/UITableViewCus.h"
#include "platform/Screen.h"

#include <QPointer>
#include <QSize>

class QLabel;

// The base of every screen except the launch root. viewDidLoad gives every screen the same frame and look:
// a light grey background, the height of the screen below the bars, and the left bar button (the back arrow
// "left" when the screen sits above another one, the "list" button when it is the root of its stack or not
// on a stack yet). Subclasses call SuperViewController::viewDidLoad() first in their own viewDidLoad, and
// pass viewDidAppear / viewWillDisappear on (they switch keyboard avoidance).
//
// List and form screens also get: the empty-list tip label, a ready-made full-size list, keyboard avoidance
// while the screen is visible (setAutoKeyBoard), and a grey border for the form's input fields (mark each
// field with markForBorder, then call setTXBorder).
class SuperViewController : public Screen
{
    Q_OBJECT
public:
    explicit SuperViewController(QWidget* parent = nullptr);
    ~SuperViewController() override;

    // The empty-list tip: nullptr until the first showTipWithStr.
    QLabel* tipLabel() const { return m_tipLabel; }
    void showTipWithStr(const QString& str);
    void hiddenTip();
    void setTipY(int y);

    // The screen's list: made by createTableView, or built by the screen and stored here.
    UITableViewCus* tableView() const { return m_tableView; }
    void setTableView(UITableViewCus* tableView);
    // A plain list as large as the view (it follows the view's size), row height 100, no separators,
    // white; the screen sets its data source and delegate.
    void createTableView();

    bool autoKeyBoard() const { return m_autoKeyBoard; }
    // Stores the flag and at once starts (true) or stops (false) the keyboard manager.
    void setAutoKeyBoard(bool autoKeyBoard);

    // Borders (1 point, RGB 216) the direct children of the view marked with markForBorder; fields inside
    // containers are not visited.
    void setTXBorder();
    static void markForBorder(QWidget* field, bool marked = true);
    static bool isMarkedForBorder(const QWidget* field);

    // Installs the "list" button (action back2) whatever the stack.
    void createBackMainBtn();

public slots:
    // The back arrow: dismisses the progress overlay, then pops the top screen, animated.
    virtual void back();
    // The "list" button: goes back to the root of the stack; on the root (or off any stack) it does nothing.
    virtual void back2();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void installLeftButton(const QString& imageName, bool toBack);

    QLabel* m_tipLabel = nullptr;
    QPointer<UITableViewCus> m_tableView;
    // The list made by createTableView follows the view's size; the last size it followed.
    QPointer<UITableViewCus> m_resizingTableView;
    QSize m_resizingFrom;
    bool m_autoKeyBoard = false;
};
