#pragma once

#include "Common/views/BannerSelectDelegate.h"
#include "service/complaints/ComplainListScreen.h"

#include <QPointer>
#include <QPushButton>

#include "Common/views/BannerView.h"

// The signed-in resident's own complaints, consultations or other requests (one category), with "添加" to
// file a new one with the request form and the resident advertisements at the bottom. The rows are asked
// for when the list opens and on each pull.
class MyComplainsViewController : public ComplainListScreen, public BannerSelectDelegate
{
    Q_OBJECT
public:
    explicit MyComplainsViewController(QWidget* parent = nullptr);

    quint64 serviceType() const { return m_serviceType; }
    void setServiceType(quint64 type) { m_serviceType = type; }

    QPushButton* addButton() const { return m_addButton; }
    // nullptr when there are no advertisements for this list.
    BannerView* bannerView() const { return m_bannerView; }

    void addAction();
    void bannerSelectBack(const QJsonObject& advertisement) override;

protected:
    void viewDidLoad() override;
    qint64 listType() const override { return qint64(m_serviceType); }
    CallbackRequest* send(qint64 type, CallbackRequest::CallBackBlock back) override;
    QString emptyTip() const override { return QStringLiteral("暂无投诉"); }

private:
    void updateAD();

    quint64 m_serviceType = 0;
    QPointer<QPushButton> m_addButton;
    QPointer<BannerView> m_bannerView;
};
