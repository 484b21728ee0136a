#pragma once

#include "service/complaints/ComplainOfficeList.h"

// The estate's requests of one category for the office, from the staff service centre; the opener sets the
// category, the title and the right to assign ("指派" in the detail).
class ComplainsListViewController : public ComplainOfficeList
{
    Q_OBJECT
public:
    explicit ComplainsListViewController(QWidget* parent = nullptr);

    quint64 serviceType() const { return m_serviceType; }
    void setServiceType(quint64 type) { m_serviceType = type; }

protected:
    void viewDidLoad() override;
    qint64 listType() const override { return qint64(m_serviceType); }

private:
    quint64 m_serviceType = 0;
};
