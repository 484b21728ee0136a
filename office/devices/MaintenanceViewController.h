#pragma once

#include "Common/views/SuperViewController.h"

#include <QJsonObject>
#include <QPointer>

#include "Common/views/PlaceholderTextView.h"
#include "office/devices/DeviceDetailHeadView.h"

#include <QLabel>
#include <QPushButton>

// Where a maintainer records a maintenance of one device ("维护设备"): a remark and one of two outcomes,
// each confirmed before it is sent. A device already maintained for this cycle shows only its summary.
class MaintenanceViewController : public SuperViewController
{
    Q_OBJECT
public:
    explicit MaintenanceViewController(QWidget* parent = nullptr);

    const QJsonObject& dataInfo() const { return m_dataInfo; }
    void setDataInfo(const QJsonObject& info) { m_dataInfo = info; }

    DeviceDetailHeadView* headView() const { return m_headView; }
    PlaceholderTextView* textView() const { return m_textView; }
    QLabel* textViewBg() const { return m_textViewBg; }
    // Outcome buttons: maintenance done (state 1) and device damaged (state 2).
    QPushButton* submitBtn() const { return m_submitBtn; }
    QPushButton* submitBtn2() const { return m_submitBtn2; }
    qint64 selectedState() const { return m_selectedState; }

    void submit(QPushButton* sender);
    void sendMaintenance();
    void submitBack(const QJsonObject& reply);

protected:
    void viewDidLoad() override;

private:
    QJsonObject m_dataInfo;
    QPointer<DeviceDetailHeadView> m_headView;
    QPointer<PlaceholderTextView> m_textView;
    QPointer<QLabel> m_textViewBg;
    QPointer<QPushButton> m_submitBtn;
    QPointer<QPushButton> m_submitBtn2;
    qint64 m_selectedState = 0;
};
