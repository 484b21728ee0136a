#pragma once

#include "Common/views/SuperViewController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

class QPushButton;

// The office accepts a pending repair request and dispatches it ("接单"): a repair type from the server's
// list, paid or free service, and the workers chosen group by group. A dispatch that went through returns
// to the staff service centre, closing the detail and the list on the way.
class GetOrderViewController : public SuperViewController
{
    Q_OBJECT
public:
    // The action sheets of the two choices.
    enum SheetTag { RepairTypeSheet = 1, ServiceTypeSheet = 2 };

    explicit GetOrderViewController(QWidget* parent = nullptr);

    // The request row or detail; only its "ServiceID" is read.
    QJsonObject orderInfo() const { return m_orderInfo; }
    void setOrderInfo(const QJsonObject& info) { m_orderInfo = info; }

    QJsonArray repairTypeArray() const { return m_repairTypeArray; }
    QJsonArray serviceTypeArray() const { return m_serviceTypeArray; }
    QJsonArray manArray() const { return m_manArray; }
    // The chosen repair type and service type ids; -1 while nothing is chosen.
    qint64 repairTypeId() const { return m_repairTypeId; }
    qint64 serviceTypeId() const { return m_serviceTypeId; }

    QPushButton* repairTypeBtn() const { return m_repairTypeBtn; }
    QPushButton* serviceTypeBtn() const { return m_serviceTypeBtn; }
    QPushButton* workerBtn() const { return m_workerBtn; }
    QPushButton* submitBtn() const { return m_submitBtn; }

    void selectRepairType();
    void selectServiceType();
    void selectPerson();
    void submitAction();
    // A button of a choice sheet: the last one ("取消") changes nothing.
    void actionSheetClicked(int sheetTag, int buttonIndex);
    void updatePersonShow();

    // The ids of the chosen workers joined with "#", in the order they were chosen.
    static QString workerIdsText(const QJsonArray& workers);

protected:
    void viewDidLoad() override;

private:
    void requestTypeBack(const QJsonObject& reply);
    void requestBack(const QJsonObject& reply);

    QJsonObject m_orderInfo;
    QJsonArray m_repairTypeArray;
    QJsonArray m_serviceTypeArray;
    QJsonArray m_manArray;
    qint64 m_repairTypeId = -1;
    qint64 m_serviceTypeId = -1;
    QPointer<QPushButton> m_repairTypeBtn;
    QPointer<QPushButton> m_serviceTypeBtn;
    QPointer<QPushButton> m_workerBtn;
    QPointer<QPushButton> m_submitBtn;
};
