#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class NavigationController;

// The phone-sized window (320 x 568 logical pixels). It holds the root navigation controller, which fills
// it; overlays (the progress overlay, alerts, action sheets) are further children of the window, kept above
// the controller. The most recently created window that is still alive is the key window. Escape, when
// nothing in the window takes it, goes back as the top screen's back button would.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    static MainWindow* keyWindow();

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

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void firstFrameDone();
    void runAfterFirstFrame();

    QPointer<NavigationController> m_root;
    bool m_firstFrameDrawn = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_afterFirstFrame;
};
