#pragma once

#include "app/home/HomeGridViewController.h"

// The resident's home: the top picture with the current house along its bottom edge, the grid of tiles of
// the resident's functions (the service centre and the notices with a red dot for unread items) and the
// advertisement carousel along the bottom edge. Loading it uploads the push registration id and starts the
// unread-counter poll; each appearance shows the current house again and polls once.
class MainViewController : public HomeGridViewController
{
    Q_OBJECT
public:
    explicit MainViewController(QWidget* parent = nullptr);

    // Lays the tiles of the table into the scroll view.
    void createHomeButton(const QJsonArray& entries);
    void btnAction(HomeButton* button) override;
    // Opens the function of a tile index.
    void goToVCWithIndex(qint64 index);

    void updateAD() override;

    // Shows or hides the dots of "服务中心" and "社区通知" from the unread table.
    void updateNoReadInfo() override;

    // The address of a tile's page ("mobile/..." under ServerBaseURL, the mall page under MallBaseURL); null
    // for an index without a page.
    static QString pageAddressForIndex(qint64 index);

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutGridAndBanner();
    QString titleForIndex(qint64 index) const;
};
