#pragma once

#include "Common/views/BannerSelectDelegate.h"
#include "Common/views/BannerView.h"
#include "Common/views/SuperViewController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>

class HomeButton;
class ImageView;
class QLabel;
class ScrollView;

// The resident's home: the top picture with the current house along its bottom edge, the grid of tiles of
// the resident's functions (the service centre and the notices with a red dot for unread items) and the
// advertisement carousel along the bottom edge. Loading it uploads the push registration id and starts the
// unread-counter poll; each appearance shows the current house again and polls once.
class MainViewController : public SuperViewController, public BannerSelectDelegate
{
    Q_OBJECT
public:
    static constexpr int tileHeight = 70;
    static constexpr int rowPitch = 85;
    static constexpr int houseLabelHeight = 24;

    explicit MainViewController(QWidget* parent = nullptr);

    // The tile table: objects with "title", "icon" and "tag" (the tile's index as decimal text), in grid
    // order.
    QJsonArray dataArray() const { return m_dataArray; }

    ImageView* topImageView() const { return m_topImageView; }
    QLabel* houseDescLabel() const { return m_houseDescLabel; }
    ScrollView* scrollView() const { return m_scrollView; }
    // The carousel; nullptr until advertisements of this home's type have arrived.
    BannerView* bannerView() const { return m_bannerView; }
    // The tiles in grid order.
    QList<HomeButton*> homeButtons() const;
    HomeButton* homeButtonWithTag(int tag) const;

    // Lays the tiles of the table into the scroll view.
    void createHomeButton(const QJsonArray& entries);
    void btnAction(HomeButton* button);
    // Opens the function of a tile index.
    void goToVCWithIndex(qint64 index);

    void requestAD();
    void updateAD();
    void bannerSelectBack(const QJsonObject& advertisement) override;

    // Shows or hides the dots of "服务中心" and "社区通知" from the unread table.
    void updateNoReadInfo();

    // The address of a tile's page ("mobile/..." under ServerBaseURL, the mall page under MallBaseURL); null
    // for an index without a page.
    static QString pageAddressForIndex(qint64 index);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void adBack(const QJsonObject& reply);
    QString titleForIndex(qint64 index) const;
    void pushTileScreen(const QString& className, const QVariantMap& properties = {},
                        const QString& title = QString());

    QJsonArray m_dataArray;
    ImageView* m_topImageView = nullptr;
    QLabel* m_houseDescLabel = nullptr;
    ScrollView* m_scrollView = nullptr;
    QPointer<BannerView> m_bannerView;
};
