#pragma once

#include "platform/FocusReturn.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class NavigationController;

// The phone-sized window (320 x 568 logical pixels). It holds the root navigation controller, which fills
// it; overlays (the progress overlay, alerts, action sheets) are further children of the window, kept above
// the controller. The most recently created window that is still alive is the key window. Escape, when
// nothing in the window takes it (an alert or sheet takes it itself), closes what lies over the screen
// first: the newest panel shown that was given to closeOnEscape, else the on-screen keyboard while it is
// up; only then does it go back as the top screen's back button would. So a form is never left by the key
// that closes its picker. Its repeats, while the key is held, do none of this (see KeyPolicy).
// Tab and Shift+Tab go to the next control that can be seen and used (FocusChain), and stay inside the
// panel or alert open over the screen.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    static MainWindow* keyWindow();

    // A panel over a screen that Escape closes rather than going back (a date panel, a slide-up panel on a
    // dimmed layer): `close` closes it and tells whether it did (false: it was not open). Of the panels
    // shown in the window, the one given here last is closed first; giving one again makes it the last. A
    // deleted panel drops out by itself; one given with no `close` drops out (a panel on its way out). The
    // panel belongs to the window it lies in; it keeps the control that had the focus as it opened, which
    // gets the focus back as it drops out (FocusReturn).
    static void closeOnEscape(QWidget* panel, std::function<bool()> close);

    // What lies open over the screen and keeps Tab inside it: the alert shown in this window, else the
    // newest panel given to closeOnEscape that shows; nullptr when there is none.
    QWidget* openPanel() const;

    void setRootViewController(NavigationController* controller);
    NavigationController* rootViewController() const;

    // Runs `work` on the event loop once the window's first frame has been drawn (at once, on the next turn,
    // when it already has been), unless `context` has been destroyed by then. For start-up work that need
    // not delay the first picture.
    void afterFirstFrame(QObject* context, std::function<void()> work);
    bool hasDrawnFirstFrame() const { return m_firstFrameDrawn; }

signals:
    // The first frame has been drawn; emitted once, on the turn after it, before the work put off until then.
    void firstFrameDrawn();
    // A panel was given to closeOnEscape or dropped out: what openPanel() tells may have changed.
    void panelsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Panel
    {
        QPointer<QWidget> panel;
        std::function<bool()> close;
        FocusReturn opener;
    };
    void givePanel(QWidget* panel, std::function<bool()> close);
    bool closeTopPanel();
    bool closeKeyboard();
    void firstFrameDone();
    void runAfterFirstFrame();

    QPointer<NavigationController> m_root;
    bool m_firstFrameDrawn = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_afterFirstFrame;
    // Oldest first.
    QList<Panel> m_panels;
};
