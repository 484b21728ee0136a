#pragma once

#include "Common/views/TypeItemSelectDelegate.h"
#include "service/complaints/ComplainOfficeList.h"

#include <QJsonArray>
#include <QPointer>

#include "Common/views/TypeItemView.h"

// "业主投诉": the estate's complaints, consultations and other requests under three tabs, for reading and
// answering (no assignment from here).
class ComplainList2ViewController : public ComplainOfficeList, public TypeItemSelectDelegate
{
    Q_OBJECT
public:
    explicit ComplainList2ViewController(QWidget* parent = nullptr);

    QJsonArray statusArray() const { return m_statusArray; }
    qint64 currentType() const { return m_currentType; }
    TypeItemView* typeItemView() const { return m_typeItemView; }

    void typeItemSelectBack(int index) override;

protected:
    void viewDidLoad() override;
    qint64 listType() const override { return m_currentType; }

private:
    QJsonArray m_statusArray;
    qint64 m_currentType = 2;
    QPointer<TypeItemView> m_typeItemView;
};
