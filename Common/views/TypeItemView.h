#pragma once

#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QPushButton;
class ScrollView;
class TypeItemSelectDelegate;

// The strip of state or type tabs above a list: one tab per dictionary of a list, a coloured pill that
// glides under the chosen tab, sideways scrolling when the tabs are wider than the strip, optional red
// counts beside the titles. A tap on a tab (also on the one already chosen) reports its index.
class TypeItemView : public QWidget
{
    Q_OBJECT
public:
    explicit TypeItemView(const QRect& frame, QWidget* parent = nullptr);
    ~TypeItemView() override;

    void setDelegate(TypeItemSelectDelegate* delegate);
    TypeItemSelectDelegate* delegate() const;

    // Set before the tabs are built: each tab then gets a count label.
    bool showTipNum() const { return m_showTipNum; }
    void setShowTipNum(bool show) { m_showTipNum = show; }
    // Space after the last tab, in points.
    int buttonInv() const { return m_buttonInv; }
    void setButtonInv(int inv) { m_buttonInv = inv; }

    // Builds one tab per dictionary, titled with its text under `nameKey`, replacing any tabs built before,
    // then chooses the first tab as a tap would (the delegate hears index 0).
    void udpateWithBtnList(const QJsonArray& list, const QString& nameKey);

    // A tap on a tab: it becomes the chosen one, its neighbours scroll into view, the pill glides under it
    // and the delegate hears its index.
    void btnAction(QPushButton* tab);
    // Chooses the tab of that index as a tap on it does; an index without a tab does nothing.
    void setSelectIndex(int index);

    // The count beside a tab's title: shown in decimal, hidden for 0. Ignored without count labels or for an
    // index without a tab.
    void showNum(int number, int index);

    QJsonArray btnList() const { return m_btnList; }
    QList<QPushButton*> tabs() const { return m_tabs; }
    QPushButton* tabAt(int index) const;
    // The frame of a tab in the scrolling content (its width is not rounded).
    QRectF tabFrame(int index) const;
    int selectedIndex() const;
    QLabel* numLabelAt(int index) const;
    QWidget* pill() const { return m_pill; }
    ScrollView* scrollView() const { return m_scrollView; }

    // Length of the scroll and pill glide in milliseconds (0: at once).
    int animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(int ms);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void clearTabs();
    void setTabSelected(QPushButton* tab, bool selected);

    TypeItemSelectDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    bool m_showTipNum = false;
    int m_buttonInv = 14;
    int m_lastIndex = 0;
    int m_animationDuration = 250;

    QJsonArray m_btnList;
    ScrollView* m_scrollView;
    QWidget* m_pill = nullptr;
    QWidget* m_bottomLine = nullptr;
    QPropertyAnimation* m_pillAnimation = nullptr;
    QList<QPushButton*> m_tabs;
    QList<qreal> m_tabWidths;
    QList<QLabel*> m_numLabels;
    QPointer<QPushButton> m_selected;
};
