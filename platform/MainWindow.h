#pragma once

#include <QPointer>
#include <QWidget>

class NavigationController;

// The phone-sized window (320 x 568 logical pixels). It holds the root navigation controller, which fills
// it; overlays (the progress overlay, alerts, action sheets) are further children of the window, kept above
// the controller. The most recently created window that is still alive is the key window.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    static MainWindow* keyWindow();

    void setRootViewController(NavigationController* controller);
    NavigationController* rootViewController() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<NavigationController> m_root;
};
