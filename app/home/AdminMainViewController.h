#pragma once

#include "Common/session/CourtInfo.h"
#include "Common/views/BannerSelectDelegate.h"
#include "Common/views/BannerView.h"
#include "Common/views/SuperViewController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QPushButton>

#include <functional>

class HomeButton;
class ImageView;
class QLabel;

class ScrollView;

// The staff home: the top picture, the current estate with the staff member's name, the advertisement
// carousel and the grid of the functions granted to the account (packed, always ending with "退出登录"),
// with red dots for unread items. Two or more estates give a bar button to switch the current estate.
// Loading it uploads the push registration id and starts the unread-counter poll.
class AdminMainViewController : public SuperViewController, public BannerSelectDelegate
{
    Q_OBJECT
public:
    static constexpr int tileHeight = 70;
    static constexpr int rowPitch = 85;
    static constexpr int houseLabelHeight = 24;

    explicit AdminMainViewController(QWidget* parent = nullptr);

    QJsonArray dataArray() const { return m_dataArray; }
    ScrollView* scrollView() const { return m_scrollView; }
    ImageView* topImageView() const { return m_topImageView; }
    QLabel* houseDescLabel() const { return m_houseDescLabel; }
    BannerView* bannerView() const { return m_bannerView; }
    // The "切换小区" bar button; nullptr with fewer than two estates.
    QPushButton* exchangeButton() const { return m_exchangeButton; }
    QList<HomeButton*> homeButtons() const;
    HomeButton* homeButtonWithTag(int tag) const;

    // The tiles granted to the signed-in staff member, in the home's order, then "退出登录".
    static QJsonArray grantedTiles();

    void createHomeButton(const QJsonArray& entries);
    void btnAction(HomeButton* button);
    // Dispatches on a tile's tag.
    void goToVCWithTag(int tag);
    void updateNoReadInfo();

    // The estate choice: a sheet of the staff member's estates and "取消".
    void exchangeCourt();
    void actionSheet(const QList<CourtInfo>& courts, int clickedButtonAtIndex);
    // The sign-out confirmation; "退出" signs out.
    void logout();
    void alertView(int clickedButtonAtIndex);

    void requestAD();
    void updateAD();
    void bannerSelectBack(const QJsonObject& advertisement) override;

    // "小区：<estate>      --<name>"
    static QString estateLine(const QString& courtName, const QString& name);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void adBack(const QJsonObject& reply);
    // Clears what the tile clears, then opens its screen; nothing when the screen is not provided.
    void pushTileScreen(const QString& className, const std::function<void()>& beforeOpening = {});
    int topBlockHeight() const;

    QJsonArray m_dataArray;
    ScrollView* m_scrollView = nullptr;
    ImageView* m_topImageView = nullptr;
    QLabel* m_houseDescLabel = nullptr;
    QPointer<QPushButton> m_exchangeButton;
    QPointer<BannerView> m_bannerView;
};
