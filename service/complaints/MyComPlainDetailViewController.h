#pragma once

#include "service/shared/RequestDetailScreen.h"

#include <QJsonArray>
#include <QPointer>
#include <QPushButton>

// A complaint, consultation or other request as its list row shows it, with its reply thread; the office
// may hand it to staff ("指派"). The row is shown as it was handed over: only the replies are asked for.
class MyComPlainDetailViewController : public RequestDetailScreen
{
    Q_OBJECT
public:
    explicit MyComPlainDetailViewController(QWidget* parent = nullptr);

    QJsonObject complainInfo() const { return reportInfo(); }
    void setComplainInfo(const QJsonObject& info) { setReportInfo(info); }
    // 2 complaint, 3 consultation, 4 other: the title only.
    quint64 serviceType() const { return m_serviceType; }
    void setServiceType(quint64 type) { m_serviceType = type; }
    bool canOperate() const { return m_canOperate; }
    void setCanOperate(bool canOperate) { m_canOperate = canOperate; }

    // "指派" at the right of the bar; nullptr when the opener gave no right to assign.
    QPushButton* assignButton() const { return m_assignButton; }

    // Opens the worker picker; its choice goes to sendToUser.
    void selectPerson();
    // Assigns the request to the workers handed back, in their order.
    void sendToUser(const QJsonArray& workers);

    // The ids of the worker rows joined by "#", in order.
    static QString workerIdsText(const QJsonArray& workers);
    static QString titleOfType(quint64 serviceType);

protected:
    void viewDidLoad() override;
    RequestHeadView* createHeadView() override;
    bool fetchesDetail() const override { return false; }
    bool showsCosts() const override { return false; }

private:
    void sendToUserBack(const QJsonObject& reply);

    quint64 m_serviceType = 0;
    bool m_canOperate = false;
    QPointer<QPushButton> m_assignButton;
};
