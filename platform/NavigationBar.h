#pragma once

#include "platform/Screen.h" // NavigationItem, held by a QPointer

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;

// The bar at the top of the window: the status bar strip and the 44-point bar with the title in the middle
// and the top screen's left and right bar views at the sides.
class NavigationBar : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationBar(QWidget* parent = nullptr);

    void setItem(NavigationItem* item);
    NavigationItem* item() const { return m_item; }

    QString titleText() const;
    QWidget* leftView() const;
    QWidget* rightView() const;

    // The look of every bar of the app (set once at start-up).
    static void setBarColor(const QColor& color);
    static QColor barColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void release(QWidget* view);
    void layoutBar();

    QPointer<NavigationItem> m_item;
    QPointer<QWidget> m_shownLeft;
    QPointer<QWidget> m_shownRight;
    QPointer<QWidget> m_shownOwner; // the screen whose bar views are shown
    QLabel* m_titleLabel;
};
