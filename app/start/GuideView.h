#pragma once

#include "platform/FocusReturn.h"
#include "platform/ScrollView.h"

#include <QPointer>
#include <QWidget>

class PageControl;
class QPropertyAnimation;
class QPushButton;

// The welcome guide: three full-screen pictures paged sideways, with a page indicator, laid over the whole
// window. Tapping the last picture, or paging on to the empty page after it, fades the guide out and
// removes it. Only its parent holds it; it deletes itself once faded. While it is up it holds the keyboard's
// focus (a field focused under it gives it back, and has it again once the guide has gone), and keys typed in
// its window go nowhere else: the fields under it (the login form) cannot be seen.
// Left and Right (Page Up, Page Down, Home, End) turn the pages as a finger does, so paging past the last
// picture removes the guide too; Tab goes between the pages and the button over the last picture, which
// Return or Space presses as a tap.
class GuideView : public QWidget, public ScrollViewDelegate
{
    Q_OBJECT
public:
    explicit GuideView(const QRect& frame, QWidget* parent = nullptr);

    int totalPage() const { return m_totalPage; }
    int currentPage() const { return m_currentPage; }
    ScrollView* scrollView() const { return m_scrollView; }
    PageControl* pageControl() const { return m_pageControl; }
    // The clear button over the last picture.
    QPushButton* closeButton() const { return m_closeButton; }

    // Fades the guide out, then removes and deletes it.
    void deleteSelf();
    bool isFading() const { return m_fading; }
    bool isRemovalPending() const { return m_removalPending; }

    void scrollViewDidScroll(ScrollView* scrollView) override;

    // Where the indicator sits on a screen of this height.
    static int pageControlY(int screenHeight);
    // Where the last page's picture draws its button, on a page of the given size.
    static QRect drawnButtonRect(int pageWidth, int pageHeight);

    // The wait before removal once the user pages past the last picture, and the length of the fade
    // (0.3 s and 0.25 s; tests shorten them).
    static int removalDelayMs();
    static void setRemovalDelayMs(int ms);
    static int fadeDurationMs();
    static void setFadeDurationMs(int ms);

signals:
    void fadeStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void takeFocus();

    int m_totalPage = 3;
    int m_currentPage = 0;
    ScrollView* m_scrollView = nullptr;
    PageControl* m_pageControl = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPointer<QPropertyAnimation> m_fade;
    // What had the focus before the guide took it; it gets it back when the guide goes.
    FocusReturn m_opener;
    bool m_fading = false;
    bool m_removalPending = false;
};
