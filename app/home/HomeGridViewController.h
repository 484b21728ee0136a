#pragma once

#include "Common/views/BannerSelectDelegate.h"
#include "Common/views/BannerView.h"
#include "Common/views/SuperViewController.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <functional>

class HomeButton;
class ImageView;
class QLabel;
class ScrollView;

// What the resident and the staff home have in common: the top picture with a line of text along its
// bottom edge, a scrolling grid of tiles three to a row with a red dot each, the advertisement carousel
// and the start-up requests (push registration id, advertisements, the unread-counter poll).
class HomeGridViewController : public SuperViewController, public BannerSelectDelegate
{
    Q_OBJECT
public:
    static constexpr int tileHeight = 70;
    static constexpr int rowPitch = 85;
    static constexpr int houseLabelHeight = 24;

    explicit HomeGridViewController(QWidget* parent = nullptr);

    // The tile table: objects with "title", "icon" and "tag" (decimal text), in grid order.
    QJsonArray dataArray() const { return m_dataArray; }
    ScrollView* scrollView() const { return m_scrollView; }
    ImageView* topImageView() const { return m_topImageView; }
    QLabel* houseDescLabel() const { return m_houseDescLabel; }
    // The carousel; nullptr until advertisements of this home's type have arrived.
    BannerView* bannerView() const { return m_bannerView; }
    // The tiles in grid order.
    QList<HomeButton*> homeButtons() const;
    HomeButton* homeButtonWithTag(int tag) const;

    // A tile was tapped.
    virtual void btnAction(HomeButton* button) = 0;
    // Shows or hides the tiles' dots from the unread table.
    virtual void updateNoReadInfo() = 0;
    // Shows the advertisements of this home's type, once they are stored.
    virtual void updateAD() = 0;

    void requestAD();
    void bannerSelectBack(const QJsonObject& advertisement) override;

protected:
    void viewWillAppear(bool animated) override;

    // Starts decoding the top picture and the tiles' pictures while the screen is being built.
    static void prefetchPictures(const QJsonArray& entries);
    // The title, the white background, then the picture and its text line as children of `parent`; returns
    // the picture's height.
    int addTopPicture(QWidget* parent, const QColor& lineBackground);
    // The scroll view the grid lives in (`frame` in this view).
    void addScrollView(const QRect& frame);
    // Lays the tiles of `entries` three to a row from `firstTop` in the scroll view, whose content then
    // ends `bottomMargin` below the last row.
    void layTiles(const QJsonArray& entries, int firstTop, int bottomMargin);
    // Uploads the push id, watches the unread table, asks for the advertisements and starts the poll.
    void startHomeRequests();
    // Opens the screen registered as `className` with `properties` (and `title` when not null), after
    // `beforeOpening` has cleared what the tile clears. A screen the app does not provide yet does nothing
    // at all: nothing is cleared for a screen that was never shown.
    void pushTileScreen(const QString& className, const QVariantMap& properties = {},
                        const QString& title = QString(), const std::function<void()>& beforeOpening = {});

    QJsonArray m_dataArray;
    ScrollView* m_scrollView = nullptr;
    ImageView* m_topImageView = nullptr;
    QLabel* m_houseDescLabel = nullptr;
    QPointer<BannerView> m_bannerView;

private:
    void adBack(const QJsonObject& reply);
};
