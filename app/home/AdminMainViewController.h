#pragma once

#include "Common/session/CourtInfo.h"
#include "app/home/HomeGridViewController.h"

#include <QPushButton>

// The staff home: the top picture, the current estate with the staff member's name, the advertisement
// carousel and the grid of the functions granted to the account (packed, always ending with "退出登录"),
// with red dots for unread items. Two or more estates give a bar button to switch the current estate.
// Loading it uploads the push registration id and starts the unread-counter poll.
class AdminMainViewController : public HomeGridViewController
{
    Q_OBJECT
public:
    explicit AdminMainViewController(QWidget* parent = nullptr);

    // The "切换小区" bar button; nullptr with fewer than two estates.
    QPushButton* exchangeButton() const { return m_exchangeButton; }

    // The tiles granted to the signed-in staff member, in the home's order, then "退出登录".
    static QJsonArray grantedTiles();

    void createHomeButton(const QJsonArray& entries);
    void btnAction(HomeButton* button) override;
    // Dispatches on a tile's tag.
    void goToVCWithTag(int tag);
    void updateNoReadInfo() override;

    // The estate choice: a sheet of the staff member's estates and "取消".
    void exchangeCourt();
    void actionSheet(const QList<CourtInfo>& courts, int clickedButtonAtIndex);
    // The sign-out confirmation; "退出" signs out.
    void logout();
    void alertView(int clickedButtonAtIndex);

    void updateAD() override;

    // "小区：<estate>      --<name>"
    static QString estateLine(const QString& courtName, const QString& name);

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int topBlockHeight() const;

    QPointer<QPushButton> m_exchangeButton;
};
